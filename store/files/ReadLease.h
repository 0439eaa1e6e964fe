#pragma once

#include "store/files/FileSnapshot.h"
#include "store/files/PlatformFile.h"

namespace bootwell {

class TargetFile;

// The operating system's word that nobody has opened a file to write it
// since it was read, so that a save need not read it again to know: on
// Linux a read lease (F_SETLEASE, F_RDLCK) on the descriptor the text was
// read from, which the kernel breaks as soon as another opens the file for
// writing or truncates it. A broken lease is let go of at once, from the
// signal that tells of it, so that the writer never waits for this process.
// Where none is granted (a file another account owns, to a process without
// the capability; a file system without leases; Windows), there is no
// lease, and a save reads the file again to compare it.
class ReadLease {
public:
    ReadLease() = default;
    ~ReadLease();

    ReadLease(ReadLease&& other) noexcept;
    ReadLease& operator=(ReadLease&& other) noexcept;
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    // Takes a lease on the file, open for reading only, and with it the
    // file itself, which the lease then holds open; where none is granted,
    // the file stays with the caller.
    static ReadLease Take(PlatformFile& file);

    bool Held() const { return file_.IsOpen(); }
    // The file the lease is on, open since it was taken.
    const PlatformFile& File() const { return file_; }

    // Whether the lease still holds (nobody opened the file to write it),
    // the file is still who it was read as (`asRead`) and the target's name
    // still names it (nobody renamed another file into its place); who the
    // file is now in `now`. False with no lease.
    bool Proves(const TargetFile& target, const FileSnapshot& asRead, FileSnapshot& now) const;
    // Whether the lease, on its own, has not been broken yet.
    bool Unbroken() const;

    // Lets go of the lease and the file.
    void Release();

private:
    PlatformFile file_;
    int slot_ = -1;  // where the Linux side's signal handler finds it
};

}  // namespace bootwell
