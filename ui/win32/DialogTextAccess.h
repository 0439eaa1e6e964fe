#pragma once

#include "app/DialogTexts.h"

#include <windows.h>

#include <string>

namespace bootwell {

// Reads and sets a dialog's texts by control id, in the system code page:
// the caption is the dialog window's own text.
inline DialogTextAccess DialogTextAccessOf(HWND dialog)
{
    const auto window = [dialog](int control) {
        return control == DialogText::Caption ? dialog : GetDlgItem(dialog, control);
    };
    return {
        [window](int control) {
            const HWND target = window(control);
            std::string text(static_cast<std::size_t>(GetWindowTextLengthA(target)) + 1, '\0');
            text.resize(static_cast<std::size_t>(GetWindowTextA(target, text.data(), static_cast<int>(text.size()))));
            return text;
        },
        [window](int control, const std::string& text) { SetWindowTextA(window(control), text.c_str()); },
    };
}

}  // namespace bootwell
