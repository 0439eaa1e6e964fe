#include "store/Md5Digest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace bootwell {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0x0f];
    }
    return hex;
}

std::string OpenSslMd5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr), 1);
    return Hex(digest, length);
}

TEST(Md5Digest, GivesTheRfc1321TestSuiteDigests)
{
    const struct {
        const char* text;
        const char* digest;
    } suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& entry : suite) {
        EXPECT_EQ(Md5Hex(entry.text), entry.digest) << '"' << entry.text << '"';
    }
}

TEST(Md5Digest, AgreesWithOpenSslOnEveryLengthAndAnySplit)
{
    std::mt19937 random(1321);
    std::uniform_int_distribution<int> byte(1, 255);
    for (std::size_t length = 0; length <= 300; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(static_cast<char>(byte(random)));
        }
        const std::string expected = OpenSslMd5Hex(text);
        EXPECT_EQ(Md5Hex(text), expected) << "length " << length;

        // Fed in random pieces, blocks that straddle updates come out the same.
        Md5Digest context;
        for (std::size_t at = 0; at < length;) {
            const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, length - at)(random);
            context.Update(reinterpret_cast<const uint8_t*>(text.data()) + at, piece);
            at += piece;
        }
        const Md5Digest::Digest digest = context.Finalise();
        EXPECT_EQ(Hex(digest.data(), digest.size()), expected) << "length " << length;
    }
}

TEST(Md5Digest, StartsAfreshAfterFinalise)
{
    Md5Digest context;
    const std::string first = "first password";
    context.Update(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    context.Finalise();
    const std::string second = "abc";
    context.Update(reinterpret_cast<const uint8_t*>(second.data()), second.size());
    const Md5Digest::Digest digest = context.Finalise();
    EXPECT_EQ(Hex(digest.data(), digest.size()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5Digest, DigestsAPasswordUpToItsNul)
{
    EXPECT_EQ(Md5Hex(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace bootwell
