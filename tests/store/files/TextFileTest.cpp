#include "store/files/TextFile.h"
#include "tests/store/files/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/HeldFolderLock.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace bootwell {
namespace {

using Call = test::FailingFileSystem::Call;
using Error = test::FailingFileSystem::Error;

using test::BinaryText;
using test::NewText;
using test::OldText;

// The file as read: who it was, and its text as one piece, or cut where asked.
AsRead Read(const FileSnapshot& snapshot, const std::string& text, std::size_t cut = 0)
{
    return {snapshot, {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}};
}

TEST(TextFile, ReadsEveryByteAsItStands)
{
    ScratchFolder install;
    const std::string text = BinaryText(200'000);  // several reading chunks
    install.WriteFile("big.cfg", text);
    EXPECT_EQ(ReadTextFile(install.PathOf("big.cfg")).Text, text);
    install.WriteFile("empty.cfg", "");
    EXPECT_EQ(ReadTextFile(install.PathOf("empty.cfg")).Text, "");
}

TEST(TextFile, ReadGivesNothingFromAFileItCannotTakeWhole)
{
    ScratchFolder install;
    EXPECT_EQ(ReadTextFile(install.PathOf("missing.cfg")).Text, "");
    EXPECT_EQ(ReadTextFile(install.Dir()).Text, "");  // a folder cannot be read

    std::string nulLate = BinaryText(70'000);
    nulLate[69'000] = '\0';  // in the second chunk
    install.WriteFile("nul-late.cfg", nulLate);
    install.WriteFile("nul-first.cfg", std::string(1, '\0') + OldText);
    EXPECT_EQ(ReadTextFile(install.PathOf("nul-late.cfg")).Text, "");
    EXPECT_EQ(ReadTextFile(install.PathOf("nul-first.cfg")).Text, "");

    install.WriteFile("domain.cfg", BinaryText(100'000));
    test::FailingFileSystem files;
    files.FailAt(Call::Read, install.PathOf("domain.cfg"), Error::IoError, 1);
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")).Text, "");
    files.FailAt(Call::OpenForReading, install.PathOf("domain.cfg"));
    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")).Text, "");
    EXPECT_EQ(files.FailureCount(), 2);
}

TEST(TextFile, WriteReplacesTheFileAndLeavesNothingBeside)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFile, WriteCreatesAMissingFileButNoFolder)
{
    ScratchFolder install;
    EXPECT_TRUE(WriteTextFile(install.PathOf("new.cfg"), NewText).Replaced());
    EXPECT_EQ(install.ReadFile("new.cfg"), NewText);
    EXPECT_FALSE(WriteTextFile(install.PathOf("missing/new.cfg"), NewText).Replaced());
    EXPECT_FALSE(install.Exists("missing"));
}

TEST(TextFile, WriteStopsAtTheFirstNul)
{
    ScratchFolder install;
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), std::string("kept\0dropped", 12)).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), "kept");
}

TEST(TextFile, AnyFailingStepLeavesTheOldFileAndNoTemporaryFile)
{
    // Longer than the room a full disk leaves, so that it fills up.
    const std::string text = BinaryText(1000);
    test::ExpectEveryFailedSaveKeepsTheFile("domain.cfg", OldText, [&text](const std::string& installDir) {
        return WriteTextFile(installDir + "domain.cfg", text).Replaced();
    });
}

TEST(TextFile, FailedSaveSaysWhy)
{
    for (const test::SaveFault& fault : test::SaveFaults()) {
        SCOPED_TRACE(fault.Step);
        ScratchFolder install;
        install.WriteFile("domain.cfg", OldText);
        const auto failing = fault.Arm(install.PathOf("domain.cfg"));
        const SaveResult saved = WriteTextFile(install.PathOf("domain.cfg"), BinaryText(1000));
        EXPECT_FALSE(saved.Replaced());
        EXPECT_EQ(saved.Problem.Error, fault.Reason);
    }
}

// Another program that holds the lock wizards take for their check and
// replacement is waited for a few seconds, not for ever: the save then
// fails as locked and the file stays as it was.
TEST(TextFile, ReplaceWaitsForTheFolderLockOnlySoLong)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    const std::string path = install.PathOf("domain.cfg");
    const ReadResult read = ReadTextFile(path);
    ASSERT_EQ(read.Text, OldText);
    const FileSnapshot asRead = read.Snapshot;
    {
        test::HeldFolderLock other(path);
        test::FailingFileSystem files;  // its pauses pass no time
        const SaveResult saved = ReplaceTextFile(path, NewText, Read(asRead, OldText));
        EXPECT_EQ(saved.Outcome, ReplaceOutcome::Failed);
        EXPECT_EQ(saved.Problem.Error, FileError::Locked);
        EXPECT_GT(files.Pauses(), 10);
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
        EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
    }
    EXPECT_EQ(ReplaceTextFile(path, NewText, Read(asRead, OldText)).Outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
}

TEST(TextFile, WriteFinishesShortWrites)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    const std::string text = BinaryText(10'000);
    test::FailingFileSystem files;
    files.ShortenWritesUnder(install.Dir(), 777);
    ASSERT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), text).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), text);
}

TEST(TextFile, ReplaceWritesOnlyOverTheBytesThatWereRead)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    const std::string path = install.PathOf("domain.cfg");
    const ReadResult read = ReadTextFile(path);
    ASSERT_EQ(read.Text, OldText);
    const FileSnapshot asRead = read.Snapshot;

    // The same file with the same times and size may still hold other
    // bytes (two writes within one clock tick): the bytes decide.
    std::string otherBytes = OldText;
    otherBytes[3] = 'X';
    const std::string longer = OldText + " ";
    const std::string shorter = OldText.substr(0, OldText.size() - 1);
    for (const AsRead& other : {Read(asRead, otherBytes, 7), Read(asRead, longer), Read(asRead, shorter, 2)}) {
        EXPECT_EQ(ReplaceTextFile(path, NewText, other).Outcome, ReplaceOutcome::FileChanged);
        EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    }

    // A file renamed into its place is another file, whatever it holds.
    install.WriteFile("domain.cfg.new", OldText);
    RenameOver(install.PathOf("domain.cfg.new"), path);
    EXPECT_EQ(ReplaceTextFile(path, NewText, Read(asRead, OldText)).Outcome, ReplaceOutcome::FileChanged);

    const FileSnapshot now = ReadTextFile(path).Snapshot;
    const SaveResult saved = ReplaceTextFile(path, NewText, Read(now, OldText, 9));
    EXPECT_EQ(saved.Outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});

    // What was written is what the next save checks against.
    EXPECT_EQ(ReplaceTextFile(path, OldText, Read(saved.Written, NewText, 5)).Outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
}

}  // namespace
}  // namespace bootwell
