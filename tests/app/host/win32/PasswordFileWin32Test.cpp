// The password file on Windows: refused when its access list lets
// Everyone, Users or Authenticated Users read it, as Windows reads the list.
#include "app/host/PasswordFile.h"
#include "app/host/win32/AccessListReaders.h"
#include "tests/support/AccessList.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>

namespace bootwell {
namespace {

// The group an access list, written in SDDL, lets read; "" for none.
std::string OpenTo(const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        ADD_FAILURE() << "not SDDL: " << sddl;
        return "(not SDDL)";
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
    const char* group = GroupThatMayRead(present ? acl : nullptr);
    const std::string open = group != nullptr ? group : "";
    LocalFree(descriptor);
    return open;
}

TEST(PasswordFileWin32, AnAccessListIsReadAsWindowsReadsIt)
{
    const struct {
        const char* what;
        const char* sddl;
        const char* openTo;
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
        {"an empty list", "D:P", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenTo(c.sddl), c.openTo) << c.what;
    }
    // No list at all: a descriptor with a null one.
    EXPECT_STREQ(GroupThatMayRead(nullptr), "Everyone");
}

TEST(PasswordFileWin32, RefusesAFileEveryoneMayReadBeforeReadingIt)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("monitoring.pw", "secret\r\nsecond line\r\n");
    ASSERT_TRUE(test::SetAccessList(path, "D:P(A;;FA;;;BA)(A;;FR;;;WD)"));

    const PasswordFileRead open = PasswordFile::Read(path);

    EXPECT_EQ(open.Problem, PasswordFileProblem::AccessListOpen) << test::AccessListOf(path);
    EXPECT_EQ(open.Detail, "Everyone");
    EXPECT_EQ(open.Line.Text, "");

    ASSERT_TRUE(test::SetAccessList(path, "D:P(A;;FA;;;SY)(A;;FA;;;BA)"));
    const PasswordFileRead own = PasswordFile::Read(path);
    EXPECT_EQ(own.Problem, PasswordFileProblem::None) << test::AccessListOf(path);
    EXPECT_EQ(own.Line.Text, "secret");
}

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
