#include "store/digest/Digest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {
namespace {

std::optional<std::string> WholeText(DigestAlgorithm algorithm, std::string_view text)
{
    Digest digest(algorithm);
    digest.Update(text);
    return digest.FinishHex();
}

const char* NameOf(DigestAlgorithm algorithm) { return algorithm == DigestAlgorithm::Md5 ? "MD5" : "SHA-256"; }

TEST(Digest, GivesThePublishedDigests)
{
    const struct {
        DigestAlgorithm algorithm;
        std::string text;
        const char* digest;
    } examples[] = {
        // FIPS 180-4's examples, and a NUL, which a manifest digests like any byte.
        {DigestAlgorithm::Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {DigestAlgorithm::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {DigestAlgorithm::Sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {DigestAlgorithm::Sha256,
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstn"
         "opqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {DigestAlgorithm::Sha256, std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {DigestAlgorithm::Sha256, std::string("abc\0", 4),
         "dc1114cd074914bd872cc1f9a23ec910ea2203bc79779ab2e17da25782a624fc"},
        // RFC 1321's test suite.
        {DigestAlgorithm::Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {DigestAlgorithm::Md5, "a", "0cc175b9c0f1b6a831c399e269772661"},
        {DigestAlgorithm::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {DigestAlgorithm::Md5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {DigestAlgorithm::Md5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {DigestAlgorithm::Md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {DigestAlgorithm::Md5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(testing::Message() << NameOf(example.algorithm) << " of " << example.text.size() << " bytes");
        EXPECT_EQ(WholeText(example.algorithm, example.text), example.digest);
        const bool sha256 = example.algorithm == DigestAlgorithm::Sha256;
        EXPECT_EQ(sha256 ? Sha256Hex(example.text) : Md5Hex(example.text), example.digest);
    }
}

// Pieces as a pass hands them over: split anywhere, within a block or across
// one, empty ones among them.
TEST(Digest, GivesTheWholeTextsDigestForEverySplitIntoPieces)
{
    std::string text;
    // More than two of the 64-byte blocks that both digests work in, bytes
    // above 127 among them.
    for (int i = 0; i < 150; ++i) {
        text.push_back(static_cast<char>(i * 97 + 13));
    }
    const std::string_view whole(text);
    for (const DigestAlgorithm algorithm : {DigestAlgorithm::Md5, DigestAlgorithm::Sha256}) {
        SCOPED_TRACE(NameOf(algorithm));
        const std::optional<std::string> expected = WholeText(algorithm, whole);
        ASSERT_TRUE(expected);
        Digest digest(algorithm);
        for (std::size_t first = 0; first <= whole.size(); ++first) {
            for (std::size_t second = first; second <= whole.size(); ++second) {
                digest.Update(whole.substr(0, first));
                digest.Update(whole.substr(first, second - first));
                digest.Update(whole.substr(second));
                ASSERT_EQ(digest.FinishHex(), expected) << "pieces end at " << first << " and " << second;
            }
        }
    }
}

// Two texts that share their start, told apart anywhere: within a block or
// across one, at either end. The fork and the digest it came from go on
// apart, each to its own text's digest, and a fork of a fresh digest starts
// from nothing.
TEST(Digest, ForkGoesOnFromTheSharedStartApartFromItsOrigin)
{
    std::string first;
    for (int i = 0; i < 150; ++i) {
        first.push_back(static_cast<char>(i * 97 + 13));
    }
    const std::string second = first + "and a tail of its own";
    for (const DigestAlgorithm algorithm : {DigestAlgorithm::Md5, DigestAlgorithm::Sha256}) {
        SCOPED_TRACE(NameOf(algorithm));
        for (const std::size_t shared :
             {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{100}, first.size()}) {
            Digest digest(algorithm);
            digest.Update(std::string_view(first).substr(0, shared));
            Digest fork = digest.Fork();
            fork.Update(std::string_view(second).substr(shared));
            digest.Update(std::string_view(first).substr(shared));
            EXPECT_EQ(fork.FinishHex(), WholeText(algorithm, second)) << "shared " << shared;
            EXPECT_EQ(digest.FinishHex(), WholeText(algorithm, first)) << "shared " << shared;
        }
    }
}

TEST(Digest, GivesTheLongPublishedDigestFedInUnevenPieces)
{
    const std::string text(1'000'000, 'a');
    const std::string_view rest(text);
    Digest digest(DigestAlgorithm::Sha256);
    for (std::size_t at = 0, piece = 1; at < rest.size(); at += piece, piece = piece * 3 % 8191 + 1) {
        digest.Update(rest.substr(at, piece));
    }
    EXPECT_EQ(digest.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, StartsAfreshForTheNextTextOnceFinished)
{
    for (const DigestAlgorithm algorithm : {DigestAlgorithm::Md5, DigestAlgorithm::Sha256}) {
        SCOPED_TRACE(NameOf(algorithm));
        Digest digest(algorithm);
        digest.Update("first text");
        ASSERT_EQ(digest.FinishHex(), WholeText(algorithm, "first text"));
        digest.Update("a");
        digest.Update(std::string_view());  // a piece that points nowhere
        digest.Update("bc");
        EXPECT_EQ(digest.FinishHex(), WholeText(algorithm, "abc"));
        // Nothing fed since: the digest of the empty text, as often as asked.
        EXPECT_EQ(digest.FinishHex(), WholeText(algorithm, ""));
        EXPECT_EQ(digest.FinishHex(), WholeText(algorithm, ""));
    }
}

TEST(Md5Hex, DigestsAPasswordUpToItsNul)
{
    EXPECT_EQ(Md5Hex(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace bootwell
