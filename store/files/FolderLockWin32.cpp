#include "store/files/FolderLock.h"

#include "path/FilePath.h"

#include "store/files/PlatformFile.h"
#include "store/files/win32/FileCalls.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace bootwell {

using namespace win32_files;

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

namespace {

// The folder's full path, in any letter case, as one number (FNV-1a).
uint64_t FolderHash(const std::string& path)
{
    std::vector<char> full(MAX_PATH);
    DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    std::string folder = length > 0 && length < full.size() ? std::string(full.data(), length) : path;
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    uint64_t hash = 14695981039346656037ULL;
    for (const char c : folder) {
        hash = (hash ^ static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)))) * 1099511628211ULL;
    }
    return hash;
}

// A named mutex per folder leaves no file behind. It lives in this
// session's own namespace, with the default security of this account, so
// that no other user's session can take it and stop every save.
PlatformFile::Native MutexOf(const std::string& folder)
{
    const std::string name = "Local\\bootwell-save-" + std::to_string(FolderHash(folder));
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    return mutex != nullptr ? NativeOf(mutex) : PlatformFile::Closed;
}

}  // namespace

FolderLock::FolderLock(const PlatformFolder& folder) : native_(MutexOf(folder.Path())) {}

FolderLock::FolderLock(const std::string& path) : native_(MutexOf(FolderOf(path))) {}

FolderLock::~FolderLock()
{
    if (native_ == PlatformFile::Closed) {
        return;
    }
    if (held_) {
        ReleaseMutex(reinterpret_cast<HANDLE>(native_));
    }
    CloseHandle(reinterpret_cast<HANDLE>(native_));
}

bool FolderLock::TryTake()
{
    if (native_ == PlatformFile::Closed || held_) {
        return true;
    }
    // An owner that ended without letting go leaves the lock to us.
    const DWORD waited = WaitForSingleObject(reinterpret_cast<HANDLE>(native_), 0);
    if (waited == WAIT_TIMEOUT) {
        return false;
    }
    held_ = waited != WAIT_FAILED;
    return true;
}

}  // namespace bootwell
