/*
 * Expands the BOOTWELL_TEXT rows of TextList.h into a constant table of id and English text, in
 * list order. It checks at compile time that the ids strictly rise, and serves a single text by
 * linear search or the whole table as a span.
 */
#include "app/texts/StringTable.h"

#include <array>

namespace bootwell {

namespace {

constexpr auto Texts = std::to_array<BuiltInTextEntry>({
#define BOOTWELL_TEXT(name, number, text) {TextId::name, text},
#include "app/texts/TextList.h"
#undef BOOTWELL_TEXT
});

// The Windows string table is made from these in this order.
constexpr bool RisingIds()
{
    for (std::size_t i = 1; i < Texts.size(); ++i) {
        // Using >= rather than > also rejects a repeated number, so the static_assert stops the
        // build on a duplicate as well as on a row out of order.
        if (Texts[i - 1].Id >= Texts[i].Id) {
            return false;
        }
    }
    return true;
}
static_assert(RisingIds(), "built-in texts are listed by rising id, each id once");

}  // namespace

std::string_view BuiltInText(TextId id)
{
    for (const auto& [textId, text] : Texts) {
        if (textId == id) {
            return text;
        }
    }
    // An id with no row in the list, such as None, gets an empty view.
    return {};
}

std::span<const BuiltInTextEntry> BuiltInTexts() { return Texts; }

}  // namespace bootwell
