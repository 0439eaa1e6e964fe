/*
 * Feeds DisplayTexts language files that hold megabyte-sized values, keys, section names and runs
 * of line ends, written with CRLF line ends. The tests check that a value is cut to the buffer,
 * that a cut override is used as a format only while its placeholders survive whole, that
 * TextId::None stays empty, and that huge lines around a value do not hide it.
 */
#include "app/texts/DisplayTexts.h"

#include "app/texts/StringTable.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

// 1 << 20 is 1,048,576 bytes, far beyond the value buffer.
constexpr std::size_t Megabyte = 1 << 20;
// One byte of the buffer is kept for the terminator, so a value read back holds at most
// ValueBufferSize - 1 characters.
constexpr std::size_t LongestValue = DisplayTexts::ValueBufferSize - 1;
// What Format gives whenever the override for key 112 is rejected.
const std::string BuiltInExisted = "The mailbox admin@example.com has existed.";

class HostileLanguageFileTest : public ::testing::Test {
protected:
    // Overwrites the language file; DisplayTexts reads it again on its next call.
    void Write(const std::string& text) { install.WriteFile("language/english.ini", text); }
    std::string Existed() const { return texts.Format(TextId::MailboxExisted, {"admin", "example.com"}); }

    ScratchFolder install;
    DisplayTexts texts{install.PathOf("language/english.ini")};
};

// The caption value is quoted, and its opening quote does not appear in the result. Its closing
// quote lies beyond the cut.
TEST_F(HostileLanguageFileTest, MegabyteValuesAreCutToTheBuffer)
{
    Write("[InitSetup]\r\ncaption=\"" + std::string(Megabyte, 'c') +
          "\"\r\n[InitResult]\r\n123=" + std::string(Megabyte, 'x') + "\r\n");
    EXPECT_EQ(texts.LoadText(TextId::Starting), std::string(LongestValue, 'x'));
    EXPECT_EQ(texts.Replace("InitSetup", "caption", "Setup"), std::string(LongestValue, 'c'));
}

TEST_F(HostileLanguageFileTest, FormatCutByTheBufferIsTrustedOnlyWhenItsPlaceholdersSurvive)
{
    const struct {
        const char* what;
        std::string override;
        std::string result;
    } cases[] = {
        {"placeholders first", "%s@%s " + std::string(Megabyte, 'y'),
         "admin@example.com " + std::string(LongestValue - 6, 'y')},
        {"placeholders past the cut", std::string(Megabyte, 'y') + "%s@%s", BuiltInExisted},
        {"one placeholder left", std::string(LongestValue - 2, 'y') + "%s@%s", BuiltInExisted},
        {"a lone '%' left", std::string(LongestValue - 1, 'y') + "%s@%s", BuiltInExisted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("[InitResult]\r\n112=" + c.override + "\r\n");
        EXPECT_EQ(Existed(), c.result);
    }
}

// TextId::None never reads key 0 from the file, in LoadText or in Format.
TEST_F(HostileLanguageFileTest, NoTextStaysEmptyWhateverTheFileHoldsUnderZero)
{
    Write("[InitResult]\r\n0=injected\r\n");
    EXPECT_EQ(texts.LoadText(TextId::None), "");
    EXPECT_EQ(texts.Format(TextId::None, {}), "");
}

// Each case puts a megabyte-long line before the wanted key, and the value after it must still be
// found. A section header that is never closed leaves no [InitResult] section, so the built-in
// text comes back.
TEST_F(HostileLanguageFileTest, HugeLinesAroundAValueDoNotHideIt)
{
    const struct {
        const char* what;
        std::string file;
        std::string starting;
    } cases[] = {
        {"a megabyte key", "[InitResult]\r\n" + std::string(Megabyte, 'k') + "=v\r\n123=found\r\n", "found"},
        {"a megabyte line without '='", "[InitResult]\r\n" + std::string(Megabyte, '%') + "\r\n123=found\r\n", "found"},
        {"a megabyte section name",
         "[" + std::string(Megabyte, 's') + "]\r\n123=other\r\n[InitResult]\r\n123=found\r\n", "found"},
        {"a megabyte section never closed", "[" + std::string(Megabyte, 's') + "\r\n123=other\r\n",
         "Bootwell starting......"},
        {"a megabyte of line ends", std::string(Megabyte, '\n') + "[InitResult]\r\n123=found", "found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        EXPECT_EQ(texts.LoadText(TextId::Starting), c.starting);
    }
}

}  // namespace
}  // namespace bootwell
