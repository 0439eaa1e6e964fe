#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace bootwell {

// A 64-bit keyed fingerprint of a byte stream (SipHash-2-4), fed piece by
// piece. Two texts that differ get the same fingerprint only by a chance
// of about 2^-64, however they were made, as long as the key stays secret:
// every process draws its own.
class ContentFingerprint {
public:
    using Key = std::array<uint64_t, 2>;

    // This process's key, drawn from the system's entropy on first use.
    static const Key& ProcessKey();

    explicit ContentFingerprint(const Key& key = ProcessKey());

    void Update(std::string_view bytes);
    // The fingerprint of everything fed so far; feeding may go on.
    uint64_t Value() const;

private:
    void Compress(uint64_t word);

    std::array<uint64_t, 4> state_{};
    uint64_t pending_ = 0;  // the bytes of an unfinished word, low byte first
    uint64_t length_ = 0;
};

}  // namespace bootwell
