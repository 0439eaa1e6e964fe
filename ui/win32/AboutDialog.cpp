#include "ui/win32/AboutDialog.h"

#include "app/texts/ControlIds.h"
#include "app/texts/DialogTexts.h"
#include "app/texts/DisplayTexts.h"
#include "ui/win32/DialogTextAccess.h"

namespace bootwell {

void AboutDialog::Run(HWND owner)
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUT), owner, Procedure,
                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK AboutDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* about = reinterpret_cast<AboutDialog*>(lParam);
        // The language file is read each time the box opens.
        const DisplayTexts texts(DisplayTexts::LanguageFilePath(about->context_));
        ReplaceDialogTexts(texts, AboutSection, AboutTexts, DialogTextAccessOf(window));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(window, LOWORD(wParam));
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace bootwell
