/*
 * Checks MailboxTable against userauth.cfg files in several layouts. It covers lookups of
 * mailboxes, user aliases and groups by name and domain, appends compared byte for byte, password
 * digesting and resetting, refusals that leave the file untouched, and masking of password fields
 * in text. Each test writes a fixture into a ScratchFolder, builds a table on that folder with a
 * PrimaryDomain, calls one operation and reads the file back, so results are judged on the bytes
 * on disk. FailingFileSystem makes opening or writing under the folder fail, to show that a failed
 * save keeps the previous bytes.
 */
#include "store/tables/MailboxTable.h"

#include "tests/support/FailingFileSystem.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bootwell {
namespace {

using test::FailingFileSystem;

// Every fixture is written under this name inside the install folder.
constexpr const char* File = "userauth.cfg";

// Mailboxes, aliases and groups as the server and older tools have written
// them: keys in other cases and orders, and elements that are not entries.
const std::string ServerLayout =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<database>\r\n"
    "\t<user>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>alice</name>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t\t<password>{md5}5ebe2294ecd0e0f08eab7690d2a6ee69</password>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>Bob</name>\r\n"
    "\t\t\t<domain>Other.Example</domain>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>nodomain</name>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t\t<name>domainfirst</name>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<Name>uppername</Name>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>\xC9ric</name>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t</item>\r\n"
    "\t\t<entry>\r\n"
    "\t\t\t<name>notanitem</name>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t</entry>\r\n"
    "\t</user>\r\n"
    "\t<useralias>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<aliasname>postmaster</aliasname>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t\t<mailbox>alice</mailbox>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>sales</name>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t</item>\r\n"
    "\t</useralias>\r\n"
    "\t<group>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<DOMAIN>other.example</DOMAIN>\r\n"
    "\t\t\t<Name>Staff</Name>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>first</name>\r\n"
    "\t\t\t<name>team</name>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>\xC3\x89quipe</name>\r\n"
    "\t\t\t<domain>other.example</domain>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>postmaster</name>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t</item>\r\n"
    "\t</group>\r\n"
    "</database>\r\n";

// The smallest layout whose appended output is compared in full: one mailbox with an empty domain,
// plus empty alias and group containers.
const std::string OneMailbox =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<database>\r\n"
    "\t<user>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<name>alice</name>\r\n"
    "\t\t\t<domain/>\r\n"
    "\t\t</item>\r\n"
    "\t</user>\r\n"
    "\t<useralias/>\r\n"
    "\t<group/>\r\n"
    "</database>\r\n";

// Has no declaration and only self-closed containers, so an append must open <user/> into a start
// tag and an end tag.
const std::string EmptyContainers =
    "<database>\r\n"
    "\t<user/>\r\n"
    "\t<useralias/>\r\n"
    "\t<group/>\r\n"
    "</database>\r\n";

using Lookup = bool (MailboxTable::*)(std::string_view, std::string_view);

// Only name, domain and password are set. Every other field keeps its default, which the append
// test below shows written as 0 or as a self-closed element.
MailboxRecord Mailbox(std::string_view name, std::string_view domain, std::string_view password = "secret")
{
    MailboxRecord record;
    record.name.Assign(name);
    record.domain.Assign(domain);
    record.password.Assign(password);
    return record;
}

TEST(MailboxTable, FindsEntriesByNameAndDomainIgnoringAsciiCaseOnly)
{
    // Member pointers let one case table drive all three lookups.
    const Lookup mailbox = &MailboxTable::FindMailbox;
    const Lookup alias = &MailboxTable::FindUserAlias;
    const Lookup group = &MailboxTable::FindGroup;
    // From the cases: an empty stored or requested domain stands for the primary domain, so with
    // primary "" the mailbox nodomain is found under "". A mailbox's domain only counts after its
    // name, so domainfirst has an empty domain. Only the lowercase name key counts for mailboxes.
    // Aliases match on aliasname, so sales is missed. Groups accept keys in any case, and a
    // repeated name replaces the earlier one, so "first" gives way to "team".
    const struct {
        const char* primary;
        Lookup find;
        const char* name;
        const char* domain;
        bool found;
    } cases[] = {
        // An empty stored domain is the primary domain, and so is an empty
        // domain asked for.
        {"example.com", mailbox, "alice", "", true},
        {"example.com", mailbox, "ALICE", "Example.COM", true},
        {"example.com", mailbox, "alice", "other.example", false},
        {"", mailbox, "alice", "", true},
        {"example.com", mailbox, "bob", "OTHER.EXAMPLE", true},
        {"example.com", mailbox, "bob", "", false},
        {"example.com", mailbox, "bo", "other.example", false},
        // Without a domain element the stored domain is empty.
        {"example.com", mailbox, "nodomain", "", false},
        {"", mailbox, "nodomain", "", true},
        // The domain of a mailbox is only looked for after its name.
        {"example.com", mailbox, "domainfirst", "other.example", false},
        {"", mailbox, "domainfirst", "", true},
        {"example.com", mailbox, "uppername", "other.example", false},
        {"example.com", mailbox, "\xC9RIC", "other.example", true},
        {"example.com", mailbox, "\xE9ric", "other.example", false},
        {"example.com", mailbox, "notanitem", "other.example", false},
        {"example.com", mailbox, "postmaster", "", false},

        {"example.com", alias, "postmaster", "", true},
        {"example.com", alias, "POSTMASTER", "example.COM", true},
        {"example.com", alias, "postmaster", "other.example", false},
        {"example.com", alias, "sales", "other.example", false},
        {"example.com", alias, "alice", "", false},

        // Group fields are recognised in any case and order; the last wins.
        {"example.com", group, "staff", "OTHER.example", true},
        {"example.com", group, "staff", "", false},
        {"example.com", group, "TEAM", "example.com", true},
        {"example.com", group, "first", "", false},
        {"example.com", group, "\xC3\x89QUIPE", "other.example", true},
        {"example.com", group, "\xC3\xA9quipe", "other.example", false},
    };
    // The table is rebuilt for each case because the primary domain is a constructor argument.
    ScratchFolder install;
    install.WriteFile(File, ServerLayout);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "@" << c.domain << " with primary domain " << c.primary);
        const PrimaryDomain primary(c.primary);
        MailboxTable table(install.Dir(), primary);
        // ASCII folding lets "\xC9RIC" match the stored "\xC9ric". "\xE9ric" differs in a byte
        // outside ASCII, so it does not match.
        EXPECT_EQ((table.*c.find)(c.name, c.domain), c.found);
    }
}

TEST(MailboxTable, AppendsAMailboxOfThePrimaryDomainWithoutItsDomain)
{
    const PrimaryDomain primary("example.com");
    ScratchFolder install;
    install.WriteFile(File, OneMailbox);
    MailboxTable table(install.Dir(), primary);

    // The domain differs from the primary only in ASCII case, so the item is written with an empty
    // domain element.
    MailboxRecord record = Mailbox("carol", "EXAMPLE.com");
    // Of these characters, the expected output escapes only <, & and >, and keeps both kinds of
    // quote.
    record.fullname.Assign("Carol <C&D> \"Q\" 'R'");
    record.authtype = 1;
    record.accoutstatus = 2;
    record.remotecontrol = 3;
    record.sendcontrol = 4;
    record.recvcontrol = 5;
    record.mailquota = 5120;
    record.warninglimit = 6;
    record.mailtotallimit = 7;
    record.autoreplystatus = 8;
    record.forwardaddr.Assign("carol@other.example");
    record.savecopy = 9;
    // The time passed in, 1700000000, becomes lastvisittime.
    ASSERT_EQ(table.AddMailbox(record, 1700000000).Outcome, AddMailboxOutcome::Added);

    // The item goes just before the user end tag, with a tab before <item> and none before its
    // fields, and the end tag loses its tab. The fields come out in a fixed order, with
    // mailtotallimit before warninglimit, and the password is stored digested.
    EXPECT_EQ(install.ReadFile(File),
              "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
              "<database>\r\n"
              "\t<user>\r\n"
              "\t\t<item>\r\n"
              "\t\t\t<name>alice</name>\r\n"
              "\t\t\t<domain/>\r\n"
              "\t\t</item>\r\n"
              "\t<item>\r\n"
              "<name>carol</name>\r\n"
              "<domain/>\r\n"
              "<password>{md5}5ebe2294ecd0e0f08eab7690d2a6ee69</password>\r\n"
              "<fullname>Carol &lt;C&amp;D&gt; \"Q\" 'R'</fullname>\r\n"
              "<description/>\r\n"
              "<authtype>1</authtype>\r\n"
              "<accoutstatus>2</accoutstatus>\r\n"
              "<remotecontrol>3</remotecontrol>\r\n"
              "<sendcontrol>4</sendcontrol>\r\n"
              "<recvcontrol>5</recvcontrol>\r\n"
              "<mailquota>5120</mailquota>\r\n"
              "<mailtotallimit>7</mailtotallimit>\r\n"
              "<warninglimit>6</warninglimit>\r\n"
              "<autoreplystatus>8</autoreplystatus>\r\n"
              "<forwardaddr>carol@other.example</forwardaddr>\r\n"
              "<savecopy>9</savecopy>\r\n"
              "<lastvisittime>1700000000</lastvisittime>\r\n"
              "</item>\r\n"
              "</user>\r\n"
              "\t<useralias/>\r\n"
              "\t<group/>\r\n"
              "</database>\r\n");
}

TEST(MailboxTable, AppendsAMailboxOfAnotherDomainAsTypedIntoAnEmptyContainer)
{
    const PrimaryDomain primary("example.com");
    ScratchFolder install;
    install.WriteFile(File, EmptyContainers);
    MailboxTable table(install.Dir(), primary);

    // The {MD5} prefix is in upper case, and the value is still kept as typed. The non-primary
    // domain keeps its case.
    ASSERT_EQ(table.AddMailbox(Mailbox("dave", "Other.Example", "{MD5}ABC"), 1).Outcome, AddMailboxOutcome::Added);

    // <user/> is opened in place and keeps its tab, while the item and the end tag are unindented.
    // Unset numbers appear as 0 and unset strings as self-closed elements.
    EXPECT_EQ(install.ReadFile(File),
              "<database>\r\n"
              "\t<user>\r\n"
              "<item>\r\n"
              "<name>dave</name>\r\n"
              "<domain>Other.Example</domain>\r\n"
              "<password>{MD5}ABC</password>\r\n"
              "<fullname/>\r\n"
              "<description/>\r\n"
              "<authtype>0</authtype>\r\n"
              "<accoutstatus>0</accoutstatus>\r\n"
              "<remotecontrol>0</remotecontrol>\r\n"
              "<sendcontrol>0</sendcontrol>\r\n"
              "<recvcontrol>0</recvcontrol>\r\n"
              "<mailquota>0</mailquota>\r\n"
              "<mailtotallimit>0</mailtotallimit>\r\n"
              "<warninglimit>0</warninglimit>\r\n"
              "<autoreplystatus>0</autoreplystatus>\r\n"
              "<forwardaddr/>\r\n"
              "<savecopy>0</savecopy>\r\n"
              "<lastvisittime>1</lastvisittime>\r\n"
              "</item>\r\n"
              "</user>\r\n"
              "\t<useralias/>\r\n"
              "\t<group/>\r\n"
              "</database>\r\n");
}

TEST(MailboxTable, StoresThePasswordDigestedUnlessItAlreadyCarriesThePrefix)
{
    // Only a value starting with "{md5}", in any ASCII case, is stored unchanged, so "{md5}" alone
    // stays as it is. Everything else, including "" and the incomplete "{md5", becomes "{md5}"
    // followed by its digest.
    const struct {
        const char* password;
        const char* stored;
    } cases[] = {
        {"secret", "{md5}5ebe2294ecd0e0f08eab7690d2a6ee69"}, {"Secret", "{md5}1e6947ac7fb3a9529a9726eb692c8cc5"},
        {"", "{md5}d41d8cd98f00b204e9800998ecf8427e"},       {"{md5", "{md5}e1ccfdfd8a7557969bb2a8cef3aa85da"},
        {"p<&>", "{md5}aa490449f073fc57f8357c52d4b153e5"},   {"{md5}", "{md5}"},
        {"{Md5}kept as typed", "{Md5}kept as typed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        install.WriteFile(File, EmptyContainers);
        MailboxTable table(install.Dir(), primary);

        // No time argument is passed; the next test shows the add is then stamped with the current
        // time.
        ASSERT_EQ(table.AddMailbox(Mailbox("carol", "", c.password)).Outcome, AddMailboxOutcome::Added);

        // The whole line, delimiters included, is matched so a stored value cannot pass as part of
        // a longer one.
        EXPECT_NE(install.ReadFile(File).find("\r\n<password>" + std::string(c.stored) + "</password>\r\n"),
                  std::string::npos);
    }
}

TEST(MailboxTable, StampsTheAddWithTheCurrentTime)
{
    const PrimaryDomain primary("example.com");
    ScratchFolder install;
    install.WriteFile(File, EmptyContainers);
    MailboxTable table(install.Dir(), primary);

    // Reading the clock before and after the call tolerates a second boundary falling between
    // them.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(table.AddMailbox(Mailbox("carol", "")).Outcome, AddMailboxOutcome::Added);
    const std::time_t after = std::time(nullptr);

    const std::string text = install.ReadFile(File);
    const std::string open = "<lastvisittime>";
    const std::size_t start = text.find(open);
    ASSERT_NE(start, std::string::npos);
    // stoll reads the leading digits and stops at the '<' of the end tag.
    const std::time_t stamp = std::stoll(text.substr(start + open.size()));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST(MailboxTable, RefusesANameTakenInItsDomainWithoutChangingTheFile)
{
    // The checks run in order: mailboxes, then aliases, then groups, and admission last. So
    // postmaster, which is both an alias and a group, reports UserAliasExists, and carol reports
    // NotAdmitted only when not admitted.
    const struct {
        const char* name;
        const char* domain;
        AddMailboxOutcome result;
    } cases[] = {
        {"ALICE", "example.com", AddMailboxOutcome::MailboxExists},
        {"alice", "", AddMailboxOutcome::MailboxExists},
        {"bob", "other.EXAMPLE", AddMailboxOutcome::MailboxExists},
        // Also a group: the alias is reported first.
        {"Postmaster", "", AddMailboxOutcome::UserAliasExists},
        {"staff", "Other.Example", AddMailboxOutcome::GroupExists},
        {"TEAM", "EXAMPLE.COM", AddMailboxOutcome::GroupExists},
        // Free, but a mailbox its caller does not admit: a taken name is
        // named so above, admitted or not.
        {"carol", "", AddMailboxOutcome::NotAdmitted},
    };
    for (const auto& c : cases) {
        for (const bool admitted : {true, false}) {
            // Adding a free, admitted name would change the file, so that pairing is skipped.
            if (admitted && c.result == AddMailboxOutcome::NotAdmitted) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << c.name << "@" << c.domain << (admitted ? "" : ", not admitted"));
            const PrimaryDomain primary("example.com");
            ScratchFolder install;
            install.WriteFile(File, ServerLayout);
            MailboxTable table(install.Dir(), primary);

            const AddMailboxResult added = table.AddMailbox(Mailbox(c.name, c.domain), 1700000000, admitted);
            EXPECT_EQ(added.Outcome, c.result);
            // A refusal is not a failure, so no Problem is set.
            EXPECT_FALSE(added.Problem);

            // After every refusal the file must match the fixture byte for byte.
            EXPECT_EQ(install.ReadFile(File), ServerLayout);
        }
    }
}

TEST(MailboxTable, AddsANameTakenOnlyInAnotherDomain)
{
    const struct {
        const char* name;
        const char* domain;
    } cases[] = {
        {"alice", "other.example"},
        {"postmaster", "other.example"},
        {"staff", "example.com"},
        {"\xE9ric", "other.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "@" << c.domain);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        install.WriteFile(File, ServerLayout);

        // Separate tables for the add and the find, so the find sees only what reached the disk.
        EXPECT_EQ(MailboxTable(install.Dir(), primary).AddMailbox(Mailbox(c.name, c.domain)).Outcome,
                  AddMailboxOutcome::Added);

        EXPECT_TRUE(MailboxTable(install.Dir(), primary).FindMailbox(c.name, c.domain));
    }
}

TEST(MailboxTable, FailsWithoutTheRootOrTheUserContainerAndNothingIsWritten)
{
    // Each case lacks something AddMailbox needs: a file, a root named exactly database, a user
    // container, or a well-formed document.
    const struct {
        const char* what;
        std::optional<std::string> text;
    } cases[] = {
        {"missing file", std::nullopt},
        {"empty file", ""},
        {"root in another case", "<Database>\r\n<user/>\r\n</Database>\r\n"},
        {"no user container", "<database>\r\n<useralias/>\r\n<group/>\r\n</database>\r\n"},
        {"not well formed", "<database>\r\n<user>\r\n</database>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        if (c.text) {
            install.WriteFile(File, *c.text);
        }
        MailboxTable table(install.Dir(), primary);

        EXPECT_EQ(table.AddMailbox(Mailbox("carol", "")).Outcome, AddMailboxOutcome::Failed);

        if (c.text) {
            EXPECT_EQ(install.ReadFile(File), *c.text);
        } else {
            EXPECT_FALSE(install.Exists(File));
        }
    }
}

TEST(MailboxTable, ReportsAFileItCannotWriteAndLeavesItAsItWas)
{
    const struct {
        const char* what;
        FailingFileSystem::Call call;
        FailingFileSystem::Error error;
    } cases[] = {
        {"read-only file", FailingFileSystem::Call::OpenForWriting, FailingFileSystem::Error::AccessDenied},
        {"full disk", FailingFileSystem::Call::Write, FailingFileSystem::Error::DiskFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        install.WriteFile(File, OneMailbox);
        MailboxTable table(install.Dir(), primary);
        FailingFileSystem files;
        // The table was built before the failure was set up, so reading succeeds and only the save
        // fails.
        files.FailUnder(c.call, install.Dir(), c.error);

        EXPECT_EQ(table.AddMailbox(Mailbox("carol", "")).Outcome, AddMailboxOutcome::Failed);

        // The previous bytes must survive a failed open or write.
        EXPECT_EQ(install.ReadFile(File), OneMailbox);
    }
}

// Set again only where the stored digest is another password's (in either
// case of its digits): asked to set the password stored already, nothing is
// written, so a run that converged changes nothing.
TEST(MailboxTable, SetsAnExistingMailboxsPasswordOnlyWhereTheDigestDiffers)
{
    ScratchFolder install;
    std::string layout = ServerLayout;
    const std::string stored = "5ebe2294ecd0e0f08eab7690d2a6ee69";
    // Replaces alice's digest with the same digits in upper case, to show that stored digests are
    // compared regardless of hex case.
    layout.replace(layout.find(stored), stored.size(), "5EBE2294ECD0E0F08EAB7690D2A6EE69");
    install.WriteFile(File, layout);
    const PrimaryDomain primary("example.com");
    MailboxTable table(install.Dir(), primary);

    // ALICE finds alice, and "secret" digests to the stored value regardless of hex case, so
    // nothing is written and the uppercase digits remain.
    EXPECT_EQ(table.SetPassword("ALICE", "", "secret").Outcome, SetPasswordOutcome::Unchanged);
    EXPECT_EQ(install.ReadFile(File), layout);
    EXPECT_EQ(table.SetPassword("nobody", "", "secret").Outcome, SetPasswordOutcome::NoMailbox);
    // postmaster exists only as an alias and a group, never as a mailbox.
    EXPECT_EQ(table.SetPassword("postmaster", "", "secret").Outcome, SetPasswordOutcome::NoMailbox);
    EXPECT_EQ(install.ReadFile(File), layout);

    EXPECT_EQ(table.SetPassword("alice", "", "Secret").Outcome, SetPasswordOutcome::Changed);
    // A mailbox without a password field is given one.
    EXPECT_EQ(table.SetPassword("bob", "other.example", "p<&>").Outcome, SetPasswordOutcome::Changed);

    // A fresh table rereads the file, so these checks see only what was saved.
    MailboxTable reread(install.Dir(), primary);
    EXPECT_TRUE(reread.PasswordMatches("alice", "", "Secret"));
    EXPECT_FALSE(reread.PasswordMatches("alice", "", "secret"));
    EXPECT_TRUE(reread.PasswordMatches("bob", "other.example", "p<&>"));
    // Setting the password just stored again writes nothing.
    EXPECT_EQ(reread.SetPassword("alice", "", "Secret").Outcome, SetPasswordOutcome::Unchanged);
}

TEST(MailboxTable, APasswordItCannotWriteLeavesTheFileAsItWas)
{
    ScratchFolder install;
    install.WriteFile(File, ServerLayout);
    MailboxTable table(install.Dir());
    FailingFileSystem files;
    files.FailUnder(FailingFileSystem::Call::Write, install.Dir(), FailingFileSystem::Error::DiskFull);

    // The disk-full write makes SetPassword report Failed and carry a Problem, while the file
    // keeps its bytes.
    const SetPasswordResult set = table.SetPassword("alice", "", "other");

    EXPECT_EQ(set.Outcome, SetPasswordOutcome::Failed);
    EXPECT_TRUE(set.Problem);
    EXPECT_EQ(install.ReadFile(File), ServerLayout);
}

// Whatever a password field holds is masked whole, however the file breaks
// its lines, and the lines stay where they were.
TEST(MailboxTable, MasksTheWholeValueOfEveryPasswordField)
{
    // From the cases: the value is masked from after the start tag, or from the start of the text,
    // up to the end tag or the end of the text. A {md5} prefix, surrounding whitespace and each
    // line break stay. Anything after the first line break is dropped, so no line moves. Empty
    // values stay empty, and the word password outside a password tag is untouched.
    const struct {
        const char* what;
        std::string_view text;
        std::string_view masked;
    } cases[] = {
        {"on one line", "<password>{md5}0123abcd</password>", "<password>{md5}***</password>"},
        {"plain text, in any case", "<Password>s3cret</PASSWORD>", "<Password>***</PASSWORD>"},
        {"starting on the next line", "<password>\r\n\t\t\t{md5}0123abcd\r\n\t\t</password>",
         "<password>\r\n\t\t\t{md5}***\r\n\t\t</password>"},
        {"broken within", "<password>{md5}0123\nabcd</password>\n<name>x</name>",
         "<password>{md5}***\n</password>\n<name>x</name>"},
        {"a part that starts within", "\t{md5}0123abcd\r\n</password>\r\n<password>x</password>",
         "\t{md5}***\r\n</password>\r\n<password>***</password>"},
        {"a part that ends within", "<name>x</name>\n<password>\n{md5}0123", "<name>x</name>\n<password>\n{md5}***"},
        {"one after the other", "<password>a</password><password>b</password>",
         "<password>***</password><password>***</password>"},
        {"empty", "<password></password>\n<password>\r\n</password>",
         "<password></password>\n<password>\r\n</password>"},
        {"none", "<name>password</name>", "<name>password</name>"},
    };
    for (const auto& c : cases) {
        // The mask is a parameter, and it replaces each value exactly once, however many lines the
        // value spans.
        EXPECT_EQ(MailboxTable::MaskPasswords(c.text, "***"), c.masked) << c.what;
    }
}

}  // namespace
}  // namespace bootwell
