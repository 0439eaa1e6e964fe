// Saving beside a running server on Windows: the read-only attribute is
// respected, and a file the server holds open is waited for a little.
#include "store/files/FileSystemWin32.h"
#include "store/files/TextFile.h"
#include "tests/store/files/TextFileSamples.h"
#include "tests/support/FailingFileSystem.h"
#include "tests/support/SaveFault.h"
#include "tools/devkit/ScratchFolder.h"
#include "wide/win32/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bootwell {
namespace {

using Call = test::FailingFileSystem::Call;
using Error = test::FailingFileSystem::Error;

using test::NewText;
using test::OldText;
// As many attempts as a save makes before it gives a held file up.
constexpr int SharingAttempts = 20;

// The running server with the file open, as long as the object lives or
// until Release: it lets others read and write, but not replace the file,
// or with `exclusive` not even read it.
class HeldFile {
public:
    HeldFile(const std::string& path, bool exclusive)
        : handle_(CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                              exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~HeldFile() { Release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (Held()) {
            CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        }
    }

private:
    HANDLE handle_;
};

// The real file calls, but the server lets go of its file when a step has
// waited for it a few times: the wait is seen to work however slowly the
// machine runs, where a release after a fixed time races the attempts.
class LetGoWhileWaiting : public FileSystem {
public:
    LetGoWhileWaiting(HeldFile& file, int pauses) : file_(file), pausesLeft_(pauses) {}

    void Pause(DWORD milliseconds) override
    {
        if (--pausesLeft_ == 0) {
            file_.Release();
        }
        FileSystem::Pause(milliseconds);
    }

private:
    HeldFile& file_;
    int pausesLeft_;
    ScopedFileSystem active_{*this};
};

// Fewer than a step's attempts.
constexpr int PausesBeforeTheServerLetsGo = 3;

TEST(TextFileWin32, WriteRespectsTheReadOnlyAttribute)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    install.MakeReadOnly("domain.cfg");
    ASSERT_NE(GetFileAttributesW(SystemPath(install.PathOf("domain.cfg")).c_str()) & FILE_ATTRIBUTE_READONLY, 0U);

    EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFileWin32, WriteWaitsForTheServerToLetGoOfTheFile)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    HeldFile server(install.PathOf("domain.cfg"), false);
    ASSERT_TRUE(server.Held());
    const LetGoWhileWaiting letGo(server, PausesBeforeTheServerLetsGo);

    EXPECT_TRUE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    EXPECT_FALSE(server.Held());
    EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFileWin32, WriteGivesUpOnAFileTheServerKeepsHolding)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    HeldFile server(install.PathOf("domain.cfg"), false);
    ASSERT_TRUE(server.Held());

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteTextFile(install.PathOf("domain.cfg"), NewText).Replaced());
    // About a second, not the time-outs of a service.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    server.Release();
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

TEST(TextFileWin32, EachStepTriesAHeldFileABoundedNumberOfTimes)
{
    const struct {
        const char* step;
        Call call;
    } steps[] = {
        // (The right to replace it is proved without an open for writing,
        // which no holder can stand in the way of.)
        {"reading", Call::OpenForReading},
        {"replacing", Call::Rename},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ScratchFolder install;
        install.WriteFile("domain.cfg", OldText);
        const std::string path = install.PathOf("domain.cfg");
        {
            // Held for a few attempts: the step goes through.
            test::FailingFileSystem files;
            files.FailAt(s.call, path, Error::SharingViolation, 3);
            EXPECT_EQ(ReadTextFile(path).Text, OldText);
            EXPECT_TRUE(WriteTextFile(path, NewText).Replaced());
            EXPECT_EQ(files.Pauses(), 3);
        }
        {
            // Held for good: every attempt is made, then the step gives up.
            test::FailingFileSystem files;
            files.FailAt(s.call, path, Error::SharingViolation);
            const bool gaveUp = s.call == Call::OpenForReading ? ReadTextFile(path).Text.empty()
                                                               : !WriteTextFile(path, OldText).Replaced();
            EXPECT_TRUE(gaveUp);
            EXPECT_EQ(files.FailureCount(), SharingAttempts);
            EXPECT_EQ(files.Pauses(), SharingAttempts - 1);
        }
        EXPECT_EQ(install.ReadFile("domain.cfg"), NewText);
    }
}

// ReplaceFileW may stop half-way, as documented for
// ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file has gone to the backup's
// name and the new one is still under its own. The old one goes back.
TEST(TextFileWin32, ReplaceThatStopsHalfWayPutsTheOldFileBack)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    const std::string path = install.PathOf("domain.cfg");
    {
        test::FailingFileSystem files;
        files.FailAt(Call::Rename, path, Error::ReplacementNotMoved, 1);
        EXPECT_FALSE(WriteTextFile(path, NewText).Replaced());
        EXPECT_EQ(files.FailureCount(), 1);
    }
    EXPECT_EQ(install.ReadFile("domain.cfg"), OldText);
    EXPECT_EQ(test::FilesIn(install.Dir()), std::set<std::string>{"domain.cfg"});
}

// Should the old file not go back either (a scanner holds the files), no
// text is deleted: the old one stays under the backup's name, the new one
// under the temporary name.
TEST(TextFileWin32, ReplaceThatCannotPutTheOldFileBackDeletesNeither)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    const std::string path = install.PathOf("domain.cfg");
    {
        test::FailingFileSystem files;
        files.FailAt(Call::Rename, path, Error::ReplacementNotMoved);
        EXPECT_FALSE(WriteTextFile(path, NewText).Replaced());
    }
    EXPECT_FALSE(install.Exists("domain.cfg"));
    std::set<std::string> texts;
    for (const std::string& name : test::FilesIn(install.Dir())) {
        texts.insert(install.ReadFile(name));
    }
    EXPECT_EQ(texts, (std::set<std::string>{OldText, NewText}));
}

TEST(TextFileWin32, ReadWaitsForTheServerToLetGoOfTheFile)
{
    ScratchFolder install;
    install.WriteFile("domain.cfg", OldText);
    HeldFile server(install.PathOf("domain.cfg"), true);
    ASSERT_TRUE(server.Held());
    const LetGoWhileWaiting letGo(server, PausesBeforeTheServerLetsGo);

    EXPECT_EQ(ReadTextFile(install.PathOf("domain.cfg")).Text, OldText);
    EXPECT_FALSE(server.Held());
}

// Folders nested past the old limit of a path's length, made and removed
// in the long form (which the scratch folder's own clean-up cannot take).
class DeepFolder {
public:
    explicit DeepFolder(const std::string& base) : path_(base)
    {
        while (path_.size() < 2 * MAX_PATH) {
            path_ += "\\" + std::string(40, 'd');
            made_.push_back(path_);
            CreateDirectoryW(SystemPath(path_).c_str(), nullptr);
        }
    }
    ~DeepFolder()
    {
        DeleteFileW(SystemPath(path_ + "\\domain.cfg").c_str());
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
            RemoveDirectoryW(SystemPath(*folder).c_str());
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::vector<std::string> made_;
};

// A path of any length is taken whole, as the long form lets the system
// take it: reading, saving and replacing.
TEST(TextFileWin32, SavesAFileWhosePathIsLongerThanTheOldLimit)
{
    ScratchFolder scratch;
    const DeepFolder deep(scratch.Dir());
    const std::string path = deep.Path() + "\\domain.cfg";
    ASSERT_TRUE(WriteTextFile(path, OldText).Replaced());

    const ReadResult read = ReadTextFile(path);
    EXPECT_EQ(read.Text, OldText);
    EXPECT_TRUE(ReplaceTextFile(path, NewText, {read.Snapshot, {read.Text}}).Replaced());
    EXPECT_EQ(ReadTextFile(path).Text, NewText);
}

}  // namespace
}  // namespace bootwell
