/*
 * Builds the Win32 test file system. Each call first asks the FailingFileSystem rules whether it
 * should fail, and otherwise passes on to the real FileSystem. Path calls are judged by path.
 * Handle calls are judged by the handle turned into an integer key, which Open registers with
 * Opened and Close drops with Closed. A failing call returns the value its Win32 call uses for
 * failure, and Pause only counts. SetError and CodeOf map Error values, by position, to Win32
 * error codes.
 */
#include "tests/support/FailingFileSystem.h"

#include "store/files/FileSystemWin32.h"

#include <array>
#include <cstdint>

namespace bootwell::test {

// The rights that prove a file or folder writable.
bool IsWriting(DWORD access)
{
    // Any one of these bits is enough: GENERIC_READ | DELETE counts as writing, while GENERIC_READ
    // alone does not.
    return (access & (GENERIC_WRITE | FILE_WRITE_DATA | DELETE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                      FILE_DELETE_CHILD)) != 0;
}

// The Win32 calls, each asking the rules first. Pauses pass no time.
class FailingFileSystem::Seam final : public FileSystem {
public:
    // rules_ is declared before active_, so it is bound before active_ makes the seam the active
    // file system.
    explicit Seam(FailingFileSystem& rules) : rules_(rules), active_(*this) {}

    HANDLE Open(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        // Only CREATE_NEW and CREATE_ALWAYS count as creating; OPEN_ALWAYS and OPEN_EXISTING do
        // not.
        const bool creating = disposition == CREATE_NEW || disposition == CREATE_ALWAYS;
        // A folder opened with the rights to add and remove entries is
        // proved writable so.
        const bool writing = creating || IsWriting(access);
        // An open that shares no writing, such as OPEN_EXISTING with FILE_SHARE_READ, keeps
        // writers out, so it also asks the Lease rule.
        const bool refusingWriters = !creating && (share & FILE_SHARE_WRITE) == 0;
        // The rules are asked in the order Create, Lease, then the open itself, and once one fails
        // the later ones are not asked.
        if ((creating && rules_.Fails(Call::Create, path)) || (refusingWriters && rules_.Fails(Call::Lease, path)) ||
            rules_.Fails(writing ? Call::OpenForWriting : Call::OpenForReading, path)) {
            return INVALID_HANDLE_VALUE;
        }
        const HANDLE file = FileSystem::Open(path, access, share, disposition, flags);
        if (file != INVALID_HANDLE_VALUE) {
            // Only a handle that really opened is registered with its path, so later handle calls
            // can be judged by its key.
            rules_.Opened(Key(file), path);
        }
        return file;
    }

    // Rights judged without an open are proved as an open asking for them.
    BOOL Access(HANDLE object, DWORD rights) override
    {
        return rules_.FailsOn(IsWriting(rights) ? Call::OpenForWriting : Call::OpenForReading, Key(object))
                   ? FALSE
                   : FileSystem::Access(object, rights);
    }

    BOOL Read(HANDLE file, void* buffer, DWORD count, DWORD& read) override
    {
        return rules_.FailsOn(Call::Read, Key(file)) ? FALSE : FileSystem::Read(file, buffer, count, read);
    }

    BOOL Write(HANDLE file, const void* buffer, DWORD count, DWORD& written) override
    {
        if (rules_.FailsOn(Call::Write, Key(file))) {
            return FALSE;
        }
        // The rules may allow fewer bytes than asked, giving a short write: 100 asked with 40
        // allowed writes 40 and reports 40 in written.
        const std::size_t allowed = rules_.WritableBytes(Key(file), count);
        // Allowing nothing for a nonempty write fails it, while a zero-byte write still reaches
        // the real call.
        if (allowed == 0 && count > 0) {
            return FALSE;
        }
        return FileSystem::Write(file, buffer, static_cast<DWORD>(allowed), written);
    }

    BOOL Flush(HANDLE file) override
    {
        return rules_.FailsOn(Call::Flush, Key(file)) ? FALSE : FileSystem::Flush(file);
    }

    BOOL Close(HANDLE file) override
    {
        // The rule is asked and the last error saved before the real close, which may change it,
        // so a failing close reports the error as it stood after the rule.
        const bool fails = rules_.FailsOn(Call::Close, Key(file));
        const DWORD error = GetLastError();
        // The handle is dropped from the rules and really closed even when the close is made to
        // fail, so no handle stays open.
        rules_.Closed(Key(file));
        const BOOL result = FileSystem::Close(file);
        if (fails) {
            SetLastError(error);
            return FALSE;
        }
        return result;
    }

    DWORD Attributes(const char* path) override
    {
        return rules_.Fails(Call::Attributes, path) ? INVALID_FILE_ATTRIBUTES : FileSystem::Attributes(path);
    }

    BOOL Replace(const char* target, const char* replacement, const char* backup) override
    {
        // Both names must pass the Rename rule, with the replacement asked first.
        if (!rules_.Fails(Call::Rename, replacement) && !rules_.Fails(Call::Rename, target)) {
            return FileSystem::Replace(target, replacement, backup);
        }
        // As documented for this error: the old file has gone to the
        // backup's name, the new one is still under its own.
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !FileSystem::Move(target, backup, 0)) {
            // When the target cannot be moved to the backup name either, the error becomes
            // ERROR_UNABLE_TO_MOVE_REPLACEMENT, with both files left under their own names.
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        }
        return FALSE;
    }

    BOOL Move(const char* from, const char* to, DWORD flags) override
    {
        // The source name is asked first, and the destination is not asked once the source fails.
        return rules_.Fails(Call::Rename, from) || rules_.Fails(Call::Rename, to) ? FALSE
                                                                                  : FileSystem::Move(from, to, flags);
    }

    BOOL Link(const char* link, const char* existing) override
    {
        // Only the new link's name is checked, against the Link rule.
        return rules_.Fails(Call::Link, link) ? FALSE : FileSystem::Link(link, existing);
    }

    BOOL Remove(const char* path) override
    {
        // Files and folders share the Unlink rule.
        return rules_.Fails(Call::Unlink, path) ? FALSE : FileSystem::Remove(path);
    }

    BOOL SetAttributes(const char* path, DWORD attributes) override
    {
        // Setting attributes is governed by the same Attributes rule as reading them.
        return rules_.Fails(Call::Attributes, path) ? FALSE : FileSystem::SetAttributes(path, attributes);
    }

    BOOL MakeFolder(const char* path, PSECURITY_DESCRIPTOR security) override
    {
        return rules_.Fails(Call::MakeFolder, path) ? FALSE : FileSystem::MakeFolder(path, security);
    }

    BOOL RemoveFolder(const char* path) override
    {
        return rules_.Fails(Call::Unlink, path) ? FALSE : FileSystem::RemoveFolder(path);
    }

    BOOL ListFolder(const char* path, std::vector<std::string>& names) override
    {
        return rules_.Fails(Call::ListFolder, path) ? FALSE : FileSystem::ListFolder(path, names);
    }

    // No time passes and only the count of pauses grows, so retry loops run straight through.
    void Pause(DWORD /*milliseconds*/) override { rules_.CountPause(); }

private:
    // The handle's bits serve as the key under which Opened registered it.
    static std::intptr_t Key(HANDLE file) { return reinterpret_cast<std::intptr_t>(file); }

    FailingFileSystem& rules_;
    ScopedFileSystem active_;
};

// The seam keeps a reference back to these rules and is owned here, so it ends with them.
FailingFileSystem::FailingFileSystem() : seam_(std::make_unique<Seam>(*this)) {}

FailingFileSystem::~FailingFileSystem() = default;

// Sets the calling thread's last error to the Win32 code mapped for error.
void FailingFileSystem::SetError(Error error) { SetLastError(static_cast<DWORD>(CodeOf(error))); }

int FailingFileSystem::CodeOf(Error error)
{
    // In the order of Error.
    static constexpr std::array<DWORD, 10> Codes{
        ERROR_ACCESS_DENIED,      ERROR_DISK_FULL,         ERROR_IO_DEVICE,
        ERROR_FILE_EXISTS,        ERROR_NOT_SAME_DEVICE,   ERROR_OPERATION_ABORTED,
        ERROR_PRIVILEGE_NOT_HELD, ERROR_SHARING_VIOLATION, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
        ERROR_WRITE_PROTECT,
    };
    // at() throws std::out_of_range for any Error value past the tenth entry.
    return static_cast<int>(Codes.at(static_cast<std::size_t>(error)));
}

}  // namespace bootwell::test
