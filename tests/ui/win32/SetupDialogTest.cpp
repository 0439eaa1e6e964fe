// The Windows dialogs, driven with window messages as a user's keys and
// clicks would drive them. Each test runs the modal dialog on a thread of
// its own and talks to it from the test's thread.
#include "app/texts/ControlIds.h"
#include "app/texts/StringTable.h"
#include "ui/win32/SetupDialog.h"

#include "tests/support/ExpectedReport.h"
#include "tests/support/ProbeGate.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bootwell {
namespace {

using namespace std::chrono_literals;
using test::ProbeGate;

constexpr auto Patience = 10s;

struct Message {
    std::string caption;
    std::string text;
};

std::string TextOf(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Waits until the condition holds, or gives up after a while.
template <typename Condition>
bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A dialog window of that thread with that caption (any caption for
// nullptr). Looked for by thread, since other test programs may show
// dialogs on the same desktop at the same time.
HWND FindDialog(DWORD thread, const char* caption)
{
    struct Search {
        const char* caption;
        HWND found;
    } search{caption, nullptr};
    Eventually([&] {
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<Search*>(context);
                char className[16] = {};
                GetClassNameA(window, className, sizeof(className));
                if (std::string_view(className) == "#32770" && IsWindowVisible(window) &&
                    (s->caption == nullptr || TextOf(window) == s->caption)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

class Win32SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        install.WriteFile(
            "system.cfg",
            test::SystemFile(
                {{"smtp", "", "0.0.0.0"}, {"pop3", "", "0.0.0.0"}, {"admin", "", "0.0.0.0"}, {"http", "", "0.0.0.0"}}));
        SetupDialog::SetMessageSink([this](const std::string& caption, const std::string& text) {
            std::lock_guard lock(mutex);
            messages.push_back({caption, text});
        });
    }

    void TearDown() override
    {
        gate.Open();
        if (dialog != nullptr && IsWindow(dialog)) {
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        if (thread.joinable()) {
            thread.join();
        }
        SetupDialog::SetMessageSink({});
    }

    // Opens the dialog on its own thread and waits until it is shown. Every
    // service probed gives the answer passed.
    void Open(bool gated = false, ProbeResult answer = ProbeResult::Success())
    {
        thread = std::thread([this, gated, answer] {
            threadId = GetCurrentThreadId();
            const InstallContext context{install.Dir(), "localhost", "127.0.0.1", "english", PrimaryDomain{}};
            SetupDialog setup(context, DnsChoice::None());
            setup.SetProbe([this, gated, answer](Service, std::string_view, int) {
                if (gated) {
                    gate.Pass();
                }
                return answer;
            });
            setup.SetSignIn({});
            setup.SetRelay({});
            setup.Run();
        });
        ASSERT_TRUE(Eventually([this] { return threadId != 0; }));
        dialog = FindDialog(threadId, nullptr);
        ASSERT_NE(dialog, nullptr);
    }

    HWND Control(int id) const { return GetDlgItem(dialog, id); }

    void Type(int id, const std::string& text) const
    {
        for (const char c : text) {
            SendMessageA(Control(id), WM_CHAR, static_cast<unsigned char>(c), 1);
        }
    }

    void FillForm(const std::string& mailbox, const std::string& domain, const std::string& password,
                  const std::string& confirmation) const
    {
        SetWindowTextA(Control(IDC_MAILBOX_NAME), mailbox.c_str());
        SetWindowTextA(Control(IDC_DOMAIN_NAME), domain.c_str());
        SetWindowTextA(Control(IDC_PASSWORD), password.c_str());
        SetWindowTextA(Control(IDC_CONFIRM_PASSWORD), confirmation.c_str());
    }

    // A key pressed in a box, through the dialog's own message loop, as the
    // keyboard would send it.
    void PressKey(int id, WPARAM key) const
    {
        PostMessageA(Control(id), WM_KEYDOWN, key, 1);
        PostMessageA(Control(id), WM_KEYUP, key, 0xC0000001);
    }

    std::vector<Message> Messages()
    {
        std::lock_guard lock(mutex);
        return messages;
    }

    ScratchFolder install;
    std::thread thread;
    std::atomic<DWORD> threadId{0};
    HWND dialog = nullptr;
    ProbeGate gate;
    std::mutex mutex;
    std::vector<Message> messages;
};

TEST_F(Win32SetupDialogTest, NamesTurnToLowerCaseAndEveryBoxStopsAtItsLimit)
{
    Open();
    Type(IDC_MAILBOX_NAME, "MyBox");
    Type(IDC_PASSWORD, "MyPass");
    EXPECT_EQ(TextOf(Control(IDC_MAILBOX_NAME)), "mybox");
    EXPECT_EQ(TextOf(Control(IDC_PASSWORD)), "MyPass");
    EXPECT_NE(GetWindowLongA(Control(IDC_PASSWORD), GWL_STYLE) & ES_PASSWORD, 0);

    const struct {
        int id;
        std::size_t limit;
    } boxes[] = {{IDC_MAILBOX_NAME, 64}, {IDC_DOMAIN_NAME, 64}, {IDC_PASSWORD, 32}, {IDC_CONFIRM_PASSWORD, 32}};
    for (const auto& box : boxes) {
        SetWindowTextA(Control(box.id), "");
        Type(box.id, std::string(box.limit + 1, 'a'));
        EXPECT_EQ(TextOf(Control(box.id)), std::string(box.limit, 'a')) << box.id;
    }
}

TEST_F(Win32SetupDialogTest, EachFormErrorShowsItsMessageAndStartsNothing)
{
    Open();
    const struct {
        const char* mailbox;
        const char* domain;
        const char* password;
        const char* confirmation;
        TextId message;
    } cases[] = {
        {"admin", "", "secret", "secret", TextId::MailboxNameEmpty},
        {"admin", "example.com", "", "secret", TextId::PasswordEmpty},
        {"ad min", "example.com", "secret", "secret", TextId::InvalidChars},
        {"admin", "exa-.com", "secret", "secret", TextId::InvalidChars},
        {"admin", "example.com", "secret", "Secret", TextId::PasswordMismatch},
    };
    for (const auto& c : cases) {
        FillForm(c.mailbox, c.domain, c.password, c.confirmation);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back().caption, BuiltInText(TextId::Caption));
        EXPECT_EQ(Messages().back().text, BuiltInText(c.message));
    }
    EXPECT_EQ(Messages().size(), std::size(cases));
    EXPECT_EQ(TextOf(Control(IDC_RESULT)), "");
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
}

// Typed in Greek, the domain reaches the form check whole even where the
// system's code page has no Greek, as on Linux, and is set up in its ASCII
// form.
TEST_F(Win32SetupDialogTest, DomainTypedInUnicodeIsSetUpInItsAsciiForm)
{
    Open();
    FillForm("admin", "", "secret", "secret");
    // Common Controls 6 make every box a Unicode window, whatever the dialog.
    ASSERT_TRUE(IsWindowUnicode(Control(IDC_DOMAIN_NAME)));
    // Through the dialog's own message loop, as the keyboard's characters come.
    const std::wstring_view typed = L"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3.gr";
    for (const wchar_t c : typed) {
        PostMessageW(Control(IDC_DOMAIN_NAME), WM_CHAR, c, 1);
    }
    ASSERT_TRUE(
        Eventually([&] { return GetWindowTextLengthW(Control(IDC_DOMAIN_NAME)) == static_cast<int>(typed.size()); }));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(Eventually([&] { return !TextOf(Control(IDC_RESULT)).empty(); }));
    ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(Control(IDOK)) != FALSE; }));

    EXPECT_TRUE(Messages().empty());
    EXPECT_NE(TextOf(Control(IDC_RESULT)).find("Add new domain xn--kxa6akbbkh.gr success."), std::string::npos)
        << TextOf(Control(IDC_RESULT));
    EXPECT_NE(install.ReadFile("domain.cfg").find("<domain>xn--kxa6akbbkh.gr</domain>"), std::string::npos);
}

TEST_F(Win32SetupDialogTest, EnterRunsSetupWithTheButtonsOffMeanwhileAndEscapeCloses)
{
    Open(true);
    FillForm("admin", "example.com", "secret", "secret");
    PressKey(IDC_DOMAIN_NAME, VK_RETURN);

    ASSERT_TRUE(Eventually([&] { return gate.Reached(); }));
    EXPECT_FALSE(IsWindowEnabled(Control(IDOK)));
    EXPECT_FALSE(IsWindowEnabled(Control(IDCANCEL)));
    // Close is refused while the run writes.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(dialog));

    gate.Open();
    ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(Control(IDOK)) != FALSE; }));
    // The very report the Linux dialog shows, line ends and all.
    test::ServiceReport services;
    services.Pop3User = "admin";
    ASSERT_EQ(test::KeptRuns(install.Dir()).size(), 1U);
    services.BackupFolder = test::KeptRuns(install.Dir()).front();
    EXPECT_EQ(TextOf(Control(IDC_RESULT)),
              test::ReportLines(test::Concat(test::NewDomainAndMailboxLines("admin", "example.com"),
                                             test::ServiceReportLines(services))));

    PressKey(IDC_MAILBOX_NAME, VK_ESCAPE);
    ASSERT_TRUE(Eventually([&] { return IsWindow(dialog) == FALSE; }));
}

// Whether the box draws the line that holds the character at index whole,
// inside its formatting rectangle, as it stands scrolled now.
bool LineOfCharacterInView(HWND box, int index)
{
    RECT rect{};
    SendMessageA(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
    const auto top = [box](LRESULT character) {
        return static_cast<int>(static_cast<short>(HIWORD(SendMessageA(box, EM_POSFROMCHAR, character, 0))));
    };
    const int lineHeight = top(SendMessageA(box, EM_LINEINDEX, 1, 0)) - top(0);
    const int y = top(index);
    return lineHeight > 0 && y >= rect.top && y + lineHeight <= rect.bottom;
}

TEST_F(Win32SetupDialogTest, AfterARunTheReportsLastLineIsInViewHoweverItsLinesWrap)
{
    const struct {
        const char* name;
        ProbeResult answer;
        std::string_view lastLine;
    } runs[] = {
        // The run changed the files: the folder that keeps them ends it.
        {"answered", ProbeResult::Success(), ""},
        {"refused", ProbeResult::Failed(ProbeFailure::Refused),
         "HTTP 127.0.0.1:6080: nothing listens there (connection refused)."},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
        Open(false, run.answer);
        FillForm("admin", "example.com", "secret", "secret");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(Eventually([&] { return !TextOf(Control(IDC_RESULT)).empty(); }));
        ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(Control(IDOK)) != FALSE; }));

        const HWND box = Control(IDC_RESULT);
        const std::string report = TextOf(box);
        const std::string lastLine = run.lastLine.empty()
                                         ? "Files before this run: " + test::KeptRuns(install.Dir()).back()
                                         : std::string(run.lastLine);
        ASSERT_TRUE(report.ends_with(lastLine + "\r\n")) << report;
        // The fault showed only where lines wrap: the box holds more lines
        // than the report has.
        const auto reportLines = static_cast<LRESULT>(std::count(report.begin(), report.end(), '\n') + 1);
        ASSERT_GT(SendMessageA(box, EM_GETLINECOUNT, 0, 0), reportLines);
        EXPECT_GT(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        // The last line's first and last characters: a wrapped last line
        // is in view as a whole.
        const auto lastLineStart = static_cast<int>(report.size() - lastLine.size() - 2);
        EXPECT_TRUE(LineOfCharacterInView(box, lastLineStart));
        EXPECT_TRUE(LineOfCharacterInView(box, static_cast<int>(report.size()) - 3));

        // Close is refused until the dialog has heard that the run is over.
        ASSERT_TRUE(Eventually([&] {
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return IsWindow(dialog) == FALSE;
        }));
        thread.join();
        threadId = 0;
    }
}

TEST_F(Win32SetupDialogTest, TextsComeFromTheLanguageFileAndAboutOpensFromTheSystemMenu)
{
    install.WriteFile("language/english.ini",
                      "[InitSetup]\r\ncaption=Assistant\r\nmailbox=Postfach\r\nsetup=\r\nresult=Ergebnis\r\n"
                      "[InitAbout]\r\ncaption=Info\r\nversion=Tool & Co V9\r\n");
    Open();
    EXPECT_EQ(TextOf(dialog), "Assistant");
    EXPECT_EQ(TextOf(Control(IDC_MAILBOX_LABEL)), "Postfach");
    EXPECT_EQ(TextOf(Control(IDC_PASSWORD_LABEL)), "Password");
    EXPECT_EQ(TextOf(Control(IDOK)), "");
    EXPECT_EQ(TextOf(Control(IDC_RESULT_LABEL)), "Ergebnis");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CLOSE_OPEN_RELAY), BST_CHECKED);

    const HMENU menu = GetSystemMenu(dialog, FALSE);
    ASSERT_NE(menu, nullptr);
    char item[64] = {};
    GetMenuStringA(menu, IDM_ABOUT, item, sizeof(item), MF_BYCOMMAND);
    EXPECT_STREQ(item, "About(&A)...");

    PostMessageA(dialog, WM_SYSCOMMAND, IDM_ABOUT | 0x3, 0);
    const HWND about = FindDialog(threadId, "Info");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(TextOf(GetDlgItem(about, IDC_VERSION)), "Tool & Co V9");
    EXPECT_EQ(GetWindow(about, GW_OWNER), dialog);
    SendMessageA(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Eventually([&] { return IsWindow(about) == FALSE; }));
}

}  // namespace
}  // namespace bootwell
