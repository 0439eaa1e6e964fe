#include "app/Unattended.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace bootwell {
namespace {

ParsedArguments Parse(std::vector<std::string_view> arguments) { return ParseArguments(arguments); }

TEST(UnattendedArguments, TakeMailboxDomainAndTheRelaySwitch)
{
    const ParsedArguments parsed =
        Parse({"--unattended", "--domain", "example.com", "--mailbox", "admin", "--open-relay"});
    ASSERT_TRUE(parsed.Options);
    EXPECT_TRUE(parsed.Options->Unattended);
    EXPECT_TRUE(parsed.Options->OpenRelay);
    EXPECT_EQ(parsed.Options->Mailbox, "admin");
    EXPECT_EQ(parsed.Options->Domain, "example.com");

    const ParsedArguments closed = Parse({"--unattended", "--mailbox", "admin", "--domain", "example.com"});
    ASSERT_TRUE(closed.Options);
    EXPECT_FALSE(closed.Options->OpenRelay);
    EXPECT_FALSE(closed.Options->Json);

    const ParsedArguments json = Parse({"--json", "--unattended", "--mailbox", "admin", "--domain", "example.com"});
    ASSERT_TRUE(json.Options);
    EXPECT_TRUE(json.Options->Json);

    const ParsedArguments dry = Parse({"--unattended", "--mailbox", "admin", "--domain", "example.com", "--dry-run"});
    ASSERT_TRUE(dry.Options);
    EXPECT_TRUE(dry.Options->DryRun);
    EXPECT_FALSE(json.Options->DryRun);

    // As people type them: a value after '='.
    const ParsedArguments joined = Parse({"--unattended", "--mailbox=admin", "--domain=example.com"});
    ASSERT_TRUE(joined.Options) << joined.Error;
    EXPECT_EQ(joined.Options->Mailbox, "admin");
    EXPECT_EQ(joined.Options->Domain, "example.com");
}

TEST(UnattendedArguments, AWrongArgumentIsNamed)
{
    const struct {
        std::vector<std::string_view> arguments;
        const char* error;
    } cases[] = {
        {{"--unattended", "--domain", "example.com", "--mailbox"}, "--mailbox: 1 required NAME missing"},
        {{"--unattended", "--domian", "x"}, "unknown argument '--domian'"},
        {{"setup"}, "unknown argument 'setup'"},
        {{"--mailbox", "admin"}, "--mailbox, --domain, --open-relay, --dry-run and --json need --unattended"},
        {{"--json"}, "--mailbox, --domain, --open-relay, --dry-run and --json need --unattended"},
        {{"--dry-run", "--mailbox", "a", "--domain", "x"},
         "--mailbox, --domain, --open-relay, --dry-run and --json need --unattended"},
        // Undo takes back whatever the last run was: nothing to add to it.
        {{"--undo", "--json"}, "--undo takes no other option"},
        {{"--unattended", "--mailbox", "a", "--domain", "x", "--undo"}, "--undo takes no other option"},
        {{"--undo", "--undo"}, "--undo: At Most 1 required but received 2"},
        // A missing name is named, not taken for an empty one.
        {{"--unattended", "--mailbox", "admin"}, "--unattended needs --domain DOMAIN"},
        {{"--unattended", "--domain", "example.com"}, "--unattended needs --mailbox NAME"},
        // Given twice, an option is refused rather than the last one taken.
        {{"--unattended", "--mailbox", "a", "--mailbox", "b", "--domain", "x"},
         "--mailbox: At Most 1 required but received 2"},
        {{"--unattended", "--json", "--json", "--mailbox", "a", "--domain", "x"},
         "--json: At Most 1 required but received 2"},
    };
    for (const auto& c : cases) {
        const ParsedArguments parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.Options);
        EXPECT_EQ(parsed.Error, c.error);
    }
}

TEST(UnattendedArguments, HelpVersionAndUndoStandAlone)
{
    EXPECT_TRUE(Parse({"--help"}).Options->Help);
    EXPECT_TRUE(Parse({"--version"}).Options->Version);
    const ParsedArguments undo = Parse({"--undo"});
    ASSERT_TRUE(undo.Options) << undo.Error;
    EXPECT_TRUE(undo.Options->Undo);
    EXPECT_FALSE(undo.Options->Unattended);
}

TEST(UnattendedPasswords, OneLineServesAsPasswordAndConfirmation)
{
    for (const char* input : {"s3cret\n", "s3cret\r\n", "s3cret", "s3cret\nsecond line\n"}) {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::tmpfile(), &std::fclose);
        std::fputs(input, in.get());
        std::rewind(in.get());
        const Passwords passwords = ReadPasswords(in.get(), stderr);
        EXPECT_EQ(passwords.Password, "s3cret");
        EXPECT_EQ(passwords.Confirmation, "s3cret");
    }
}

}  // namespace
}  // namespace bootwell
