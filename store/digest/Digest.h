#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bootwell {

enum class DigestAlgorithm {
    Md5,     // the server's stored passwords: "{md5}" and the digest in hexadecimal
    Sha256,  // a backup's manifest names each file's text by it
};

// The digest of a text that comes in pieces, made by the platform (libcrypto
// on Linux, CNG on Windows): a pass that already reads or writes the text
// feeds each piece as it goes, so the digest costs no copy and no pass of its
// own.
//
//     Digest digest(DigestAlgorithm::Sha256);
//     digest.Update(head);
//     digest.Update(tail);
//     const std::optional<std::string> hex = digest.FinishHex();
class Digest {
public:
    explicit Digest(DigestAlgorithm algorithm);

    // Adds the text's next piece, of any length, none too.
    void Update(std::string_view piece);

    // A digest that goes on from the pieces added so far, apart from this
    // one: of two texts that begin alike, the start they share is read once.
    // It fails wherever this one would, and where the platform cannot copy
    // the state.
    Digest Fork() const;

    // The digest of the pieces since the start or the last FinishHex, in
    // lower-case hexadecimal, and a fresh start for another text. Nothing when
    // the platform failed at any step (it may offer no MD5 at all, as a system
    // in FIPS mode does): no digest ever stands for a text it was not made of.
    std::optional<std::string> FinishHex();

private:
    // The platform's own state of one text's digest, and its steps, each of
    // which says whether it worked (DigestLinux.cpp, DigestWin32.cpp).
    struct Context;
    struct ContextEnd {
        void operator()(Context* context) const;
    };
    using ContextHandle = std::unique_ptr<Context, ContextEnd>;
    static ContextHandle Start(DigestAlgorithm algorithm);
    static ContextHandle Copy(const Context& context);
    static bool Add(Context& context, std::string_view piece);
    static bool Finish(Context& context, std::span<uint8_t> digest);

    // The context of the text under way, started with its first piece.
    Context* Active();

    DigestAlgorithm algorithm_;
    ContextHandle context_;
    bool failed_ = false;
};

// The 64 lower-case hexadecimal digits of the text's SHA-256 digest; empty
// when the platform could not make it, which no digest equals.
std::string Sha256Hex(std::string_view text);

// The 32 lower-case hexadecimal digits of the MD5 digest of the text up to
// its first NUL, as the server reads a password; empty when the platform
// could not make it.
std::string Md5Hex(std::string_view text);

}  // namespace bootwell
