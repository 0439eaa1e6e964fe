#include "app/texts/DialogTexts.h"

#include "app/texts/DisplayTexts.h"

namespace bootwell {

void ReplaceDialogTexts(const DisplayTexts& texts, std::string_view section, std::span<const DialogText> table,
                        const DialogTextAccess& access)
{
    for (const DialogText& text : table) {
        if (text.Control == DialogText::NoControl) {
            // A line the box does not have: its value is read and has
            // nowhere to go.
            texts.Replace(section, text.Key, {});
            continue;
        }
        access.Set(text.Control, texts.Replace(section, text.Key, access.Get(text.Control)));
    }
}

}  // namespace bootwell
