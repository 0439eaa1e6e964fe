/*
 * Hashes text in pieces and returns the result as lowercase hex. The context starts only on first
 * use. A failed start or add sets failed_, after which Update does nothing and FinishHex returns
 * nothing. FinishHex clears both fields, so the same object can hash again.
 */
#include "store/digest/Digest.h"

#include <array>
#include <cstddef>

namespace bootwell {

namespace {

constexpr std::size_t Md5Size = 16;
constexpr std::size_t Sha256Size = 32;
constexpr std::size_t LargestSize = Sha256Size;

constexpr std::size_t SizeOf(DigestAlgorithm algorithm)
{
    return algorithm == DigestAlgorithm::Md5 ? Md5Size : Sha256Size;
}

std::string LowerHex(std::span<const uint8_t> bytes)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        // Each byte becomes two digits, high nibble first: 0xA7 gives "a7".
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

std::string HexOrNothing(DigestAlgorithm algorithm, std::string_view text)
{
    Digest digest(algorithm);
    digest.Update(text);
    return digest.FinishHex().value_or(std::string());
}

}  // namespace

Digest::Digest(DigestAlgorithm algorithm) : algorithm_(algorithm) {}

Digest::Context* Digest::Active()
{
    // Once a start has failed, it is not retried until FinishHex clears failed_.
    if (!context_ && !failed_) {
        context_ = Start(algorithm_);
        failed_ = !context_;
    }
    return context_.get();
}

void Digest::Update(std::string_view piece)
{
    Context* context = Active();
    if (context != nullptr && !Add(*context, piece)) {
        context_.reset();
        failed_ = true;
    }
}

Digest Digest::Fork() const
{
    Digest fork(algorithm_);
    if (context_) {
        fork.context_ = Copy(*context_);
        fork.failed_ = !fork.context_;
    } else {
        fork.failed_ = failed_;
    }
    return fork;
}

std::optional<std::string> Digest::FinishHex()
{
    Context* context = Active();
    std::array<uint8_t, LargestSize> bytes{};
    // The array fits the largest digest; the span takes 16 bytes for MD5 and 32 for SHA-256.
    const std::span<uint8_t> digest(bytes.data(), SizeOf(algorithm_));
    const bool made = context != nullptr && Finish(*context, digest);
    context_.reset();
    failed_ = false;
    if (!made) {
        return std::nullopt;
    }
    return LowerHex(digest);
}

std::string Sha256Hex(std::string_view text) { return HexOrNothing(DigestAlgorithm::Sha256, text); }

std::string Md5Hex(std::string_view text)
{
    // Only the text before the first NUL is hashed; with no NUL, find gives npos and the whole
    // text is kept.
    return HexOrNothing(DigestAlgorithm::Md5, text.substr(0, text.find('\0')));
}

}  // namespace bootwell
