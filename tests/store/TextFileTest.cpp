/*
 * Tests ReadTextFile, WriteTextFile and ReplaceTextFile in a temporary installation, often with
 * test::FailingFileSystem injecting errors, interruptions or short writes at chosen calls on a
 * path or under a folder. A read returns every byte, or an empty string when the file cannot be
 * taken whole. A write must keep the target's permissions, its owner where allowed, and its
 * symbolic links, and a failed step must leave the old file and no stray file. A replace also
 * requires the file to be the same one, holding the same bytes, as an earlier read recorded.
 */
#include "store/TextFile.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace bootwell {
namespace {

namespace fs = std::filesystem;
using Call = test::FailingFileSystem::Call;

// Small tables with CR LF line ends; NewText differs from OldText in both length and bytes.
const std::string OldText = "<database>\r\n<domain/>\r\n</database>\r\n";
const std::string NewText = "<database>\r\n<domain>\r\n<item/>\r\n</domain>\r\n</database>\r\n";

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Masking st_mode with 07777 keeps the permission, set-id and sticky bits and drops the file-type
// bits.
mode_t PermissionsOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Byte i is 1 + i % 255, so the values cycle from 1 to 255: byte 0 is 1, byte 254 is 255, and byte
// 255 is 1 again.
std::string BinaryText(std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(static_cast<char>(1 + i % 255));  // every byte but NUL, CR LF included
    }
    return text;
}

TEST(TextFile, ReadsEveryByteAsItStands)
{
    test::TempInstall install;
    const std::string text = BinaryText(200'000);  // several reading chunks
    install.WriteFile("big.cfg", text);
    EXPECT_EQ(ReadTextFile(install.PathOf("big.cfg")), text);
    install.WriteFile("empty.cfg", "");
    EXPECT_EQ(ReadTextFile(install.PathOf("empty.cfg")), "");
}

// Any read that cannot return the whole file gives an empty string, just as an empty file does.
TEST(TextFile, ReadGivesNothingFromAFileItCannotTakeWhole)
{
    test::TempInstall install;
    EXPECT_EQ(ReadTextFile(install.PathOf("missing.cfg")), "");
    EXPECT_EQ(ReadTextFile(install.Dir()), "");  // a folder cannot be read

    std::string nulLate = BinaryText(70'000);
    nulLate[69'000] = '\0';  // in the second chunk
    install.WriteFile("nul-late.cfg", nulLate);
    install.WriteFile("nul-first.cfg", std::string(1, '\0') + OldText);
    EXPECT_EQ(ReadTextFile(install.PathOf("nul-late.cfg")), "");
    EXPECT_EQ(ReadTextFile(install.PathOf("nul-first.cfg")), "");

    install.WriteFile("domain.cfg", BinaryText(100'000));
    test::FailingFileSystem files;
    // The first FailAt fails the read of domain.cfg with EIO; the second makes the open fail
    // instead. The count confirms that both faults were hit.
    files.FailAt(Call::Read, install.PathOf("domain.cfg"), EIO, 1);
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")), "");
    files.FailAt(Call::OpenForReading, install.PathOf("domain.cfg"));
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")), "");
    EXPECT_EQ(files.FailureCount(), 2);
}

TEST(TextFile, ReadRetriesAnInterruptedRead)
{
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    test::FailingFileSystem files;
    // Two EINTR failures must be retried rather than ending the read with an empty result.
    files.FailAt(Call::Read, install.PathOf("domain.cfg"), EINTR, 2);
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")), OldText);
}

TEST(TextFile, WriteReplacesTheFileAndKeepsItsPermissions)
{
    test::TempInstall install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteTextFile(path, NewText));
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(PermissionsOf(path), 0640U);
    // Only domain.cfg is left in the folder, so no temporary file remains beside it.
    EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, WriteKeepsTheOwnerWhereAllowed)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another owner";
    }
    test::TempInstall install;
    const std::string path = install.PathOf("domain.cfg");
    install.WriteFile("domain.cfg", OldText);
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(WriteTextFile(path, NewText));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321U);
    EXPECT_EQ(status.st_gid, 8765U);

    test::FailingFileSystem files;
    // Even with every fchown under the folder failing with EPERM, the write succeeds. In the table
    // test below, an EIO from fchown fails the write.
    files.FailUnder(Call::Fchown, install.Dir(), EPERM);
    EXPECT_TRUE(WriteTextFile(path, OldText));  // a user may not give files away
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
}

TEST(TextFile, WriteCreatesAMissingFileButNoFolder)
{
    test::TempInstall install;
    EXPECT_TRUE(WriteTextFile(install.PathOf("new.cfg"), NewText));
    EXPECT_EQ(install.ReadFile("new.cfg"), NewText);
    EXPECT_FALSE(WriteTextFile(install.PathOf("missing/new.cfg"), NewText));
    EXPECT_FALSE(install.Exists("missing"));
}

TEST(TextFile, WriteStopsAtTheFirstNul)
{
    test::TempInstall install;
    // The 12-byte string holds a NUL at index 4, and only the 4 bytes before it reach the file.
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), std::string("kept\0dropped", 12)));
    EXPECT_EQ(install.ReadFile("domain.cfg"), "kept");
}

TEST(TextFile, WriteKeepsASymbolicLinkAndReplacesItsTarget)
{
    test::TempInstall install;
    install.WriteFile("real/domain.cfg", OldText);
    const std::string link = install.PathOf("domain.cfg");
    ASSERT_EQ(symlink("real/domain.cfg", link.c_str()), 0);
    const std::string chained = install.PathOf("chained.cfg");
    ASSERT_EQ(symlink(link.c_str(), chained.c_str()), 0);

    // Writing through a link to a link replaces real/domain.cfg, both links survive, and real
    // holds no extra file.
    ASSERT_TRUE(WriteTextFile(chained, NewText));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chained));
    EXPECT_EQ(install.ReadFile("real/domain.cfg"), NewText);
    EXPECT_EQ(FilesIn(install.PathOf("real")), std::set<std::string>{"domain.cfg"});

    const std::string dangling = install.PathOf("dangling.cfg");
    ASSERT_EQ(symlink("real/created.cfg", dangling.c_str()), 0);
    // A dangling link is followed as well: the write creates the link's missing target, and the
    // link stays.
    ASSERT_TRUE(WriteTextFile(dangling, OldText));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(install.ReadFile("real/created.cfg"), OldText);
}

TEST(TextFile, WriteRefusesAReadOnlyFile)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only files; the failure table covers it through the file system seam";
    }
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    install.MakeReadOnly("domain.cfg");
    EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText));
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, AnyFailingStepLeavesTheOldFileAndNoTemporaryFile)
{
    const struct {
        const char* step;
        Call call;
        bool onTargetOnly;
        int error;
    } steps[] = {
        {"read-only target", Call::OpenForWriting, true, EACCES},
        {"unwritable folder", Call::Create, false, EACCES},
        {"copying the owner", Call::Fchown, false, EIO},
        {"copying the permissions", Call::Fchmod, false, EPERM},
        {"writing", Call::Write, false, ENOSPC},
        {"flushing", Call::Fsync, false, EIO},
        {"closing", Call::Close, false, EIO},
        {"renaming", Call::Rename, false, EXDEV},
    };
    // Each row fails one step of the write with its errno. OpenForWriting fails only on the
    // target, and the other calls fail anywhere under the folder, which covers the temporary file
    // too. Every row must leave OldText and no other file.
    for (const auto& s : steps) {
        test::TempInstall install;
        install.WriteFile("domain.cfg", OldText);
        const std::string path = install.PathOf("domain.cfg");
        {
            test::FailingFileSystem files;
            if (s.onTargetOnly) {
                files.FailAt(s.call, path, s.error);
            } else {
                files.FailUnder(s.call, install.Dir(), s.error);
            }
            EXPECT_FALSE(WriteTextFile(path, NewText)) << s.step;
            EXPECT_GE(files.FailureCount(), 1) << s.step;
        }
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText) << s.step;
        EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"}) << s.step;
    }
}

TEST(TextFile, WriteFinishesInterruptedAndShortWrites)
{
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    const std::string text = BinaryText(10'000);
    test::FailingFileSystem files;
    // Writes under the folder are cut short at 777, and three of them fail with EINTR. The writer
    // must keep going until all 10 000 bytes land, and only the three interruptions count as
    // failures.
    files.ShortenWritesUnder(install.Dir(), 777);
    files.FailUnder(Call::Write, install.Dir(), EINTR, 3);
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), text));
    EXPECT_EQ(install.ReadFile("domain.cfg"), text);
    EXPECT_EQ(files.FailureCount(), 3);
}

// Hands on the text as one piece, or cut where asked.
BytesAsRead Pieces(const std::string& text, std::size_t cut = 0)
{
    return [text, cut](const std::function<void(std::string_view)>& piece) {
        piece(std::string_view(text).substr(0, cut));
        piece(std::string_view(text).substr(cut));
    };
}

TEST(TextFile, ReplaceWritesOnlyOverTheBytesThatWereRead)
{
    test::TempInstall install;
    install.WriteFile("domain.cfg", OldText);
    const std::string path = install.PathOf("domain.cfg");
    FileSnapshot asRead;
    ASSERT_EQ(ReadTextFile(path, &asRead), OldText);
    FileSnapshot written;

    // The same file with the same times and size may still hold other
    // bytes (two writes within one clock tick): the bytes decide.
    std::string otherBytes = OldText;
    otherBytes[3] = 'X';
    const std::string longer = OldText + " ";
    const std::string shorter = OldText.substr(0, OldText.size() - 1);
    // Each source yields bytes other than the snapshot's: one byte changed and split at 7, one
    // byte extra, or one byte short and split at 2. Each replace is refused and the file is kept.
    for (const BytesAsRead& other : {Pieces(otherBytes, 7), Pieces(longer), Pieces(shorter, 2)}) {
        EXPECT_EQ(ReplaceTextFile(path, NewText, asRead, other, written), ReplaceOutcome::FileChanged);
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    }

    // A file renamed into its place is another file, whatever it holds.
    install.WriteFile("domain.cfg.new", OldText);
    fs::rename(install.PathOf("domain.cfg.new"), path);
    // The bytes are the same, but the rename puts a different file in place, so the old snapshot
    // no longer matches.
    EXPECT_EQ(ReplaceTextFile(path, NewText, asRead, Pieces(OldText), written), ReplaceOutcome::FileChanged);

    FileSnapshot now;
    ReadTextFile(path, &now);
    // A fresh snapshot with matching bytes, split at 9, lets the replace go through with no
    // leftover file, and written receives the snapshot of the new file.
    EXPECT_EQ(ReplaceTextFile(path, NewText, now, Pieces(OldText, 9), written), ReplaceOutcome::Replaced);
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});

    // What was written is what the next save checks against.
    EXPECT_EQ(ReplaceTextFile(path, OldText, written, Pieces(NewText, 5), written), ReplaceOutcome::Replaced);
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
}

}  // namespace
}  // namespace bootwell
