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
    const ParsedArguments parsed = Parse({"--unattended", "--domain", "example.com", "--mailbox", "admin", "--open-relay"});
    ASSERT_TRUE(parsed.options);
    EXPECT_TRUE(parsed.options->unattended);
    EXPECT_TRUE(parsed.options->openRelay);
    EXPECT_EQ(parsed.options->mailbox, "admin");
    EXPECT_EQ(parsed.options->domain, "example.com");

    const ParsedArguments closed = Parse({"--unattended", "--mailbox", "admin", "--domain", "example.com"});
    ASSERT_TRUE(closed.options);
    EXPECT_FALSE(closed.options->openRelay);
    EXPECT_FALSE(closed.options->json);

    const ParsedArguments json = Parse({"--json", "--unattended", "--mailbox", "admin", "--domain", "example.com"});
    ASSERT_TRUE(json.options);
    EXPECT_TRUE(json.options->json);

    // As people type them: a value after '='.
    const ParsedArguments joined = Parse({"--unattended", "--mailbox=admin", "--domain=example.com"});
    ASSERT_TRUE(joined.options) << joined.error;
    EXPECT_EQ(joined.options->mailbox, "admin");
    EXPECT_EQ(joined.options->domain, "example.com");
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
        {{"--mailbox", "admin"}, "--mailbox, --domain, --open-relay and --json need --unattended"},
        {{"--json"}, "--mailbox, --domain, --open-relay and --json need --unattended"},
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
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(UnattendedArguments, HelpAndVersionStandAlone)
{
    EXPECT_TRUE(Parse({"--help"}).options->help);
    EXPECT_TRUE(Parse({"--version"}).options->version);
}

TEST(UnattendedPasswords, OneLineServesAsPasswordAndConfirmation)
{
    for (const char* input : {"s3cret\n", "s3cret\r\n", "s3cret", "s3cret\nsecond line\n"}) {
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::tmpfile(), &std::fclose);
        std::fputs(input, in.get());
        std::rewind(in.get());
        const Passwords passwords = ReadPasswords(in.get(), stderr);
        EXPECT_EQ(passwords.password, "s3cret");
        EXPECT_EQ(passwords.confirmation, "s3cret");
    }
}

}  // namespace
}  // namespace bootwell
