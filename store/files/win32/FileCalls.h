#pragma once

// What the Windows side of the saves shares: the seam every call goes
// through, a step tried again while another process holds the file, and
// who an open file is.

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"
#include "store/files/FileSystemWin32.h"
#include "store/files/PlatformFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bootwell::win32_files {

// The running server holds a file open for a moment while it writes it. A
// step that meets such a sharing violation is tried again for about a
// second; then the save gives up and the file stays as the server left it.
constexpr int SharingAttempts = 20;
constexpr DWORD SharingPauseMilliseconds = 50;
// Reading and proving the right to write stand in nobody's way.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A file's times count in 100 nanoseconds.
constexpr int64_t NanosecondsPerTick = 100;

inline FileSystem& Files() { return FileSystem::Active(); }

inline HANDLE Handle(const PlatformFile& file) { return reinterpret_cast<HANDLE>(file.Get()); }

inline PlatformFile::Native NativeOf(HANDLE handle) { return reinterpret_cast<PlatformFile::Native>(handle); }

inline bool IsSharingViolation(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Runs the step until it succeeds, fails for another reason than a file
// that another process holds, or has had its attempts; GetLastError() then
// tells why the last attempt failed.
inline bool Retrying(const std::function<bool()>& step)
{
    for (int attempt = 1;; ++attempt) {
        if (step()) {
            return true;
        }
        const DWORD error = GetLastError();
        if (attempt == SharingAttempts || !IsSharingViolation(error)) {
            return false;
        }
        Files().Pause(SharingPauseMilliseconds);
        SetLastError(error);
    }
}

inline PlatformFile OpenRetrying(const std::string& path, DWORD access, DWORD disposition, DWORD flags)
{
    PlatformFile file;
    Retrying([&] {
        file = PlatformFile(NativeOf(Files().Open(path.c_str(), access, ShareAll, disposition, flags)));
        return file.IsOpen();
    });
    return file;
}

// Who the open file is: its volume and index, its size and when it was
// last written.
inline bool IdentityOf(HANDLE file, FileSnapshot& identity)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!Files().Information(file, information)) {
        return false;
    }
    identity = FileSnapshot{};
    identity.Device = information.dwVolumeSerialNumber;
    identity.Inode = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity.Size = static_cast<int64_t>((uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow);
    const uint64_t ticks =
        (uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) | information.ftLastWriteTime.dwLowDateTime;
    identity.Modified = static_cast<int64_t>(ticks) * NanosecondsPerTick;
    return true;
}

}  // namespace bootwell::win32_files
