#include "text/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    // RFC 4648, section 10, and SMTP's AUTH PLAIN answer with its NUL bytes.
    const struct {
        std::string bytes;
        std::string text;
    } vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0admin\0secret", 13), "AGFkbWluAHNlY3JldA=="},
        {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(Base64Encode(v.bytes), v.text) << v.text;
        EXPECT_EQ(Base64Decode(v.text), v.bytes) << v.text;
    }
}

TEST(Base64, RefusesWhatIsNoEncoding)
{
    for (const char* text : {"Zg=", "Zg", "Z===", "=Zg=", "Zg==Zg==", "Zm9v!", "Zm 9", "Zg=a"}) {
        EXPECT_FALSE(Base64Decode(text)) << text;
    }
}

}  // namespace
}  // namespace bootwell
