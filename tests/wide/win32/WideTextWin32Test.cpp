#include "wide/win32/WideText.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

std::string CurrentFolder()
{
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return Utf8FromWide(folder);
}

TEST(WideText, APathForTheSystemIsFullAndInItsLongForm)
{
    const std::string here = CurrentFolder();
    const std::string drive = here.substr(0, 2);
    const struct {
        std::string path;
        std::string system;
    } cases[] = {
        {"C:\\Bellwick\\server\\domain.cfg", "\\\\?\\C:\\Bellwick\\server\\domain.cfg"},
        {"C:/Bellwick/./server/../server/domain.cfg", "\\\\?\\C:\\Bellwick\\server\\domain.cfg"},
        {"C:\\B\xC3\xBCro\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
         "\\\\?\\C:\\B\xC3\xBCro\\\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
        {"\\\\mail1\\Bellwick\\server", "\\\\?\\UNC\\mail1\\Bellwick\\server"},
        {"//mail1/Bellwick/server", "\\\\?\\UNC\\mail1\\Bellwick\\server"},
        {"domain.cfg", "\\\\?\\" + here + (here.ends_with('\\') ? "" : "\\") + "domain.cfg"},
        {"\\domain.cfg", "\\\\?\\" + drive + "\\domain.cfg"},
        {"\\\\?\\C:\\server", "\\\\?\\C:\\server"},
        {"\\\\.\\NUL", "\\\\.\\NUL"},
        {std::string("C:\\a\0b", 6), ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8FromWide(SystemPath(c.path)), c.system);
    }
}

// Past MAX_PATH (260 characters) only the long form reaches a file.
TEST(WideText, AFileFarBeyondTheOldLengthLimitIsMadeAndFound)
{
    ScratchFolder scratch;
    std::string folder = scratch.Dir();
    const std::string name = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC-" + std::string(60, 'x');
    while (folder.size() < 600) {
        folder += name + "\\";
        ASSERT_TRUE(CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) << GetLastError();
    }
    const std::string file = folder + "domain.cfg";
    const HANDLE made = CreateFileW(SystemPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(made);

    WIN32_FIND_DATAW found{};
    const HANDLE listing = FindFirstFileW(SystemPath(folder + "*.cfg").c_str(), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE) << GetLastError();
    FindClose(listing);
    EXPECT_EQ(Utf8FromWide(found.cFileName), "domain.cfg");
    EXPECT_TRUE(DeleteFileW(SystemPath(file).c_str())) << GetLastError();
    while (folder != scratch.Dir()) {
        ASSERT_TRUE(RemoveDirectoryW(SystemPath(folder).c_str())) << folder << ": " << GetLastError();
        folder.erase(folder.rfind('\\', folder.size() - 2) + 1);
    }
}

TEST(WideText, TheSystemsPathsAreShownWithoutTheLongPrefix)
{
    EXPECT_EQ(Utf8FromSystemPath(L"\\\\?\\C:\\B\u00FCro"), "C:\\B\xC3\xBCro");
    EXPECT_EQ(Utf8FromSystemPath(L"\\\\?\\UNC\\mail1\\share"), "\\\\mail1\\share");
    EXPECT_EQ(Utf8FromSystemPath(L"C:\\server"), "C:\\server");
}

// Western systems' page: what it holds comes through, what it lacks is
// '?', and its bytes come back as the characters they are.
TEST(WideText, TheWesternCodePageShowsWhatItHoldsAndAQuestionMarkForTheRest)
{
    constexpr UINT Western = 1252;
    EXPECT_EQ(CodePageFromUtf8(Western, "B\xC3\xBCro"), "B\xFCro");
    EXPECT_EQ(CodePageFromUtf8(Western, "\xCE\xA3\xCE\x8A.gr"), "??.gr");
    // A look-alike would read as another name.
    EXPECT_EQ(CodePageFromUtf8(Western, "\xCE\xA9"), "?");
    EXPECT_EQ(CodePageFromUtf8(CP_UTF8, "B\xC3\xBCro"), "B\xC3\xBCro");
    EXPECT_EQ(CodePageFromUtf8(Western, ""), "");
    EXPECT_EQ(Utf8FromCodePage(Western, "B\xFCro \x80"), "B\xC3\xBCro \xE2\x82\xAC");
    EXPECT_EQ(Utf8FromCodePage(Western, ""), "");
}

}  // namespace
}  // namespace bootwell
