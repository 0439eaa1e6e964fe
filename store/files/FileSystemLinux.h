#pragma once

#include "store/files/Seam.h"

#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bootwell {

// The POSIX file-system calls the store makes, behind one seam so that tests
// can make any single step fail (FileSystemWin32.h is its Windows twin).
// Each member does what the POSIX call of that name does: it returns the
// call's result and leaves the reason in errno.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int Open(const char* path, int flags, mode_t mode = 0);
    virtual ssize_t Read(int fd, void* buffer, std::size_t count);
    virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Fstat(int fd, struct stat& status);
    virtual int Lstat(const char* path, struct stat& status);
    virtual ssize_t ReadLink(const char* path, char* buffer, std::size_t size);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int Flock(int fd, int operation);
    // The calls relative to a folder held open: what they name is looked up
    // in that folder, whatever its path has come to name meanwhile.
    virtual int OpenAt(int folder, const char* name, int flags, mode_t mode = 0);                   // openat
    virtual int StatAt(int folder, const char* name, struct stat& status, int flags);               // fstatat
    virtual int AccessAt(int folder, const char* name, int mode, int flags);                        // faccessat
    virtual int MakeFolderAt(int folder, const char* name, mode_t mode);                            // mkdirat
    virtual int UnlinkAt(int folder, const char* name, int flags);                                  // unlinkat
    virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);           // renameat
    virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to, int flags);  // linkat
    virtual ssize_t ReadLinkAt(int folder, const char* name, char* buffer, std::size_t size);       // readlinkat
    // One step of a path that is walked name by name: the entry `name` of
    // the folder as itself, a link as the link (never followed, magic links
    // of /proc least of all), as a handle that only names it (O_PATH).
    // openat2 with RESOLVE_NO_SYMLINKS where the kernel has it, else openat
    // with O_NOFOLLOW, which for a single name is the same.
    virtual int OpenStep(int folder, const char* name);
    // The names in the folder, "." and ".." left out; -1 with errno when it
    // cannot be listed.
    virtual int ListFolder(int folder, std::vector<std::string>& names);
    // The file's inode flags (FS_IOC_GETFLAGS): immutable, append-only.
    virtual int InodeFlags(int fd, int& flags);
    // A lease on the open file (fcntl F_SETLEASE, F_GETLEASE): F_WRLCK is
    // granted only while no other descriptor has the file open, and breaks
    // as soon as one opens it.
    virtual int SetLease(int fd, int type);
    virtual int GetLease(int fd);
    // The whole of `from` shared into the empty file `to`, nothing copied,
    // where the file system can (ioctl FICLONE).
    virtual int Clone(int to, int from);
    // The file's access list (libacl) and its other extended attributes.
    virtual int AclExtended(int fd);                                                          // acl_extended_fd
    virtual acl_t AclGet(int fd);                                                             // acl_get_fd
    virtual int AclSet(int fd, acl_t acl);                                                    // acl_set_fd
    virtual ssize_t ListAttributes(int fd, char* names, std::size_t size);                    // flistxattr
    virtual ssize_t GetAttribute(int fd, const char* name, void* value, std::size_t size);    // fgetxattr
    virtual int SetAttribute(int fd, const char* name, const void* value, std::size_t size);  // fsetxattr
    virtual int RemoveAttribute(int fd, const char* name);                                    // fremovexattr
    // Who this process acts as: its effective user and group, and the
    // groups it is a member of (getgroups; -1 with errno when they cannot
    // be had).
    virtual uid_t EffectiveUser();   // geteuid
    virtual gid_t EffectiveGroup();  // getegid
    virtual int Groups(std::vector<gid_t>& groups);
    // Whether a process of that id exists (kill with signal 0).
    virtual int Kill(pid_t process, int signal);
    // Waits before a step that met a held lock is tried again.
    virtual void Pause(unsigned milliseconds);

    // The instance every store function uses: the real calls, unless a
    // ScopedFileSystem stands in for them.
    static FileSystem& Active() { return Seam<FileSystem>::Active(); }
};

// Makes another FileSystem the active one while it lives.
using ScopedFileSystem = Seam<FileSystem>::Scoped;

}  // namespace bootwell
