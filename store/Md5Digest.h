#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bootwell {

// MD5 as published in RFC 1321, kept here because the server's user file
// stores passwords as "{md5}" and this digest in lower-case hexadecimal.
class Md5Digest {
public:
    using Digest = std::array<uint8_t, 16>;

    Md5Digest();
    ~Md5Digest();

    void Update(const uint8_t* bytes, std::size_t count);
    // Writes the digest and clears the whole context.
    Digest Finalise();

private:
    void Initialise();
    void Transform(const uint8_t* block);

    std::array<uint32_t, 4> state_{};
    std::array<uint32_t, 2> bitCount_{};  // low word first
    std::array<uint8_t, 64> buffer_{};
};

// The 32 lower-case hexadecimal digits of the text's MD5 digest.
std::string Md5Hex(std::string_view text);

}  // namespace bootwell
