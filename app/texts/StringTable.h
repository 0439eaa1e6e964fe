#pragma once

#include <span>
#include <string_view>

namespace bootwell {

// The built-in texts by name, each standing for its number (TextList.h).
enum class TextId : unsigned {
    // A row of a table that has no line of its own.
    None = 0,
#define BOOTWELL_TEXT(name, number, text) name = number,
#include "app/texts/TextList.h"
#undef BOOTWELL_TEXT
};

// The number a language file knows the text by.
constexpr unsigned NumberOf(TextId id) { return static_cast<unsigned>(id); }

struct BuiltInTextEntry {
    TextId Id;
    std::string_view Text;
};

// Whether the text is one of root's own lines: what the wizard refused and
// why, whom it trusts, who holds the installation, and what undo did
// (192-197, 212-221, 230-249, 530-549). The rest, the server's texts among them,
// a language file may always change.
constexpr bool IsRootsOwnLine(TextId id)
{
    const unsigned number = NumberOf(id);
    return (number >= 192 && number <= 197) || (number >= 212 && number <= 221) || (number >= 230 && number <= 249) ||
           (number >= 530 && number <= 549);
}

// The built-in English text of a string id; "" for an id without one.
std::string_view BuiltInText(TextId id);
// Every built-in text, by rising id: what the Windows build's string table
// is made from.
std::span<const BuiltInTextEntry> BuiltInTexts();

}  // namespace bootwell
