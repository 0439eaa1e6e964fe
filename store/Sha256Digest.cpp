/*
 * Computes SHA-256 incrementally. Update counts the bytes and lets FeedDigestBlocks pass each
 * whole block to Transform, with a partial block waiting in buffer_. Finalise feeds the padding
 * and the big-endian bit length through Update, then reads the state out big-endian and resets.
 * Sha256Hex wraps one message into lower-case hex.
 */
#include "store/Sha256Digest.h"

#include "store/DigestBlocks.h"

namespace bootwell {

namespace {

// One constant for each of Transform's 64 rounds, indexed by round.
constexpr std::array<uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Every call passes n between 2 and 25, so neither shift reaches 32.
constexpr uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t LoadBigEndian(const uint8_t* in)
{
    // The first byte is the most significant: bytes 01 02 03 04 give 0x01020304.
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 | static_cast<uint32_t>(in[2]) << 8 |
           static_cast<uint32_t>(in[3]);
}

void StoreBigEndian(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

}  // namespace

Sha256Digest::Sha256Digest() { Initialise(); }

void Sha256Digest::Initialise()
{
    state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // A fresh length makes the object ready for a new message.
    length_ = 0;
}

void Sha256Digest::Update(std::string_view bytes)
{
    // Taken before length_ grows: the bytes of earlier calls still waiting in buffer_. For
    // example, length_ 70 leaves 6 waiting.
    const auto waiting = static_cast<std::size_t>(length_ % DigestBlockSize);
    length_ += bytes.size();
    FeedDigestBlocks(buffer_, waiting, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                     [this](const uint8_t* block) { Transform(block); });
}

Sha256Digest::Digest Sha256Digest::Finalise()
{
    // Wraps modulo 2^64, as the length is defined to.
    const uint64_t bits = length_ * 8;
    uint8_t length[8];
    StoreBigEndian(static_cast<uint32_t>(bits >> 32), length);
    StoreBigEndian(static_cast<uint32_t>(bits), length + 4);

    // The padding must leave exactly eight bytes in the last block for the length. For example, 3
    // bytes waiting take 53 bytes of padding, since 3 + 53 + 8 = 64.
    const auto waiting = static_cast<std::size_t>(length_ % DigestBlockSize);
    Update(std::string_view(reinterpret_cast<const char*>(DigestPadding.data()), DigestPaddingLength(waiting)));
    Update(std::string_view(reinterpret_cast<const char*>(length), sizeof length));

    Digest digest{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        StoreBigEndian(state_[i], digest.data() + 4 * i);
    }
    // Resets so the same object can hash another message.
    Initialise();
    return digest;
}

void Sha256Digest::Transform(const uint8_t* block)
{
    std::array<uint32_t, 64> w{};
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = LoadBigEndian(block + 4 * i);
    }
    // Each of the remaining 48 schedule words mixes four earlier words.
    for (std::size_t i = 16; i < w.size(); ++i) {
        const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }

    // Rounds work on a copy whose result is added to state_ afterwards.
    std::array<uint32_t, 8> v = state_;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const uint32_t s1 = RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
        const uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const uint32_t t1 = v[7] + s1 + choice + RoundConstants[i] + w[i];
        const uint32_t s0 = RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
        const uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const uint32_t t2 = s0 + majority;
        // Shifts the eight working words down one place: a new first word, and the fifth word
        // takes the old fourth plus t1.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t i = 0; i < state_.size(); ++i) {
        state_[i] += v[i];
    }
}

std::string Sha256Hex(std::string_view bytes)
{
    Sha256Digest context;
    context.Update(bytes);
    const Sha256Digest::Digest digest = context.Finalise();
    return LowerHex(digest.data(), digest.size());
}

}  // namespace bootwell
