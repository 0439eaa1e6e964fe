#include "tests/support/SaveFault.h"

#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace bootwell::test {

namespace {

using Call = FailingFileSystem::Call;
using Error = FailingFileSystem::Error;

// Room enough for a first, short write of any configuration file, and no more.
constexpr std::size_t RoomForAShortWrite = 64;

template <Call call, Error error>
std::unique_ptr<FailingFileSystem> FailTemporary(const std::string& target)
{
    auto files = std::make_unique<FailingFileSystem>();
    files->FailUnder(call, TemporaryPrefixOf(target), error);
    return files;
}

std::unique_ptr<FailingFileSystem> RefuseWriting(const std::string& target)
{
    // As a read-only file does, even for root.
    auto files = std::make_unique<FailingFileSystem>();
    files->FailAt(Call::OpenForWriting, target, Error::AccessDenied);
    return files;
}

std::unique_ptr<FailingFileSystem> FillDisk(const std::string& target)
{
    auto files = std::make_unique<FailingFileSystem>();
    files->FillDiskUnder(TemporaryPrefixOf(target), RoomForAShortWrite);
    return files;
}

std::unique_ptr<FailingFileSystem> KeepHeld(const std::string& target)
{
    // The running server holds the file open and never lets go.
    auto files = std::make_unique<FailingFileSystem>();
    files->FailAt(Call::Rename, target, Error::SharingViolation);
    return files;
}

const SaveFault Faults[] = {
    {"proving the file writable", RefuseWriting, FileError::AccessDenied},
    {"creating the temporary file", FailTemporary<Call::Create, Error::AccessDenied>, FileError::AccessDenied},
    {"finding a free temporary name", FailTemporary<Call::Create, Error::NameTaken>, FileError::Exists},
    {"writing", FailTemporary<Call::Write, Error::DiskFull>, FileError::DiskFull},
    {"a short write, then a full disk", FillDisk, FileError::DiskFull},
    {"flushing", FailTemporary<Call::Flush, Error::IoError>, FileError::Other},
    {"closing", FailTemporary<Call::Close, Error::IoError>, FileError::Other},
    {"renaming", FailTemporary<Call::Rename, Error::CrossDevice>, FileError::Other},
    {"renaming over a file another process holds", KeepHeld, FileError::Locked},
};

}  // namespace

std::span<const SaveFault> SaveFaults() { return Faults; }

std::string TemporaryPrefixOf(std::string_view target)
{
    const std::filesystem::path path(target);
    return (path.parent_path() / ("." + path.filename().string() + ".")).string();
}

std::set<std::string> FilesIn(std::string_view folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void ExpectEveryFailedSaveKeepsTheFile(std::string_view file, std::string_view original,
                                       const std::function<bool(const std::string& installDir)>& save)
{
    for (const SaveFault& fault : SaveFaults()) {
        SCOPED_TRACE(fault.Step);
        ScratchFolder install;
        install.WriteFile(file, original);
        {
            const auto failing = fault.Arm(install.PathOf(file));
            EXPECT_FALSE(save(install.Dir()));
        }
        EXPECT_EQ(install.ReadFile(file), original);
        EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{std::string(file)});

        EXPECT_TRUE(save(install.Dir()));
        EXPECT_NE(install.ReadFile(file), original);
        EXPECT_EQ(FilesIn(install.Dir()), std::set<std::string>{std::string(file)});
    }
}

}  // namespace bootwell::test
