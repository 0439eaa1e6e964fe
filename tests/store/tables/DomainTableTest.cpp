#include "store/tables/DomainTable.h"

#include "store/tables/PrimaryDomain.h"
#include "tests/support/FailingFileSystem.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bootwell {
namespace {

using test::FailingFileSystem;

constexpr const char* File = "domain.cfg";

// As the server writes it: a declaration, a comment, tabs, CR LF, and an
// element in the domain container that is not a domain.
const std::string ServerLayout =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<!-- written by the server -->\r\n"
    "<database>\r\n"
    "\t<domain>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<domain>example.com</domain>\r\n"
    "\t\t\t<type>1</type>\r\n"
    "\t\t</item>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<domain>Sales.Example.com</domain>\r\n"
    "\t\t\t<type>0</type>\r\n"
    "\t\t</item>\r\n"
    "\t\t<note>kept</note>\r\n"
    "\t</domain>\r\n"
    "\t<domainalias>\r\n"
    "\t\t<item>\r\n"
    "\t\t\t<aliasdomain>mail.example.org</aliasdomain>\r\n"
    "\t\t\t<domain>example.com</domain>\r\n"
    "\t\t</item>\r\n"
    "\t</domainalias>\r\n"
    "</database>\r\n";

const std::string EmptyContainer =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
    "<database>\r\n"
    "\t<domain/>\r\n"
    "\t<domainalias/>\r\n"
    "</database>\r\n";

std::string DomainFileWith(const std::string& items)
{
    return "<database>\r\n<domain>\r\n" + items + "</domain>\r\n<domainalias/>\r\n</database>\r\n";
}

TEST(DomainTable, FindsDomainsAndAliasesByKeyIgnoringAsciiCaseOnly)
{
    ScratchFolder install;
    install.WriteFile(File,
                      "<database>\r\n"
                      "<domain>\r\n"
                      "<item><domain>example.com</domain><type>1</type></item>\r\n"
                      "<item><domain>Caf\xC9.example</domain></item>\r\n"
                      "<item><domain>\xC3\x89"
                      "cole.example</domain></item>\r\n"
                      "<item><Domain>upper-element.example</Domain></item>\r\n"
                      "<item><domain>first.example</domain><domain>second.example</domain></item>\r\n"
                      "<other><domain>other.example</domain></other>\r\n"
                      "<Item><domain>capital-item.example</domain></Item>\r\n"
                      "</domain>\r\n"
                      "<domain><item><domain>second-container.example</domain></item></domain>\r\n"
                      "<domainalias>\r\n"
                      "<item><aliasdomain>Alias.Example</aliasdomain><domain>example.com</domain></item>\r\n"
                      "<item><AliasDomain>upper-alias.example</AliasDomain></item>\r\n"
                      "</domainalias>\r\n"
                      "</database>\r\n");
    DomainTable table(install.Dir());

    const struct {
        const char* name;
        bool domain;
        bool alias;
    } cases[] = {
        {"example.com", true, false},
        {"EXAMPLE.Com", true, false},
        {"example.co", false, false},
        // Letters above 127 are not folded, in Latin-1 or UTF-8 alike.
        {"CAF\xC9.EXAMPLE", true, false},
        {"caf\xE9.example", false, false},
        {"\xC3\x89"
         "COLE.EXAMPLE",
         true, false},
        {"\xC3\xA9"
         "cole.example",
         false, false},
        // The key is the first child named exactly "domain" (or
        // "aliasdomain"); without one it is empty.
        {"upper-element.example", false, false},
        {"", true, true},
        {"first.example", true, false},
        {"second.example", false, false},
        // Only "item" elements of the first container are domains.
        {"other.example", false, false},
        {"capital-item.example", false, false},
        {"second-container.example", false, false},
        {"alias.example", false, true},
        {"ALIAS.EXAMPLE", false, true},
        {"upper-alias.example", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.FindDomain(c.name), c.domain);
        EXPECT_EQ(table.FindAliasDomain(c.name), c.alias);
    }
}

TEST(DomainTable, ReadsEveryFieldByNameInAnyCaseAndOrder)
{
    ScratchFolder install;
    install.WriteFile(File, DomainFileWith("<item>\r\n"
                                           "<domain>Full.Example</domain>\r\n"
                                           "<USEDMAILBOXTOTAL>22</USEDMAILBOXTOTAL>\r\n"
                                           "<type>1</type>\r\n"
                                           "<Description>Our &lt;main&gt; &amp; &quot;only&quot; one</Description>\r\n"
                                           "<ntauthdomain>CORP</ntauthdomain>\r\n"
                                           "<externalmailnum>5</externalmailnum>\r\n"
                                           "<signaturenum>6</signaturenum>\r\n"
                                           "<maxpop3mailsize>7</maxpop3mailsize>\r\n"
                                           "<maxpop3mailtotal>8</maxpop3mailtotal>\r\n"
                                           "<allowforward>9</allowforward>\r\n"
                                           "<defaultmailbox>info</defaultmailbox>\r\n"
                                           "<maxmailboxquota>2048</maxmailboxquota>\r\n"
                                           "<maxmailboxmailnum>10</maxmailboxmailnum>\r\n"
                                           "<adminmailbox>admin@full.example</adminmailbox>\r\n"
                                           "<directlyvisiturl>http://full.example/</directlyvisiturl>\r\n"
                                           "<allowregister>11</allowregister>\r\n"
                                           "<adminconfirm>12</adminconfirm>\r\n"
                                           "<sendnotifymail>13</sendnotifymail>\r\n"
                                           "<mailboxstorage>14</mailboxstorage>\r\n"
                                           "<mailboxtotal>15</mailboxtotal>\r\n"
                                           "<mailboxtotal>16</mailboxtotal>\r\n"
                                           "<MinMailboxQuota>512</MinMailboxQuota>\r\n"
                                           "<usedmailboxstorage>17</usedmailboxstorage>\r\n"
                                           "<unknown>99</unknown>\r\n"
                                           "</item>\r\n"));
    DomainTable table(install.Dir());

    DomainRecord record;
    ASSERT_TRUE(table.ReadDomain("FULL.example", record));

    EXPECT_EQ(record.domain.View(), "Full.Example");
    EXPECT_EQ(record.type, 1U);
    EXPECT_EQ(record.description.View(), "Our <main> & \"only\" one");
    EXPECT_EQ(record.ntauthdomain.View(), "CORP");
    EXPECT_EQ(record.externalmailnum, 5U);
    EXPECT_EQ(record.signaturenum, 6U);
    EXPECT_EQ(record.maxpop3mailsize, 7U);
    EXPECT_EQ(record.maxpop3mailtotal, 8U);
    EXPECT_EQ(record.allowforward, 9U);
    EXPECT_EQ(record.defaultmailbox.View(), "info");
    EXPECT_EQ(record.maxmailboxquota, 2048U);
    EXPECT_EQ(record.maxmailboxmailnum, 10U);
    EXPECT_EQ(record.adminmailbox.View(), "admin@full.example");
    EXPECT_EQ(record.directlyvisiturl.View(), "http://full.example/");
    EXPECT_EQ(record.allowregister, 11U);
    EXPECT_EQ(record.adminconfirm, 12U);
    EXPECT_EQ(record.sendnotifymail, 13U);
    EXPECT_EQ(record.mailboxstorage, 14U);
    EXPECT_EQ(record.mailboxtotal, 16U);  // the later one wins
    EXPECT_EQ(record.minmailboxquota, 512U);
    EXPECT_EQ(record.usedmailboxstorage, 17U);
    EXPECT_EQ(record.usedmailboxtotal, 22U);
}

TEST(DomainTable, ReadsNumbersAsTheServerDoes)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"2048abc", 2048}, {"", 0}, {"abc", 0}, {"-1", 4294967295U}, {" \t+7", 7}, {"4294967297", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScratchFolder install;
        install.WriteFile(File, DomainFileWith("<item><domain>d.example</domain><maxmailboxquota>" +
                                               std::string(c.text) + "</maxmailboxquota></item>\r\n"));
        DomainTable table(install.Dir());

        DomainRecord record;
        ASSERT_TRUE(table.ReadDomain("d.example", record));
        EXPECT_EQ(record.maxmailboxquota, c.value);
    }
}

TEST(DomainTable, CutsTextsToTheirWidthsOnReading)
{
    const std::string longName = std::string(70, 'n') + ".example";
    ScratchFolder install;
    install.WriteFile(
        File, DomainFileWith("<item><domain>" + longName + "</domain>" + "<description>" + std::string(200, 'd') +
                             "</description>" + "<defaultmailbox>" + std::string(100, 'm') + "</defaultmailbox>" +
                             "<adminmailbox>" + std::string(129, 'a') + "</adminmailbox>" + "<directlyvisiturl>" +
                             std::string(128, 'u') + "</directlyvisiturl>" + "</item>\r\n"));
    DomainTable table(install.Dir());

    DomainRecord record;
    ASSERT_TRUE(table.ReadDomain(longName, record));

    EXPECT_EQ(record.domain.View(), longName.substr(0, 64));
    EXPECT_EQ(record.description.View(), std::string(128, 'd'));
    EXPECT_EQ(record.defaultmailbox.View(), std::string(64, 'm'));
    EXPECT_EQ(record.adminmailbox.View(), std::string(128, 'a'));
    EXPECT_EQ(record.directlyvisiturl.View(), std::string(128, 'u'));
}

TEST(DomainTable, LeavesTheRecordAloneWhenTheDomainIsUnknown)
{
    ScratchFolder install;
    install.WriteFile(File, ServerLayout);
    DomainTable table(install.Dir());

    DomainRecord record;
    record.domain.Assign("kept.example");
    record.maxmailboxquota = 7;
    EXPECT_FALSE(table.ReadDomain("mail.example.org", record));

    EXPECT_EQ(record.domain.View(), "kept.example");
    EXPECT_EQ(record.maxmailboxquota, 7U);
}

TEST(DomainTable, FirstDomainIntoAnEmptyContainerBecomesThePrimaryDomain)
{
    const PrimaryDomain noPrimary;
    ScratchFolder install;
    install.WriteFile(File, EmptyContainer);
    DomainTable table(install.Dir());

    DomainRecord record;
    record.domain.Assign("first.example");
    const AddDomainResult added = table.AddDomain(record, noPrimary);
    ASSERT_TRUE(added.Saved);

    EXPECT_TRUE(added.BecamePrimary);
    EXPECT_EQ(install.ReadFile(File),
              "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
              "<database>\r\n"
              "\t<domain>\r\n"
              "<item>\r\n"
              "<domain>first.example</domain>\r\n"
              "<type>1</type>\r\n"
              "<description/>\r\n"
              "<ntauthdomain/>\r\n"
              "<externalmailnum>0</externalmailnum>\r\n"
              "<signaturenum>0</signaturenum>\r\n"
              "<maxpop3mailsize>0</maxpop3mailsize>\r\n"
              "<maxpop3mailtotal>0</maxpop3mailtotal>\r\n"
              "<allowforward>0</allowforward>\r\n"
              "<defaultmailbox/>\r\n"
              "<maxmailboxquota>0</maxmailboxquota>\r\n"
              "<maxmailboxmailnum>0</maxmailboxmailnum>\r\n"
              "<adminmailbox/>\r\n"
              "<directlyvisiturl/>\r\n"
              "<allowregister>0</allowregister>\r\n"
              "<adminconfirm>0</adminconfirm>\r\n"
              "<sendnotifymail>0</sendnotifymail>\r\n"
              "<mailboxstorage>0</mailboxstorage>\r\n"
              "<mailboxtotal>0</mailboxtotal>\r\n"
              "<minmailboxquota>0</minmailboxquota>\r\n"
              "<usedmailboxstorage>0</usedmailboxstorage>\r\n"
              "<usedmailboxtotal>0</usedmailboxtotal>\r\n"
              "</item>\r\n"
              "</domain>\r\n"
              "\t<domainalias/>\r\n"
              "</database>\r\n");
}

TEST(DomainTable, AppendsADomainAfterTheLastItemWithEveryFieldInFileOrder)
{
    const PrimaryDomain primary("example.com");
    ScratchFolder install;
    install.WriteFile(File, ServerLayout);
    DomainTable table(install.Dir());

    DomainRecord record;
    record.domain.Assign("New.Example");
    record.type = 2;
    record.description.Assign("R&D <lab> \"x\" 'y'");
    record.externalmailnum = 1;
    record.signaturenum = 2;
    record.maxpop3mailsize = 3;
    record.maxpop3mailtotal = 4;
    record.allowforward = 5;
    record.defaultmailbox.Assign("info");
    record.maxmailboxquota = 20480;
    record.maxmailboxmailnum = 6;
    record.adminmailbox.Assign("admin@new.example");
    record.directlyvisiturl.Assign("http://new.example/?a=1&b=2");
    record.allowregister = 7;
    record.adminconfirm = 8;
    record.sendnotifymail = 9;
    record.mailboxstorage = 100;
    record.mailboxtotal = 10;
    record.minmailboxquota = 5120;
    record.usedmailboxstorage = 11;
    record.usedmailboxtotal = 12;
    const AddDomainResult added = table.AddDomain(record, primary);
    ASSERT_TRUE(added.Saved);

    EXPECT_FALSE(added.BecamePrimary);
    EXPECT_EQ(install.ReadFile(File),
              "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
              "<!-- written by the server -->\r\n"
              "<database>\r\n"
              "\t<domain>\r\n"
              "\t\t<item>\r\n"
              "\t\t\t<domain>example.com</domain>\r\n"
              "\t\t\t<type>1</type>\r\n"
              "\t\t</item>\r\n"
              "\t\t<item>\r\n"
              "\t\t\t<domain>Sales.Example.com</domain>\r\n"
              "\t\t\t<type>0</type>\r\n"
              "\t\t</item>\r\n"
              "\t\t<item>\r\n"
              "<domain>New.Example</domain>\r\n"
              "<type>2</type>\r\n"
              "<description>R&amp;D &lt;lab&gt; \"x\" 'y'</description>\r\n"
              "<ntauthdomain/>\r\n"
              "<externalmailnum>1</externalmailnum>\r\n"
              "<signaturenum>2</signaturenum>\r\n"
              "<maxpop3mailsize>3</maxpop3mailsize>\r\n"
              "<maxpop3mailtotal>4</maxpop3mailtotal>\r\n"
              "<allowforward>5</allowforward>\r\n"
              "<defaultmailbox>info</defaultmailbox>\r\n"
              "<maxmailboxquota>20480</maxmailboxquota>\r\n"
              "<maxmailboxmailnum>6</maxmailboxmailnum>\r\n"
              "<adminmailbox>admin@new.example</adminmailbox>\r\n"
              "<directlyvisiturl>http://new.example/?a=1&amp;b=2</directlyvisiturl>\r\n"
              "<allowregister>7</allowregister>\r\n"
              "<adminconfirm>8</adminconfirm>\r\n"
              "<sendnotifymail>9</sendnotifymail>\r\n"
              "<mailboxstorage>100</mailboxstorage>\r\n"
              "<mailboxtotal>10</mailboxtotal>\r\n"
              "<minmailboxquota>5120</minmailboxquota>\r\n"
              "<usedmailboxstorage>11</usedmailboxstorage>\r\n"
              "<usedmailboxtotal>12</usedmailboxtotal>\r\n"
              "</item>\r\n"
              "<note>kept</note>\r\n"
              "\t</domain>\r\n"
              "\t<domainalias>\r\n"
              "\t\t<item>\r\n"
              "\t\t\t<aliasdomain>mail.example.org</aliasdomain>\r\n"
              "\t\t\t<domain>example.com</domain>\r\n"
              "\t\t</item>\r\n"
              "\t</domainalias>\r\n"
              "</database>\r\n");
}

TEST(DomainTable, RefusesDuplicatesAndASecondPrimaryDomainWithoutChangingTheFile)
{
    const struct {
        const char* domain;
        uint32_t type;
    } cases[] = {
        {"EXAMPLE.COM", 0},
        {"sales.example.COM", 0},
        {"Mail.Example.Org", 0},
        {"third.example", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        install.WriteFile(File, ServerLayout);
        DomainTable table(install.Dir());

        DomainRecord record;
        record.domain.Assign(c.domain);
        record.type = c.type;
        const AddDomainResult added = table.AddDomain(record, primary);
        EXPECT_FALSE(added.Saved);

        EXPECT_EQ(install.ReadFile(File), ServerLayout);
        EXPECT_FALSE(added.BecamePrimary);
    }
}

TEST(DomainTable, ReportsAFileItCannotWriteAndLeavesItAsItWas)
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
        const PrimaryDomain noPrimary;
        ScratchFolder install;
        install.WriteFile(File, EmptyContainer);
        DomainTable table(install.Dir());
        FailingFileSystem files;
        files.FailUnder(c.call, install.Dir(), c.error);

        DomainRecord record;
        record.domain.Assign("first.example");
        const AddDomainResult added = table.AddDomain(record, noPrimary);
        EXPECT_FALSE(added.Saved);
        // The domain becomes the primary one all the same.
        EXPECT_TRUE(added.BecamePrimary);
        // The unsaved domain stays in the table; updating it fails to save too.
        EXPECT_TRUE(table.FindDomain("first.example"));
        EXPECT_FALSE(table.UpdateDomain(record).Saved);

        EXPECT_EQ(install.ReadFile(File), EmptyContainer);
    }
}

TEST(DomainTable, TakesThePrimaryDomainBeforeLookingForTheContainer)
{
    const PrimaryDomain noPrimary;
    ScratchFolder install;
    DomainTable table(install.Dir());

    DomainRecord record;
    record.domain.Assign("first.example");
    const AddDomainResult added = table.AddDomain(record, noPrimary);
    EXPECT_FALSE(added.Saved);

    EXPECT_TRUE(added.BecamePrimary);
    EXPECT_FALSE(install.Exists(File));
}

TEST(DomainTable, UpdateRewritesPresentFieldsAndAppendsTheNewerOnesAnOlderServerLacked)
{
    const PrimaryDomain primary("old.example");
    ScratchFolder install;
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
        "<database>\r\n"
        "\t<domain>\r\n"
        "\t\t<item>\r\n"
        "\t\t\t<domain>old.example</domain>\r\n"
        "\t\t\t<type>1</type>\r\n";
    const std::string tail =
        "\t</domain>\r\n"
        "</database>\r\n";
    install.WriteFile(File, head +
                                "\t\t\t<NTAuthDomain>CORP</NTAuthDomain>\r\n"
                                "\t\t\t<externalmailnum>3</externalmailnum>\r\n"
                                "\t\t\t<maxmailboxquota>1024</maxmailboxquota>\r\n"
                                "\t\t\t<mailboxtotal/>\r\n"
                                "\t\t\t<usedmailboxtotal>4</usedmailboxtotal>\r\n"
                                "\t\t\t<custom>kept</custom>\r\n"
                                "\t\t</item>\r\n" +
                                tail);
    DomainTable table(install.Dir());

    DomainRecord record;
    record.domain.Assign("OLD.example");
    record.type = 0;
    record.description.Assign("never added");
    record.ntauthdomain.Assign("corp2");
    record.externalmailnum = 5;
    record.maxmailboxquota = 2048;
    record.mailboxtotal = 10;
    record.usedmailboxstorage = 7;
    record.usedmailboxtotal = 5;
    ASSERT_TRUE(table.UpdateDomain(record).Saved);

    EXPECT_EQ(install.ReadFile(File), head +
                                          "\t\t\t<NTAuthDomain>corp2</NTAuthDomain>\r\n"
                                          "\t\t\t<externalmailnum>5</externalmailnum>\r\n"
                                          "\t\t\t<maxmailboxquota>2048</maxmailboxquota>\r\n"
                                          "\t\t\t<mailboxtotal>10</mailboxtotal>\r\n"
                                          "\t\t\t<usedmailboxtotal>5</usedmailboxtotal>\r\n"
                                          "\t\t\t<custom>kept</custom>\r\n"
                                          "\t\t<maxmailboxmailnum>0</maxmailboxmailnum>\r\n"
                                          "<adminmailbox/>\r\n"
                                          "<directlyvisiturl/>\r\n"
                                          "<allowregister>0</allowregister>\r\n"
                                          "<adminconfirm>0</adminconfirm>\r\n"
                                          "<sendnotifymail>0</sendnotifymail>\r\n"
                                          "<mailboxstorage>0</mailboxstorage>\r\n"
                                          "<minmailboxquota>0</minmailboxquota>\r\n"
                                          "<usedmailboxstorage>7</usedmailboxstorage>\r\n"
                                          "</item>\r\n" +
                                          tail);
}

TEST(DomainTable, UpdatesADomainItAddedEvenBeforeRereadingTheFile)
{
    ScratchFolder install;
    install.WriteFile(File, EmptyContainer);
    DomainTable table(install.Dir());

    DomainRecord first;
    first.domain.Assign("first.example");
    const AddDomainResult added = table.AddDomain(first, PrimaryDomain());
    ASSERT_TRUE(added.Saved);
    ASSERT_TRUE(added.BecamePrimary);
    DomainRecord second;
    second.domain.Assign("second.example");
    ASSERT_TRUE(table.AddDomain(second, PrimaryDomain(first.domain.View())).Saved);
    ChargeMailbox(second, 5120);
    ASSERT_TRUE(table.UpdateDomain(second).Saved);

    DomainTable reread(install.Dir());
    DomainRecord record;
    ASSERT_TRUE(reread.ReadDomain("first.example", record));
    EXPECT_EQ(record.type, 1U);
    ASSERT_TRUE(reread.ReadDomain("second.example", record));
    EXPECT_EQ(record.type, 0U);
    EXPECT_EQ(record.usedmailboxstorage, 5U);
    EXPECT_EQ(record.usedmailboxtotal, 1U);
    EXPECT_EQ(reread.ReadPrimaryDomain(), "first.example");
}

TEST(DomainTable, NamesTheFirstDomainWhoseTypeReadsAsOne)
{
    const struct {
        const char* items;
        const char* primary;
    } cases[] = {
        {"<item><domain>a.example</domain><type>0</type></item>"
         "<item><domain>b.example</domain><type>1</type></item>"
         "<item><domain>c.example</domain><type>1</type></item>",
         "b.example"},
        {"<item><domain>a.example</domain><type> 1x</type></item>", "a.example"},
        {"<item><domain>a.example</domain><type>01</type></item>", "a.example"},
        {"<item><domain>a.example</domain><type>2</type></item>", ""},
        {"<item><domain>a.example</domain><type/></item>", ""},
        {"<item><domain>a.example</domain><Type>1</Type></item>", ""},
        // The type is looked for after the key only.
        {"<item><type>1</type><domain>a.example</domain></item>", ""},
        {"<entry><domain>a.example</domain><type>1</type></entry>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        ScratchFolder install;
        install.WriteFile(File, DomainFileWith(std::string(c.items) + "\r\n"));
        EXPECT_EQ(DomainTable(install.Dir()).ReadPrimaryDomain(), c.primary);
    }
}

TEST(DomainTable, EveryOperationFailsWithoutTheRootOrTheContainerAndNothingIsWritten)
{
    const struct {
        const char* what;
        std::optional<std::string> text;
    } cases[] = {
        {"missing file", std::nullopt},
        {"empty file", ""},
        {"root in another case",
         "<Database>\r\n<domain>\r\n<item><domain>example.com</domain><type>1</type></item>\r\n</domain>\r\n"
         "</Database>\r\n"},
        {"no domain container",
         "<database>\r\n<domainalias>\r\n<item><aliasdomain>example.com</aliasdomain></item>\r\n</domainalias>\r\n"
         "</database>\r\n"},
        {"not well formed",
         "<database>\r\n<domain>\r\n<item><domain>example.com</domain><type>1</type></item>\r\n</domain>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PrimaryDomain primary("example.com");
        ScratchFolder install;
        if (c.text) {
            install.WriteFile(File, *c.text);
        }
        DomainTable table(install.Dir());

        DomainRecord record;
        record.domain.Assign("example.com");
        EXPECT_FALSE(table.FindDomain("example.com"));
        EXPECT_FALSE(table.ReadDomain("example.com", record));
        EXPECT_EQ(table.ReadPrimaryDomain(), "");
        EXPECT_FALSE(table.UpdateDomain(record).Saved);
        record.domain.Assign("new.example");
        EXPECT_FALSE(table.AddDomain(record, primary).Saved);

        if (c.text) {
            EXPECT_EQ(install.ReadFile(File), *c.text);
        } else {
            EXPECT_FALSE(install.Exists(File));
        }
    }
}

}  // namespace
}  // namespace bootwell
