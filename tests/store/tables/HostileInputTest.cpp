/*
 * Feeds MarkupDocument inputs built to overwhelm a parser, such as deep nesting, megabyte runs of
 * one character and constructs that never close, and checks that each one fails and leaves the
 * document empty. It then builds a realistic domain file through DomainTable and cuts it at every
 * length. Parsing must succeed exactly when the cut includes the root end tag. Given a file cut at
 * a line end, DomainTable must find nothing, refuse adds and updates, and leave the bytes on disk
 * as they were.
 */
#include "store/markup/MarkupDocument.h"
#include "store/tables/DomainTable.h"
#include "tools/devkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

// Reserving first keeps the 100,000-fold repeats from growing step by step; for example, "</e>"
// times 100,000 reserves 400,000 bytes up front.
std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// An emptied document has no text and exactly one default ElementRecord, so a failed parse must
// discard everything, including content from before the call.
void ExpectEmpty(const MarkupDocument& document)
{
    EXPECT_EQ(document.Text(), "");
    EXPECT_EQ(document.Records().size(), 1U);
    EXPECT_EQ(document.Records()[0], ElementRecord{});
}

TEST(HostileInput, MalformedDocumentsOfAnyDepthOrLengthEndEmpty)
{
    // Deep gives 100,000 levels, and Megabyte is 1 << 20 = 1,048,576 bytes.
    constexpr std::size_t Deep = 100'000;
    constexpr std::size_t Megabyte = 1 << 20;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"nested deep, closed", Repeated("<e>", Deep) + Repeated("</e>", Deep)},
        {"nested deep, never closed", Repeated("<e>", Deep)},
        {"nested deep behind comments", Repeated("<!-- c --><e>", Deep) + Repeated("</e>", Deep)},
        {"end tags only", Repeated("</e>", Deep)},
        {"a megabyte of '<'", std::string(Megabyte, '<')},
        {"processing instructions without end", Repeated("<?", Deep)},
        {"a comment that never ends", "<!-- " + std::string(Megabyte, '-')},
        {"an attribute value that never ends", "<e a=\"" + std::string(Megabyte, '>')},
        {"a name of a megabyte, never closed", "<" + std::string(Megabyte, 'n') + ">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from a valid "<kept/>" proves that a failed Parse clears earlier content rather
        // than keeping it.
        MarkupDocument document("<kept/>");
        EXPECT_FALSE(document.Parse(c.text));
        ExpectEmpty(document);
    }
}

TEST(HostileInput, HundredMegabytesWithoutMarkupParseToNothing)
{
    // 100 << 20 is 104,857,600 bytes of 'x' with no tag at all, and that must fail too.
    const std::string text(std::size_t{100} << 20, 'x');
    MarkupDocument document("<kept/>");
    EXPECT_FALSE(document.Parse(text));
    ExpectEmpty(document);
}

// A domain file as the server and the wizard together leave it: a
// declaration, a comment, tabs, an attribute, entities, an alias, and
// domains appended by the table.
std::string WrittenDomainFile()
{
    // The file is written through a real DomainTable, so the cut tests see the exact bytes, line
    // endings and escapes the table produces when it appends.
    ScratchFolder install;
    install.WriteFile(DomainTable::FileName,
                      "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n"
                      "<!-- written by the server -->\r\n"
                      "<database>\r\n"
                      "\t<domain>\r\n"
                      "\t\t<item origin=\"a > b\">\r\n"
                      "\t\t\t<domain>example.com</domain>\r\n"
                      "\t\t\t<type>1</type>\r\n"
                      "\t\t\t<description>R&amp;D &lt;lab&gt;</description>\r\n"
                      "\t\t</item>\r\n"
                      "\t</domain>\r\n"
                      "\t<domainalias>\r\n"
                      "\t\t<item>\r\n"
                      "\t\t\t<aliasdomain>mail.example.org</aliasdomain>\r\n"
                      "\t\t\t<domain>example.com</domain>\r\n"
                      "\t\t</item>\r\n"
                      "\t</domainalias>\r\n"
                      "</database>\r\n");
    const PrimaryDomain primary("example.com");
    DomainTable table(install.Dir());
    for (const char* name : {"one.example", "two.example", "three.example"}) {
        DomainRecord record;
        record.domain.Assign(name);
        record.description.Assign("Sales & <support>");
        record.maxmailboxquota = 20480;
        EXPECT_TRUE(table.AddDomain(record, primary).Saved) << name;
    }
    return install.ReadFile(DomainTable::FileName);
}

TEST(HostileInput, DomainFileCutAnywhereParsesOnlyWithItsWholeRoot)
{
    const std::string file = WrittenDomainFile();
    // This is the offset just past the last "</database>". If rfind returned npos, npos + 11 would
    // wrap to 10, and the assertion (10 > 11) fails.
    const std::size_t rootEnd = file.rfind("</database>") + std::string_view("</database>").size();
    ASSERT_GT(rootEnd, std::string_view("</database>").size());

    // One document is reused for every cut, so each Parse must also replace whatever the previous
    // cut left.
    MarkupDocument document;
    for (std::size_t length = 0; length <= file.size(); ++length) {
        const std::string_view prefix = std::string_view(file).substr(0, length);
        const bool parsed = document.Parse(prefix);
        // One report for the first wrong cut, not thousands.
        if (parsed != (length >= rootEnd) || document.Text() != (parsed ? prefix : "")) {
            ADD_FAILURE() << "cut after " << length << " of " << file.size() << " bytes: parsed " << parsed;
            break;
        }
    }
}

TEST(HostileInput, DomainFileCutAtALineEndIsNeverWritten)
{
    const std::string file = WrittenDomainFile();
    // Here rootEnd is the start of "</database>", so every cut below ends before the root closes.
    const std::size_t rootEnd = file.rfind("</database>");
    const PrimaryDomain primary("example.com");
    // Visits each '\n' before the root end tag and cuts just after it, so every cut is a
    // whole-line prefix.
    for (std::size_t end = file.find('\n'); end < rootEnd; end = file.find('\n', end + 1)) {
        const std::string cut = file.substr(0, end + 1);
        SCOPED_TRACE("cut after " + std::to_string(cut.size()) + " bytes");
        ScratchFolder install;
        install.WriteFile(DomainTable::FileName, cut);

        DomainTable table(install.Dir());
        EXPECT_FALSE(table.FindDomain("example.com"));
        DomainRecord record;
        record.domain.Assign("new.example");
        EXPECT_FALSE(table.AddDomain(record, primary).Saved);
        record.domain.Assign("example.com");
        EXPECT_FALSE(table.UpdateDomain(record).Saved);

        // The file on disk must still be exactly the cut, showing the refused add and update wrote
        // nothing.
        EXPECT_EQ(install.ReadFile(DomainTable::FileName), cut);
    }
}

}  // namespace
}  // namespace bootwell
