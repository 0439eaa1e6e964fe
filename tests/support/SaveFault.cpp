#include "tests/support/SaveFault.h"

#include "tests/support/FailingFileSystem.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace bootwell::test {

namespace {

using Call = FailingFileSystem::Call;

// Room enough for a first, short write of any configuration file, and no more.
constexpr std::size_t RoomForAShortWrite = 64;

template <Call call, int error>
std::unique_ptr<FileSystem> FailTemporary(const std::string& target)
{
    auto files = std::make_unique<FailingFileSystem>();
    files->FailUnder(call, TemporaryPrefixOf(target), error);
    return files;
}

std::unique_ptr<FileSystem> RefuseWriting(const std::string& target)
{
    // As a read-only file does, even for root.
    auto files = std::make_unique<FailingFileSystem>();
    files->FailAt(Call::OpenForWriting, target, EACCES);
    return files;
}

std::unique_ptr<FileSystem> FillDisk(const std::string& target)
{
    return std::make_unique<FullDisk>(TemporaryPrefixOf(target), RoomForAShortWrite);
}

const SaveFault Faults[] = {
    {"proving the file writable", RefuseWriting},
    {"creating the temporary file", FailTemporary<Call::Create, EACCES>},
    {"finding a free temporary name", FailTemporary<Call::Create, EEXIST>},
    {"writing", FailTemporary<Call::Write, ENOSPC>},
    {"a short write, then a full disk", FillDisk},
    {"flushing", FailTemporary<Call::Fsync, EIO>},
    {"closing", FailTemporary<Call::Close, EIO>},
    {"renaming", FailTemporary<Call::Rename, EXDEV>},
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
        SCOPED_TRACE(fault.step);
        TempInstall install;
        install.WriteFile(file, original);
        {
            const auto failing = fault.arm(install.PathOf(file));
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
