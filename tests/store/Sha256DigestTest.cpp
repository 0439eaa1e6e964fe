/*
 * Checks Sha256Hex against known digests, among them a million-byte input and an input that holds
 * a NUL. Also checks that a Sha256Digest context can be used again after Finalise.
 */
#include "store/Sha256Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace bootwell {
namespace {

TEST(Sha256Digest, GivesThePublishedExampleDigests)
{
    const struct {
        std::string text;
        const char* digest;
    } examples[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstn"
         "opqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The manifest digests every byte, a NUL among them.
        {std::string("abc\0", 4), "dc1114cd074914bd872cc1f9a23ec910ea2203bc79779ab2e17da25782a624fc"},
    };
    // The failure message gives the size rather than the text, because one input is a million
    // bytes long and another holds a NUL.
    for (const auto& example : examples) {
        EXPECT_EQ(Sha256Hex(example.text), example.digest) << example.text.size() << " bytes";
    }
}

// Finalise must reset the context. After it, "a" then "bc" digest as "abc", whose first and last
// bytes, 0xba and 0xad, match the "abc" hex above.
TEST(Sha256Digest, StartsAfreshAfterFinalise)
{
    Sha256Digest context;
    context.Update("first text");
    context.Finalise();
    context.Update("a");
    context.Update("bc");
    const Sha256Digest::Digest digest = context.Finalise();
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
}  // namespace bootwell
