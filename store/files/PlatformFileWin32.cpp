/*
 * Implements the same PlatformFile interface on Win32 handles. ProblemOf sorts GetLastError codes
 * into FileError kinds, and a sharing violation becomes Locked. OpenForReading rejects a folder by
 * its attributes before opening, then rejects any handle that is not a disk file after opening.
 * Reads and writes are capped so each size fits in a DWORD. System messages are turned from UTF-16
 * into UTF-8 and trimmed.
 */
#include "store/files/PlatformFile.h"

#include "store/files/win32/FileCalls.h"
#include "wide/win32/WideText.h"

#include <algorithm>
#include <string>
#include <utility>

namespace bootwell {

using namespace win32_files;

namespace {

// 1 << 30 is 1073741824 bytes, the most handed to one write, so a 3 GiB text takes at least three
// calls.
constexpr DWORD LargestWrite = 1U << 30;

FileProblem ProblemOf(DWORD code)
{
    // FileProblem holds an int; FileProblemOf casts back to DWORD, so the round trip keeps the
    // code.
    const int systemCode = static_cast<int>(code);
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return {FileError::AccessDenied, systemCode};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {FileError::DiskFull, systemCode};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return {FileError::Missing, systemCode};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return {FileError::Exists, systemCode};
    case ERROR_DIR_NOT_EMPTY:
        return {FileError::NotEmpty, systemCode};
    default:
        // A file that another process kept holding through every attempt.
        return IsSharingViolation(code) ? FileProblem{FileError::Locked, systemCode}
                                        : FileProblem{FileError::Other, systemCode};
    }
}

FileProblem LastProblem() { return ProblemOf(GetLastError()); }

// Only files on a disk are read or replaced: no pipe, console or device.
PlatformFile OnlyRegular(PlatformFile file, FileProblem& problem)
{
    // A failed open passes through untouched, keeping the problem already set; an open pipe,
    // console or device is dropped and reported as NotRegular.
    if (file.IsOpen() && GetFileType(Handle(file)) != FILE_TYPE_DISK) {
        problem = {FileError::NotRegular};
        return {};
    }
    return file;
}

// A folder is no file to read or replace; the attributes tell before an
// open fails with a mere "access denied".
bool IsFolder(const std::string& path)
{
    const DWORD attributes = Files().Attributes(path.c_str());
    // When the attributes cannot be read, the path is not treated as a folder, so the open that
    // follows reports the real error.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

FileProblem FileProblemOf(int systemCode) { return ProblemOf(static_cast<DWORD>(systemCode)); }

FileProblem LastFileProblem() { return LastProblem(); }

// In UTF-8, as every text the store gives: the system's messages are in its
// own language, whose letters the code page may lack.
std::string FileProblem::SystemMessage() const
{
    wchar_t buffer[512] = {};
    // IGNORE_INSERTS keeps placeholders in the message unfilled, since there are no arguments;
    // language 0 lets the system choose; a failure returns length 0, which gives an empty text.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(SystemCode), 0, buffer, 512, nullptr);
    std::string message = Utf8FromWide(std::wstring_view(buffer, length));
    // Trailing line breaks, periods and spaces are cut, so "Access is denied.\r\n" becomes "Access
    // is denied" and fits inside a larger report.
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.' || message.back() == ' ')) {
        message.pop_back();
    }
    // With no system text, the number alone is shown, such as "error 32".
    return message.empty() ? "error " + std::to_string(SystemCode) : message;
}

void PlatformFile::Discard() noexcept
{
    if (IsOpen()) {
        Files().Close(reinterpret_cast<HANDLE>(std::exchange(native_, Closed)));
    }
}

PlatformFile PlatformFile::OpenForReading(const std::string& path, FileProblem& problem)
{
    if (IsFolder(path)) {
        problem = {FileError::NotRegular};
        return {};
    }
    PlatformFile file = OpenRetrying(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    // The problem is taken right after the open, before OnlyRegular's GetFileType can change the
    // last error.
    problem = file.IsOpen() ? FileProblem{} : LastProblem();
    return OnlyRegular(std::move(file), problem);
}

bool PlatformFile::Identity(FileSnapshot& identity) const { return IdentityOf(Handle(*this), identity); }

long PlatformFile::ReadSome(char* buffer, std::size_t size, FileProblem* problem) const
{
    DWORD count = 0;
    // The request is capped at ReadChunkSize before it is narrowed to DWORD; ReadWholeFile loops,
    // so a short read is expected.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, ReadChunkSize));
    if (!Files().Read(Handle(*this), buffer, chunk, count)) {
        if (problem != nullptr) {
            *problem = LastProblem();
        }
        return -1;
    }
    // Success with a count of 0 means end of file, matching the Linux version.
    return static_cast<long>(count);
}

bool PlatformFile::WriteAll(std::string_view text, FileProblem& problem) const
{
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), LargestWrite));
        if (!Files().Write(Handle(*this), text.data(), size, written)) {
            problem = LastProblem();
            return false;
        }
        // A write that succeeds but takes no bytes would loop forever, so it is reported as a full
        // disk.
        if (written == 0) {
            problem = {FileError::DiskFull, ERROR_DISK_FULL};
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

bool PlatformFile::Flush(FileProblem& problem) const
{
    if (!Files().Flush(Handle(*this))) {
        problem = LastProblem();
        return false;
    }
    return true;
}

bool PlatformFile::Close(FileProblem& problem)
{
    if (!IsOpen()) {
        return true;
    }
    // As on Linux, the handle is marked Closed before CloseHandle, so a failed close is never
    // retried.
    if (!Files().Close(reinterpret_cast<HANDLE>(std::exchange(native_, Closed)))) {
        problem = LastProblem();
        return false;
    }
    return true;
}

// Any entry whose attributes can be read counts, folders and links included; a failure for any
// reason reads as absent.
bool FileExists(const std::string& path) { return Files().Attributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace bootwell
