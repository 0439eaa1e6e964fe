#include "store/files/FileSystemWin32.h"

#include <aclapi.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>

namespace bootwell {

HANDLE FileSystem::Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    return ::CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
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

DWORD FileSystem::Attributes(const char* path) { return ::GetFileAttributesA(path); }

BOOL FileSystem::Replace(const char* target, const char* replacement, const char* backup)
{
    return ::ReplaceFileA(target, replacement, backup, 0, nullptr, nullptr);
}

BOOL FileSystem::Move(const char* from, const char* to, DWORD flags) { return ::MoveFileExA(from, to, flags); }

BOOL FileSystem::Remove(const char* path) { return ::DeleteFileA(path); }

BOOL FileSystem::Link(const char* link, const char* existing) { return ::CreateHardLinkA(link, existing, nullptr); }

BOOL FileSystem::SetAttributes(const char* path, DWORD attributes) { return ::SetFileAttributesA(path, attributes); }

BOOL FileSystem::MakeFolder(const char* path, PSECURITY_DESCRIPTOR security)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
    return ::CreateDirectoryA(path, security != nullptr ? &attributes : nullptr);
}

BOOL FileSystem::RemoveFolder(const char* path) { return ::RemoveDirectoryA(path); }

BOOL FileSystem::ListFolder(const char* path, std::vector<std::string>& names)
{
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA((std::string(path) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    names.clear();
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (::FindNextFileA(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    ::SetLastError(error);
    return error == ERROR_NO_MORE_FILES;
}

DWORD FileSystem::Security(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR& security)
{
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, nullptr, nullptr, &security);
}

BOOL FileSystem::FinalPath(HANDLE file, std::string& path)
{
    path.assign(MAX_PATH, '\0');
    DWORD length = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
        path.assign(length + 1, '\0');
        length = ::GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    if (length == 0 || length >= path.size()) {
        return FALSE;
    }
    path.resize(length);
    return TRUE;
}

namespace {

// REPARSE_DATA_BUFFER, which MinGW's headers leave to the driver kit: the
// symbolic link's and the junction's parts that name the target.
struct ReparseData {
    DWORD Tag;
    WORD DataLength;
    WORD Reserved;
    WORD SubstituteOffset;
    WORD SubstituteLength;
    WORD PrintOffset;
    WORD PrintLength;
};

}  // namespace

BOOL FileSystem::ReparseTarget(HANDLE link, std::string& target)
{
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!::DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                           &returned, nullptr)) {
        return FALSE;
    }
    ReparseData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    // A symbolic link's path buffer follows a flags field that a junction has not.
    std::size_t paths = sizeof data;
    if (data.Tag == IO_REPARSE_TAG_SYMLINK) {
        paths += sizeof(ULONG);
    } else if (data.Tag != IO_REPARSE_TAG_MOUNT_POINT) {
        ::SetLastError(ERROR_NOT_A_REPARSE_POINT);
        return FALSE;
    }
    const std::size_t start = paths + data.PrintOffset;
    if (data.PrintLength == 0 || start + data.PrintLength > returned) {
        ::SetLastError(ERROR_INVALID_REPARSE_DATA);
        return FALSE;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(buffer.data() + start);
    const int count = static_cast<int>(data.PrintLength / sizeof(wchar_t));
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    target.assign(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, count, target.data(), size, nullptr, nullptr);
    return TRUE;
}

void FileSystem::Pause(DWORD milliseconds) { ::Sleep(milliseconds); }

}  // namespace bootwell
