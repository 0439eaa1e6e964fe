#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

// SHA-256 as published in FIPS 180-4. A backup's manifest names each file
// by the digest of its text before and after a run, so that undo can tell
// a file nobody touched since from one that was changed; the store links no
// crypto library, as with Md5Digest.
class Sha256Digest {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256Digest();

    void Update(std::string_view bytes);
    // Gives the digest and starts afresh for another message.
    Digest Finalise();

private:
    void Initialise();
    void Transform(const uint8_t* block);

    std::array<uint32_t, 8> state_{};
    uint64_t length_ = 0;  // bytes so far, modulo 2^64
    std::array<uint8_t, 64> buffer_{};
};

// The 64 lower-case hexadecimal digits of the bytes' SHA-256 digest.
std::string Sha256Hex(std::string_view bytes);

}  // namespace bootwell
