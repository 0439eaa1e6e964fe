#include "store/Md5Digest.h"

#include <gtest/gtest.h>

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
