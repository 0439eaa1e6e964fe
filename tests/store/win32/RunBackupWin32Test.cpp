// What a backup keeps of a file on Windows: its access list, which the copy
// would otherwise take from the backup's folder.
#include "store/DomainTable.h"
#include "store/RunBackup.h"
#include "tests/support/ScopedPrimaryDomain.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace bootwell {
namespace {

// The file's access list in the system's own text form (SDDL).
std::string AccessListOf(const std::string& path)
{
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::string descriptor(size, '\0');
    if (!GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) {
        return "(unreadable)";
    }
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "(unreadable)";
    }
    std::string list(text);
    LocalFree(text);
    return list;
}

bool SetAccessList(const std::string& path, const char* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    const bool set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != FALSE;
    LocalFree(descriptor);
    return set;
}

TEST(RunBackup, CopyHasTheAccessListOfTheOriginal)
{
    ScratchFolder install;
    const test::ScopedPrimaryDomain primary("example.com");
    const std::string path = install.WriteFile("domain.cfg", test::EmptyDomainFile());
    // Only the system and the administrators, as a server's files may be.
    ASSERT_TRUE(SetAccessList(path, "D:P(A;;FA;;;SY)(A;;FA;;;BA)"));
    const std::string original = AccessListOf(path);

    RunBackup backup(install.Dir(), 1700000000);
    DomainTable domains(install.Dir(), backup);
    DomainRecord record{};
    record.domain.Assign("other.org");
    ASSERT_TRUE(domains.AddDomain(record));

    EXPECT_EQ(AccessListOf(install.PathOf("bootwell-backup\\20231114-221320\\domain.cfg")), original);
    EXPECT_NE(AccessListOf(install.PathOf("bootwell-backup\\20231114-221320\\manifest.txt")), original);
}

}  // namespace
}  // namespace bootwell
