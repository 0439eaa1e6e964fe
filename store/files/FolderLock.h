#pragma once

#include "store/files/PlatformFile.h"
#include "store/files/PlatformFolder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bootwell {

// Waits before a step that met a held file or lock is tried again.
void PauseBeforeRetry(unsigned milliseconds);

// Who holds a lock that could not be had, as far as the system tells.
struct LockHolder {
    unsigned long Process = 0;  // 0 where it is not known
    std::string Program;        // its program's name as the system gives it, "" where not known
    std::string Account;        // the account it runs as, "" where not known
    // Whether it is a run or undo of the wizard's, by its program's name.
    bool IsWizard = true;
};

// The lock that wizards take, one at a time per folder: a run or an undo
// for the whole of its work on an installation (InstallLock), a save for
// its check that a file is still as read and its replacement. The server
// takes none. On Linux flock on the folder itself, so there is nothing to
// make and nothing anyone could plant in its place; on Windows a named
// mutex of the folder, seen from every session, with the holder's process
// id in a small named mapping beside it.
class FolderLock {
public:
    // The lock of the folder held open.
    explicit FolderLock(const PlatformFolder& folder);
    // The lock of the folder that holds `path`.
    explicit FolderLock(const std::string& path);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // One attempt, without waiting: false while another holds the lock.
    // Where no lock can be had at all, the work goes on without it. Where
    // this thread holds an installation's lock, a save has it already: a
    // second lock of one folder in one process would wait for the first for
    // ever.
    bool TryTake();
    // Waits a few seconds at most for another holder: false when it kept
    // holding the lock all that time.
    bool TakeWithinBound();
    // Who holds it, where TryTake found it taken.
    LockHolder Holder() const;

private:
    friend class InstallLock;
    // Who the folder is, whatever path it was reached by.
    struct Identity {
        uint64_t Volume = 0;
        uint64_t Index = 0;
        bool Known = false;

        bool operator==(const Identity&) const = default;
    };

    // The installations' folders whose lock this thread holds.
    static std::vector<Identity>& InstallationsOfThisThread();

    // The platform's side (FolderLockLinux.cpp, FolderLockWin32.cpp): the
    // lock of that folder made ready, one attempt to take it (false only
    // while another holds it; held_ once it is taken), and letting go.
    void Open(const PlatformFolder& folder);
    bool TakeOnce();
    void Release() noexcept;

    PlatformFile::Native native_ = PlatformFile::Closed;
    // Windows: the names of the mutex and of the mapping that names its
    // holder, which is open while this one holds it; a mutex that exists
    // but may not be opened is held by someone this account cannot see.
    std::string name_;
    PlatformFile::Native holderName_ = PlatformFile::Closed;
    bool refused_ = false;
    Identity identity_;
    bool held_ = false;
    // The installation's lock (InstallLock): it never takes one its thread
    // holds as its own, and once held, saves in the folder use it.
    bool installation_ = false;
};

}  // namespace bootwell
