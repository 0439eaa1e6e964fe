#include "store/tables/DecimalText.h"

#include <gtest/gtest.h>

namespace bootwell {
namespace {

TEST(DecimalText, ReadsAsTheServerWroteIt)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"", 0},           {"0", 0},   {"2048", 2048},      {"2048abc", 2048},           {"abc", 0},
        {"  \t25x", 25},   {"+7", 7},  {"-1", 4294967295U}, {"4294967295", 4294967295U}, {"4294967296", 0},
        {"4294967297", 1}, {"- 5", 0}, {"12 34", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(DecimalText, WritesPlainDigits)
{
    EXPECT_EQ(WriteDecimal(0), "0");
    EXPECT_EQ(WriteDecimal(4294967295U), "4294967295");
}

}  // namespace
}  // namespace bootwell
