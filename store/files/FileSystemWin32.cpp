#include "store/files/FileSystemWin32.h"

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

BOOL FileSystem::SetAttributes(const char* path, DWORD attributes) { return ::SetFileAttributesA(path, attributes); }

BOOL FileSystem::MakeFolder(const char* path) { return ::CreateDirectoryA(path, nullptr); }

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

void FileSystem::Pause(DWORD milliseconds) { ::Sleep(milliseconds); }

}  // namespace bootwell
