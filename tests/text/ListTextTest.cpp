#include "text/ListText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {
namespace {

TEST(ListText, CommasBetweenAndAnAndBeforeTheLastWhereTheSentenceWantsIt)
{
    const struct {
        std::vector<std::string_view> items;
        const char* withCommas;
        const char* withAnd;
    } cases[] = {
        {{}, "", ""},
        {{"a"}, "a", "a"},
        {{"a", "b"}, "a, b", "a and b"},
        {{"a", "b", "c"}, "a, b, c", "a, b and c"},
        // An empty item is an item: its separators stay.
        {{"", "b"}, ", b", " and b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommaListed(c.items), c.withCommas);
        EXPECT_EQ(AndListed(c.items), c.withAnd);
    }
    EXPECT_EQ(CommaListed(std::vector<std::string>{"domain.cfg", "userauth.cfg"}), "domain.cfg, userauth.cfg");
}

}  // namespace
}  // namespace bootwell
