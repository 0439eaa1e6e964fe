// The file a save replaces where links stand in the way: followed only where
// that changes nothing the link's owner could not change, never to make a
// file, and found once, so that a folder swapped on the way meanwhile is
// not where the save lands.
#include "store/files/TargetFile.h"
#include "store/files/TextFile.h"
#include "store/files/linux/Accounts.h"
#include "tests/store/files/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using test::NewText;
using test::OldText;

constexpr uid_t Root = 0;
constexpr uid_t Server = 5002;
constexpr uid_t Stranger = 5003;

void Own(const std::string& path, uid_t owner) { ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path; }

void Link(const std::string& target, const std::string& link, uid_t owner)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    Own(link, owner);
}

// A link is followed where root or this account made it, or where its
// owner owns the file; a chain is followed only where each of its links is.
TEST(TargetFile, FollowsALinkOnlyWhereItsOwnerCouldChangeTheFile)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a link to another account";
    }
    const struct {
        const char* what;
        uid_t fileOwner;
        uid_t firstLink;
        uid_t secondLink;  // through a folder that is a link; none where root
        bool followed;
    } cases[] = {
        {"root's link to the server's file", Server, Root, Root, true},
        {"the server's link to its own file", Server, Server, Root, true},
        {"the server's link to root's file", Root, Server, Root, false},
        {"the server's link to a stranger's file", Stranger, Server, Root, false},
        {"root's link through the server's folder link to root's file", Root, Root, Server, false},
        {"the server's link through root's folder link to its own file", Server, Server, Root, true},
    };
    for (const auto& chain : cases) {
        SCOPED_TRACE(chain.what);
        ScratchFolder install;
        install.WriteFile("real/domain.cfg", OldText);
        Own(install.PathOf("real/domain.cfg"), chain.fileOwner);
        Link(install.PathOf("real"), install.PathOf("through"), chain.secondLink);
        Link("through/domain.cfg", install.PathOf("domain.cfg"), chain.firstLink);

        const SaveResult saved = WriteTextFile(install.PathOf("domain.cfg"), NewText);

        EXPECT_EQ(saved.Replaced(), chain.followed);
        EXPECT_EQ(install.ReadFile("real/domain.cfg"), chain.followed ? NewText : OldText);
        EXPECT_TRUE(fs::is_symlink(install.PathOf("domain.cfg")));
        if (!chain.followed) {
            ASSERT_EQ(saved.Problem.Error, FileError::ForeignLink);
            const Refusal& refused = *saved.Problem.Refused;
            const bool firstRefused = chain.firstLink != Root && chain.firstLink != chain.fileOwner;
            EXPECT_EQ(refused.Path, install.PathOf(firstRefused ? "domain.cfg" : "through"));
            EXPECT_EQ(refused.Owner, AccountName(firstRefused ? chain.firstLink : chain.secondLink));
            EXPECT_EQ(refused.Target, install.PathOf("real/domain.cfg"));
            EXPECT_EQ(refused.TargetOwner, AccountName(chain.fileOwner));
            EXPECT_EQ(ProveReplaceable(install.PathOf("domain.cfg")).Error, FileError::ForeignLink);
        }
    }
}

// A link that names nothing, wherever on its way it stops: reading it says
// so, and no save makes a file through it.
TEST(TargetFile, NoFileIsMadeThroughALinkToNothing)
{
    const struct {
        const char* what;
        const char* names;
        const char* target;  // as the refusal gives it
    } cases[] = {
        {"a missing file", "real/missing.cfg", "real/missing.cfg"},
        {"a missing folder", "gone/domain.cfg", "gone/domain.cfg"},
        {"another link to nothing", "second.cfg", "real/missing.cfg"},
    };
    for (const auto& dangling : cases) {
        SCOPED_TRACE(dangling.what);
        ScratchFolder install;
        install.WriteFile("real/other.cfg", OldText);
        ASSERT_EQ(symlink("real/missing.cfg", install.PathOf("second.cfg").c_str()), 0);
        ASSERT_EQ(symlink(dangling.names, install.PathOf("domain.cfg").c_str()), 0);

        const ReadResult read = ReadTextFile(install.PathOf("domain.cfg"));
        const SaveResult saved = WriteTextFile(install.PathOf("domain.cfg"), NewText);

        EXPECT_EQ(read.Problem.Error, FileError::DanglingLink);
        ASSERT_EQ(saved.Problem.Error, FileError::DanglingLink);
        EXPECT_EQ(saved.Problem.Refused->Path, install.PathOf("domain.cfg"));
        EXPECT_EQ(saved.Problem.Refused->Target, install.PathOf(dangling.target));
        EXPECT_FALSE(install.Exists("real/missing.cfg"));
        EXPECT_FALSE(install.Exists("gone"));
    }
}

// Whoever may write the installation swaps a folder on the way for a link
// while the save runs: the save goes on in the folder it found, and never
// reaches the link's.
TEST(TargetFile, AFolderSwappedForALinkMeanwhileIsNotWhereTheSaveLands)
{
    ScratchFolder install;
    install.WriteFile("real/domain.cfg", OldText);
    install.WriteFile("elsewhere/domain.cfg", OldText);
    ASSERT_EQ(symlink("real/domain.cfg", install.PathOf("domain.cfg").c_str()), 0);
    const ReadResult read = ReadTextFile(install.PathOf("domain.cfg"));
    ASSERT_FALSE(read.Problem);

    SaveResult saved;
    {
        test::FailingFileSystem files;
        // As soon as the save has found the file.
        bool swapped = false;
        files.OnCall(test::FailingFileSystem::Call::OpenForReading, install.PathOf("real/domain.cfg"), [&] {
            if (!std::exchange(swapped, true)) {
                fs::rename(install.PathOf("real"), install.PathOf("moved"));
                fs::create_directory_symlink(install.PathOf("elsewhere"), install.PathOf("real"));
            }
        });
        saved = ReplaceTextFile(install.PathOf("domain.cfg"), NewText, {read.Snapshot, {read.Text}});
    }

    EXPECT_TRUE(saved.Replaced());
    EXPECT_EQ(install.ReadFile("moved/domain.cfg"), NewText);
    EXPECT_EQ(install.ReadFile("elsewhere/domain.cfg"), OldText);
}

}  // namespace
}  // namespace bootwell
