#include "app/run/UnifiedDiff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace bootwell {
namespace {

TEST(UnifiedDiff, ShowsEachChangeWithThreeLinesOfContextAsDiffDoes)
{
    const std::string tenLines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
    const struct {
        const char* what;
        std::string before;
        std::string after;
        std::string diff;
    } cases[] = {
        {"the same text", tenLines, tenLines, ""},
        {"both empty", "", "", ""},
        {"a line changed in the middle", tenLines, "1\n2\n3\n4\n5\nsix\n7\n8\n9\n10\n",
         "--- f\n+++ f\n@@ -3,7 +3,7 @@\n 3\n 4\n 5\n-6\n+six\n 7\n 8\n 9\n"},
        {"a line added at the start", "a\nb\n", "new\na\nb\n", "--- f\n+++ f\n@@ -1,2 +1,3 @@\n+new\n a\n b\n"},
        {"a line added to nothing", "", "new\n", "--- f\n+++ f\n@@ -0,0 +1 @@\n+new\n"},
        {"every line removed", "a\nb\n", "", "--- f\n+++ f\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
        {"changes six lines apart share a hunk", tenLines, "one\n2\n3\n4\n5\n6\n7\nEIGHT\n9\n10\n",
         "--- f\n+++ f\n@@ -1,10 +1,10 @@\n-1\n+one\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+EIGHT\n 9\n 10\n"},
        {"changes seven lines apart do not", tenLines + "11\n", "one\n2\n3\n4\n5\n6\n7\n8\nNINE\n10\n11\n",
         "--- f\n+++ f\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,6 +6,6 @@\n 6\n 7\n 8\n-9\n+NINE\n 10\n 11\n"},
        {"CR LF ends are not shown", "<a>\r\n<b>\r\n", "<a>\r\n<c>\r\n<b>\r\n",
         "--- f\n+++ f\n@@ -1,2 +1,3 @@\n <a>\n+<c>\n <b>\n"},
        {"a last line without its end", "a\nb", "a\nb\n",
         "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnifiedDiff("f", c.before, c.after), c.diff) << c.what;
    }
}

TEST(UnifiedDiff, TakesTheShortestEdit)
{
    // Moving one line: one removal and one addition, not the lines between.
    EXPECT_EQ(UnifiedDiff("f", "a\nb\nc\nd\n", "b\nc\nd\na\n", 1),
              "--- f\n+++ f\n@@ -1,2 +1 @@\n-a\n b\n@@ -4 +3,2 @@\n d\n+a\n");
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Applies a diff of LF-ended texts whose lines end with LF, checking each
// context and removed line against the text it is applied to.
std::string Applied(const std::string& before, const std::string& diff)
{
    const std::vector<std::string> source = LinesOf(before);
    const std::vector<std::string> lines = LinesOf(diff);
    std::string after;
    std::size_t next = 0;  // the first source line not yet taken
    for (std::size_t i = 2; i < lines.size();) {
        const std::string& header = lines[i++];
        EXPECT_EQ(header.rfind("@@ -", 0), 0U) << header;
        std::size_t start = std::stoul(header.substr(4));
        const std::size_t comma = header.find(',');
        const std::size_t space = header.find(' ', 4);
        const bool empty = comma < space && std::stoul(header.substr(comma + 1)) == 0;
        start = empty ? start : start - 1;
        for (; next < start; ++next) {
            after += source.at(next) + "\n";
        }
        for (; i < lines.size() && lines[i].rfind("@@", 0) != 0; ++i) {
            const char mark = lines[i][0];
            const std::string text = lines[i].substr(1);
            if (mark != '+') {
                EXPECT_EQ(source.at(next), text);
                ++next;
            }
            if (mark != '-') {
                after += text + "\n";
            }
        }
    }
    for (; next < source.size(); ++next) {
        after += source[next] + "\n";
    }
    return after;
}

TEST(UnifiedDiff, AppliedToTheFirstTextGivesTheSecond)
{
    std::mt19937 random(2023);
    std::uniform_int_distribution<int> letter(0, 3);
    std::uniform_int_distribution<int> length(0, 40);
    const auto text = [&] {
        std::string made;
        for (int n = length(random); n > 0; --n) {
            made += static_cast<char>('a' + letter(random));
            made += '\n';
        }
        return made;
    };
    for (int round = 0; round < 500; ++round) {
        const std::string before = text();
        const std::string after = text();
        const std::string diff = UnifiedDiff("f", before, after);
        EXPECT_EQ(diff.empty(), before == after);
        if (!diff.empty()) {
            EXPECT_EQ(Applied(before, diff), after) << before << "\n=>\n" << after << "\n" << diff;
        }
    }
}

// A shortest edit is sought only up to a limit of differing lines (its
// search takes memory that grows with the square of them): beyond it, every
// line between the first and the last difference is shown removed and
// added whole, a line both texts share among them, and the diff still
// gives the second text.
TEST(UnifiedDiff, BeyondItsEditLimitReplacesTheChangedLinesWhole)
{
    const struct {
        int changed;
        bool sharedKept;
    } cases[] = {{999, true}, {1100, false}};
    for (const auto& c : cases) {
        std::string before = "head\n";
        std::string after = "head\n";
        std::string removed;
        std::string added;
        for (int line = 0; line < c.changed; ++line) {
            if (line == c.changed / 2) {
                before += "shared\n";
                after += "shared\n";
                removed += "-shared\n";
                added += "+shared\n";
            }
            before += "old " + std::to_string(line) + "\n";
            after += "new " + std::to_string(line) + "\n";
            removed += "-old " + std::to_string(line) + "\n";
            added += "+new " + std::to_string(line) + "\n";
        }
        before += "tail\n";
        after += "tail\n";

        const std::string diff = UnifiedDiff("f", before, after);

        EXPECT_EQ(Applied(before, diff), after) << c.changed;
        EXPECT_EQ(diff.find("\n shared\n") != std::string::npos, c.sharedKept) << c.changed;
        if (!c.sharedKept) {
            const std::string lines = std::to_string(c.changed + 3);
            EXPECT_EQ(diff,
                      "--- f\n+++ f\n@@ -1," + lines + " +1," + lines + " @@\n head\n" + removed + added + " tail\n");
        }
    }
}

// The lines around a change in a large file give the same diff as the
// whole file does, its lines numbered as in the file.
TEST(UnifiedDiff, APartOfAFileNumbersTheFilesLines)
{
    std::string lead;
    for (int line = 1; line <= 1000; ++line) {
        lead += "line " + std::to_string(line) + "\r\n";
    }
    const std::string before = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n";
    const std::string after = "a\r\nb\r\nc\r\nD\r\nnew\r\ne\r\nf\r\ng\r\n";
    const std::string trail = "the end\r\n";

    EXPECT_EQ(UnifiedDiff("f", before, after, 3, 1000), UnifiedDiff("f", lead + before + trail, lead + after + trail));
    EXPECT_EQ(UnifiedDiff("f", before, after, 3, 1000).find("@@ -1001,7 +1001,8 @@"),
              std::string("--- f\n+++ f\n").size());
}

}  // namespace
}  // namespace bootwell
