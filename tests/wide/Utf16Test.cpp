#include "wide/Utf16.h"

#include <gtest/gtest.h>

#include <random>

namespace bootwell {
namespace {

TEST(Utf16, EveryCharacterCrossesBothWays)
{
    const struct {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"nothing", "", u""},
        {"ASCII", "C:\\Program Files\\Bellwick", u"C:\\Program Files\\Bellwick"},
        {"a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two bytes", "B\xC3\xBCro", u"B\u00FCro"},
        {"Greek", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
         u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"the last of the plane", "\xEF\xBF\xBF", u"\uFFFF"},
        {"beyond the plane: a surrogate pair", "\xF0\x9F\x93\xAB", u"\U0001F4EB"},
        {"the last character", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // A Windows name may hold them; each keeps its three bytes.
        {"a lone high surrogate", "a\xED\xA0\x80z", u"a\xD800z"},
        {"a lone low surrogate", "\xED\xBF\xBF", u"\xDFFF"},
        {"a low surrogate before a high one", "\xED\xB0\x80\xED\xA0\x80", u"\xDC00\xD800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
    }
}

// Each longest piece that could have begun a character is one U+FFFD, and
// the byte that ends such a piece begins what follows.
TEST(Utf16, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    const struct {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a continuation byte alone", "a\x80z", u"a\uFFFDz"},
        {"a lead byte at the end", "a\xC3", u"a\uFFFD"},
        {"a three-byte piece cut short", "\xE6\x97z", u"\uFFFDz"},
        {"a four-byte piece cut short by another lead", "\xF0\x9F\x93\xC3\xBC", u"\uFFFD\u00FC"},
        {"a longer form of '/'", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"a longer form of a two-byte character", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"a longer form of a three-byte character", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"no lead byte at all", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the bytes no UTF-8 holds", "\xFE\xFF", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
    }
}

// Whatever a name the system gives holds, it comes back to the system as
// it was: the path a wizard found is the path it opens.
TEST(Utf16, AnyUtf16ComesBackAsItWas)
{
    std::mt19937 random(37);
    // Surrogates and their neighbours come up often, so that pairs, lone
    // halves and halves in the wrong order all do.
    const char16_t pool[] = {u'a',   u'\\',  0x7F,   0x80,   0x7FF,  0x800,  0xD7FF,
                             0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text(round % 9, u'\0');
        for (char16_t& unit : text) {
            unit = pool[pick(random)];
        }
        ASSERT_EQ(Utf16FromUtf8(Utf8FromUtf16(text)), text) << "round " << round;
    }
}

}  // namespace
}  // namespace bootwell
