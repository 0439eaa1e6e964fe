#include "store/files/WriterExclusion.h"

#include "store/files/TargetFile.h"
#include "store/files/linux/FileCalls.h"
#include "store/files/linux/LeaseBreaks.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace bootwell {

using namespace linux_files;

struct WriterExclusion::State {
    int Fd = -1;
};

WriterExclusion::WriterExclusion() : state_(std::make_unique<State>()) {}

// Letting go of the lease wakes whoever waits to open the file at once,
// rather than when the descriptor closes.
WriterExclusion::~WriterExclusion()
{
    if (held_) {
        Files().SetLease(state_->Fd, F_UNLCK);
    }
}

void WriterExclusion::Take(const TargetFile& /*target*/, const PlatformFile& file)
{
    struct stat status {};
    if (Files().Fstat(Fd(file), status) != 0) {
        return;
    }
    otherLinks_ = status.st_nlink > 1 ? static_cast<unsigned>(status.st_nlink - 1) : 0;
    if (otherLinks_ > 0) {
        return;
    }
    // The save asks whether the lease held; the handler settles a break at
    // once (or, where another handler stays, leaves the signal to it).
    ListenForLeaseBreaks();
    // Refused (EAGAIN) while another has the file open, to an account that
    // neither owns the file nor may take leases, and where the file system
    // or the system's settings take none.
    if (Files().SetLease(Fd(file), F_WRLCK) == 0) {
        state_->Fd = Fd(file);
        held_ = true;
    }
}

// A lease that another open broke says so: F_GETLEASE gives what it is to
// become. The replaced file keeps the kept name alone, unless someone gave
// it another.
bool WriterExclusion::HeldThroughout() const
{
    struct stat status {};
    return held_ && Files().GetLease(state_->Fd) == F_WRLCK && Files().Fstat(state_->Fd, status) == 0 &&
           status.st_nlink <= 1;
}

}  // namespace bootwell
