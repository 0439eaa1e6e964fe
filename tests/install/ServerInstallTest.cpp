#include "install/ServerInstall.h"

#include "store/tables/PrimaryDomain.h"
#include "tests/install/LocateFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {
namespace {

using ServerInstallTest = test::LocateFixture;
using test::Ipv4;

// Builds a domain.cfg from the given items, followed by an empty domainalias table.
std::string DomainFile(std::string_view items)
{
    return "<?xml version=\"1.0\"?>\r\n<database>\r\n<domain>\r\n" + std::string(items) +
           "</domain>\r\n<domainalias/>\r\n</database>\r\n";
}

// One domain entry; in these cases type "1" marks the primary domain and "0" another domain.
std::string DomainItem(std::string_view name, std::string_view type)
{
    return "<item>\r\n<domain>" + std::string(name) + "</domain>\r\n<type>" + std::string(type) +
           "</type>\r\n</item>\r\n";
}

// Stand-ins for the machine: the executable's path, the host's name and a
// name service that knows only the names it is given, and remembers what it
// was asked.
TEST_F(ServerInstallTest, HostAddressComesFromTheHostName)
{
    // One Locate run: the host name the source reports, and the name, address and lookups expected
    // from it.
    struct Case {
        std::string what;
        std::optional<std::string> hostName;  // nullopt: the call fails
        std::string expectedName;
        std::string expectedAddress;
        std::vector<std::string> expectedLookUps;
    };
    // A name written as an address is taken as it stands, with no lookup. A name that does not
    // resolve gives 0.0.0.0. A failing host-name source falls back to "localhost", which is looked
    // up.
    const Case cases[] = {
        {"resolved name", "mailhost", "mailhost", "10.1.2.3", {"mailhost"}},
        {"name written as an address", "10.0.0.5", "10.0.0.5", "10.0.0.5", {}},
        {"name that does not resolve", "nowhere", "nowhere", "0.0.0.0", {"nowhere"}},
        {"host name unavailable", std::nullopt, "localhost", "127.0.0.1", {"localhost"}},
    };
    // Lets the "localhost" fallback resolve to 127.0.0.1.
    names["localhost"] = Ipv4("127.0.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostName = c.hostName;
        // Cleared so that each case compares only its own lookups.
        lookedUp.clear();

        const InstallContext context = Locate();

        EXPECT_EQ(context.HostName, c.expectedName);
        EXPECT_EQ(context.HostAddress, c.expectedAddress);
        EXPECT_EQ(lookedUp, c.expectedLookUps);
    }
}

TEST_F(ServerInstallTest, PrimaryDomainIsLoadedFromTheInstallation)
{
    // 70 + 8 = 78 characters, so the expected name is its first 64.
    const std::string longName = std::string(70, 'p') + ".example";
    struct Case {
        std::string what;
        std::optional<std::string> domainFile;  // nullopt: no domain.cfg
        std::string expected;
    };
    // The primary domain need not be the first item. When no item is primary, or there is no file,
    // the name is empty.
    const Case cases[] = {
        {"primary after another domain", DomainFile(DomainItem("other.example", "0") + DomainItem("mail.example", "1")),
         "mail.example"},
        {"long name cut", DomainFile(DomainItem(longName, "1")), longName.substr(0, 64)},
        {"no primary domain", DomainFile(DomainItem("other.example", "0")), ""},
        {"no domain.cfg", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so that a case without a file does not read the one an earlier case wrote.
        std::filesystem::remove(install.PathOf("domain.cfg"));
        if (c.domainFile) {
            install.WriteFile("domain.cfg", *c.domainFile);
        }
        EXPECT_EQ(Locate().Primary.Name(), c.expected);
    }
}

}  // namespace
}  // namespace bootwell
