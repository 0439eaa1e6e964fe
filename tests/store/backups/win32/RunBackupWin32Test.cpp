// What a backup keeps of a file on Windows: its access list, which the copy
// would otherwise take from the backup's folder.
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/tables/DomainTable.h"
#include "tests/support/AccessList.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"
#include "wide/win32/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <set>
#include <string>

namespace bootwell {
namespace {

using test::AccessListOf;
using test::SetAccessList;

// Who the file is on its volume.
std::string IndexOf(const std::string& path)
{
    const HANDLE file =
        CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return known ? std::to_string(information.nFileIndexHigh) + ":" + std::to_string(information.nFileIndexLow) : "?";
}

DomainRecord Domain(std::string_view name)
{
    DomainRecord record{};
    record.domain.Assign(name);
    return record;
}

TEST(RunBackup, CopyHasTheAccessListOfTheOriginal)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string path = install.WriteFile("domain.cfg", test::EmptyDomainFile());
    // Only the system and the administrators, as a server's files may be.
    ASSERT_TRUE(SetAccessList(path, "D:P(A;;FA;;;SY)(A;;FA;;;BA)"));
    const std::string original = AccessListOf(path);

    RunBackup backup(install.Dir(), 1700000000);
    DomainTable domains(install.Dir(), backup);
    DomainRecord record{};
    record.domain.Assign("other.org");
    ASSERT_TRUE(domains.AddDomain(record, primary).Saved);

    EXPECT_EQ(AccessListOf(install.PathOf("bootwell-backup\\20231114-221320\\domain.cfg")), original);
    EXPECT_NE(AccessListOf(install.PathOf("bootwell-backup\\20231114-221320\\manifest.txt")), original);
}

// A read-only file is not replaced, and the run it was to be kept for
// leaves nothing behind: no folder, no manifest, no copy.
TEST(RunBackup, ChangeToAReadOnlyFileLeavesNothing)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    install.WriteFile("domain.cfg", test::EmptyDomainFile());
    install.MakeReadOnly("domain.cfg");

    RunBackup backup(install.Dir(), 1700000000);
    DomainTable domains(install.Dir(), backup);
    const AddDomainResult added = domains.AddDomain(Domain("other.org"), primary);

    EXPECT_FALSE(added.Saved);
    EXPECT_EQ(added.Problem.Error, FileError::ReadOnlyAttribute);
    EXPECT_EQ(added.Problem.Detail, install.PathOf("domain.cfg"));
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    EXPECT_TRUE(backup.Leftovers().empty());
}

// What a run kept keeps the original's attributes, read-only among them:
// pruning the run removes it all the same.
TEST(RunBackup, PruningRemovesAKeptFileThatIsReadOnly)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    for (std::time_t start = 1700000000; start < 1700000000 + 11; ++start) {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        RunBackup backup(install.Dir(), start);
        DomainTable domains(install.Dir(), backup);
        ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
        if (start == 1700000000) {
            install.MakeReadOnly("bootwell-backup\\20231114-221320\\domain.cfg");
        }
    }
    EXPECT_FALSE(install.Exists("bootwell-backup\\20231114-221320"));
}

// A server that holds its file open for writing could change the old file
// after the run replaced it: no handle that refuses writers opens, so the
// run keeps a copy of the text as read, which the late write does not
// reach, and undo puts that back. Where no other handle writes, the very
// file is kept.
TEST(RunBackup, FileAnotherHandleWritesIsKeptAsACopy)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "a writer holds the file" : "nobody else holds it");
        ScratchFolder install;
        const PrimaryDomain primary("example.com");
        const std::string original = test::EmptyDomainFile();
        const std::string path = install.WriteFile("domain.cfg", original);
        const HANDLE writer = held ? CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
        ASSERT_EQ(writer != INVALID_HANDLE_VALUE, held);
        const std::string before = IndexOf(path);
        {
            RunBackup backup(install.Dir(), 1700000000);
            DomainTable domains(install.Dir(), backup);
            ASSERT_TRUE(domains.AddDomain(Domain("other.org"), primary).Saved);
        }
        const std::string kept = install.PathOf("bootwell-backup\\20231114-221320\\domain.cfg");
        EXPECT_EQ(IndexOf(kept) == before, !held);
        if (held) {
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(writer, "late", 4, &written, nullptr));
            CloseHandle(writer);
        }
        EXPECT_EQ(install.ReadFile("bootwell-backup\\20231114-221320\\domain.cfg"), original);

        EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
        EXPECT_EQ(install.ReadFile("domain.cfg"), original);
    }
}

// ReplaceFileW moved the old file to the run's folder, then could not move
// the new one into place, nor the old one back: the file is missing, what
// the run kept is its only text, and it stays for undo to put back.
TEST(RunBackup, KeptFileThatIsTheOnlyOriginalStaysForUndo)
{
    ScratchFolder install;
    const PrimaryDomain primary("example.com");
    const std::string original = test::EmptyDomainFile();
    install.WriteFile("domain.cfg", original);
    {
        RunBackup backup(install.Dir(), 1700000000);
        DomainTable domains(install.Dir(), backup);
        test::FailingFileSystem files;
        files.FailAt(test::FailingFileSystem::Call::Rename, install.PathOf("domain.cfg"),
                     test::FailingFileSystem::Error::ReplacementNotMoved);
        EXPECT_FALSE(domains.AddDomain(Domain("other.org"), primary).Saved);
    }
    ASSERT_FALSE(install.Exists("domain.cfg"));
    EXPECT_EQ(install.ReadFile("bootwell-backup\\20231114-221320\\domain.cfg"), original);

    EXPECT_EQ(UndoLastRun(install.Dir()).Result, UndoResult::Restored);
    EXPECT_EQ(install.ReadFile("domain.cfg"), original);
}

}  // namespace
}  // namespace bootwell
