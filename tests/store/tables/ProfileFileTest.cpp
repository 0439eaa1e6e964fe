#include "store/tables/ProfileFile.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {
namespace {

struct LookupCase {
    std::string_view what;
    std::optional<std::string_view> fileText;  // nullopt: no file at all
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue;
    std::size_t bufferSize;
    std::string_view expected;
};

constexpr std::string_view Sample =
    "[InitSetup]\n"
    "caption=Setup Wizard\n"
    "setup=\n"
    "[InitResult]\n"
    "123=Setup begins\n";

const LookupCase LookupCases[] = {
    {"value of a key", Sample, "InitResult", "123", "dflt", 1024, "Setup begins"},
    {"present key with empty value", Sample, "InitSetup", "setup", "dflt", 1024, ""},
    {"missing file", std::nullopt, "InitSetup", "caption", "dflt", 1024, "dflt"},
    {"empty file", "", "InitSetup", "caption", "dflt", 1024, "dflt"},
    {"missing section", Sample, "InitAbout", "caption", "dflt", 1024, "dflt"},
    {"missing key", Sample, "InitSetup", "close", "dflt", 1024, "dflt"},
    {"key of another section", Sample, "InitSetup", "123", "dflt", 1024, "dflt"},
    {"key compared as written, not as a number", Sample, "InitResult", "0123", "dflt", 1024, "dflt"},
    {"section and key ignore ASCII case", "[initSETUP]\nCapTion=Yes\n", "InitSetup", "caption", "", 1024, "Yes"},
    {"blanks around key and value", "[s]\n \t key \t= \t two words \t\n", "s", "key", "", 1024, "two words"},
    {"blanks around the section line", "  [s]  \nk=v\n", "s", "k", "", 1024, "v"},
    {"blanks inside the brackets", "[ s ]\nk=v\n", "s", "k", "", 1024, "v"},
    {"double quotes removed", "[s]\nk= \" padded \" \n", "s", "k", "", 1024, " padded "},
    {"single quotes removed", "[s]\nk='quoted'\n", "s", "k", "", 1024, "quoted"},
    {"unmatched quotes kept", "[s]\nk=\"half'\n", "s", "k", "", 1024, "\"half'"},
    {"a lone quote kept", "[s]\nk=\"\n", "s", "k", "", 1024, "\""},
    {"quotes around nothing", "[s]\nk=\"\"\n", "s", "k", "dflt", 1024, ""},
    {"value holding '='", "[s]\nk=a=b\n", "s", "k", "", 1024, "a=b"},
    {"CR LF line ends", "[s]\r\nk=v\r\nnext=w\r\n", "s", "k", "", 1024, "v"},
    {"last line without line end", "[s]\nk=v", "s", "k", "", 1024, "v"},
    {"keys before the first section belong to none", "k=outside\n\n[s]\nk=inside\n", "s", "k", "", 1024, "inside"},
    {"first section after other lines", "; header\nnoise\n\n[s]\nk=v\n", "s", "k", "", 1024, "v"},
    {"line without '=' ignored", "[s]\nk\nk=v\n", "s", "k", "", 1024, "v"},
    {"comment line ignored", "[s]\n;k=commented\n  ; k=too\nk=v\n", "s", "k", "", 1024, "v"},
    {"first occurrence of a key wins", "[s]\nk=first\nK=second\n", "s", "k", "", 1024, "first"},
    {"first section of a name wins", "[s]\na=1\n[t]\nk=t\n[S]\nk=second\n", "s", "k", "dflt", 1024, "dflt"},
    {"header without closing bracket opens nothing", "[s]\n[t\nk=v\n", "s", "k", "", 1024, "v"},
    {"value cut to the buffer", Sample, "InitSetup", "caption", "", 6, "Setup"},
    {"default cut to the buffer", Sample, "InitAbout", "caption", "default text", 4, "def"},
    {"one-byte buffer holds nothing", Sample, "InitSetup", "caption", "dflt", 1, ""},
    {"file holding a NUL byte", std::string_view("[s]\nk=v\n\0x\n", 10), "s", "k", "dflt", 1024, "dflt"},
};

TEST(ProfileFile, LooksUpValuesByTheFileRules)
{
    for (const LookupCase& c : LookupCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        if (c.fileText) {
            install.WriteFile("language/english.ini", *c.fileText);
        }
        EXPECT_EQ(
            ReadProfileString(install.PathOf("language/english.ini"), c.section, c.key, c.defaultValue, c.bufferSize),
            c.expected);
    }
}

TEST(ProfileFile, UnreadableFileGivesTheDefault)
{
    ScratchFolder install;
    install.WriteFile("language/english.ini/inner", "[s]\nk=v\n");
    // A folder in the file's place opens but cannot be read.
    EXPECT_EQ(ReadProfileString(install.PathOf("language/english.ini"), "s", "k", "dflt"), "dflt");
}

TEST(ProfileFile, LongValueIsCutAtTheDefaultBuffer)
{
    ScratchFolder install;
    const std::string longValue(2000, 'x');
    install.WriteFile("a.ini", "[s]\nk=" + longValue + "\n");
    EXPECT_EQ(ReadProfileString(install.PathOf("a.ini"), "s", "k", ""), longValue.substr(0, 1023));
}

}  // namespace
}  // namespace bootwell
