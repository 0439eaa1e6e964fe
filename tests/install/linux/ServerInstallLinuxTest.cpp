// Where the server is installed, on Linux: the values that Windows keeps in
// the registry come from an INI file that stands in for it.
#include "install/ServerInstall.h"

#include "tests/install/LocateFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bootwell {
namespace {

// Relative to the fixture's install folder. The constructor makes it the registry file that each
// Locate call reads, and the tests write, replace or remove it there.
constexpr std::string_view RegistryPath = "etc/registry.ini";

// Only the section header is added, with CRLF line ends. The values pass as given, e.g.
// RegistryFile("ProgPath=/srv/x\r\n"). Cases that need another header or LF ends write the whole
// text themselves.
std::string RegistryFile(std::string_view values) { return "[SOFTWARE\\Bellwick\\Server]\r\n" + std::string(values); }

class ServerInstallLinuxTest : public test::LocateFixture {
protected:
    // Set before any test body runs, so no test reads the system's registry file.
    ServerInstallLinuxTest() { registry = install.PathOf(RegistryPath); }
};

// A wizard copied beside the server's files works on them, whatever the
// registry holds; one installed apart from them asks the registry.
TEST_F(ServerInstallLinuxTest, InstallDirIsTheExecutablesFolderWhereTheServerIs)
{
    // The executable lies in server/ with no config file beside it, so the registry's ProgPath is
    // expected instead, and it gains a trailing slash.
    install.WriteFile(RegistryPath, RegistryFile("ProgPath=/srv/elsewhere\r\n"));
    executable = install.Dir() + "server/bootwell";
    install.WriteFile("server/bootwell", "");
    EXPECT_EQ(Locate().InstallDir, "/srv/elsewhere/");
    EXPECT_EQ(Locate().Found, InstallFound::Registry);

    // Any one of the three config files alone makes the executable's folder the install folder.
    for (const char* file : {"domain.cfg", "userauth.cfg", "system.cfg"}) {
        SCOPED_TRACE(file);
        // Clearing the whole folder leaves one config file per round and deletes the executable
        // file too. So only a config file beside the executable's path is needed, not the binary
        // itself.
        std::filesystem::remove_all(install.PathOf("server"));
        install.WriteFile(std::string("server/") + file, "");
        EXPECT_EQ(Locate().InstallDir, install.Dir() + "server/");
        EXPECT_EQ(Locate().Found, InstallFound::Executable);
    }
}

// A named folder wins over both a ProgPath and a domain.cfg in the install folder, and it gets a
// trailing slash too.
TEST_F(ServerInstallLinuxTest, NamedInstallDirComesFirst)
{
    install.WriteFile(RegistryPath, RegistryFile("ProgPath=/srv/elsewhere\r\n"));
    install.WriteFile("domain.cfg", "");
    LocateSources sources = Sources();
    sources.Named = "/srv/named";

    const InstallContext context = ServerInstall::Locate(sources);

    EXPECT_EQ(context.InstallDir, "/srv/named/");
    EXPECT_EQ(context.Found, InstallFound::Named);
}

TEST_F(ServerInstallLinuxTest, InstallDirFallsBackInOrder)
{
    // Three 100-character names make a path of 302 characters below the install folder, for both
    // the executable and ProgPath cases.
    const std::string longName = std::string(100, 'd') + "/" + std::string(100, 'd') + "/" + std::string(100, 'd');
    const std::string longDir = install.Dir() + longName;
    install.WriteFile(longName + "/domain.cfg", "");
    struct Case {
        std::string what;
        std::optional<std::string> executable;
        std::optional<std::string> registry;  // nullopt: no registry file
        std::string expected;
    };
    // '/bootwell' sits in a root with no config file and 'bootwell' has no folder, so both fall
    // through. Quotes and outer blanks around ProgPath go, but an inner blank stays. Section and
    // key match in any letter case, and LF ends are read. An empty ProgPath counts as missing.
    const Case cases[] = {
        {"executable in a root without the server", "/bootwell", RegistryFile("ProgPath=/srv/x\r\n"), "/srv/x/"},
        {"executable name without a folder", "bootwell", std::nullopt, "/opt/bellwick/server/"},
        {"long executable path beside the server", longDir + "/bootwell", std::nullopt, longDir + "/"},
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
        // Removed before every case so the previous case's file cannot answer; removing an absent
        // file just returns false.
        std::filesystem::remove(install.PathOf(RegistryPath));
        if (c.registry) {
            install.WriteFile(RegistryPath, *c.registry);
        }
        executable = c.executable;

        EXPECT_EQ(Locate().InstallDir, c.expected);
    }
}

// Language comes from the same file as ProgPath; a missing value, an empty value or no file all
// give english.
TEST_F(ServerInstallLinuxTest, LanguageDefaultsToEnglish)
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

TEST_F(ServerInstallLinuxTest, RegistryFileIsOnlyRead)
{
    const std::string values = RegistryFile("ProgPath=/srv/x\r\nLanguage=german\r\n");
    install.WriteFile(RegistryPath, values);
    // With no executable path Locate has to turn to the registry file, so the file is surely
    // consulted before it is compared.
    executable.reset();

    Locate();

    EXPECT_EQ(install.ReadFile(RegistryPath), values);
}

TEST(ServerInstallSystem, SourcesDescribeThisProcess)
{
    const LocateSources sources = LocateSources::System();

    EXPECT_EQ(sources.Registry, "/etc/bellwick/registry.ini");
    const std::optional<std::string> executable = sources.ExecutablePath();
    ASSERT_TRUE(executable.has_value());
    // equivalent compares the files themselves, so a path spelled differently from the
    // /proc/self/exe link still passes if it names the same binary.
    EXPECT_TRUE(std::filesystem::equivalent(*executable, "/proc/self/exe"));
    // A numeric name is answered without asking any name service.
    EXPECT_EQ(sources.ResolveHost("127.0.0.1"), test::Ipv4("127.0.0.1"));
}

}  // namespace
}  // namespace bootwell
