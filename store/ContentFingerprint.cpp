/*
 * Computes SipHash over bytes fed in pieces of any size. Update packs the bytes into 64-bit
 * little-endian words and compresses each full word, holding up to seven leftover bytes in
 * pending_. Value finishes a copy of the state with those bytes, the length and the final rounds.
 * The state starts from the key mixed with fixed constants, and the default key is drawn once per
 * process, so fingerprints made with it mean something only within that process.
 */
#include "store/ContentFingerprint.h"

#include <bit>
#include <cstring>
#include <random>
#include <utility>

namespace bootwell {

namespace {

// Two rounds per word and four at the end give the 2-4 of SipHash-2-4.
constexpr int CompressionRounds = 2;
constexpr int FinalRounds = 4;

void Round(std::array<uint64_t, 4>& v)
{
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

// Reads eight bytes as a little-endian word on any host, and memcpy avoids an unaligned read. Byte
// 0 must end up lowest, so the big-endian loop shifts in byte 7 first.
uint64_t LittleEndianWord(const char* bytes)
{
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof(word));
    } else {
        for (int i = 7; i >= 0; --i) {
            word = (word << 8) | static_cast<unsigned char>(bytes[i]);
        }
    }
    return word;
}

}  // namespace

const ContentFingerprint::Key& ContentFingerprint::ProcessKey()
{
    // Built once, on the first call; the language runs this initialization only once even when
    // threads race to it.
    static const Key key = [] {
        std::random_device entropy;
        // Each key half joins two draws, one shifted into the high 32 bits.
        const auto draw = [&entropy] { return (uint64_t{entropy()} << 32) | entropy(); };
        return Key{draw(), draw()};
    }();
    return key;
}

// Each state word is a key half XORed with a fixed constant, so the same key always gives the same
// starting state.
ContentFingerprint::ContentFingerprint(const Key& key)
    : state_{key[0] ^ 0x736f6d6570736575ULL, key[1] ^ 0x646f72616e646f6dULL, key[0] ^ 0x6c7967656e657261ULL,
             key[1] ^ 0x7465646279746573ULL}
{
}

void ContentFingerprint::Compress(uint64_t word)
{
    // The word enters state_[3] before the rounds and state_[0] after them.
    state_[3] ^= word;
    for (int i = 0; i < CompressionRounds; ++i) {
        Round(state_);
    }
    state_[0] ^= word;
}

void ContentFingerprint::Update(std::string_view bytes)
{
    // First complete the word an earlier piece left unfinished.
    while (length_ % 8 != 0 && !bytes.empty()) {
        pending_ |= uint64_t{static_cast<unsigned char>(bytes.front())} << (8 * (length_ % 8));
        bytes.remove_prefix(1);
        if (++length_ % 8 == 0) {
            Compress(std::exchange(pending_, 0));
        }
    }
    while (bytes.size() >= 8) {
        Compress(LittleEndianWord(bytes.data()));
        bytes.remove_prefix(8);
        length_ += 8;
    }
    for (const char byte : bytes) {
        pending_ |= uint64_t{static_cast<unsigned char>(byte)} << (8 * (length_ % 8));
        ++length_;
    }
}

uint64_t ContentFingerprint::Value() const
{
    ContentFingerprint last = *this;
    // The last word holds the leftover bytes low and the length's low byte on top. pending_ holds
    // at most seven bytes, so the two never overlap. Working on a copy leaves this object ready
    // for more input.
    last.Compress(last.pending_ | (length_ << 56));
    // The XOR of 0xff into state_[2] is the finalization step that comes before the four last
    // rounds.
    last.state_[2] ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) {
        Round(last.state_);
    }
    return last.state_[0] ^ last.state_[1] ^ last.state_[2] ^ last.state_[3];
}

}  // namespace bootwell
