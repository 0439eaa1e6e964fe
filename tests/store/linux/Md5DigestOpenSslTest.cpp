/*
 * Checks Md5Digest against OpenSSL's one-shot EVP MD5 on random texts of every length from 0 to
 * 300, fed whole and then in random pieces. The seed is fixed, so any failing length repeats on
 * every run.
 */
#include "store/Md5Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace bootwell {
namespace {

// Reference digest; the expectations check that EVP_Digest succeeded and wrote exactly the
// digest's size.
Md5Digest::Digest OpenSslMd5(const std::string& text)
{
    Md5Digest::Digest digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr), 1);
    EXPECT_EQ(length, digest.size());
    return digest;
}

TEST(Md5Digest, AgreesWithOpenSslOnEveryLengthAndAnySplit)
{
    std::mt19937 random(1321);
    // Bytes 1 to 255, so no zero byte occurs in these texts.
    std::uniform_int_distribution<int> byte(1, 255);
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(byte(random)));
        }
        const Md5Digest::Digest expected = OpenSslMd5(text);
        Md5Digest whole;
        whole.Update(reinterpret_cast<const uint8_t*>(text.data()), length);
        EXPECT_EQ(whole.Finalise(), expected) << "length " << length;

        // Fed in random pieces, blocks that straddle updates come out the same.
        Md5Digest context;
        for (std::size_t at = 0; at < length;) {
            // A piece may be empty or take all that is left, so empty updates and single whole
            // updates both occur.
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, length - at)(random);
            context.Update(reinterpret_cast<const uint8_t*>(text.data()) + at, piece);
            at += piece;
        }
        EXPECT_EQ(context.Finalise(), expected) << "length " << length;
    }
}

}  // namespace
}  // namespace bootwell
