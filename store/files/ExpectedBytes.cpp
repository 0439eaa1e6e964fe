/*
 * Compares a file's bytes, read a chunk at a time, with expected pieces, keeping the first
 * mismatch.
 */
#include "store/files/ExpectedBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace bootwell {

ExpectedBytes::ExpectedBytes(Reader read, std::size_t chunkSize) : read_(std::move(read)), chunk_(chunkSize) {}

void ExpectedBytes::Expect(std::string_view piece)
{
    while (same_ && !piece.empty()) {
        if (offset_ == filled_ && !Fill()) {
            same_ = false;  // the file ends before the expected bytes do
            return;
        }
        // A piece longer than the chunk's rest is compared across several reads.
        const std::size_t n = std::min(piece.size(), filled_ - offset_);
        same_ = std::memcmp(chunk_.data() + offset_, piece.data(), n) == 0;
        offset_ += n;
        piece.remove_prefix(n);
    }
}

Comparison ExpectedBytes::Result()
{
    // Any byte left after the last piece, in this chunk or the next, makes the file Changed.
    if (same_ && (offset_ < filled_ || Fill())) {
        same_ = false;  // more than expected
    }
    // A read error outranks either answer.
    if (unreadable_) {
        return Comparison::Unreadable;
    }
    return same_ ? Comparison::Same : Comparison::Changed;
}

bool ExpectedBytes::Fill()
{
    const long count = read_(chunk_.data(), chunk_.size());
    offset_ = 0;
    // After an error no byte is counted, so no stale chunk is compared.
    filled_ = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (count < 0) {
        unreadable_ = true;
        return false;
    }
    if (std::memchr(chunk_.data(), '\0', filled_) != nullptr) {
        same_ = false;
        return false;
    }
    return count > 0;
}

}  // namespace bootwell
