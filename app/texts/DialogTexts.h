#pragma once

#include "app/texts/ControlIds.h"
#include "app/texts/Version.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bootwell {

// One text of a dialog: built in, and replaced from the language file's
// key in the dialog's section. Both faces, and the Windows resource
// script, take the dialogs' texts from here.
struct DialogText {
    static constexpr int Caption = 0;     // the dialog's own caption
    static constexpr int NoControl = -1;  // a key read for a line the box lacks

    std::string_view Key;
    int Control;
    std::string_view BuiltIn;
};

// The OK and Cancel commands, as Windows numbers them.
inline constexpr int OkButton = 1;
inline constexpr int CancelButton = 2;

// The main dialog's, in the order the language file's keys are applied.
inline constexpr std::string_view SetupSection = "InitSetup";
inline constexpr DialogText SetupTexts[] = {
    {"caption", DialogText::Caption, "Bellwick Server Initialize Wizard Tool"},
    {"mailbox", IDC_MAILBOX_LABEL, "New mailbox name"},
    {"password", IDC_PASSWORD_LABEL, "Password"},
    {"confirmpwd", IDC_CONFIRM_LABEL, "Confirm password"},
    {"smtpauth", IDC_CLOSE_OPEN_RELAY, "Close open relay (Need SMTP authentication)"},
    {"setup", OkButton, "Setup"},
    {"close", CancelButton, "Close"},
    {"result", IDC_RESULT_LABEL, "Bootwell result"},
};

// The About box's.
inline constexpr std::string_view AboutSection = "InitAbout";
inline constexpr DialogText AboutTexts[] = {
    {"caption", DialogText::Caption, "About"},
    {"version", IDC_VERSION, "Initialize Wizard Tool V" BOOTWELL_VERSION "(Build " BOOTWELL_BUILD ")"},
    {"copyright", IDC_COPYRIGHT, "Copyright (C) 2026 Bellwick. All rights reserved."},
    {"right", DialogText::NoControl, ""},
    {"close", OkButton, "OK"},
};

// The built-in text of a control; "" when the table has none.
constexpr std::string_view BuiltInDialogText(std::span<const DialogText> texts, int control)
{
    for (const DialogText& text : texts) {
        if (text.Control == control) {
            return text.BuiltIn;
        }
    }
    return {};
}

class DisplayTexts;

// Replaces a dialog's texts from the language file, in the table's order:
// each control's current text is the default for its key. A face says how
// to read and set the text of a control (or of the caption).
struct DialogTextAccess {
    std::function<std::string(int control)> Get;
    std::function<void(int control, const std::string& text)> Set;
};
void ReplaceDialogTexts(const DisplayTexts& texts, std::string_view section, std::span<const DialogText> table,
                        const DialogTextAccess& access);

}  // namespace bootwell
