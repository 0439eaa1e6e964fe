#include "install/ServerInstall.h"

#include "store/PrimaryDomain.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {
namespace {

using test::ScopedPrimaryDomain;
using test::TempInstall;

constexpr std::string_view RegistryPath = "etc/registry.ini";

uint32_t Ipv4(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

std::string RegistryFile(std::string_view values)
{
    return "[SOFTWARE\\Bellwick\\Server]\r\n" + std::string(values);
}

std::string DomainFile(std::string_view items)
{
    return "<?xml version=\"1.0\"?>\r\n<database>\r\n<domain>\r\n" + std::string(items) +
           "</domain>\r\n<domainalias/>\r\n</database>\r\n";
}

std::string DomainItem(std::string_view name, std::string_view type)
{
    return "<item>\r\n<domain>" + std::string(name) + "</domain>\r\n<type>" + std::string(type) +
           "</type>\r\n</item>\r\n";
}

// Stand-ins for the machine: the executable's path, the host's name and a
// name service that knows only the names it is given, and remembers what it
// was asked.
class ServerInstallTest : public ::testing::Test {
protected:
    LocateSources Sources()
    {
        LocateSources sources;
        sources.executablePath = [this] { return executable; };
        sources.hostName = [this] { return hostName; };
        sources.resolveIpv4 = [this](std::string_view name) -> std::optional<uint32_t> {
            lookedUp.emplace_back(name);
            const auto found = names.find(std::string(name));
            if (found == names.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        sources.registryFile = install.PathOf(RegistryPath);
        return sources;
    }

    InstallContext Locate() { return ServerInstall::Locate(Sources()); }

    TempInstall install;
    ScopedPrimaryDomain primaryDomain;
    std::optional<std::string> executable = install.Dir() + "bootwell";
    std::optional<std::string> hostName = "mailhost";
    std::map<std::string, uint32_t> names = {{"mailhost", Ipv4("10.1.2.3")}};
    std::vector<std::string> lookedUp;
};

TEST_F(ServerInstallTest, InstallDirIsTheExecutablesFolderWhateverTheRegistryHolds)
{
    install.WriteFile(RegistryPath, RegistryFile("ProgPath=/srv/elsewhere\r\n"));
    executable = install.Dir() + "server/bootwell";

    EXPECT_EQ(Locate().InstallDir, install.Dir() + "server/");
}

TEST_F(ServerInstallTest, InstallDirFallsBackInOrder)
{
    const std::string longDir = install.Dir() + std::string(300, 'd');
    struct Case {
        std::string what;
        std::optional<std::string> executable;
        std::optional<std::string> registry;  // nullopt: no registry file
        std::string expected;
    };
    const Case cases[] = {
        {"executable in the root", "/bootwell", RegistryFile("ProgPath=/srv/x\r\n"), "/"},
        {"executable name without a folder", "bootwell", std::nullopt, "bootwell/"},
        {"long executable path", longDir + "/bootwell", std::nullopt, longDir + "/"},
        {"ProgPath without separator", std::nullopt, RegistryFile("ProgPath=/srv/x\r\n"), "/srv/x/"},
        {"ProgPath with separator", std::nullopt, RegistryFile("ProgPath=/srv/x/\r\n"), "/srv/x/"},
        {"ProgPath in quotes with blanks", std::nullopt, RegistryFile("ProgPath = \"/srv/my server\" \r\n"),
         "/srv/my server/"},
        {"long ProgPath", std::nullopt, RegistryFile("ProgPath=" + longDir + "\r\n"), longDir + "/"},
        {"key section in other letter case", std::nullopt, "[software\\BELLWICK\\server]\nprogpath=/srv/x\n",
         "/srv/x/"},
        {"empty executable path", "", RegistryFile("ProgPath=/srv/x\r\n"), "/srv/x/"},
        {"ProgPath empty", std::nullopt, RegistryFile("ProgPath=\r\n"), "/opt/bellwick/server/"},
        {"ProgPath missing", std::nullopt, RegistryFile("Language=german\r\n"), "/opt/bellwick/server/"},
        {"key missing", std::nullopt, "[SOFTWARE\\Other]\r\nProgPath=/srv/x\r\n", "/opt/bellwick/server/"},
        {"no registry file", std::nullopt, std::nullopt, "/opt/bellwick/server/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(install.PathOf(RegistryPath));
        if (c.registry) {
            install.WriteFile(RegistryPath, *c.registry);
        }
        executable = c.executable;

        EXPECT_EQ(Locate().InstallDir, c.expected);
    }
}

TEST_F(ServerInstallTest, HostAddressComesFromTheHostName)
{
    struct Case {
        std::string what;
        std::optional<std::string> hostName;  // nullopt: the call fails
        std::string expectedName;
        std::string expectedAddress;
        std::vector<std::string> expectedLookUps;
    };
    const Case cases[] = {
        {"resolved name", "mailhost", "mailhost", "10.1.2.3", {"mailhost"}},
        {"name written as an address", "10.0.0.5", "10.0.0.5", "10.0.0.5", {}},
        {"name that does not resolve", "nowhere", "nowhere", "0.0.0.0", {"nowhere"}},
        {"host name unavailable", std::nullopt, "localhost", "127.0.0.1", {"localhost"}},
    };
    names["localhost"] = Ipv4("127.0.0.1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostName = c.hostName;
        lookedUp.clear();

        const InstallContext context = Locate();

        EXPECT_EQ(context.HostName, c.expectedName);
        EXPECT_EQ(context.HostAddress, c.expectedAddress);
        EXPECT_EQ(lookedUp, c.expectedLookUps);
    }
}

TEST_F(ServerInstallTest, LanguageDefaultsToEnglish)
{
    struct Case {
        std::string what;
        std::optional<std::string> registry;
        std::string expected;
    };
    const Case cases[] = {
        {"named language", RegistryFile("Language=german\r\n"), "german"},
        {"value missing", RegistryFile("ProgPath=/srv/x\r\n"), "english"},
        {"value empty", RegistryFile("Language=\r\n"), "english"},
        {"no registry file", std::nullopt, "english"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(install.PathOf(RegistryPath));
        if (c.registry) {
            install.WriteFile(RegistryPath, *c.registry);
        }

        EXPECT_EQ(Locate().LanguageName, c.expected);
    }
}

TEST_F(ServerInstallTest, RegistryFileIsOnlyRead)
{
    const std::string registry = RegistryFile("ProgPath=/srv/x\r\nLanguage=german\r\n");
    install.WriteFile(RegistryPath, registry);
    executable.reset();

    Locate();

    EXPECT_EQ(install.ReadFile(RegistryPath), registry);
}

TEST_F(ServerInstallTest, PrimaryDomainIsLoadedFromTheInstallation)
{
    const std::string longName = std::string(70, 'p') + ".example";
    struct Case {
        std::string what;
        std::optional<std::string> domainFile;  // nullopt: no domain.cfg
        std::string expected;
    };
    const Case cases[] = {
        {"primary after another domain", DomainFile(DomainItem("other.example", "0") + DomainItem("mail.example", "1")),
         "mail.example"},
        {"long name cut", DomainFile(DomainItem(longName, "1")), longName.substr(0, 64)},
        {"no primary domain", DomainFile(DomainItem("other.example", "0")), ""},
        {"no domain.cfg", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(install.PathOf("domain.cfg"));
        if (c.domainFile) {
            install.WriteFile("domain.cfg", *c.domainFile);
        }
        // A value from before start-up must not survive it.
        PrimaryDomain::Set("stale.example");

        Locate();

        EXPECT_EQ(PrimaryDomain::Get(), c.expected);
    }
}

TEST(ServerInstallSystem, SourcesDescribeThisProcess)
{
    const LocateSources sources = LocateSources::System();

    EXPECT_EQ(sources.registryFile, "/etc/bellwick/registry.ini");
    const std::optional<std::string> executable = sources.executablePath();
    ASSERT_TRUE(executable.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*executable, "/proc/self/exe"));
    // A numeric name is answered without asking any name service.
    EXPECT_EQ(sources.resolveIpv4("127.0.0.1"), Ipv4("127.0.0.1"));
}

}  // namespace
}  // namespace bootwell
