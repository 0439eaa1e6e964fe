// The password file on Windows: refused when its access list lets
// Everyone, Users or Authenticated Users read it, as Windows reads the list.
#include "app/PasswordFile.h"
#include "tests/support/AccessList.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

// Each SDDL string is applied to the file before Read. Read must either accept the file and return
// its first line, or refuse it as AccessListOpen and name the group it is open to. A deny entry
// placed before an allow entry wins. An inherit-only entry does not apply to the file itself.
// Write-only access does not count as reading. A null list is taken as open to Everyone.
TEST(PasswordFileWin32, RefusesAFileWhoseAccessListLetsEveryoneRead)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("monitoring.pw", "secret\r\nsecond line\r\n");
    const struct {
        const char* what;
        const char* sddl;
        // Expected as Detail when Read refuses the file.
        std::string openTo;  // "" when only its own may read it
    } cases[] = {
        {"the system and the administrators", "D:P(A;;FA;;;SY)(A;;FA;;;BA)", ""},
        {"Everyone", "D:P(A;;FA;;;BA)(A;;FR;;;WD)", "Everyone"},
        {"Users", "D:P(A;;FA;;;BA)(A;;FR;;;BU)", "Users"},
        {"Authenticated Users", "D:P(A;;FA;;;BA)(A;;FA;;;AU)", "Authenticated Users"},
        {"generic reading", "D:P(A;;FA;;;BA)(A;;GR;;;WD)", "Everyone"},
        {"denied before it is allowed", "D:P(D;;FR;;;WD)(A;;FR;;;BU)(A;;FA;;;BA)", ""},
        {"allowed before it is denied", "D:P(A;;FR;;;BU)(D;;FR;;;WD)(A;;FA;;;BA)", "Users"},
        {"only for what a folder makes", "D:P(A;;FA;;;BA)(A;OICIIO;FR;;;WD)", ""},
        {"only to write", "D:P(A;;FA;;;BA)(A;;FW;;;WD)", ""},
        {"no list at all", "D:NO_ACCESS_CONTROL", "Everyone"},
    };
    for (const auto& c : cases) {
        // Replaces the file's access list with the one this case describes.
        ASSERT_TRUE(test::SetAccessList(path, c.sddl)) << c.what;

        const PasswordFileRead read = PasswordFile::Read(path);

        if (c.openTo.empty()) {
            // On failure, the list as Windows reports it is printed beside the case.
            EXPECT_EQ(read.Problem, PasswordFileProblem::None) << c.what << ": " << test::AccessListOf(path);
            // Only the first line is the password; its CRLF and the second line are dropped.
            EXPECT_EQ(read.Password, "secret") << c.what;
        } else {
            EXPECT_EQ(read.Problem, PasswordFileProblem::AccessListOpen) << c.what << ": " << test::AccessListOf(path);
            EXPECT_EQ(read.Detail, c.openTo) << c.what;
            EXPECT_EQ(read.Password, std::nullopt) << c.what;
        }
    }
    // Leaves the file with the first case's list, which only the system and administrators may
    // use.
    ASSERT_TRUE(test::SetAccessList(path, "D:P(A;;FA;;;SY)(A;;FA;;;BA)"));
}

// A missing path is Unreadable with a non-empty Detail. The device name NUL opens but is not a
// regular file.
TEST(PasswordFileWin32, ReadsOnlyAFileThatIsThere)
{
    ScratchFolder folder;
    const PasswordFileRead missing = PasswordFile::Read(folder.PathOf("missing.pw"));
    EXPECT_EQ(missing.Problem, PasswordFileProblem::Unreadable);
    EXPECT_NE(missing.Detail, "");
    EXPECT_EQ(PasswordFile::Read("NUL").Problem, PasswordFileProblem::NotRegular);
}

}  // namespace
}  // namespace bootwell
