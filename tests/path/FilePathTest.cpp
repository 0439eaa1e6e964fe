// Paths taken apart and joined as each platform spells them: one table,
// with what Linux makes of a case and what Windows does, where a backslash
// is a separator and a path may begin with a drive.
#include "path/FilePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

// A path with the result each platform must make of it.
struct Case {
    const char* path;
    const char* onLinux;
    const char* onWindows;
};

// PathsBeginWithDrives chooses the column, so one table runs on both platforms and each build
// checks only its own.
std::string Expected(const Case& c) { return PathsBeginWithDrives ? c.onWindows : c.onLinux; }

TEST(FilePath, FolderOfKeepsTheRootsAndADrivesSeparator)
{
    // On Linux a backslash is an ordinary character, so the backslash paths are bare names with
    // folder ".". "C:/" gives "C:" there but keeps its slash on Windows. The drive-relative
    // "C:domain.cfg" has folder ".".
    const Case cases[] = {
        {"/opt/bellwick/domain.cfg", "/opt/bellwick", "/opt/bellwick"},
        {"/domain.cfg", "/", "/"},
        {"/", "/", "/"},
        {"domain.cfg", ".", "."},
        {"C:\\Bellwick\\domain.cfg", ".", "C:\\Bellwick"},
        {"C:\\domain.cfg", ".", "C:\\"},
        {"C:\\", ".", "C:\\"},
        {"C:/Bellwick/domain.cfg", "C:/Bellwick", "C:/Bellwick"},
        {"C:/", "C:", "C:/"},
        {"C:domain.cfg", ".", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path), Expected(c)) << c.path;
    }
}

TEST(FilePath, NameOfIsWhatFollowsTheLastSeparator)
{
    // A trailing separator leaves an empty name. On Linux only the slash splits a mixed path.
    const Case cases[] = {
        {"/opt/bellwick/domain.cfg", "domain.cfg", "domain.cfg"},
        {"/opt/bellwick/", "", ""},
        {"domain.cfg", "domain.cfg", "domain.cfg"},
        {"C:\\Bellwick\\domain.cfg", "C:\\Bellwick\\domain.cfg", "domain.cfg"},
        {"C:\\Bellwick/domain.cfg", "domain.cfg", "domain.cfg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameOf(c.path), Expected(c)) << c.path;
    }
}

TEST(FilePath, JoiningWritesThePlatformsSeparatorOnce)
{
    // A separator is added only when the folder does not already end in one this platform knows.
    // So Linux puts "/" after a trailing backslash, and Windows puts "\" after "/opt/bellwick". An
    // empty folder gives the bare name.
    const Case in[] = {
        {"/opt/bellwick", "/opt/bellwick/domain.cfg", "/opt/bellwick\\domain.cfg"},
        {"/opt/bellwick/", "/opt/bellwick/domain.cfg", "/opt/bellwick/domain.cfg"},
        {"C:\\Bellwick\\", "C:\\Bellwick\\/domain.cfg", "C:\\Bellwick\\domain.cfg"},
        {"C:\\", "C:\\/domain.cfg", "C:\\domain.cfg"},
        {"", "domain.cfg", "domain.cfg"},
    };
    for (const Case& c : in) {
        EXPECT_EQ(PathIn(c.path, "domain.cfg"), Expected(c)) << c.path;
    }
    // PathBeside swaps the name after the last separator, so a path with none becomes the new name
    // alone.
    const Case beside[] = {
        {"/opt/bellwick/domain.cfg", "/opt/bellwick/userauth.cfg", "/opt/bellwick/userauth.cfg"},
        {"C:\\Bellwick\\domain.cfg", "userauth.cfg", "C:\\Bellwick\\userauth.cfg"},
        {"domain.cfg", "userauth.cfg", "userauth.cfg"},
    };
    for (const Case& c : beside) {
        EXPECT_EQ(PathBeside(c.path, "userauth.cfg"), Expected(c)) << c.path;
    }
}

// A folder as the report names it is the one FolderOf gives of a file in
// it: a drive's root keeps its separator, as "C:" alone is another folder.
TEST(FilePath, TrailingSeparatorsGoButTheRootsAndADrivesStay)
{
    // Every trailing separator goes, so "//" becomes "/" and, on Windows, "C:\\\\" becomes "C:\\".
    // A root is never emptied.
    const Case without[] = {
        {"/opt/bellwick/", "/opt/bellwick", "/opt/bellwick"},
        {"/opt/bellwick//", "/opt/bellwick", "/opt/bellwick"},
        {"/", "/", "/"},
        {"//", "/", "/"},
        {"C:\\Bellwick\\", "C:\\Bellwick\\", "C:\\Bellwick"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\\\", "C:\\\\", "C:\\"},
        {"C:/", "C:", "C:/"},
        {"C:", "C:", "C:"},
    };
    for (const Case& c : without) {
        EXPECT_EQ(WithoutTrailingSeparators(c.path), Expected(c)) << c.path;
    }
    // "C:\\" is a root only where paths begin with drives, so on Linux only "/" is compared with
    // FolderOf.
    for (const char* root : {"/", "C:\\"}) {
        const std::string file = PathIn(root, "domain.cfg");
        if (PathsBeginWithDrives || root[0] == '/') {
            EXPECT_EQ(WithoutTrailingSeparators(root), FolderOf(file)) << root;
        }
    }
    // A separator is appended only when none this platform knows ends the path; an empty path
    // stays empty.
    const Case with[] = {
        {"/opt/bellwick", "/opt/bellwick/", "/opt/bellwick\\"},
        {"C:\\Bellwick\\", "C:\\Bellwick\\/", "C:\\Bellwick\\"},
        {"", "", ""},
    };
    for (const Case& c : with) {
        EXPECT_EQ(WithTrailingSeparator(c.path), Expected(c)) << c.path;
    }
}

TEST(FilePath, NamesInLeaveOutEmptyNamesAndDotsButKeepDotDot)
{
    // Empty names and "." drop out, but ".." is kept as a name and not resolved against "opt".
    EXPECT_EQ(NamesIn("/opt//./../bellwick/"), (std::vector<std::string>{"opt", "..", "bellwick"}));
    const std::vector<std::string> onWindows = {"C:", "Bellwick", "..", "x"};
    const std::vector<std::string> onLinux = {"C:\\Bellwick\\.\\..\\x"};
    // On Windows the drive is a name of its own; on Linux the whole text is one name.
    EXPECT_EQ(NamesIn("C:\\Bellwick\\.\\..\\x"), PathsBeginWithDrives ? onWindows : onLinux);
}

}  // namespace
}  // namespace bootwell
