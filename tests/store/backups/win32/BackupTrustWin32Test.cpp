// Whom the backups are trusted from on Windows, and which links in the
// server's files' places are followed. Wine keeps no owner but the user's
// and makes no reparse points, so the system's answers are planted here
// through the file-system seam: an owner and access list, a link.
#include "store/backups/BackupHistory.h"
#include "store/backups/RunBackup.h"
#include "store/backups/RunUndo.h"
#include "store/files/FileSystemWin32.h"
#include "store/files/TextFile.h"
#include "store/files/win32/Accounts.h"
#include "store/tables/DomainTable.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace bootwell {
namespace {

// FirstRun is the folder, relative to the installation, that RunAdding's run is expected to keep
// its files in.
constexpr std::time_t Start = 1700000000;
constexpr std::string_view FirstRun = "bootwell-backup\\20231114-221320";
// Accounts that are neither the system's, the administrators', nor the
// one these tests run as.
constexpr const char* Stranger = "S-1-5-21-1-2-3-1003";
// Other and Stranger differ from each other, so a link owned by one and naming a file owned by the
// other has owners that do not match.
constexpr const char* Other = "S-1-5-21-1-2-3-1004";

// The text SID is converted to a SID, its account name is looked up, and the SID is freed.
// Unparsable text yields an empty name. Tests use the result to build the names a refusal is
// expected to give.
std::string NameOfSid(const char* text)
{
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text, &sid)) {
        return {};
    }
    const std::string name = AccountName(sid);
    LocalFree(sid);
    return name;
}

// The real file calls, but what the system says of some paths is what a
// planter could have made there: an owner and access list, a symbolic link
// in a file's place (the file there stands for the link itself), another
// hard link to a file.
class PlantedFileSystem : public FileSystem {
public:
    // Keyed by the exact path, as later matched against the path a handle was opened on; only the
    // pointer is kept, so the SDDL text must outlive this object.
    void Secure(const std::string& path, const char* sddl) { secured_[path] = sddl; }
    // `target` "" for a link to nothing; `text` is what the link names.
    void Link(const std::string& path, const std::string& target, const std::string& text)
    {
        // Target is the file the link leads to when followed; Text is the name the link reports,
        // which need not exist.
        links_[path] = {target, text};
    }
    void LinkTwice(const std::string& path) { linkedTwice_.insert(path); }

    // A planted link is followed to its target unless the caller asks to open the reparse point
    // itself. A link to nothing fails as the system would, with file not found. Each handle
    // remembers the path actually opened, so later calls on it see what was planted at the target,
    // not at the link.
    HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        std::string opened = path;
        const auto link = links_.find(opened);
        if (link != links_.end() && (flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
            if (link->second.Target.empty()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return INVALID_HANDLE_VALUE;
            }
            opened = link->second.Target;
        }
        const HANDLE file = FileSystem::Open(opened.c_str(), access, share, disposition, flags);
        if (file != INVALID_HANDLE_VALUE) {
            opened_[file] = opened;
        }
        return file;
    }

    BOOL Close(HANDLE file) override
    {
        // The entry goes before the handle is closed, since the system may hand the same handle
        // value to a later open.
        opened_.erase(file);
        return FileSystem::Close(file);
    }

    DWORD Attributes(const char* path) override
    {
        const DWORD attributes = FileSystem::Attributes(path);
        // Marks the planted path as a reparse point; the real file at that path stays as the
        // link's own file.
        return links_.contains(path) ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
    }

    BOOL Information(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) override
    {
        const BOOL got = FileSystem::Information(file, information);
        if (got && linkedTwice_.contains(PathOf(file))) {
            information.nNumberOfLinks = 2;
        }
        return got;
    }

    // Planted SDDL is turned into a descriptor and reported with the same error-code convention as
    // the real call; unplanted paths get the real owner and access list.
    DWORD Security(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR& security) override
    {
        const auto secured = secured_.find(PathOf(file));
        if (secured == secured_.end()) {
            return FileSystem::Security(file, what, security);
        }
        return ConvertStringSecurityDescriptorToSecurityDescriptorA(secured->second, SDDL_REVISION_1, &security,
                                                                    nullptr)
                   ? ERROR_SUCCESS
                   : GetLastError();
    }

    // Reports the path the handle was opened on, so for a followed link the final path is its
    // target.
    BOOL FinalPath(HANDLE file, std::string& path) override
    {
        path = PathOf(file);
        return TRUE;
    }

    // Gives the link's Text, so a refusal for a dangling link names what the link says rather than
    // anything in the scratch folder.
    BOOL ReparseTarget(HANDLE file, std::string& target) override
    {
        const auto link = links_.find(PathOf(file));
        if (link == links_.end()) {
            SetLastError(ERROR_NOT_A_REPARSE_POINT);
            return FALSE;
        }
        target = link->second.Text;
        return TRUE;
    }

private:
    struct Planted {
        std::string Target;
        std::string Text;
    };

    std::string PathOf(HANDLE file) const
    {
        const auto opened = opened_.find(file);
        return opened == opened_.end() ? std::string() : opened->second;
    }

    std::map<std::string, const char*> secured_;
    std::map<std::string, Planted> links_;
    std::set<std::string> linkedTwice_;
    std::map<HANDLE, std::string> opened_;
    // Declared last, it is built after the maps it reads and destroyed before them; tests keep
    // each PlantedFileSystem in a block, so code after the block runs on the real files.
    ScopedFileSystem active_{*this};
};

class BackupTrustWin32 : public ::testing::Test {
protected:
    BackupTrustWin32()
    {
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        install.WriteFile("userauth.cfg", test::EmptyUserFile());
    }

    // ASSERT_TRUE inside this helper ends only the helper, not the calling test.
    void RunAdding()
    {
        const PrimaryDomain primary("example.com");
        RunBackup backup(install.Dir(), Start);
        DomainTable domains(install.Dir(), backup);
        DomainRecord record{};
        record.domain.Assign("one.org");
        ASSERT_TRUE(domains.AddDomain(record, primary).Saved);
    }

    ScratchFolder install;
};

// The owner and access list of bootwell-backup and a run's manifest: only
// the system, the administrators, the installation's owner and this
// account may own them or write them.
TEST_F(BackupTrustWin32, UndoTakesOnlyFromWhatNobodyElseMayHaveWritten)
{
    const std::string everyone = AccountName(WellKnownSid(WinWorldSid));
    const struct {
        const char* what;
        std::string path;
        const char* security;
        // Expected writer names as the refusal gives them; an empty name means the case is
        // trusted.
        std::string writers;  // as the refusal names them; none where trusted
    } cases[] = {
        {"the administrators', others may read", "bootwell-backup",
         "O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;WD)", ""},
        {"only passed on to new entries", "bootwell-backup", "O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;WD)", ""},
        {"a stranger's", "bootwell-backup", "O:S-1-5-21-1-2-3-1003D:(A;OICI;FA;;;SY)", NameOfSid(Stranger)},
        {"everyone may write", "bootwell-backup", "O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)", everyone},
        {"users may add files", "bootwell-backup", "O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", NameOfSid("S-1-5-32-545")},
        {"no access list at all", "bootwell-backup", "O:BA", everyone},
        {"a manifest another account may write", std::string(FirstRun) + "\\manifest.txt",
         "O:BAD:(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1004)", NameOfSid(Other)},
    };
    // In the two trusted cases, Everyone may only read or is granted rights only through
    // inheritance (IO), and neither lets it write the folder. In the last bootwell-backup case, an
    // owner without a D: part leaves no access list at all, which lets everyone in.
    for (const auto& planted : cases) {
        SCOPED_TRACE(planted.what);
        // A case's undo may or may not have restored domain.cfg, so each case starts again from
        // the empty table.
        install.WriteFile("domain.cfg", test::EmptyDomainFile());
        RunAdding();
        const std::string written = install.ReadFile("domain.cfg");
        UndoOutcome undo;
        FileProblem proved;
        {
            // Only the proof and the undo inside this block see the planted owner and access list;
            // the reads after it see the real files.
            PlantedFileSystem files;
            files.Secure(install.PathOf(planted.path), planted.security);
            proved = BackupHistory(install.Dir()).ProveRunCanBeMade();
            undo = UndoLastRun(install.Dir());
        }
        if (planted.writers.empty()) {
            EXPECT_EQ(undo.Result, UndoResult::Restored);
            EXPECT_EQ(install.ReadFile("domain.cfg"), test::EmptyDomainFile());
            continue;
        }
        EXPECT_EQ(undo.Result, UndoResult::Untrusted);
        ASSERT_TRUE(undo.Failed.Problem.Refused);
        const Refusal& refused = *undo.Failed.Problem.Refused;
        EXPECT_EQ(refused.Path, install.PathOf(planted.path));
        EXPECT_EQ(refused.Rights, planted.writers);
        EXPECT_EQ(install.ReadFile("domain.cfg"), written);
        // ProveRunCanBeMade is expected to refuse only when bootwell-backup itself is untrusted; a
        // manifest inside a run does not affect it.
        EXPECT_EQ(proved.Error, planted.path == "bootwell-backup" ? FileError::Untrusted : FileError::None);
        // The run's folder is removed so that the next case's run is again the first one, under
        // FirstRun, with no older run left to undo.
        std::filesystem::remove_all(install.PathOf("bootwell-backup"));
    }
}

TEST_F(BackupTrustWin32, AKeptFileWithAnotherLinkIsRefused)
{
    RunAdding();
    const std::string written = install.ReadFile("domain.cfg");
    UndoOutcome undo;
    {
        PlantedFileSystem files;
        // Only the kept copy is made to report a second hard link; its contents are unchanged.
        files.LinkTwice(install.PathOf(std::string(FirstRun) + "\\domain.cfg"));
        undo = UndoLastRun(install.Dir());
    }
    EXPECT_EQ(undo.Result, UndoResult::Untrusted);
    ASSERT_TRUE(undo.Failed.Problem.Refused);
    EXPECT_EQ(undo.Failed.Problem.Refused->Is, Refusal::Why::OtherLinks);
    EXPECT_EQ(install.ReadFile("domain.cfg"), written);
}

// A symbolic link in userauth.cfg's place is followed only where its owner
// owns the file it names, and never to make a file.
TEST_F(BackupTrustWin32, ALinkInAFilesPlaceIsFollowedOnlyWhereItsOwnerOwnsTheFile)
{
    // `link` stands for a symbolic link at userauth.cfg, while `target` is a real file under
    // elsewhere that the link leads to when followed.
    const std::string link = install.PathOf("userauth.cfg");
    const std::string target = install.WriteFile("elsewhere\\userauth.cfg", test::EmptyUserFile());
    const struct {
        const char* what;
        std::string to;  // "" for nothing
        const char* fileOwner;
        FileError refused;
    } cases[] = {
        {"to the link's owner's file", target, "O:S-1-5-21-1-2-3-1003", FileError::None},
        {"to another account's file", target, "O:S-1-5-21-1-2-3-1004", FileError::ForeignLink},
        {"to nothing", "", "O:S-1-5-21-1-2-3-1004", FileError::DanglingLink},
    };
    for (const auto& planted : cases) {
        SCOPED_TRACE(planted.what);
        install.WriteFile("elsewhere\\userauth.cfg", test::EmptyUserFile());
        SaveResult saved;
        {
            PlantedFileSystem files;
            files.Link(link, planted.to, "C:\\planted\\userauth.cfg");
            // The link is always owned by Stranger, and the target's owner decides whether
            // following it is allowed.
            files.Secure(link, "O:S-1-5-21-1-2-3-1003");
            files.Secure(target, planted.fileOwner);
            saved = WriteTextFile(link, "<database/>\r\n");
        }
        EXPECT_EQ(saved.Problem.Error, planted.refused);
        // The file at the link's path stands for the link itself, so in every case it must be left
        // as it was: a write reaches only the target, or nothing.
        EXPECT_EQ(install.ReadFile("userauth.cfg"), test::EmptyUserFile());
        EXPECT_EQ(install.ReadFile("elsewhere\\userauth.cfg"),
                  planted.refused == FileError::None ? "<database/>\r\n" : test::EmptyUserFile());
        if (planted.refused == FileError::ForeignLink) {
            EXPECT_EQ(saved.Problem.Refused->Owner, NameOfSid(Stranger));
            EXPECT_EQ(saved.Problem.Refused->Target, target);
            EXPECT_EQ(saved.Problem.Refused->TargetOwner, NameOfSid(Other));
        }
        if (planted.refused == FileError::DanglingLink) {
            // For a link to nothing, the refusal names the link's Text, because there is no target
            // path to give.
            EXPECT_EQ(saved.Problem.Refused->Target, "C:\\planted\\userauth.cfg");
        }
    }
}

}  // namespace
}  // namespace bootwell
