#include "store/files/ReadLease.h"

#include "store/files/TargetFile.h"
#include "store/files/linux/FileCalls.h"
#include "store/files/linux/LeaseBreaks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

namespace bootwell {

using namespace linux_files;

namespace {

// The descriptors that hold a read lease, where the signal handler finds
// them: a fixed table, since a handler may neither allocate nor lock. A run
// holds a lease on each file it works on, one or two at a time.
constexpr std::size_t MostLeases = 16;
constexpr int FreeSlot = -1;

struct LeaseSlot {
    std::atomic<int> Fd{FreeSlot};
    std::atomic<bool> Broken{false};
};

std::array<LeaseSlot, MostLeases>& Slots()
{
    static std::array<LeaseSlot, MostLeases> slots;
    return slots;
}

// SIGIO does not queue: two leases broken at once may bring one signal, so
// every lease is looked at, not only the one a signal names. The calls are
// the kernel's own, not the seam's: a test's file system has no place in a
// signal handler, and a lease the seam refused is in no slot.
void OnLeaseBreak(int /*signal*/, siginfo_t* /*info*/, void* /*context*/)
{
    const int savedErrno = errno;
    for (LeaseSlot& slot : Slots()) {
        const int fd = slot.Fd.load();
        if (fd == FreeSlot) {
            continue;
        }
        const int lease = ::fcntl(fd, F_GETLEASE);
        if (lease == F_UNLCK) {
            // A writer opens the file: the lease is of no more use.
            slot.Broken.store(true);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        } else if (lease == F_RDLCK) {
            // A read lease taken again is no change; a write lease that a
            // reader broke is downgraded now instead of when the save ends.
            ::fcntl(fd, F_SETLEASE, F_RDLCK);
        }
    }
    errno = savedErrno;
}

bool InstallHandler()
{
    struct sigaction current {};
    if (sigaction(SIGIO, nullptr, &current) != 0) {
        return false;
    }
    const bool ours = (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnLeaseBreak;
    if (ours) {
        return true;
    }
    if ((current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
        return false;
    }
    struct sigaction handler {};
    handler.sa_sigaction = OnLeaseBreak;
    handler.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    return sigaction(SIGIO, &handler, nullptr) == 0;
}

int TakeSlot(int fd)
{
    for (std::size_t i = 0; i < MostLeases; ++i) {
        int expected = FreeSlot;
        if (Slots()[i].Fd.compare_exchange_strong(expected, fd)) {
            // No break can come before the lease is taken.
            Slots()[i].Broken.store(false);
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

bool linux_files::ListenForLeaseBreaks()
{
    static std::once_flag once;
    static bool listening = false;
    std::call_once(once, [] { listening = InstallHandler(); });
    return listening;
}

ReadLease::~ReadLease() { Release(); }

ReadLease::ReadLease(ReadLease&& other) noexcept : file_(std::move(other.file_)), slot_(std::exchange(other.slot_, -1))
{
}

ReadLease& ReadLease::operator=(ReadLease&& other) noexcept
{
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

ReadLease ReadLease::Take(PlatformFile& file)
{
    ReadLease lease;
    if (!file.IsOpen() || !ListenForLeaseBreaks()) {
        return lease;
    }
    // In the table before it is taken: a writer may break it at once.
    const int slot = TakeSlot(Fd(file));
    if (slot < 0) {
        return lease;
    }
    // Refused (EAGAIN) while another has the file open for writing, to an
    // account that neither owns the file nor has CAP_LEASE, and where the
    // file system or the system's settings take none.
    if (Files().SetLease(Fd(file), F_RDLCK) != 0) {
        Slots()[static_cast<std::size_t>(slot)].Fd.store(FreeSlot);
        return lease;
    }
    lease.file_ = std::move(file);
    lease.slot_ = slot;
    return lease;
}

bool ReadLease::Unbroken() const
{
    if (!Held() || Slots()[static_cast<std::size_t>(slot_)].Broken.load()) {
        return false;
    }
    // A save's writer exclusion may have made it a write lease meanwhile;
    // one that only a reader broke still says nobody writes the file.
    const int lease = Files().GetLease(Fd(file_));
    return lease == F_RDLCK || lease == F_WRLCK;
}

bool ReadLease::Proves(const TargetFile& target, const FileSnapshot& asRead, FileSnapshot& now) const
{
    if (!Unbroken()) {
        return false;
    }
    struct stat open {};
    struct stat named {};
    if (Files().Fstat(Fd(file_), open) != 0 || Files().StatAt(static_cast<int>(target.Folder().Get()),
                                                              target.Name().c_str(), named, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    now = IdentityOf(open);
    // A file renamed into the target's place leaves the lease whole: only
    // the name tells.
    return now.SameIdentity(asRead) && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void ReadLease::Release()
{
    if (slot_ >= 0) {
        Slots()[static_cast<std::size_t>(slot_)].Fd.store(FreeSlot);
        slot_ = -1;
    }
    if (file_.IsOpen()) {
        // Let go of before the close, which would too: nothing waits on it.
        Files().SetLease(Fd(file_), F_UNLCK);
        file_ = PlatformFile();
    }
}

}  // namespace bootwell
