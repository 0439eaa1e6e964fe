/*
 * Tests ManifestText and ParseManifest. A manifest is a fixed heading line followed by one line
 * per kept file, and parsing classes a text as a valid run, as no run, or as a damaged run whose
 * entries are all dropped.
 */
#include "store/backups/BackupManifest.h"

#include "store/digest/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

// These are real digests of short texts, so every field is well-formed 64-character lowercase hex.
const std::string Before = Sha256Hex("before");
const std::string After = Sha256Hex("after");
const std::string Between = Sha256Hex("between");
const std::string Heading = "# file, SHA-256 of its text before the run, SHA-256 of what the run wrote\n";

using State = ParsedManifest::State;

TEST(BackupManifest, NamesEachFileWithItsDigestsAndReadsThemBack)
{
    // An entry holds a file name, the digest from before the run, and one or more later digests.
    // domain.cfg carries two later digests, which are written in order.
    const std::vector<BackupEntry> entries = {{"domain.cfg", Before, {After, Between}},
                                              {"userauth.cfg", After, {Before}}};

    const std::string text = ManifestText(entries);

    EXPECT_EQ(text, Heading + "domain.cfg " + Before + " " + After + " " + Between + "\nuserauth.cfg " + After + " " +
                        Before + "\n");
    EXPECT_EQ(ParseManifest(text).Is, State::Valid);
    EXPECT_EQ(ParseManifest(text).Entries, entries);
    // Back from an editor that wrote CR LF.
    std::string crlf;
    // Every LF becomes CR LF, and parsing must still give the same entries.
    for (const char c : text) {
        crlf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    EXPECT_EQ(ParseManifest(crlf).Entries, entries);
    // A run that names nothing yet is a run all the same.
    EXPECT_EQ(ParseManifest(Heading).Is, State::Valid);
}

TEST(BackupManifest, AFolderWithoutTheHeadingIsNoRun)
{
    // Empty text, an entry with no heading, a heading that follows another comment, and a heading
    // led by a space are all no run: the heading must be the exact first line.
    for (const std::string& text : {std::string(), std::string("domain.cfg ") + Before + " " + After + "\n",
                                    "# my own notes\n" + Heading, " " + Heading}) {
        EXPECT_EQ(ParseManifest(text).Is, State::NotARun) << text;
    }
}

TEST(BackupManifest, RefusesAnyLineItCannotTrust)
{
    const std::string digests = " " + Before + " " + After;
    const std::string refused[] = {
        "domain.cfg " + Before,                              // a digest missing
        "domain.cfg" + digests + " extra",                   // not a digest
        "domain.cfg " + Before.substr(1) + " " + After,      // a digest too short
        "domain.cfg " + std::string(64, 'A') + " " + After,  // not lower case
        "domain.cfg  " + Before + " " + After,               // an empty field
        "../domain.cfg" + digests,
        "conf/domain.cfg" + digests,
        "conf\\domain.cfg" + digests,
        "C:domain.cfg" + digests,
        ".." + digests,
        "manifest.txt" + digests,
        "language.ini" + digests,  // a file of the installation undo does not keep
        "DOMAIN.CFG" + digests,
        "domain.cfg" + digests + "\ndomain.cfg" + digests,  // a file twice
        "# a comment" + digests,
        digests,
    };
    // Any refused line makes the whole manifest Damaged with no entries, so a duplicated file
    // loses even its first, valid line.
    for (const std::string& lines : refused) {
        const ParsedManifest manifest = ParseManifest(Heading + lines + "\n");
        EXPECT_EQ(manifest.Is, State::Damaged) << lines;
        EXPECT_EQ(manifest.Entries, std::vector<BackupEntry>{}) << lines;
    }
}

}  // namespace
}  // namespace bootwell
