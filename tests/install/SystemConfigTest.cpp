/*
 * Checks SystemConfig on system.cfg. ReadServiceEndpoint finds a service in the root's first
 * service table and reads its port and bindip, resetting the endpoint whatever it finds.
 * SetSmtpAuthentication sets sendauth and bouncemailaddress under smtpoption/option in place and
 * reports through Saved. FailingFileSystem and RunningServer show when a write was tried, when it
 * fails and when the server writes in between.
 */
#include "install/SystemConfig.h"

#include "tests/support/FailingFileSystem.h"
#include "tests/support/RunningServer.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {
namespace {

using test::FailingFileSystem;

// Opens every file built here, and the switch must keep it as it stands, because whole files are
// compared afterwards.
constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n";

// system.cfg as the server lays it out, with the given service elements.
std::string ServiceFile(std::string_view services)
{
    // Service elements go under the root's one service table.
    return std::string(Declaration) + "<database>\r\n  <service>\r\n" + std::string(services) +
           "  </service>\r\n</database>\r\n";
}

// system.cfg with a service table and the given children of smtpoption/option.
std::string OptionFile(std::string_view optionFields)
{
    // One SMTP service on port 25, then the given option fields; the tests check that the switch
    // changes nothing else.
    return std::string(Declaration) +
           "<database>\r\n"
           "  <service>\r\n"
           "    <smtp>\r\n      <port>25</port>\r\n    </smtp>\r\n"
           "  </service>\r\n"
           "  <smtpoption>\r\n"
           "    <option>\r\n" +
           std::string(optionFields) +
           "    </option>\r\n"
           "  </smtpoption>\r\n"
           "</database>\r\n";
}

// The two fields the switch sets, after a maxrecipients field it must leave alone.
std::string OptionFields(std::string_view sendauth, std::string_view bounce)
{
    return "      <maxrecipients>100</maxrecipients>\r\n"
           "      <sendauth>" +
           std::string(sendauth) +
           "</sendauth>\r\n"
           "      <bouncemailaddress>" +
           std::string(bounce) + "</bouncemailaddress>\r\n";
}

// One read of a service: the file, the service asked for, the return expected and the endpoint
// expected.
struct EndpointCase {
    std::string what;
    std::optional<std::string> file;  // nullopt: no system.cfg
    std::string_view service;
    bool expectedResult;
    std::string expectedAddress;
    int32_t expectedPort;
};

TEST(SystemConfig, ReadsServiceEndpoints)
{
    // 11 + 59 = 70 characters, so the expected address is its first 64.
    const std::string address70 = "10.20.30.40" + std::string(59, '9');
    const EndpointCase cases[] = {
        {"port and address",
         ServiceFile("    <smtp>\r\n      <port>2525</port>\r\n      <bindip>192.168.1.10</bindip>\r\n"
                     "    </smtp>\r\n"),
         "smtp", true, "192.168.1.10", 2525},
        {"the service asked for among others",
         ServiceFile(
             "    <smtp><port>25</port></smtp>\r\n    <pop3><bindip>10.0.0.1</bindip><port>110</port></pop3>\r\n"),
         "pop3", true, "10.0.0.1", 110},
        {"field names in any letter case",
         ServiceFile("    <smtp><PORT>2525</PORT><BindIP>192.168.1.10</BindIP></smtp>\r\n"), "smtp", true,
         "192.168.1.10", 2525},
        {"service name compared exactly", ServiceFile("    <SMTP><port>2525</port></SMTP>\r\n"), "smtp", true,
         "0.0.0.0", 0},
        {"service without fields", ServiceFile("    <smtp/>\r\n"), "smtp", true, "0.0.0.0", 0},
        {"other fields passed over", ServiceFile("    <smtp><maxconn>5</maxconn><port>26</port></smtp>\r\n"), "smtp",
         true, "0.0.0.0", 26},
        {"empty port", ServiceFile("    <smtp><port/><bindip>10.0.0.1</bindip></smtp>\r\n"), "smtp", true, "10.0.0.1",
         0},
        {"port of letters", ServiceFile("    <smtp><port>abc</port></smtp>\r\n"), "smtp", true, "0.0.0.0", 0},
        {"port with blank and letters", ServiceFile("    <smtp><port> 25abc</port></smtp>\r\n"), "smtp", true,
         "0.0.0.0", 25},
        {"empty address", ServiceFile("    <smtp><bindip></bindip><port>25</port></smtp>\r\n"), "smtp", true, "0.0.0.0",
         25},
        {"long address cut", ServiceFile("    <smtp><bindip>" + address70 + "</bindip></smtp>\r\n"), "smtp", true,
         address70.substr(0, 64), 0},
        {"later field wins",
         ServiceFile("    <smtp><port>25</port><bindip>10.0.0.1</bindip><port>2525</port><bindip/></smtp>\r\n"), "smtp",
         true, "0.0.0.0", 2525},
        {"only the first element of the service",
         ServiceFile("    <smtp><port>25</port></smtp>\r\n    <smtp><port>2525</port></smtp>\r\n"), "smtp", true,
         "0.0.0.0", 25},
        {"only the first service table",
         "<database><service><pop3/></service><service><smtp><port>25</port></smtp></service></database>", "smtp", true,
         "0.0.0.0", 0},
        {"service table after other settings",
         "<database><smtpoption/><service><smtp><port>25</port></smtp></service></database>", "smtp", true, "0.0.0.0",
         25},
        {"no service table", "<database><smtpoption/></database>", "smtp", false, "0.0.0.0", 0},
        {"empty root", "<database/>", "smtp", false, "0.0.0.0", 0},
        {"root of another name", "<Database><service><smtp><port>25</port></smtp></service></Database>", "smtp", false,
         "0.0.0.0", 0},
        {"malformed file", "<database><service><smtp><port>25</port></smtp></service>", "smtp", false, "0.0.0.0", 0},
        {"no file", std::nullopt, "smtp", false, "0.0.0.0", 0},
    };
    for (const EndpointCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        if (c.file) {
            install.WriteFile("system.cfg", *c.file);
        }
        // Left over from an earlier call; none of it may survive.
        ServiceEndpoint endpoint{"9.9.9.9", 99};

        // The result and the endpoint are both checked, including when the call returns false.
        EXPECT_EQ(SystemConfig(install.Dir()).ReadServiceEndpoint(c.service, endpoint), c.expectedResult);
        EXPECT_EQ(endpoint.BindAddress, c.expectedAddress);
        EXPECT_EQ(endpoint.Port, c.expectedPort);
    }
}

// Reading an endpoint must not rewrite the file, not even to the same content.
TEST(SystemConfig, ReadingLeavesTheFileAlone)
{
    ScratchFolder install;
    const std::string file = ServiceFile("    <smtp><port>25</port></smtp>\r\n");
    install.WriteFile("system.cfg", file);
    ServiceEndpoint endpoint;

    SystemConfig(install.Dir()).ReadServiceEndpoint("smtp", endpoint);

    EXPECT_EQ(install.ReadFile("system.cfg"), file);
}

// One switch: the starting file, the flag and bounce address passed, the Saved expected and the
// whole file afterwards.
struct SwitchCase {
    std::string what;
    std::string before;
    int flag;
    std::optional<std::string_view> bounce;
    bool expectedResult;
    std::string after;
};

TEST(SystemConfig, SwitchesSmtpAuthenticationInPlace)
{
    // Any non-zero flag is written as 1. With no bounce address the old one stays. Empty elements
    // get values, fields keep their order, and missing fields are not added, while Saved is still
    // true. When sendauth holds elements, Saved is false, yet the new bounce address is still
    // written.
    const SwitchCase cases[] = {
        {"closing the relay", OptionFile(OptionFields("0", "old@a.example")), 1, "postmaster@b.example", true,
         OptionFile(OptionFields("1", "postmaster@b.example"))},
        {"opening the relay again", OptionFile(OptionFields("1", "old@a.example")), 0, "postmaster@b.example", true,
         OptionFile(OptionFields("0", "postmaster@b.example"))},
        {"any non-zero flag closes it", OptionFile(OptionFields("0", "old@a.example")), 7, std::nullopt, true,
         OptionFile(OptionFields("1", "old@a.example"))},
        {"no bounce address keeps the old one", OptionFile(OptionFields("1", "old@a.example")), 1, std::nullopt, true,
         OptionFile(OptionFields("1", "old@a.example"))},
        {"empty fields get their values", OptionFile("      <sendauth/>\r\n      <bouncemailaddress/>\r\n"), 1,
         "postmaster@b.example", true,
         OptionFile(
             "      <sendauth>1</sendauth>\r\n      <bouncemailaddress>postmaster@b.example</bouncemailaddress>\r\n")},
        {"fields in any order",
         OptionFile("      <bouncemailaddress>old@a.example</bouncemailaddress>\r\n      <sendauth>0</sendauth>\r\n"),
         1, "new@b.example", true,
         OptionFile("      <bouncemailaddress>new@b.example</bouncemailaddress>\r\n      <sendauth>1</sendauth>\r\n")},
        {"missing fields are not added", OptionFile("      <maxrecipients>100</maxrecipients>\r\n"), 1,
         "postmaster@b.example", true, OptionFile("      <maxrecipients>100</maxrecipients>\r\n")},
        {"a field holding elements cannot be set",
         OptionFile(
             "      <sendauth><on/></sendauth>\r\n      <bouncemailaddress>old@a.example</bouncemailaddress>\r\n"),
         1, "new@b.example", false,
         OptionFile(
             "      <sendauth><on/></sendauth>\r\n      <bouncemailaddress>new@b.example</bouncemailaddress>\r\n")},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder install;
        install.WriteFile("system.cfg", c.before);

        EXPECT_EQ(SystemConfig(install.Dir()).SetSmtpAuthentication(c.flag, c.bounce).Saved, c.expectedResult);
        // The whole file is compared, so every byte outside the two values must stay as it was.
        EXPECT_EQ(install.ReadFile("system.cfg"), c.after);
    }
}

// Files with no option element directly under smtpoption: nothing needs changing, and Saved must
// be true without a write.
TEST(SystemConfig, FileWithoutSmtpOptionsIsLeftAlone)
{
    const std::string files[] = {
        ServiceFile("    <smtp><port>25</port></smtp>\r\n"),
        "<database>\r\n<smtpoption>\r\n<other><sendauth>0</sendauth></other>\r\n</smtpoption>\r\n</database>\r\n",
        // An option beside an empty smtpoption is not one of its children.
        "<database>\r\n<smtpoption/>\r\n<option><sendauth>0</sendauth></option>\r\n</database>\r\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ScratchFolder install;
        install.WriteFile("system.cfg", file);
        // Any attempt to write would fail and so show in the result.
        FailingFileSystem unwritable;
        // Making opens and creations under the folder fail turns any attempted write into Saved
        // false.
        unwritable.FailUnder(FailingFileSystem::Call::OpenForWriting, install.Dir());
        unwritable.FailUnder(FailingFileSystem::Call::Create, install.Dir());

        EXPECT_TRUE(SystemConfig(install.Dir()).SetSmtpAuthentication(1, "postmaster@b.example").Saved);
        EXPECT_EQ(install.ReadFile("system.cfg"), file);
    }
}

// A read-only file keeps its content. Saved is false only when a change had to be written; with no
// field to change, nothing is written and nothing fails.
TEST(SystemConfig, ReadOnlyFileGivesFalseAndKeepsItsContent)
{
    const struct {
        std::string file;
        bool saved;
    } cases[] = {
        {OptionFile(OptionFields("0", "old@a.example")), false},
        // Nothing in it changes, so nothing is written, and nothing fails.
        {OptionFile("      <maxrecipients>100</maxrecipients>\r\n"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder install;
        install.WriteFile("system.cfg", c.file);
        install.MakeReadOnly("system.cfg");
        FailingFileSystem readOnly;
        // The read-only attribute alone is backed by failing every open for writing of this path.
        readOnly.FailAt(FailingFileSystem::Call::OpenForWriting, install.PathOf("system.cfg"));

        EXPECT_EQ(SystemConfig(install.Dir()).SetSmtpAuthentication(1, "postmaster@b.example").Saved, c.saved);
        EXPECT_EQ(install.ReadFile("system.cfg"), c.file);
    }
}

// With no file, an unclosed root, another root name or a trailing NUL, Saved is false and nothing
// is written.
TEST(SystemConfig, UnusableFileIsNeverWritten)
{
    const std::optional<std::string> files[] = {
        std::nullopt,
        "<database><smtpoption><option><sendauth>0</sendauth></option></smtpoption>",
        "<settings><smtpoption><option><sendauth>0</sendauth></option></smtpoption></settings>",
        std::string("<database><smtpoption><option><sendauth>0</sendauth></option></smtpoption></database>") + '\0',
    };
    for (const std::optional<std::string>& file : files) {
        SCOPED_TRACE(file.value_or("no file"));
        ScratchFolder install;
        if (file) {
            install.WriteFile("system.cfg", *file);
        }

        EXPECT_FALSE(SystemConfig(install.Dir()).SetSmtpAuthentication(1, "postmaster@b.example").Saved);
        // No system.cfg may be created where none existed.
        EXPECT_EQ(install.Exists("system.cfg"), file.has_value());
        EXPECT_EQ(install.ReadFile("system.cfg"), file.value_or(""));
    }
}

// RunningServer applies serverEdit to the file while the switch runs. The switch is made again on
// the server's content, so the final file holds both changes. The busy server below writes at
// every save, and its last write stands with Saved false.
TEST(SystemConfig, SwitchIsMadeAgainOnTopOfWhatTheServerWroteMeanwhile)
{
    ScratchFolder install;
    install.WriteFile("system.cfg", OptionFile(OptionFields("0", "old@a.example")));
    // Changes the SMTP port from 25 to 2525, a change the switch itself never makes.
    const auto serverEdit = [](const std::string& text) { return test::Replaced(text, ">25<", ">2525<"); };
    {
        test::RunningServer server(install.PathOf("system.cfg"), serverEdit);
        EXPECT_TRUE(SystemConfig(install.Dir()).SetSmtpAuthentication(1, "postmaster@b.example").Saved);
        // The server wrote exactly once during this switch.
        EXPECT_EQ(server.WritesMade(), 1);
    }
    // The server's port change applied to the switched file: both survive.
    EXPECT_EQ(install.ReadFile("system.cfg"), serverEdit(OptionFile(OptionFields("1", "postmaster@b.example"))));

    // A server that writes at every save keeps its last write.
    std::string serverLast;
    int writes = 0;
    test::RunningServer busy(
        install.PathOf("system.cfg"),
        [&](const std::string&) {
            // Counts writes so that each server write differs from the last and is never taken for
            // the switch's own.
            serverLast = OptionFile(OptionFields(std::to_string(++writes), "busy@a.example"));
            return serverLast;
        },
        100);
    // The server keeps overwriting, so the switch never holds and Saved is false.
    EXPECT_FALSE(SystemConfig(install.Dir()).SetSmtpAuthentication(0, "postmaster@c.example").Saved);
    // The file holds the server's last write, not the switch.
    EXPECT_EQ(install.ReadFile("system.cfg"), serverLast);
}

}  // namespace
}  // namespace bootwell
