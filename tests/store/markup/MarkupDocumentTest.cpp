#include "store/markup/MarkupDocument.h"
#include "tests/support/ReservedPages.h"
#include "tools/devkit/MarkupIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bootwell {
namespace {

std::vector<ElementRecord> RecordsOf(const MarkupDocument& document)
{
    const auto records = document.Records();
    return {records.begin(), records.end()};
}

void ExpectSameIndexAsFreshParse(const MarkupDocument& document)
{
    EXPECT_EQ(IndexDifferenceFromFreshParse(document), "") << document.Text();
}

void ExpectEmpty(MarkupDocument& document)
{
    EXPECT_EQ(document.Text(), "");
    EXPECT_EQ(document.Records().size(), 1U);
    EXPECT_EQ(document.Records()[0], ElementRecord{});
    EXPECT_FALSE(document.FindNext());
    EXPECT_FALSE(document.FindChild());
    EXPECT_FALSE(document.EnterChild());
    EXPECT_FALSE(document.AddChild("x"));
    EXPECT_FALSE(document.SetChildData("x"));
    EXPECT_EQ(document.ElementName(), "");
    EXPECT_EQ(document.ChildData(), "");
}

TEST(MarkupDocument, RefusesTextsThatAreNotWellFormed)
{
    const char* const texts[] = {
        "",
        "no markup at all",
        "</a>",
        "<a>",
        "<a>text",
        "<a></b>",
        "<a></A>",
        "<Item></item>",
        "<a><b></a>",
        "<a><b></b>",
        "<a><b></b></a",
        "<a></a",
        "<a></a   ",
        "<a",
        "<a/",
        "<a / b",
        "<a/ >",
        "<a x=1/2>",
        "<a / />",
        "<\"a\"/>",
        "<a></\"a\">",
        "<a><!-- comment inside a leaf --></a>",
        "<a><b/><!-- after the last child --></a>",
        "<!DOCTYPE a><a/>",
        "<?\"<a/>",
        "<!-- \"<a/>\"  ",
        "<!--no space--><a/>",
        "<?xml version=\"1.0\"?>",
    };
    for (const char* text : texts) {
        MarkupDocument document;
        document.Parse("<kept/>");
        EXPECT_FALSE(document.Parse(text)) << text;
        ExpectEmpty(document);
    }
}

// A text refused says where reading stopped, by line and column (in bytes,
// from 1), and what would have let it go on; a text that went through says
// nothing.
TEST(MarkupDocument, NamesWhereAParseStoppedAndWhatItExpected)
{
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {"", "line 1, column 1: expected the start tag of the root element, ended by an unquoted '>'"},
        {"<?xml version=\"1.0\"?>\r\n  <\"a\"/>",
         "line 2, column 3: expected the start tag of the root element, ended by an unquoted '>'"},
        {"<database>\r\n  <domain>\r\n  </database>\r\n", "line 3, column 3: expected </domain>"},
        {"<database>\n  <domain>\n", "line 3, column 1: expected </domain> before the end of the file"},
        {"<database>\n  <item a=\"1\"\n</database>\n",
         "line 2, column 3: expected a start tag ended by an unquoted '>' (or \"/>\" right before it), or "
         "</database>"},
        {std::string("<a>x\0</a>", 9), "a NUL byte at offset 4"},
        {"<a><b/></a>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MarkupDocument document;
        document.Parse(c.text);
        EXPECT_EQ(document.ParseFault(), c.fault);
    }
    std::string nested;
    for (int level = 0; level <= MarkupDocument::MaxDepth; ++level) {
        nested.insert(nested.size() / 2, "<e></e>");
    }
    MarkupDocument deep;
    EXPECT_FALSE(deep.Parse(nested));
    EXPECT_NE(deep.ParseFault().find("elements nest at most 256 levels deep"), std::string::npos) << deep.ParseFault();
}

TEST(MarkupDocument, KeepsEveryByteOfWhatItParses)
{
    const char* const texts[] = {
        "<a/>",
        "<a />",
        "<a></a>",
        "< a >x</ a >",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n\t<domain/>\r\n</database>\r\n",
        "<!-- before the root --><a>\n  <!-- before a child -->\n  <b x=\"1\" y='2'>t</b>\n</a>\n",
        "<a>&lt;&#60;&unknown; & \xe9\xff</a>trailing text <b/>",
        "<a\tx=\"<>/\"\r\n>one<b/>two</a extra>",
    };
    for (const char* text : texts) {
        MarkupDocument document;
        EXPECT_TRUE(document.Parse(text)) << text;
        EXPECT_EQ(document.Text(), text);
        EXPECT_EQ(document.Current(), 0);
        EXPECT_EQ(document.CurrentChild(), 0);
    }
}

TEST(MarkupDocument, ParsingAStringItIsGivenKeepsThatStringAndIndexesItAlike)
{
    const std::string text = "<?xml version=\"1.0\"?>\r\n<r>\r\n<a>1</a>\r\n<b/>\r\n</r>\r\n";
    std::string given = text;
    const char* bytes = given.data();
    MarkupDocument kept;
    ASSERT_TRUE(kept.ParseOwned(std::move(given)));
    EXPECT_EQ(kept.Text().data(), bytes);  // a file read for editing is held once
    EXPECT_EQ(RecordsOf(kept), RecordsOf(MarkupDocument(text)));

    EXPECT_FALSE(kept.ParseOwned(std::string("<r>\0</r>", 8)));
    ExpectEmpty(kept);
}

TEST(MarkupDocument, IndexesTagOffsetsAndLinks)
{
    //                        0         1         2
    //                        0123 4 56789012345678 9 0123
    const MarkupDocument document("<a>\r\n<b>t</b><c/>\r\n</a>");
    const std::vector<ElementRecord> expected = {
        {0, 0, 0, 0, 0, 0, 1, 0},
        {0, 2, 19, 22, 23, 0, 2, 0},
        {5, 7, 9, 12, 13, 1, 0, 3},
        {13, 16, 15, 16, 19, 1, 0, 0},
    };
    EXPECT_EQ(RecordsOf(document), expected);
}

TEST(MarkupDocument, SkipsDeclarationsAndCommentsWhereAnElementMayBegin)
{
    const std::string text =
        "<?xml version=\"1.0\"?>\r\n<!-- \"quoted > does not end it\" -->\r\n"
        "<root><?pi x?><!-- c --><first/></root>";
    MarkupDocument document(text);
    ASSERT_TRUE(document.FindNext("root"));
    EXPECT_EQ(document.Records()[1].startOpen, static_cast<int32_t>(text.find("<root>")));
    ASSERT_TRUE(document.FindChild());
    EXPECT_EQ(document.ChildName(), "first");
}

TEST(MarkupDocument, CommentEndsAtItsFirstUnquotedGreaterThan)
{
    MarkupDocument document("<r><!-- a > <b/> --></r>");
    ASSERT_TRUE(document.FindChild("b"));
    ASSERT_TRUE(document.Parse("<r><!-- a \"> <b/>\" --><c/></r>"));
    EXPECT_FALSE(document.FindChild("b"));
    EXPECT_TRUE(document.FindChild("c"));
}

TEST(MarkupDocument, OnlyDoubleQuotesHideAGreaterThanInAStartTag)
{
    MarkupDocument quoted("<d><r a=\"x>y\">text</r></d>");
    ASSERT_TRUE(quoted.FindChild("r"));
    EXPECT_EQ(quoted.ChildData(), "text");

    MarkupDocument apostrophes("<d><r a='x>y'>text</r></d>");
    ASSERT_TRUE(apostrophes.FindChild("r"));
    EXPECT_EQ(apostrophes.ChildData(), "y'>text");
}

TEST(MarkupDocument, EmptyElementsHaveNoDataAndNoChildren)
{
    for (const char* text : {"<r><x/></r>", "<r><x /></r>", "<r><x a=\"1\"/></r>"}) {
        MarkupDocument document(text);
        ASSERT_TRUE(document.FindChild("x")) << text;
        EXPECT_EQ(document.ChildData(), "");
        ASSERT_TRUE(document.EnterChild());
        EXPECT_FALSE(document.FindChild());
        EXPECT_EQ(document.ElementName(), "x");
    }
}

TEST(MarkupDocument, OnlyTheRootIsIndexedAtTheTopLevel)
{
    MarkupDocument document("<a/>\r\n<b/>trailing");
    EXPECT_FALSE(document.FindNext("b"));
    ASSERT_TRUE(document.FindNext());
    EXPECT_EQ(document.ElementName(), "a");
    EXPECT_FALSE(document.FindNext());
    EXPECT_EQ(document.ElementName(), "a");
}

TEST(MarkupDocument, DecodesOnlyTheFiveEntitiesSpelledExactly)
{
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"&lt;&amp;&gt;&apos;&quot;", "<&>'\""},
        {"&amp;lt;", "&lt;"},
        {"&LT;&Amp;&#60;&#x3c;&nbsp;", "&LT;&Amp;&#60;&#x3c;&nbsp;"},
        {"a & b &", "a & b &"},
        {"&lt", "&lt"},
        {"&quot", "&quot"},
        {" \r\n spaced \t", " \r\n spaced \t"},
    };
    for (const auto& c : cases) {
        MarkupDocument document(std::string("<r><v>") + c.written + "</v></r>");
        ASSERT_TRUE(document.FindChild("v")) << c.written;
        EXPECT_EQ(document.ChildData(), c.read) << c.written;
        // Read in place only where there is nothing to decode.
        const std::optional<std::string_view> raw = document.ChildRawData();
        EXPECT_EQ(raw.has_value(), std::string_view(c.written).find('&') == std::string_view::npos) << c.written;
        EXPECT_EQ(raw.value_or(c.read), c.read) << c.written;
    }
    for (const char* empty : {"<r><v/></r>", "<r><v></v></r>", "<r><v><w>x</w></v></r>"}) {
        MarkupDocument document(empty);
        ASSERT_TRUE(document.FindChild("v")) << empty;
        EXPECT_EQ(document.ChildRawData(), std::optional<std::string_view>("")) << empty;
    }
}

TEST(MarkupDocument, WritesOnlyLessAmpersandAndGreaterAsEntities)
{
    MarkupDocument document("<r><v>old</v></r>");
    ASSERT_TRUE(document.FindChild("v"));
    ASSERT_TRUE(document.SetChildData("<a&b>\"c'"));
    EXPECT_EQ(document.Text(), "<r><v>&lt;a&amp;b&gt;\"c'</v></r>");
    EXPECT_EQ(document.ChildData(), "<a&b>\"c'");
    ExpectSameIndexAsFreshParse(document);
}

TEST(MarkupDocument, ValuesEndAtTheirFirstNul)
{
    MarkupDocument document("<r><v>old</v></r>");
    ASSERT_TRUE(document.FindChild("v"));
    ASSERT_TRUE(document.SetChildData(std::string_view("kept\0dropped", 12)));
    ASSERT_TRUE(document.AddChild("w", std::string_view("\0dropped", 8)));
    EXPECT_EQ(document.Text(), "<r><v>kept</v><w/>\r\n</r>");
    EXPECT_FALSE(document.Parse(std::string_view("<r/>\0", 5)));
}

TEST(MarkupDocument, SetChildDataOpensAnEmptyElement)
{
    MarkupDocument document("<r>\r\n<x/>\r\n<y />\r\n<z>old</z>\r\n</r>");
    ASSERT_TRUE(document.FindChild("x"));
    ASSERT_TRUE(document.SetChildData("value"));
    ASSERT_TRUE(document.FindChild("y"));
    ASSERT_TRUE(document.SetChildData(""));
    EXPECT_EQ(document.ChildData(), "");
    ASSERT_TRUE(document.FindChild("z"));
    ASSERT_TRUE(document.SetChildData(""));
    EXPECT_EQ(document.Text(), "<r>\r\n<x>value</x>\r\n<y ></y>\r\n<z></z>\r\n</r>");
    ExpectSameIndexAsFreshParse(document);
}

TEST(MarkupDocument, SetChildDataRefusesElementsWithChildren)
{
    const std::string text = "<r><x><y/></x></r>";
    MarkupDocument document(text);
    EXPECT_FALSE(document.SetChildData("v"));
    ASSERT_TRUE(document.FindChild("x"));
    EXPECT_FALSE(document.SetChildData("v"));
    EXPECT_EQ(document.ChildData(), "");
    EXPECT_EQ(document.Text(), text);
}

TEST(MarkupDocument, AddChildWritesOneLineWithoutIndentation)
{
    MarkupDocument document("<r>\r\n  <a>1</a>\r\n  <c>3</c>\r\n</r>");
    EXPECT_FALSE(document.AddChild("x"));  // no current element yet
    ASSERT_TRUE(document.FindChild("a"));
    ASSERT_TRUE(document.AddChild("b", "2"));
    ASSERT_TRUE(document.AddChild("empty", ""));
    EXPECT_EQ(document.ChildName(), "empty");
    document.ClearChild();
    ASSERT_TRUE(document.AddChild("last"));
    EXPECT_EQ(document.Text(), "<r>\r\n  <a>1</a>\r\n  <b>2</b>\r\n<empty/>\r\n<c>3</c>\r\n<last/>\r\n</r>");
    ExpectSameIndexAsFreshParse(document);
}

TEST(MarkupDocument, AddChildOpensAnEmptyElementOrFillsALeaf)
{
    MarkupDocument document("<r>\r\n<item/>\r\n<leaf>text</leaf>\r\n</r>");
    ASSERT_TRUE(document.FindChild("item"));
    ASSERT_TRUE(document.EnterChild());
    ASSERT_TRUE(document.AddChild("name", "x&y"));
    ASSERT_TRUE(document.AddChild("flag"));
    ASSERT_TRUE(document.FindNext("leaf"));
    ASSERT_TRUE(document.AddChild("inner"));
    EXPECT_EQ(document.Text(),
              "<r>\r\n<item>\r\n<name>x&amp;y</name>\r\n<flag/>\r\n</item>\r\n<leaf>text<inner/>\r\n</leaf>\r\n</r>");
    ExpectSameIndexAsFreshParse(document);
}

TEST(MarkupDocument, AddChildRefusesNamesItCouldNotReadBack)
{
    MarkupDocument document("<r/>");
    ASSERT_TRUE(document.FindNext());
    for (const char* name : {"", "a b", "a/", "a>", "<a", "a=b", "a?", "!a", "\"a\"", "a\\b"}) {
        EXPECT_FALSE(document.AddChild(name)) << name;
    }
    EXPECT_FALSE(document.AddChild(std::string_view("a\0b", 3)));
    EXPECT_EQ(document.Text(), "<r/>");
}

TEST(MarkupDocument, FindChildSearchesOnlyAfterTheCurrentChild)
{
    MarkupDocument document("<r><a/><b/><a/></r>");
    ASSERT_TRUE(document.FindChild("b"));
    ASSERT_TRUE(document.FindChild("a"));
    const int32_t secondA = document.CurrentChild();
    EXPECT_FALSE(document.FindChild("b"));
    EXPECT_EQ(document.CurrentChild(), secondA);
    document.ClearChild();
    EXPECT_TRUE(document.FindChild("b"));
}

TEST(MarkupDocument, CursorMovesStartAtTheRoot)
{
    MarkupDocument document("<r><a><x/></a><b/></r>");
    ASSERT_TRUE(document.EnterChild());  // moves to the root, then into its first child
    EXPECT_EQ(document.ElementName(), "a");
    EXPECT_TRUE(document.FindNext("b"));
    EXPECT_FALSE(document.EnterChild());
    EXPECT_EQ(document.ElementName(), "b");
    document.ResetPosition();
    EXPECT_TRUE(document.FindChild("b"));
    EXPECT_EQ(document.ElementName(), "r");
}

// The way back from EnterChild, so that a walk of the records can add
// after the last without walking them again.
TEST(MarkupDocument, LeaveElementMakesTheElementLeftTheParentsChild)
{
    MarkupDocument document("<r><a><x/><y/></a><b/></r>");
    EXPECT_FALSE(document.LeaveElement());  // no current element yet
    ASSERT_TRUE(document.EnterChild());
    ASSERT_TRUE(document.EnterChild());
    ASSERT_TRUE(document.FindNext("y"));
    ASSERT_TRUE(document.LeaveElement());
    EXPECT_EQ(document.ElementName(), "a");
    EXPECT_EQ(document.ChildName(), "y");
    ASSERT_TRUE(document.AddChild("z"));
    ASSERT_TRUE(document.LeaveElement());
    EXPECT_EQ(document.ElementName(), "r");
    EXPECT_EQ(document.ChildName(), "a");
    // The root has only the document above it.
    EXPECT_FALSE(document.LeaveElement());
    EXPECT_EQ(document.ElementName(), "r");
    EXPECT_EQ(document.ChildName(), "a");
    EXPECT_EQ(document.Text(), "<r><a><x/><y/><z/>\r\n</a><b/></r>");
    ExpectSameIndexAsFreshParse(document);
}

TEST(MarkupDocument, GrowsItsRecordsByHalf)
{
    MarkupDocument document("<r/>");
    ASSERT_TRUE(document.FindNext());
    EXPECT_EQ(document.RecordCapacity(), 50U);
    std::vector<std::size_t> capacities;
    while (document.Records().size() < 120) {
        ASSERT_TRUE(document.AddChild("e"));
        if (capacities.empty() || capacities.back() != document.RecordCapacity()) {
            capacities.push_back(document.RecordCapacity());
        }
        ASSERT_GE(document.RecordCapacity(), document.Records().size());
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{50, 75, 112, 168}));
    ExpectSameIndexAsFreshParse(document);
    ASSERT_TRUE(document.Parse("<r/>"));
    EXPECT_EQ(document.RecordCapacity(), 50U);
}

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<e>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</e>";
    }
    return text;
}

TEST(MarkupDocument, RefusesNestingDeeperThanItsLimit)
{
    MarkupDocument document;
    EXPECT_TRUE(document.Parse(Nested(MarkupDocument::MaxDepth)));
    // Adding below the deepest level would make a text that cannot be read back.
    while (document.EnterChild()) {
    }
    EXPECT_FALSE(document.AddChild("deeper"));
    EXPECT_FALSE(document.Parse(Nested(MarkupDocument::MaxDepth + 1)));
    ExpectEmpty(document);
    EXPECT_FALSE(document.Parse(Nested(100000)));
}

TEST(MarkupDocument, RefusesTextsOfTwoGibibytesWithoutReadingThem)
{
    const test::ReservedPages pages(std::size_t{1} << 31);
    ASSERT_TRUE(pages.Reserved());
    MarkupDocument document("<r/>");
    EXPECT_FALSE(document.Parse(pages.Text()));
    ExpectEmpty(document);
}

}  // namespace
}  // namespace bootwell
