/*
 * Checks that a Digest set to MD5 and Md5Hex give no result while test::FipsOnlyDigests is alive,
 * including a fork taken partway through a text, and that the same Digest works again once that
 * scope ends.
 */
#include "store/digest/Digest.h"
#include "tests/support/FipsOnlyDigests.h"

#include <gtest/gtest.h>

#include <optional>

namespace bootwell {
namespace {

TEST(DigestWithoutMd5, GivesNoDigestRatherThanAWrongOne)
{
    Digest digest(DigestAlgorithm::Md5);
    {
        const test::FipsOnlyDigests fipsOnly;
        digest.Update("secret");
        EXPECT_EQ(digest.FinishHex(), std::nullopt);
        digest.Update("secret");
        EXPECT_EQ(digest.FinishHex(), std::nullopt);
        EXPECT_EQ(Md5Hex("secret"), "");
        digest.Update("sec");
        // The fork is taken after a partial Update, so the fork and the original must each refuse.
        Digest fork = digest.Fork();
        fork.Update("ret");
        EXPECT_EQ(fork.FinishHex(), std::nullopt);
        EXPECT_EQ(digest.FinishHex(), std::nullopt);
    }
    // The next text is digested where MD5 is offered again.
    digest.Update("secret");
    EXPECT_EQ(digest.FinishHex(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
}

}  // namespace
}  // namespace bootwell
