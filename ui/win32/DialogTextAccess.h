#pragma once

#include "app/texts/DialogTexts.h"
#include "wide/win32/WideText.h"

#include <windows.h>

#include <string>

namespace bootwell {

// Reads and sets a dialog's texts by control id, in UTF-8 as the program
// holds every text (the windows themselves hold Unicode): the caption is
// the dialog window's own text.
inline DialogTextAccess DialogTextAccessOf(HWND dialog)
{
    const auto window = [dialog](int control) {
        return control == DialogText::Caption ? dialog : GetDlgItem(dialog, control);
    };
    return {
        [window](int control) {
            const HWND target = window(control);
            std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(target)) + 1, L'\0');
            text.resize(static_cast<std::size_t>(GetWindowTextW(target, text.data(), static_cast<int>(text.size()))));
            return Utf8FromWide(text);
        },
        [window](int control, const std::string& text) { SetWindowTextW(window(control), WideFromUtf8(text).c_str()); },
    };
}

}  // namespace bootwell
