#include "store/files/FolderLock.h"

#include "path/FilePath.h"

#include <algorithm>
#include <vector>

// What is the same on every platform: the wait for another holder, and a
// save's use of the installation's lock that its thread holds already.

namespace bootwell {

namespace {

// Another wizard holds a save's lock for milliseconds, and a run's or an
// undo's for the second or two its saves take. A program that keeps
// holding it is waited for a few seconds in all; then the work fails and
// says so, instead of hanging without a word.
constexpr int LockAttempts = 100;
constexpr unsigned LockPauseMilliseconds = 50;

}  // namespace

std::vector<FolderLock::Identity>& FolderLock::InstallationsOfThisThread()
{
    thread_local std::vector<Identity> held;
    return held;
}

FolderLock::FolderLock(const PlatformFolder& folder) { Open(folder); }

FolderLock::FolderLock(const std::string& path)
{
    FileProblem unopened;
    Open(PlatformFolder::Open(FolderOf(path), unopened));
}

FolderLock::~FolderLock()
{
    if (installation_ && held_) {
        std::vector<Identity>& held = InstallationsOfThisThread();
        if (const auto mine = std::find(held.begin(), held.end(), identity_); mine != held.end()) {
            held.erase(mine);
        }
    }
    Release();
}

bool FolderLock::TryTake()
{
    if (held_) {
        return true;
    }
    // Every save of a thread that holds an installation is that
    // installation's, also one in a folder a link leads to.
    if (!installation_ && !InstallationsOfThisThread().empty()) {
        return true;
    }
    if (!TakeOnce()) {
        return false;
    }
    if (installation_ && held_ && identity_.Known) {
        InstallationsOfThisThread().push_back(identity_);
    }
    return true;
}

bool FolderLock::TakeWithinBound()
{
    for (int attempt = 1; !TryTake(); ++attempt) {
        if (attempt == LockAttempts) {
            return false;
        }
        PauseBeforeRetry(LockPauseMilliseconds);
    }
    return true;
}

}  // namespace bootwell
