#include "store/files/FolderLock.h"

#include "store/files/PlatformFile.h"
#include "store/files/win32/FileCalls.h"
#include "wide/win32/WideText.h"

#include <cstdio>
#include <string>

namespace bootwell {

using namespace win32_files;

void PauseBeforeRetry(unsigned milliseconds) { Files().Pause(milliseconds); }

namespace {

constexpr std::string_view HolderSuffix = "-holder";

// The names are ASCII: their wide form is a plain widening.
std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

HANDLE Handle(PlatformFile::Native native) { return reinterpret_cast<HANDLE>(native); }

// The program's file name, in UTF-8 as every text inside.
std::string ProgramOf(DWORD process)
{
    const HANDLE opened = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (opened == nullptr) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    const bool named = QueryFullProcessImageNameW(opened, 0, path.data(), &length) != FALSE;
    CloseHandle(opened);
    if (!named) {
        return {};
    }
    path.resize(length);
    return Utf8FromWide(std::wstring_view(path).substr(path.find_last_of(L"\\/") + 1));
}

}  // namespace

// A mutex named after the folder's volume and index, which no path to it,
// link or letter case can change, in the global namespace, so that runs in
// two sessions (an administrator's and a service's) see each other.
void FolderLock::Open(const PlatformFolder& folder)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!folder.IsOpen() || !Files().Information(Handle(folder.Get()), information)) {
        return;
    }
    const uint64_t index = (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    identity_ = {information.dwVolumeSerialNumber, index, true};
    char name[64];
    std::snprintf(name, sizeof name, "Global\\bootwell-lock-%08lx-%016llx",
                  static_cast<unsigned long>(information.dwVolumeSerialNumber), static_cast<unsigned long long>(index));
    name_ = name;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(name_).c_str());
    // One that another account made and keeps from this one: held by
    // someone this account cannot see.
    refused_ = mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED;
    native_ = mutex != nullptr ? NativeOf(mutex) : PlatformFile::Closed;
}

void FolderLock::Release() noexcept
{
    if (holderName_ != PlatformFile::Closed) {
        CloseHandle(Handle(holderName_));
        holderName_ = PlatformFile::Closed;
    }
    if (native_ == PlatformFile::Closed) {
        return;
    }
    if (held_) {
        ReleaseMutex(Handle(native_));
    }
    CloseHandle(Handle(native_));
    native_ = PlatformFile::Closed;
}

bool FolderLock::TakeOnce()
{
    if (refused_) {
        return false;
    }
    if (native_ == PlatformFile::Closed) {
        return true;
    }
    // An owner that ended without letting go leaves the lock to us.
    const DWORD waited = WaitForSingleObject(Handle(native_), 0);
    if (waited == WAIT_TIMEOUT) {
        return false;
    }
    held_ = waited != WAIT_FAILED;
    if (!held_) {
        return true;
    }
    // Who holds it, for whoever waits for it: where the mapping cannot be
    // made (a global one takes a privilege administrators hold), nobody is
    // named.
    const std::wstring mapping = Wide(name_ + std::string(HolderSuffix));
    const HANDLE named =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), mapping.c_str());
    if (named != nullptr) {
        if (void* view = MapViewOfFile(named, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
            *static_cast<DWORD*>(view) = GetCurrentProcessId();
            UnmapViewOfFile(view);
        }
        holderName_ = NativeOf(named);
    }
    return true;
}

LockHolder FolderLock::Holder() const
{
    LockHolder holder;
    if (name_.empty()) {
        return holder;
    }
    const HANDLE named = OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name_ + std::string(HolderSuffix)).c_str());
    if (named == nullptr) {
        return holder;
    }
    if (const void* view = MapViewOfFile(named, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        holder.Process = *static_cast<const DWORD*>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(named);
    if (holder.Process != 0) {
        holder.Program = ProgramOf(static_cast<DWORD>(holder.Process));
    }
    return holder;
}

}  // namespace bootwell
