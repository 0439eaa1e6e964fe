#include "text/AsciiText.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

// What a peer or another process gave is shown without the bytes that
// would move the cursor, ring, end a line early or start an escape
// sequence, and without text in a code page nobody knows.
TEST(PrintableAscii, KeepsOnlyPrintableAsciiUpToTheLimit)
{
    const struct {
        std::string text;
        std::size_t limit;
        std::string shown;
    } cases[] = {
        {"220 mail.example.com ESMTP", 100, "220 mail.example.com ESMTP"},
        {" ~", 100, " ~"},
        // Controls, DEL and every byte of 128 and above go.
        {"a\tb\r\nc\x1b[2Jd\x7fz\x07", 100, "abc[2Jdz"},
        {std::string("x\0y", 3), 100, "xy"},
        {"Dom\xe4ne \xc3\xa9t\xc3\xa9", 100, "Domne t"},
        // The limit counts what is shown, not what was dropped.
        {"\x01\x02\x03xyz", 3, "xyz"},
        {"abc", 3, "abc"},
        {"abcd", 0, ""},
        {"\r\n\x80\xff", 5, ""},
        {"", 5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintableAscii(c.text, c.limit), c.shown) << testing::PrintToString(c.text);
    }
}

}  // namespace
// Each set trims its own blanks and keeps the others': a record's value
// keeps a form feed, a field keeps a line break, typed text loses both.
TEST(AsciiText, TrimTakesOffOnlyTheNamedSetAtEitherEnd)
{
    const struct {
        std::string_view set;
        const char* trimmed;
    } cases[] = {
        {AsciiBlanks, "\f\r\n a b\n\r"},
        {AsciiLineBlanks, "\f\r\n a b"},
        {AsciiWhiteSpace, "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimAscii(" \t\f\r\n a b\n\r\t ", c.set), c.trimmed);
        EXPECT_EQ(TrimAscii(" \t ", c.set).size(), 0U);
    }
    EXPECT_EQ(TrimAscii("\f", AsciiLineBlanks), "\f");
    EXPECT_EQ(TrimAsciiBlanks("\t key = value "), "key = value");
}

}  // namespace bootwell
