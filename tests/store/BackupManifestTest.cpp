#include "store/BackupManifest.h"

#include "store/digest/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

const std::string Before = Sha256Hex("before");
const std::string After = Sha256Hex("after");

TEST(BackupManifest, NamesEachFileWithItsDigestsAndReadsThemBack)
{
    const std::vector<BackupEntry> entries = {{"domain.cfg", Before, After}, {"userauth.cfg", After, Before}};

    const std::string text = ManifestText(entries);

    EXPECT_EQ(text,
              "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n"
              "domain.cfg " +
                  Before + " " + After + "\nuserauth.cfg " + After + " " + Before + "\n");
    EXPECT_EQ(ParseManifest(text), entries);
    // Back from an editor that wrote CR LF.
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    EXPECT_EQ(ParseManifest(crlf), entries);
}

TEST(BackupManifest, RefusesAnyLineItCannotTrust)
{
    const std::string digests = " " + Before + " " + After;
    const std::string refused[] = {
        "domain.cfg " + Before,                              // a digest missing
        "domain.cfg" + digests + " extra",                   // one field too many
        "domain.cfg " + Before.substr(1) + " " + After,      // a digest too short
        "domain.cfg " + std::string(64, 'A') + " " + After,  // not lower case
        "../domain.cfg" + digests,
        "conf/domain.cfg" + digests,
        "conf\\domain.cfg" + digests,
        "C:domain.cfg" + digests,
        ".." + digests,
        "manifest.txt" + digests,
        "domain.cfg" + digests + "\ndomain.cfg" + digests,  // a file twice
        digests,
    };
    for (const std::string& text : refused) {
        EXPECT_FALSE(ParseManifest(text)) << text;
    }
}

}  // namespace
}  // namespace bootwell
