// Where the server is installed, on Windows: keys written into the
// registry (Wine's, under the tests) and removed again.
#include "install/InstallPaths.h"
#include "install/ServerInstall.h"
#include "install/ServerRegistry.h"
#include "path/FilePath.h"
#include "wide/win32/WideText.h"

#include "tests/install/LocateFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace bootwell {
namespace {

// Parent of every test key, so the tests never write under the server's own key name.
constexpr const char* Parent = "SOFTWARE\\Bellwick";
// Expected when no config file lies beside the executable and ProgPath is missing or empty.
constexpr const char* DefaultInstallDir = "C:\\Program Files\\Bellwick\\server\\";

// The two views of HKEY_LOCAL_MACHINE\SOFTWARE a 64-bit program sees: a
// 32-bit installer writes into the first (Wow6432Node).
enum class View : REGSAM { Bits32 = KEY_WOW64_32KEY, Bits64 = KEY_WOW64_64KEY };

// A key of the test's own beside where the server's would be, so that no
// other program's settings are touched; deleted from both views at the end.
class TestKey {
public:
    // One random_device call gives each fixture its own key name below the parent.
    TestKey() : path_(std::string(Parent) + "\\ServerTest" + std::to_string(std::random_device()())) {}
    // Runs even when an ASSERT ends the test early, since the fixture is destroyed either way.
    ~TestKey() { Remove(); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const std::string& Path() const { return path_; }

    // Creates the key in the given view if needed, then writes one REG_SZ value under the given
    // name.
    void Set(View view, const char* name, std::string_view value) const
    {
        HKEY key = nullptr;
        // An ASSERT here returns from Set only; the test body goes on after the failure is
        // recorded.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | static_cast<REGSAM>(view), nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // As an installer writes it: Unicode, whatever the system's code page.
        const std::wstring data = WideFromUtf8(value);
        // The byte count includes the terminating null. For "german" that is 6 wide characters
        // plus 1, times 2 bytes, so 14.
        EXPECT_EQ(
            RegSetValueExW(key, WideFromUtf8(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
        // Reached even when the write failed, since EXPECT does not return, so the handle is
        // always closed.
        RegCloseKey(key);
    }

    // An empty key: the key is there, its values are not.
    void Create(View view) const
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | static_cast<REGSAM>(view), nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Return values are ignored, so a call when the key is not there, as at the start of each
    // case, does nothing.
    void Remove() const
    {
        for (const View view : {View::Bits32, View::Bits64}) {
            // RegDeleteKeyEx removes only a key without subkeys, and the test key never gets any.
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), static_cast<REGSAM>(view), 0);
            // Only when nothing else lives there, such as a real server's key.
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, Parent, static_cast<REGSAM>(view), 0);
        }
    }

private:
    std::string path_;
};

class ServerInstallWin32Test : public test::LocateFixture {
protected:
    // The registry source becomes the test key's path, so Locate reads the values the test wrote.
    ServerInstallWin32Test() { registry = key.Path(); }

    TestKey key;
};

TEST_F(ServerInstallWin32Test, ReadsThe32BitViewFirstThenThe64BitView)
{
    struct Case {
        std::string what;
        bool key32;                       // the key exists in the 32-bit view
        std::optional<std::string> in32;  // nullopt: no such value there
        std::optional<std::string> in64;
        std::string expected;
    };
    const Case cases[] = {
        {"in both views", true, "from 32-bit", "from 64-bit", "from 32-bit"},
        {"only in the 32-bit view", true, "from 32-bit", std::nullopt, "from 32-bit"},
        {"only in the 64-bit view", false, std::nullopt, "from 64-bit", "from 64-bit"},
        {"the 32-bit key without the value", true, std::nullopt, "from 64-bit", "from 64-bit"},
        {"the 32-bit key only, without the value", true, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key.Remove();
        // A case with the 32-bit key present but no value there shows that such a key does not
        // stop the search from going on to the 64-bit view.
        if (c.key32) {
            key.Create(View::Bits32);
        }
        if (c.in32) {
            key.Set(View::Bits32, "Language", *c.in32);
        }
        if (c.in64) {
            key.Set(View::Bits64, "Language", *c.in64);
        }

        // Found in neither view, the value reads as the empty string rather than as an error.
        EXPECT_EQ(ReadServerRegistryValue(key.Path(), "Language"), c.expected);
    }
    key.Remove();
    EXPECT_EQ(ReadServerRegistryValue(key.Path(), "Language"), "");
}

TEST_F(ServerInstallWin32Test, InstallDirFallsBackInOrder)
{
    struct Case {
        std::string what;
        std::optional<std::string> executable;  // nullopt: its name cannot be had
        std::optional<std::string> progPath;    // nullopt: no such value
        bool keyExists;
        std::string expected;
    };
    install.WriteFile("server\\domain.cfg", "");
    // An executable in a folder or a drive root without config files falls back to ProgPath.
    // ProgPath gains one trailing backslash unless it already has one. The non-ASCII ProgPath must
    // come back as the same UTF-8 bytes after passing through the wide registry value. An empty
    // ProgPath counts as missing.
    const Case cases[] = {
        {"executable beside the server's files", install.Dir() + "server\\bootwell.exe", "E:\\Elsewhere", true,
         install.Dir() + "server\\"},
        {"executable in a folder without them", "D:\\Mail\\Server\\bootwell.exe", "E:\\Elsewhere", true,
         "E:\\Elsewhere\\"},
        {"executable in the root of a drive without them", "C:\\bootwell.exe", "E:\\Elsewhere", true,
         "E:\\Elsewhere\\"},
        {"ProgPath without a backslash", std::nullopt, "D:\\Srv", true, "D:\\Srv\\"},
        {"ProgPath with a backslash", std::nullopt, "D:\\Srv\\", true, "D:\\Srv\\"},
        {"ProgPath named in Greek", std::nullopt,
         "D:\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", true,
         "D:\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\\"},
        {"ProgPath empty", std::nullopt, "", true, DefaultInstallDir},
        {"ProgPath missing", std::nullopt, std::nullopt, true, DefaultInstallDir},
        {"key missing", std::nullopt, std::nullopt, false, DefaultInstallDir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key.Remove();
        if (c.keyExists) {
            // The key is created first, so "ProgPath missing" still has a key, unlike "key
            // missing".
            key.Create(View::Bits32);
        }
        if (c.progPath) {
            key.Set(View::Bits32, "ProgPath", *c.progPath);
        }
        // Here nullopt means the executable's name cannot be had, so only the registry decides.
        executable = c.executable;

        EXPECT_EQ(Locate().InstallDir, c.expected);
    }
}

TEST_F(ServerInstallWin32Test, LanguageDefaultsToEnglish)
{
    struct Case {
        std::string what;
        std::optional<std::string> language;
        bool keyExists;
        std::string expected;
    };
    // An empty value falls back to english just as a missing one does. A non-ASCII name must be
    // returned as the same UTF-8 bytes it was written as.
    const Case cases[] = {
        {"named language", "german", true, "german"},
        {"a language named outside the code page", "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
         true, "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
        {"value empty", "", true, "english"},
        {"value missing", std::nullopt, true, "english"},
        {"key missing", std::nullopt, false, "english"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        key.Remove();
        if (c.keyExists) {
            key.Create(View::Bits32);
        }
        if (c.language) {
            key.Set(View::Bits32, "Language", *c.language);
        }

        EXPECT_EQ(Locate().LanguageName, c.expected);
    }
}

// On Windows the registry source is a key path, not a file. The executable path must equal the
// module's own name converted to UTF-8.
TEST(ServerInstallSystem, SourcesDescribeThisProcess)
{
    const LocateSources sources = LocateSources::System();

    EXPECT_EQ(sources.Registry, "SOFTWARE\\Bellwick\\Server");
    wchar_t own[MAX_PATH] = {};
    // GetModuleFileNameW returns 0 on failure; with a null module handle it names the running
    // executable.
    ASSERT_NE(GetModuleFileNameW(nullptr, own, MAX_PATH), 0U);
    EXPECT_EQ(sources.ExecutablePath(), Utf8FromWide(own));
    EXPECT_EQ(PathSeparators.front(), '\\');
    // A numeric name is answered without asking any name service.
    EXPECT_EQ(sources.ResolveHost("127.0.0.1"), test::Ipv4("127.0.0.1"));
}

}  // namespace
}  // namespace bootwell
