/*
 * Checks Sha256Digest against OpenSSL's one-shot EVP SHA-256 on fixed-seed random texts of every
 * length from 0 to 300, each fed whole and then in random pieces, including empty ones, through
 * Update's string form.
 */
#include "store/Sha256Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace bootwell {
namespace {

Sha256Digest::Digest OpenSslSha256(const std::string& text)
{
    Sha256Digest::Digest digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(length, digest.size());
    return digest;
}

TEST(Sha256Digest, AgreesWithOpenSslOnEveryLengthAndAnySplit)
{
    std::mt19937 random(1804);
    // Zero bytes are included; the string's size, not a terminator, sets the length.
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(byte(random)));
        }
        const Sha256Digest::Digest expected = OpenSslSha256(text);
        Sha256Digest whole;
        whole.Update(text);
        EXPECT_EQ(whole.Finalise(), expected) << "length " << length;

        // Fed in random pieces, blocks that straddle updates come out the same.
        Sha256Digest context;
        for (std::size_t at = 0; at < length;) {
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, length - at)(random);
            // substr with a length of 0 yields an empty view, so empty updates are fed too.
            context.Update(std::string_view(text).substr(at, piece));
            at += piece;
        }
        EXPECT_EQ(context.Finalise(), expected) << "length " << length;
    }
}

}  // namespace
}  // namespace bootwell
