#pragma once

#include "store/files/FileProblem.h"
#include "store/files/FileSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace bootwell {

// An open file: a descriptor, or a Windows HANDLE; closed when it goes away.
class PlatformFile {
public:
    using Native = std::intptr_t;
    // -1 is both a closed descriptor and INVALID_HANDLE_VALUE.
    static constexpr Native Closed = -1;

    PlatformFile() = default;
    explicit PlatformFile(Native native) : native_(native) {}
    PlatformFile(PlatformFile&& other) noexcept : native_(std::exchange(other.native_, Closed)) {}
    PlatformFile& operator=(PlatformFile&& other) noexcept
    {
        if (this != &other) {
            Discard();
            native_ = std::exchange(other.native_, Closed);
        }
        return *this;
    }
    ~PlatformFile() { Discard(); }

    PlatformFile(const PlatformFile&) = delete;
    PlatformFile& operator=(const PlatformFile&) = delete;

    // Opening never blocks (a named pipe waits for no writer) and takes only
    // regular files; a file another process holds is waited for a little.
    static PlatformFile OpenForReading(const std::string& path, FileProblem& problem);

    bool IsOpen() const { return native_ != Closed; }
    Native Get() const { return native_; }
    // Lets go of the handle without closing it, for whoever takes it over.
    Native Release() { return std::exchange(native_, Closed); }

    // Who the file is now.
    bool Identity(FileSnapshot& identity) const;
    // Up to `size` bytes; 0 at the end, below 0 on an error, which
    // `problem`, when given, then tells.
    long ReadSome(char* buffer, std::size_t size, FileProblem* problem = nullptr) const;
    bool WriteAll(std::string_view text, FileProblem& problem) const;
    bool Flush(FileProblem& problem) const;
    // The file is closed afterwards even when closing reports an error.
    bool Close(FileProblem& problem);

private:
    void Discard() noexcept;

    Native native_ = Closed;
};

// The platform's error code (errno, GetLastError()) in the store's terms,
// and the last one the calling thread met.
FileProblem FileProblemOf(int systemCode);
FileProblem LastFileProblem();

// Whether anything, a link too, has that name.
bool FileExists(const std::string& path);

// What a file's text is read in: each read takes one chunk.
inline constexpr std::size_t ReadChunkSize = 64 * 1024;

}  // namespace bootwell
