#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace bootwell {

// What Md5Digest and Sha256Digest have in common: a message goes through
// in blocks of 64 bytes, and its end is marked by 0x80, zeros up to the
// last 8 bytes of a block, and there its length in bits.

inline constexpr std::size_t DigestBlockSize = 64;
using DigestBlock = std::array<uint8_t, DigestBlockSize>;

// 0x80 and as many zeros as any padding takes.
inline constexpr DigestBlock DigestPadding = {0x80};

// Adds `count` bytes to a message of which the first `waiting` bytes of an
// unfinished block are in `buffer`: each block that fills goes to
// `transform`, and what is left over waits in `buffer`.
template <typename Transform>
void FeedDigestBlocks(DigestBlock& buffer, std::size_t waiting, const uint8_t* bytes, std::size_t count,
                      Transform&& transform)
{
    std::size_t taken = 0;
    const std::size_t room = DigestBlockSize - waiting;
    if (count >= room) {
        std::memcpy(buffer.data() + waiting, bytes, room);
        transform(buffer.data());
        for (taken = room; taken + DigestBlockSize <= count; taken += DigestBlockSize) {
            transform(bytes + taken);
        }
        waiting = 0;
    }
    if (count > taken) {
        std::memcpy(buffer.data() + waiting, bytes + taken, count - taken);
    }
}

// How many bytes of DigestPadding a message takes whose last block holds
// `waiting` bytes, so that its length ends the block.
constexpr std::size_t DigestPaddingLength(std::size_t waiting)
{
    constexpr std::size_t lengthOffset = DigestBlockSize - 8;
    return waiting < lengthOffset ? lengthOffset - waiting : DigestBlockSize + lengthOffset - waiting;
}

// The digest's bytes as two lower-case hexadecimal digits each.
std::string LowerHex(const uint8_t* bytes, std::size_t count);

}  // namespace bootwell
