#pragma once

#include "app/texts/DialogTexts.h"
#include "ui/qt/LocalText.h"

#include <QWidget>

#include <map>

namespace bootwell {

// Reads and sets a Qt dialog's texts by control id: the caption is the
// window title, labels and buttons alike hold theirs in the "text"
// property. Texts cross in the local 8-bit encoding, as the language file
// holds them.
inline DialogTextAccess DialogTextAccessOf(QWidget& dialog, const std::map<int, QWidget*>& controls)
{
    const auto widget = [&dialog, controls](int control) {
        return control == DialogText::Caption ? &dialog : controls.at(control);
    };
    const auto property = [](int control) { return control == DialogText::Caption ? "windowTitle" : "text"; };
    return {
        [widget, property](int control) { return ToLocal(widget(control)->property(property(control)).toString()); },
        [widget, property](int control, const std::string& text) {
            widget(control)->setProperty(property(control), FromLocal(text));
        },
    };
}

}  // namespace bootwell
