/*
 * Computes the MD5 digest of a byte stream that is fed through any number of Update calls and
 * closed by Finalise. Update adds the message length in bits to bitCount_ and hands the bytes, the
 * partly filled buffer_ and the waiting count to FeedDigestBlocks, with Transform as the block
 * callback. Finalise feeds padding and the 8-byte length through Update and writes the four state
 * words little-endian. It then wipes the state, buffer and count and calls Initialise, so the
 * object can hash again. Md5Hex runs one such pass over a text up to its first NUL and returns the
 * digest as lower-case hex from LowerHex.
 */
#include "store/Md5Digest.h"

#include "store/DigestBlocks.h"

namespace bootwell {

namespace {

// Overwrites memory in a way the compiler may not drop as a dead store: a
// password's traces must not outlive the digest.
void Wipe(void* memory, std::size_t size)
{
    volatile auto* bytes = static_cast<volatile uint8_t*>(memory);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = 0;
    }
}

// Every shift passed below lies between 4 and 23, so neither shift of x reaches 32.
constexpr uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

constexpr uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
constexpr uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
constexpr uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template <uint32_t (*Round)(uint32_t, uint32_t, uint32_t)>
void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t)
{
    // Adds a round function of the other three words, a message word and a constant to a, rotates
    // the sum, then adds b.
    a = b + RotateLeft(a + Round(b, c, d) + x + t, s);
}

// Digest bytes, the bit count and message words all go lowest byte first.
void StoreLittleEndian(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t LoadLittleEndian(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

Md5Digest::Md5Digest() { Initialise(); }

// The wipe runs even when Finalise never did, so a partial message does not remain in freed
// memory.
Md5Digest::~Md5Digest()
{
    Wipe(state_.data(), sizeof state_);
    Wipe(bitCount_.data(), sizeof bitCount_);
    Wipe(buffer_.data(), sizeof buffer_);
}

void Md5Digest::Initialise()
{
    state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // buffer_ is left as it is; the waiting byte count comes from bitCount_, so a zero count means
    // no buffered bytes are used.
    bitCount_ = {0, 0};
}

void Md5Digest::Update(const uint8_t* bytes, std::size_t count)
{
    // Bytes already waiting in buffer_, taken from the count before this call adds to it.
    const std::size_t waiting = (bitCount_[0] >> 3) & (DigestBlockSize - 1);
    // The count is kept modulo 2^64, low word first.
    const uint64_t bits =
        (static_cast<uint64_t>(bitCount_[1]) << 32 | bitCount_[0]) + (static_cast<uint64_t>(count) << 3);
    bitCount_[0] = static_cast<uint32_t>(bits);
    bitCount_[1] = static_cast<uint32_t>(bits >> 32);

    FeedDigestBlocks(buffer_, waiting, bytes, count, [this](const uint8_t* block) { Transform(block); });
}

Md5Digest::Digest Md5Digest::Finalise()
{
    // The length is captured before padding, because the Update calls below raise bitCount_.
    uint8_t length[8];
    StoreLittleEndian(bitCount_[0], length);
    StoreLittleEndian(bitCount_[1], length + 4);

    const std::size_t waiting = (bitCount_[0] >> 3) & (DigestBlockSize - 1);
    // The padding is sized from the waiting count so that the 8 length bytes close the last block.
    Update(DigestPadding.data(), DigestPaddingLength(waiting));
    Update(length, sizeof length);

    Digest digest{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        StoreLittleEndian(state_[i], digest.data() + 4 * i);
    }
    Wipe(state_.data(), sizeof state_);
    Wipe(bitCount_.data(), sizeof bitCount_);
    Wipe(buffer_.data(), sizeof buffer_);
    Wipe(length, sizeof length);
    // Ready for another message, so that reuse cannot go on from a zeroed state.
    Initialise();
    return digest;
}

void Md5Digest::Transform(const uint8_t* block)
{
    uint32_t x[16];
    // The block is read as 16 little-endian words.
    for (std::size_t i = 0; i < 16; ++i) {
        x[i] = LoadLittleEndian(block + 4 * i);
    }
    uint32_t a = state_[0];
    uint32_t b = state_[1];
    uint32_t c = state_[2];
    uint32_t d = state_[3];

    // Four rounds of 16 steps follow, each round with its own function, word order and shifts, and
    // each step writing the next register in turn.
    Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
    Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
    Step<F>(c, d, a, b, x[2], 17, 0x242070db);
    Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
    Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
    Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
    Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
    Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
    Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
    Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
    Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
    Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
    Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
    Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
    Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
    Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

    Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
    Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
    Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
    Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
    Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
    Step<G>(d, a, b, c, x[10], 9, 0x02441453);
    Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
    Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
    Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
    Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
    Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
    Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
    Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
    Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
    Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
    Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

    Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
    Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
    Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
    Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
    Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
    Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
    Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
    Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
    Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
    Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
    Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
    Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
    Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
    Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
    Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
    Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

    Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
    Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
    Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
    Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
    Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
    Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
    Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
    Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
    Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
    Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
    Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
    Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
    Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
    Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
    Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
    Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

    // The block's result is added to the state rather than stored, so each block builds on the
    // ones before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    // The message words are wiped, since they may hold password bytes.
    Wipe(x, sizeof x);
}

std::string Md5Hex(std::string_view text)
{
    text = text.substr(0, text.find('\0'));  // the text ends at its NUL, as a password does
    Md5Digest context;
    context.Update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Md5Digest::Digest digest = context.Finalise();
    std::string hex = LowerHex(digest.data(), digest.size());
    // The binary digest is wiped, so only the hex text leaves this function.
    Wipe(digest.data(), digest.size());
    return hex;
}

}  // namespace bootwell
