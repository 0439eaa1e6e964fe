#pragma once

#include "store/files/Seam.h"

#include <windows.h>

#include <string>
#include <vector>

namespace bootwell {

// The Win32 file calls the store makes, behind one seam so that tests can
// make any single step fail (FileSystemLinux.h is its POSIX twin). Each
// member does what the wide (W) function it names does, and leaves the
// reason for a failure in GetLastError(). Paths and names are UTF-8 on both
// sides of the seam; a relative path is taken from the current folder.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // CreateFileW with no security attributes and no template.
    virtual HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    virtual BOOL Read(HANDLE file, void* buffer, DWORD count, DWORD& read);
    virtual BOOL Write(HANDLE file, const void* buffer, DWORD count, DWORD& written);
    virtual BOOL Flush(HANDLE file);                                                 // FlushFileBuffers
    virtual BOOL Close(HANDLE file);                                                 // CloseHandle
    virtual BOOL Information(HANDLE file, BY_HANDLE_FILE_INFORMATION& information);  // GetFileInformationByHandle
    virtual DWORD Attributes(const char* path);                                      // GetFileAttributesW
    // ReplaceFileW: the target keeps its attributes and security, and the
    // old file is under the backup's name until the new one is in place.
    virtual BOOL Replace(const char* target, const char* replacement, const char* backup);
    virtual BOOL Move(const char* from, const char* to, DWORD flags);  // MoveFileExW
    virtual BOOL Remove(const char* path);                             // DeleteFileW
    virtual BOOL Link(const char* link, const char* existing);         // CreateHardLinkW
    virtual BOOL SetAttributes(const char* path, DWORD attributes);    // SetFileAttributesW
    // CreateDirectoryW, with that security descriptor, or none (the
    // folder's access list then comes from its parent).
    virtual BOOL MakeFolder(const char* path, PSECURITY_DESCRIPTOR security = nullptr);
    virtual BOOL RemoveFolder(const char* path);  // RemoveDirectoryW
    // The names in the folder (FindFirstFileW, FindNextFileW), "." and ".."
    // left out; FALSE with GetLastError() when it cannot be listed.
    virtual BOOL ListFolder(const char* path, std::vector<std::string>& names);
    // Whether this process may have the rights on the open file or folder,
    // as the system would judge an open asking for them, without one: its
    // security (which a READ_CONTROL handle reads) held against the
    // process's token with AccessCheck. FALSE with ERROR_ACCESS_DENIED when
    // it may not, as such an open would fail.
    virtual BOOL Access(HANDLE object, DWORD rights);
    // GetSecurityInfo: the parts `what` names of the open file's security,
    // in one descriptor that the caller frees with LocalFree; an error code.
    virtual DWORD Security(HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR& security);
    // GetFinalPathNameByHandleW: the path of the file a handle opened
    // through links has reached, as a user writes it ("C:\...").
    virtual BOOL FinalPath(HANDLE file, std::string& path);
    // What a reparse point opened as itself names, as its data gives it
    // (FSCTL_GET_REPARSE_POINT): a symbolic link's or a junction's target.
    virtual BOOL ReparseTarget(HANDLE link, std::string& target);
    // Waits before a step that met a sharing violation is tried again.
    virtual void Pause(DWORD milliseconds);

    // The instance every store function uses: the real calls, unless a
    // ScopedFileSystem stands in for them.
    static FileSystem& Active() { return Seam<FileSystem>::Active(); }
};

// Makes another FileSystem the active one while it lives.
using ScopedFileSystem = Seam<FileSystem>::Scoped;

}  // namespace bootwell
