#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace bootwell {

enum class Comparison { Same, Changed, Unreadable };

// Compares what is read from a file with the bytes it is expected to hold,
// one expected piece at a time, reading no more than a chunk ahead. A save
// uses it to check that the file still holds the bytes it was read with.
class ExpectedBytes {
public:
    // Reads the file's next bytes into the buffer: how many (0 at its end),
    // or below 0 on an error.
    using Reader = std::function<long(char* buffer, std::size_t size)>;

    ExpectedBytes(Reader read, std::size_t chunkSize);

    void Expect(std::string_view piece);

    // Whether the file held the expected bytes and nothing after them.
    Comparison Result();

private:
    // The next chunk of the file; false at its end, on a read error, or
    // with a NUL byte, which the file read had not.
    bool Fill();

    Reader read_;
    std::vector<char> chunk_;
    std::size_t offset_ = 0;
    std::size_t filled_ = 0;
    bool same_ = true;
    bool unreadable_ = false;
};

}  // namespace bootwell
