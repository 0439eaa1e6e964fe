#include "ui/win32/SetupDialog.h"

#include "app/texts/ControlIds.h"
#include "app/texts/DialogTexts.h"
#include "app/texts/StringTable.h"
#include "ui/win32/AboutDialog.h"
#include "ui/win32/DialogTextAccess.h"
#include "wide/win32/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace bootwell {

namespace {

// The run's thread asks the dialog to take what it has handed over.
constexpr UINT DeliverMessage = WM_APP + 1;

constexpr int PasswordBoxes[] = {IDC_PASSWORD, IDC_CONFIRM_PASSWORD};

HICON LoadAppIcon(int metricX, int metricY)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
}

}  // namespace

SetupDialog::SetupDialog(const InstallContext& context, DnsChoice dns)
    : context_(context),
      controller_(*this, SetupEnvironment::For(context, ServiceProbe::DefaultTimeoutSeconds, std::move(dns)),
                  DisplayTexts(DisplayTexts::LanguageFilePath(context)))
{
    icon_ = LoadAppIcon(SM_CXICON, SM_CYICON);
    smallIcon_ = LoadAppIcon(SM_CXSMICON, SM_CYSMICON);
}

SetupDialog::~SetupDialog()
{
    DestroyIcon(icon_);
    DestroyIcon(smallIcon_);
}

void SetupDialog::Run()
{
    // A Unicode dialog: its caption, labels and report show every
    // character, whatever the system's code page.
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETUP), nullptr, Procedure,
                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK SetupDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<SetupDialog*>(lParam)->window_ = window;
    }
    auto* dialog = reinterpret_cast<SetupDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return dialog != nullptr ? dialog->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR SetupDialog::Handle(UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        Initialise();
        return TRUE;  // the focus goes to the first tab stop, the mailbox name
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_ABOUT) {
            OpenAbout();
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        if (IsIconic(window_)) {
            PaintMinimised();
            return TRUE;
        }
        return FALSE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(icon_);
    case WM_SETCURSOR:
        if (busy_) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case DeliverMessage:
        controller_.Deliver();
        return TRUE;
    default:
        return FALSE;
    }
}

void SetupDialog::Initialise()
{
    SendDlgItemMessageA(window_, IDC_MAILBOX_NAME, EM_LIMITTEXT, SetupForm::NameLimit, 0);
    SendDlgItemMessageA(window_, IDC_DOMAIN_NAME, EM_LIMITTEXT, SetupForm::NameLimit, 0);
    for (const int box : PasswordBoxes) {
        SendDlgItemMessageA(window_, box, EM_LIMITTEXT, SetupForm::PasswordLimit, 0);
    }
    CheckDlgButton(window_, IDC_CLOSE_OPEN_RELAY, BST_CHECKED);

    // The About item keeps its built-in text: it is reachable before any
    // language has been read.
    const std::string about(BuiltInText(TextId::About));
    if (HMENU menu = GetSystemMenu(window_, FALSE); menu != nullptr && !about.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_ABOUT, WideFromUtf8(about).c_str());
    }
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    resultLabelRect_ = ClientRectOf(GetDlgItem(window_, IDC_RESULT_LABEL));
    ReplaceDialogTexts(controller_.Texts(), SetupSection, SetupTexts, DialogTextAccessOf(window_));
    controller_.ShowResult({}, false);
}

void SetupDialog::Command(int id, int notification)
{
    switch (id) {
    case IDOK:
        controller_.RunSetup();
        break;
    case IDCANCEL:
        // Close, Esc and the close box: refused while a run is in progress,
        // so that no run is cut off in the middle of a file write.
        if (controller_.MayClose()) {
            EndDialog(window_, IDCANCEL);
        }
        break;
    case IDC_PASSWORD:
    case IDC_CONFIRM_PASSWORD:
        if (notification == EN_CHANGE) {
            KeepPasswordWithinLimit(id);
        }
        break;
    default:
        break;
    }
}

// The password's record holds 32 bytes of the system code page, not 32
// characters: an edit that would take the password past that is undone, so
// that what is digested is exactly what was typed.
void SetupDialog::KeepPasswordWithinLimit(int control)
{
    std::string& accepted = acceptedPassword_[control == IDC_PASSWORD ? 0 : 1];
    const std::string text = ControlText(control);
    if (text.size() <= SetupForm::PasswordLimit) {
        accepted = text;
        return;
    }
    DWORD caret = 0;
    SendDlgItemMessageA(window_, control, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    const int characters = GetWindowTextLengthA(GetDlgItem(window_, control));
    SetDlgItemTextA(window_, control, accepted.c_str());  // sends EN_CHANGE again, now within the limit
    const int kept = GetWindowTextLengthA(GetDlgItem(window_, control));
    const auto position = static_cast<WPARAM>(std::max(0, static_cast<int>(caret) - (characters - kept)));
    SendDlgItemMessageA(window_, control, EM_SETSEL, position, static_cast<LPARAM>(position));
    MessageBeep(MB_OK);
}

// The boxes are Unicode windows (Common Controls 6): read as Unicode, a
// domain typed in Greek on a Western system reaches the form check whole,
// not as the code page's '?'. A password is the code page's bytes, as the
// console form and the stored digests have it.
std::string SetupDialog::ControlText(int control) const
{
    if (std::find(std::begin(PasswordBoxes), std::end(PasswordBoxes), control) == std::end(PasswordBoxes)) {
        return DialogTextAccessOf(window_).Get(control);
    }
    const HWND box = GetDlgItem(window_, control);
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(box)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(box, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool SetupDialog::Ticked(int control) const { return IsDlgButtonChecked(window_, control) == BST_CHECKED; }

void SetupDialog::ShowMessageBox(const std::string& caption, const std::string& text)
{
    MessageBoxW(window_, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The edit box's own balloon; the focus stays where the message box left
// it, as the dialog has always kept it.
void SetupDialog::ShowFieldRule(int control, const std::string& rule)
{
    const HWND edit = GetDlgItem(window_, control);
    if (edit == nullptr) {
        return;
    }
    const std::wstring text = WideFromUtf8(rule);
    EDITBALLOONTIP balloon{};
    balloon.cbStruct = sizeof(balloon);
    balloon.pszTitle = L"";
    balloon.pszText = text.c_str();
    balloon.ttiIcon = TTI_WARNING;
    Edit_ShowBalloonTip(edit, &balloon);
}

void SetupDialog::ShowReport(std::string_view report, bool repaint)
{
    SetDlgItemTextW(window_, IDC_RESULT, WideFromUtf8(report).c_str());
    if (repaint) {
        RedrawWindow(GetDlgItem(window_, IDC_RESULT), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// The caret put at the end and scrolled into view: the box itself knows how
// its lines wrap and how many of them it has room for. A report that fits
// stays at its first line.
void SetupDialog::ScrollToEnd()
{
    const HWND box = GetDlgItem(window_, IDC_RESULT);
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(box));
    SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

void SetupDialog::SetButtonsEnabled(bool enabled)
{
    EnableWindow(GetDlgItem(window_, IDOK), enabled ? TRUE : FALSE);
    EnableWindow(GetDlgItem(window_, IDCANCEL), enabled ? TRUE : FALSE);
}

void SetupDialog::SetResultLabel(std::string_view text, bool acrossTheBox)
{
    const HWND label = GetDlgItem(window_, IDC_RESULT_LABEL);
    RECT place = resultLabelRect_;
    if (acrossTheBox) {
        place.right = ClientRectOf(GetDlgItem(window_, IDC_RESULT)).right;
    }
    MoveWindow(label, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    SetWindowTextW(label, WideFromUtf8(text).c_str());
}

void SetupDialog::ShowBusy(bool busy)
{
    busy_ = busy;
    if (busy) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    SetCursorPos(cursor.x, cursor.y);  // the arrow comes back without waiting for a move
}

// A message without a payload: one that arrives after the window has gone
// leaves nothing behind.
void SetupDialog::Wake() { PostMessageW(window_, DeliverMessage, 0, 0); }

// A control's place in the dialog's client area.
RECT SetupDialog::ClientRectOf(HWND control) const
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Minimised, the dialog shows its icon in the middle of what is left of it.
void SetupDialog::PaintMinimised()
{
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(window_, &paint);
    SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client{};
    GetClientRect(window_, &client);
    const int left = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int top = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(context, left, top, icon_);
    EndPaint(window_, &paint);
}

void SetupDialog::OpenAbout() { AboutDialog(context_).Run(window_); }

}  // namespace bootwell
