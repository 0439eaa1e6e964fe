// What a backup keeps of a file on Linux: its owner, group, mode, access
// list and extended attributes, in folders only the wizard's account enters.
#include "store/DomainTable.h"
#include "store/RunBackup.h"
#include "store/RunUndo.h"
#include "tests/support/ScopedPrimaryDomain.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>

namespace bootwell {
namespace {

// A fixed start time in seconds since the epoch; the backup folder name checked below is this
// instant in UTC, written as year, month and day, then hour, minute and second.
constexpr std::time_t Start = 1700000000;

// What a backup copy must share with the original; the defaulted == compares all five fields.
struct Guarded {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    std::string AccessList;
    std::string Label;

    bool operator==(const Guarded&) const = default;
};

// The full access list text is kept even when the list has only base entries; a missing list or
// label gives "".
Guarded GuardOf(const std::string& path)
{
    Guarded guard;
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    guard.Owner = status.st_uid;
    guard.Group = status.st_gid;
    guard.Mode = status.st_mode & 07777;
    if (const acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS)) {
        char* text = acl_to_text(list, nullptr);
        guard.AccessList = text != nullptr ? text : "";
        acl_free(text);
        acl_free(list);
    }
    char value[64] = {};
    const ssize_t size = getxattr(path.c_str(), "user.bellwick.label", value, sizeof value);
    guard.Label = size < 0 ? "" : std::string(value, static_cast<std::size_t>(size));
    return guard;
}

DomainRecord Domain(std::string_view name)
{
    DomainRecord record{};
    record.domain.Assign(name);
    return record;
}

TEST(RunBackup, CopyIsGuardedAsTheOriginalInAFolderOfTheWizardsOwn)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    ScratchFolder install;
    const test::ScopedPrimaryDomain primary("example.com");
    const std::string path = install.WriteFile("domain.cfg", test::EmptyDomainFile());
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The access list and attribute calls go unchecked: where the file system lacks them, the
    // original and the copy both read "" and the comparison still holds.
    const acl_t list = acl_from_text("u::rw-,u:4322:r--,g::r--,m::r--,o::---");
    acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list);
    acl_free(list);
    setxattr(path.c_str(), "user.bellwick.label", "kept", 4, 0);
    const Guarded original = GuardOf(path);

    RunBackup backup(install.Dir(), Start);
    DomainTable domains(install.Dir(), backup);
    // The backup passed to the table is what receives the copy of domain.cfg checked next.
    ASSERT_TRUE(domains.AddDomain(Domain("other.org")));

    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup/20231114-221320/domain.cfg")), original);
    EXPECT_EQ(GuardOf(path), original);
    // Both the backup root and the run's folder are 0700, so only their owner can enter them.
    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup")).Mode, 0700U);
    EXPECT_EQ(GuardOf(install.PathOf("bootwell-backup/20231114-221320")).Mode, 0700U);

    // Taken back, the file keeps them too.
    ASSERT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    // Undo brings back the text from before the run, with the same properties.
    EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
    EXPECT_EQ(GuardOf(path), original);
}

}  // namespace
}  // namespace bootwell
