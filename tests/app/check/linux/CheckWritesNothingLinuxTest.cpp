// bootwell --check asks the file system only to read: every call of the
// store's seam that would write, make, remove, rename or lock is recorded,
// and a check with every part (services, sign-ins, DNS) makes none.
#include "store/files/FileSystemLinux.h"
#include "tests/app/check/CheckFixture.h"
#include "tools/loopback/DnsStub.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <mutex>
#include <string>
#include <vector>

namespace bootwell {
namespace {

// Records every write-like call made through the store's seam and counts the reads, while still
// passing each call on to the real FileSystem, so the check behaves exactly as it would without
// the recorder.
class RecordingFileSystem final : public FileSystem {
public:
    // Returns a copy taken under the lock, so the test can compare it while other threads may
    // still be recording.
    std::vector<std::string> Calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    int Reads() const
    {
        const std::lock_guard lock(mutex_);
        return reads_;
    }

    // Opens are recorded only when their flags would write; all other opens are counted as reads.
    int Open(const char* path, int flags, mode_t mode) override
    {
        Writing(flags, "open", path);
        return FileSystem::Open(path, flags, mode);
    }
    int OpenAt(int folder, const char* name, int flags, mode_t mode) override
    {
        Writing(flags, "openat", name);
        return FileSystem::OpenAt(folder, name, flags, mode);
    }
    // Writes, renames, removals, folder making, links, locks, mode, owner, ACL and attribute
    // changes are recorded unconditionally, whatever the descriptor or the outcome.
    ssize_t Write(int fd, const void* buffer, std::size_t count) override
    {
        Record("write");
        return FileSystem::Write(fd, buffer, count);
    }
    int Rename(const char* from, const char* to) override
    {
        Record("rename", from);
        return FileSystem::Rename(from, to);
    }
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) override
    {
        Record("renameat", from);
        return FileSystem::RenameAt(fromFolder, from, toFolder, to);
    }
    int Unlink(const char* path) override
    {
        Record("unlink", path);
        return FileSystem::Unlink(path);
    }
    int UnlinkAt(int folder, const char* name, int flags) override
    {
        Record("unlinkat", name);
        return FileSystem::UnlinkAt(folder, name, flags);
    }
    int MakeFolderAt(int folder, const char* name, mode_t mode) override
    {
        Record("mkdirat", name);
        return FileSystem::MakeFolderAt(folder, name, mode);
    }
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags) override
    {
        // The name recorded is the new one the link would make, not its source.
        Record("linkat", to);
        return FileSystem::LinkAt(fromFolder, from, toFolder, to, flags);
    }
    int Flock(int fd, int operation) override
    {
        Record("flock");
        return FileSystem::Flock(fd, operation);
    }
    int Fchmod(int fd, mode_t mode) override
    {
        Record("fchmod");
        return FileSystem::Fchmod(fd, mode);
    }
    int Fchown(int fd, uid_t owner, gid_t group) override
    {
        Record("fchown");
        return FileSystem::Fchown(fd, owner, group);
    }
    int AclSet(int fd, acl_t acl) override
    {
        Record("acl_set_fd");
        return FileSystem::AclSet(fd, acl);
    }
    int SetAttribute(int fd, const char* name, const void* value, std::size_t size) override
    {
        Record("fsetxattr", name);
        return FileSystem::SetAttribute(fd, name, value, size);
    }

private:
    // Only file-opening calls come through here.
    void Writing(int flags, const char* call, const char* path)
    {
        // Any of these bits makes the open a write. For example, O_RDONLY | O_CLOEXEC has none of
        // them, so it only raises reads_.
        if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) {
            Record(call, path);
        } else {
            const std::lock_guard lock(mutex_);
            ++reads_;
        }
    }
    // Each entry is the call's name, then a space, then its path or name. Calls that take only a
    // descriptor end in a bare space.
    void Record(const char* call, const char* what = "")
    {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::string(call) + " " + what);
    }

    // Calls may come from more than one thread, so every access to calls_ and reads_ takes this
    // lock.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    int reads_ = 0;
};

class CheckWritesNothingLinux : public test::CheckFixture {};

TEST_F(CheckWritesNothingLinux, NoCallOfTheStoreWritesMakesOrLocks)
{
    Serve();
    WithMailbox();
    // DNS is switched on so the DNS part also runs through the seam, against the one-record stub
    // below.
    options.NoDns = false;
    DnsStub stub(DnsZone({{"example.com", DnsZone::Mx, "10 mail.example.com"}}));
    options.DnsServer = DnsServerAddress::Parse(stub.Address()).Server;
    RecordingFileSystem recording;
    // The recorder is installed only after Serve and WithMailbox have prepared their files. What
    // they write is therefore not counted.
    const ScopedFileSystem scoped(recording);

    const Checked checked = Check(std::string(test::CheckPassword) + "\n");

    EXPECT_EQ(checked.ExitCode, 1) << checked.Out;
    // The expected list is empty, so any write-like call fails the test and is printed with its
    // name and path.
    EXPECT_EQ(recording.Calls(), std::vector<std::string>());
    // The files were read through the seam: it saw what the check did.
    EXPECT_GT(recording.Reads(), 0);
}

}  // namespace
}  // namespace bootwell
