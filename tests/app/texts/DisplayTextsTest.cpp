/*
 * Checks DisplayTexts, which gives a display text by TextId or by section and key from a language
 * file and falls back to its built-in text when the file has no usable value. Format fills the %s
 * placeholders of the text it settles on. Each test writes english.ini into the scratch folder
 * between calls, so every check depends on the file being read again at each call.
 */
#include "app/texts/DisplayTexts.h"

#include "app/texts/StringTable.h"
#include "install/InstallPaths.h"
#include "install/ServerInstall.h"
#include "path/FilePath.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

class DisplayTextsTest : public ::testing::Test {
protected:
    // Declared before texts so that it is built first: texts takes its path from this folder in
    // its initializer, and members are built in the order they are declared.
    ScratchFolder install;
    // The language file need not exist yet; a test that wants one writes it after construction.
    DisplayTexts texts{install.PathOf("language/english.ini")};
};

TEST_F(DisplayTextsTest, BuiltInTextsStandWithoutALanguageFile)
{
    // With no file present, a built-in text comes back exactly as stored, and the next one keeps
    // its trailing blank.
    EXPECT_EQ(texts.LoadText(TextId::InvalidChars), "Mailbox name contains invaild char(s)!");
    EXPECT_EQ(texts.LoadText(TextId::SmtpAuthEnabled), "Enable SMTP authentication ");
    // An id with no built-in text gives an empty string rather than an error.
    EXPECT_EQ(texts.LoadText(TextId{999}), "");
    // The arguments fill the two %s of the built-in text in order, "admin" before the '@' and
    // "example.com" after it.
    EXPECT_EQ(texts.Format(TextId::MailboxExisted, {"admin", "example.com"}),
              "The mailbox admin@example.com has existed.");
}

TEST_F(DisplayTextsTest, LanguageFileIsReadAnewOnEveryCall)
{
    // Key 123 under [InitResult] is the one TextId::Starting looks up.
    install.WriteFile("language/english.ini", "[InitResult]\n123=Setup begins\n");
    EXPECT_EQ(texts.LoadText(TextId::Starting), "Setup begins");
    // Keys are compared as text, so "0123" is a different key than 123 and the built-in text
    // returns.
    install.WriteFile("language/english.ini", "[InitResult]\n0123=padded keys are other keys\n");
    EXPECT_EQ(texts.LoadText(TextId::Starting), "Bootwell starting......");
}

TEST_F(DisplayTextsTest, OverridesAreUsedAsFormatsOnlyWhenTheirPlaceholdersMatch)
{
    const struct {
        const char* override;
        const char* result;
    } cases[] = {
        {"Mailbox %s at %s exists", "Mailbox admin at example.com exists"},
        {"100%% sure: %s@%s", "100% sure: admin@example.com"},
        {"%s", "The mailbox admin@example.com has existed."},
        {"%s%s%s%s", "The mailbox admin@example.com has existed."},
        {"%n%s%s", "The mailbox admin@example.com has existed."},
        {"%1$s %s", "The mailbox admin@example.com has existed."},
        {"%99999999s%s", "The mailbox admin@example.com has existed."},
        {"%s@%s %", "The mailbox admin@example.com has existed."},
        {"%d %s", "The mailbox admin@example.com has existed."},
    };
    // Key 112 overrides MailboxExisted. By these cases, an override is used only with exactly two
    // bare %s, where %% stands for a literal percent sign. One or four %s, %n, a positional %1$s,
    // a width, a trailing lone % or %d all bring back the built-in text.
    for (const auto& c : cases) {
        install.WriteFile("language/english.ini", std::string("[InitResult]\n112=") + c.override + "\n");
        EXPECT_EQ(texts.Format(TextId::MailboxExisted, {"admin", "example.com"}), c.result) << c.override;
    }
}

// Replace gives the file's value whenever the key is present, even when that value is empty. It
// falls back to the value it was given only when the key or the whole section is absent.
TEST_F(DisplayTextsTest, DialogTextsKeepTheirCurrentValueUnlessTheFileHasOne)
{
    install.WriteFile("language/english.ini", "[InitSetup]\nsetup=\nclose=Beenden\n");
    // A key written with nothing after '=' still counts as present, so the result is empty rather
    // than "Setup".
    EXPECT_EQ(texts.Replace("InitSetup", "setup", "Setup"), "");
    EXPECT_EQ(texts.Replace("InitSetup", "close", "Close"), "Beenden");
    EXPECT_EQ(texts.Replace("InitSetup", "result", "Bootwell result"), "Bootwell result");
    EXPECT_EQ(texts.Replace("InitAbout", "close", "OK"), "OK");
}

// LanguageFilePath joins InstallDir, which already ends in a separator, with "language" and
// LanguageName plus ".ini", and adds no second separator.
TEST(DisplayTextsPath, LanguageFileLiesInTheInstallationsLanguageFolder)
{
    // Built from the platform's own first separator, so the expected path holds on whichever
    // platform the test runs.
    const std::string separator(1, PathSeparators.front());
    InstallContext context;
    context.InstallDir = "server" + separator;
    context.LanguageName = "english";
    EXPECT_EQ(DisplayTexts::LanguageFilePath(context), "server" + separator + "language" + separator + "english.ini");
}

}  // namespace
}  // namespace bootwell
