/*
 * Puts the real Windows calls behind the FileSystem seam. Sys turns each UTF-8 path into the
 * system's wide long form before the call, and each result is returned as the call gives it, with
 * the reason left in the last error. Beyond that forwarding, ListFolder walks a find handle, and
 * Access judges the process's token against a file's security without opening the file for those
 * rights. FinalPath grows its buffer to the size the system asks for, and ReparseTarget reads the
 * print name out of the reparse data. Access uses an impersonation token that is made once and
 * kept for the life of the process.
 */
#include "store/files/FileSystemWin32.h"

#include "wide/win32/WideText.h"

#include <aclapi.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace bootwell {

namespace {

// Every path the store holds is UTF-8; here, and only here, it becomes the
// full, long form the wide calls take, so that any folder name and any
// length reaches the system as it is.
std::wstring Sys(const char* path) { return SystemPath(path); }

}  // namespace

HANDLE FileSystem::Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    // On failure this is INVALID_HANDLE_VALUE, not null.
    return ::CreateFileW(Sys(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
}

BOOL FileSystem::Read(HANDLE file, void* buffer, DWORD count, DWORD& read)
{
    return ::ReadFile(file, buffer, count, &read, nullptr);
}

BOOL FileSystem::Write(HANDLE file, const void* buffer, DWORD count, DWORD& written)
{
    return ::WriteFile(file, buffer, count, &written, nullptr);
}

BOOL FileSystem::Flush(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL FileSystem::Close(HANDLE file) { return ::CloseHandle(file); }

BOOL FileSystem::Information(HANDLE file, BY_HANDLE_FILE_INFORMATION& information)
{
    return ::GetFileInformationByHandle(file, &information);
}

// INVALID_FILE_ATTRIBUTES stands for any failure, a missing file included.
DWORD FileSystem::Attributes(const char* path) { return ::GetFileAttributesW(Sys(path).c_str()); }

BOOL FileSystem::Replace(const char* target, const char* replacement, const char* backup)
{
    // The temporary strings live until the end of this statement, so their pointers stay valid for
    // the whole call. A null backup means no backup is kept.
    return ::ReplaceFileW(Sys(target).c_str(), Sys(replacement).c_str(),
                          backup != nullptr ? Sys(backup).c_str() : nullptr, 0, nullptr, nullptr);
}

BOOL FileSystem::Move(const char* from, const char* to, DWORD flags)
{
    return ::MoveFileExW(Sys(from).c_str(), Sys(to).c_str(), flags);
}

BOOL FileSystem::Remove(const char* path) { return ::DeleteFileW(Sys(path).c_str()); }

BOOL FileSystem::Link(const char* link, const char* existing)
{
    // The new link's name comes first and the existing file second, as CreateHardLinkW takes them.
    return ::CreateHardLinkW(Sys(link).c_str(), Sys(existing).c_str(), nullptr);
}

BOOL FileSystem::SetAttributes(const char* path, DWORD attributes)
{
    return ::SetFileAttributesW(Sys(path).c_str(), attributes);
}

BOOL FileSystem::MakeFolder(const char* path, PSECURITY_DESCRIPTOR security)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
    // With no descriptor given, no attributes are passed, and the folder's access list comes from
    // its parent.
    return ::CreateDirectoryW(Sys(path).c_str(), security != nullptr ? &attributes : nullptr);
}

BOOL FileSystem::RemoveFolder(const char* path) { return ::RemoveDirectoryW(Sys(path).c_str()); }

BOOL FileSystem::ListFolder(const char* path, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found{};
    // A successful FindFirstFileW has already filled `found` with the first entry, which is why a
    // do-while loop follows.
    const HANDLE search = ::FindFirstFileW((Sys(path) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    names.clear();
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Utf8FromWide(name));
        }
    } while (::FindNextFileW(search, &found));
    // The loop ends when FindNextFileW fails. Only ERROR_NO_MORE_FILES means every name was read;
    // any other error means the list is partial. FindClose may overwrite the error, so it is saved
    // and restored.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    ::SetLastError(error);
    return error == ERROR_NO_MORE_FILES;
}

DWORD FileSystem::Security(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR& security)
{
    // GetSecurityInfo returns its error code rather than setting the last error.
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &security);
}

namespace {

// The process's own token in the form AccessCheck takes: an impersonation
// token made from it once.
HANDLE ImpersonationToken()
{
    // The static is built once and in a thread-safe way. If building it fails, null is cached, so
    // every later Access fails too. The token is never closed.
    static const HANDLE token = [] {
        HANDLE process = nullptr;
        HANDLE copy = nullptr;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) {
            // AccessCheck refuses the primary token that OpenProcessToken gives, so an
            // impersonation copy is made.
            if (!::DuplicateToken(process, SecurityImpersonation, &copy)) {
                copy = nullptr;
            }
            ::CloseHandle(process);
        }
        return copy;
    }();
    return token;
}

}  // namespace

BOOL FileSystem::Access(HANDLE object, DWORD rights)
{
    const HANDLE token = ImpersonationToken();
    if (token == nullptr) {
        return FALSE;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    constexpr SECURITY_INFORMATION Parts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    // GetSecurityInfo reports its error as a return value, so it is put into the last error here
    // for the caller.
    if (const DWORD error =
            ::GetSecurityInfo(object, SE_FILE_OBJECT, Parts, nullptr, nullptr, nullptr, nullptr, &descriptor);
        error != ERROR_SUCCESS) {
        ::SetLastError(error);
        return FALSE;
    }
    // The descriptor is freed with LocalFree on every path out of this function.
    std::unique_ptr<void, decltype(&::LocalFree)> held(descriptor, &::LocalFree);
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD allowed = 0;
    BOOL granted = FALSE;
    const BOOL checked =
        ::AccessCheck(descriptor, token, rights, &mapping, &privileges, &privilegesSize, &allowed, &granted);
    // Told after the descriptor is freed, which may set the last error too.
    const DWORD error = checked ? ERROR_ACCESS_DENIED : ::GetLastError();
    held.reset();
    if (checked && granted) {
        return TRUE;
    }
    ::SetLastError(error);
    return FALSE;
}

BOOL FileSystem::FinalPath(HANDLE file, std::string& path)
{
    // When MAX_PATH is too small, the call returns the size it needs, terminator included. For
    // example, a 300-character path returns 301, the buffer grows to 302, and the second call
    // returns 300.
    std::wstring reached(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, reached.data(), static_cast<DWORD>(reached.size()), 0);
    if (length >= reached.size()) {
        reached.assign(length + 1, L'\0');
        length = ::GetFinalPathNameByHandleW(file, reached.data(), static_cast<DWORD>(reached.size()), 0);
    }
    // Zero means the call failed. A length that still does not fit means the path grew between the
    // two calls.
    if (length == 0 || length >= reached.size()) {
        return FALSE;
    }
    reached.resize(length);
    path = Utf8FromSystemPath(reached);
    return TRUE;
}

namespace {

// REPARSE_DATA_BUFFER, which MinGW's headers leave to the driver kit: the
// symbolic link's and the junction's parts that name the target.
struct ReparseData {
    DWORD Tag;
    WORD DataLength;
    WORD Reserved;
    // The offsets and lengths are in bytes, counted from the start of the path buffer that follows
    // this header.
    WORD SubstituteOffset;
    WORD SubstituteLength;
    WORD PrintOffset;
    WORD PrintLength;
};

}  // namespace

BOOL FileSystem::ReparseTarget(HANDLE link, std::string& target)
{
    // This buffer is large enough for any reparse point's data, so a single call is enough.
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                           &returned, nullptr)) {
        return FALSE;
    }
    ReparseData data{};
    // The header fields are copied out of the raw bytes rather than read through a cast pointer
    // into them.
    std::memcpy(&data, buffer.data(), sizeof data);
    // A symbolic link's path buffer follows a flags field that a junction has not.
    std::size_t paths = sizeof data;
    if (data.Tag == IO_REPARSE_TAG_SYMLINK) {
        paths += sizeof(ULONG);
    } else if (data.Tag != IO_REPARSE_TAG_MOUNT_POINT) {
        ::SetLastError(ERROR_NOT_A_REPARSE_POINT);
        return FALSE;
    }
    // For a junction with PrintOffset 10, the path buffer starts after the 16-byte header, so
    // start is 26. For a symbolic link, the 4-byte flags field moves it to 30.
    const std::size_t start = paths + data.PrintOffset;
    // The name must be non-empty and must end within the bytes the call actually returned.
    if (data.PrintLength == 0 || start + data.PrintLength > returned) {
        ::SetLastError(ERROR_INVALID_REPARSE_DATA);
        return FALSE;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(buffer.data() + start);
    // The print name, the form a user sees, is read, not the substitute name. Its length is in
    // bytes, so 20 bytes give 10 characters.
    target = Utf8FromWide(std::wstring_view(wide, data.PrintLength / sizeof(wchar_t)));
    return TRUE;
}

void FileSystem::Pause(DWORD milliseconds) { ::Sleep(milliseconds); }

}  // namespace bootwell
