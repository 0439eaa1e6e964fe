/*
 * Runs a property test of MarkupDocument: DocumentGenerator builds a random well-formed document
 * from a seeded Random, and EditCase parses it and applies a random sequence of cursor moves,
 * AddChild calls and SetChildData calls. Each edit is checked against the text before it and
 * against a fresh parse through IndexDifferenceFromFreshParse. One seed drives a whole case, so a
 * case replays from its seed alone. The test walks CaseCount consecutive seeds from FirstSeed and
 * stops after three failing cases.
 */
#include "store/markup/MarkupDocument.h"
#include "tools/devkit/MarkupIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Random well-formed documents, random cursor moves and edits: after every
// edit the index must be the one a fresh parse of the new text builds, the
// text must differ from the old one only inside the edited element, and the
// value must read back as written.

namespace bootwell {
namespace {

constexpr int CaseCount = 3000;
// A case makes between 0 and this many operations.
constexpr int MaxOperations = 24;
constexpr uint32_t DefaultSeed = 20240613;

// Set BOOTWELL_PROPERTY_SEED to replay a reported case first.
uint32_t FirstSeed()
{
    const char* seed = std::getenv("BOOTWELL_PROPERTY_SEED");
    // strtoul reads an unparsable value as 0, which then becomes the first seed.
    return seed != nullptr ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : DefaultSeed;
}

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    // Uniform over 0 to n - 1; n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    bool Chance(int percent) { return Below(100) < percent; }

    // Picks one element of a built-in array, with its size taken from the array's type.
    template <typename T, std::size_t N>
    const T& Of(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

private:
    std::mt19937 engine_;
};

// Case variants, punctuation inside names and bytes above 0x7f exercise name matching; the same
// list feeds the finds, so finds both hit and miss.
const char* const Names[] = {"a",      "b",       "item",  "name", "x",        "database",
                             "domain", "field-1", "n.s:q", "Item", "\xe9t\xe9"};

class DocumentGenerator {
public:
    explicit DocumentGenerator(Random& random) : random_(random) {}

    std::string Document()
    {
        // A depth limit of 1 to 5, drawn afresh for each document.
        maxDepth_ = 1 + random_.Below(5);
        std::string text;
        if (random_.Chance(40)) {
            text += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
        }
        if (random_.Chance(30)) {
            text += Comment() + Space();
        }
        text += Element(1);
        if (random_.Chance(50)) {
            // Trailing content after the root, down to an unfinished tag; Run fails the case
            // unless even these documents parse back to themselves.
            const char* const tails[] = {"\r\n",     "\n\n",     " trailing text", "<!-- after -->\r\n",
                                         "<other/>", "<dangling"};
            text += random_.Of(tails);
        }
        return text;
    }

private:
    std::string Space()
    {
        // Two empty entries make no space the likeliest choice, 2 in 8.
        const char* const spaces[] = {"", "", "\r\n", "\n", " ", "\t", "\r\n\t\t", "  \r\n  "};
        return random_.Of(spaces);
    }

    // Text where no markup begins: no '<', and here quotes mean nothing.
    std::string CharacterData()
    {
        // Valid, numeric, unknown and bare entity references, plus '>' and quotes, and the parsed
        // text must still equal the generated one.
        const char* const pieces[] = {"abc",  " ",      "x y",    "\t",    "\r\n",    "&lt;", "&amp;",
                                      "&gt;", "&apos;", "&quot;", "&#60;", "&bogus;", "&",    ">",
                                      "\"",   "'",      "\xe9",   "/",     "=",       "?!"};
        std::string text;
        for (int n = random_.Below(5); n > 0; --n) {
            text += random_.Of(pieces);
        }
        return text;
    }

    std::string AttributeValue()
    {
        // Values go inside double quotes, so '<', '>', '/', '=' and single quotes all appear
        // inside a quoted value.
        const char* const pieces[] = {"v", "1", " ", ">", "/", "<", "'", "=", "a b"};
        std::string value;
        for (int n = random_.Below(3); n > 0; --n) {
            value += random_.Of(pieces);
        }
        return value;
    }

    std::string Attributes()
    {
        std::string text;
        for (int n = random_.Below(3); n > 0; --n) {
            text += random_.Chance(70) ? " " : "\r\n\t";
            text += random_.Chance(50) ? "k" : "attr-2";
            text += random_.Chance(80) ? "=" : " = ";
            text += "\"" + AttributeValue() + "\"";
        }
        return text;
    }

    std::string Comment()
    {
        const char* const bodies[] = {" note ", " \"quoted > still inside\" ", " a -- b ", " ", " /? "};
        std::string text = "<!--" + std::string(random_.Chance(50) ? " " : "\r\n") + random_.Of(bodies);
        if (random_.Chance(20)) {
            text += "> ends early, the rest is text ";  // the first unquoted '>' ends it
        }
        return text + " -->";
    }

    // The second puts "?>" inside a quoted pseudo-attribute, which the generator treats as not
    // ending the instruction.
    std::string Instruction() { return random_.Chance(50) ? "<?pi data?>" : "<?target a=\"?>\"?>"; }

    std::string Element(int depth)
    {
        const std::string name = random_.Of(Names);
        // One start tag in ten has a space after '<'.
        std::string text = "<" + std::string(random_.Chance(10) ? " " : "") + name + Attributes();
        if (random_.Chance(10)) {
            text += Space();
        }
        // Elements at the depth limit are always leaves; others become leaves with a 35% chance,
        // and 40% of leaves are written self-closing.
        const bool leaf = depth >= maxDepth_ || random_.Chance(35);
        if (leaf && random_.Chance(40)) {
            return text + (random_.Chance(50) ? "/>" : " />");
        }
        text += ">";
        if (leaf) {
            text += CharacterData();
        } else {
            // One to four child elements, each possibly preceded by a comment or an instruction
            // and followed by text or space.
            for (int n = 1 + random_.Below(4); n > 0; --n) {
                if (random_.Chance(15)) {
                    text += Comment() + Space();
                }
                if (random_.Chance(10)) {
                    text += Instruction() + Space();
                }
                text += Space() + Element(depth + 1) + (random_.Chance(15) ? CharacterData() : Space());
            }
        }
        // The end tag repeats the start tag's name, sometimes with a space after "</" or before
        // ">".
        return text + "</" + (random_.Chance(5) ? " " : "") + name + (random_.Chance(10) ? " " : "") + ">";
    }

    Random& random_;
    int maxDepth_ = 1;
};

// A tenth of values are empty; the rest join 1 to 6 pieces, including markup characters, an entity
// and a byte above 0x7f. One in twenty also carries a NUL with text after it, which the read-back
// checks expect to be cut at the NUL.
std::string RandomValue(Random& random)
{
    const char* const pieces[] = {"v", "value", " ", "<", "&", ">", "\"", "'", "&amp;", "\r\n", "\t", "\xff"};
    if (random.Chance(10)) {
        return {};
    }
    std::string value;
    for (int n = 1 + random.Below(6); n > 0; --n) {
        value += random.Of(pieces);
    }
    if (random.Chance(5)) {
        value += std::string(1, '\0') + "after nul";
    }
    return value;
}

// Without a NUL, find returns npos and the whole text is kept.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// A copy, so a later edit cannot change the records kept for comparison.
std::vector<ElementRecord> RecordsOf(const MarkupDocument& document)
{
    return {document.Records().begin(), document.Records().end()};
}

// How many leading and trailing bytes the two texts share, without overlap.
std::pair<std::size_t, std::size_t> SharedEnds(std::string_view before, std::string_view after)
{
    const std::size_t limit = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < limit && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    // The suffix stops at limit - prefix so that no byte counts on both sides: for "abab" against
    // "ab" the prefix is 2 and the suffix 0.
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return {prefix, suffix};
}

class EditCase {
public:
    explicit EditCase(uint32_t seed) : random_(seed) {}

    // "" when every check held; otherwise what went wrong.
    std::string Run()
    {
        original_ = DocumentGenerator(random_).Document();
        // Parse must succeed, and Text() must give back the generated bytes unchanged before any
        // edit.
        if (!document_.Parse(original_) || document_.Text() != original_) {
            return "the generated document does not parse back to itself";
        }
        // Between 0 and MaxOperations steps; the first problem ends the case.
        for (int n = random_.Below(MaxOperations + 1); n > 0; --n) {
            const std::string problem = Step();
            if (!problem.empty()) {
                return problem;
            }
        }
        return {};
    }

    std::string Report(uint32_t seed, const std::string& problem) const
    {
        return "seed " + std::to_string(seed) + ": " + problem + "\ndocument:\n" + original_ +
               "\noperations:" + log_.str() + "\ntext now:\n" + document_.Text();
    }

private:
    std::string Step()
    {
        // One name in five is empty; Add then uses "added" instead.
        const std::string name = random_.Chance(20) ? std::string() : std::string(random_.Of(Names));
        // Nine cases: the five cursor operations take one in nine each, and AddChild and
        // SetChildData take two in nine each; cursor moves themselves are not checked, only the
        // edits.
        switch (random_.Below(9)) {
        case 0:
            log_ << " ResetPosition";
            document_.ResetPosition();
            return {};
        case 1:
            log_ << " ClearChild";
            document_.ClearChild();
            return {};
        case 2:
            log_ << " FindNext(" << name << ")";
            document_.FindNext(name);
            return {};
        case 3:
            log_ << " FindChild(" << name << ")";
            document_.FindChild(name);
            return {};
        case 4:
            log_ << " EnterChild";
            document_.EnterChild();
            return {};
        case 5:
        case 6:
            return Add(name.empty() ? "added" : name);
        default:
            return SetData();
        }
    }

    std::string Add(const std::string& name)
    {
        const bool withData = random_.Chance(60);
        const std::string data = withData ? RandomValue(random_) : std::string();
        log_ << " AddChild(" << name << (withData ? ", \"" + data + "\"" : std::string()) << ")";
        const std::string before = document_.Text();
        const auto recordsBefore = RecordsOf(document_);
        const bool added = withData ? document_.AddChild(name, data) : document_.AddChild(name);
        if (!added) {
            // A refusal is allowed only when there is no current element, and then the text and
            // the records must be exactly as before.
            return Unchanged(before, recordsBefore, document_.Current() == 0 ? "" : "AddChild failed with an element");
        }
        // The new child becomes the current child, and its data reads back up to the first NUL.
        if (document_.ChildName() != name || document_.ChildData() != UpToNul(data)) {
            return "the added element does not read back";
        }
        // One splice; an empty parent loses its '/'.
        const auto [prefix, suffix] = SharedEnds(before, document_.Text());
        // Worked through: "<a/>" growing to "<a><b/></a>" shares a prefix of 2 and a suffix of 1,
        // and 2 + 1 + 1 = 4 is not below 4, so the one lost byte, the '/', is allowed.
        if (prefix + suffix + 1 < before.size()) {
            return "AddChild changed text outside the splice";
        }
        return IndexProblem();
    }

    std::string SetData()
    {
        const std::string value = RandomValue(random_);
        log_ << " SetChildData(\"" << value << "\")";
        const std::string before = document_.Text();
        const auto recordsBefore = RecordsOf(document_);
        const int32_t child = document_.CurrentChild();
        const bool set = document_.SetChildData(value);
        // With no current child (0), or a child that has children of its own, SetChildData must
        // refuse and change nothing.
        if (child == 0 || recordsBefore[child].firstChild != 0) {
            return set ? "SetChildData succeeded without a leaf child" : Unchanged(before, recordsBefore, "");
        }
        if (!set) {
            return "SetChildData failed on a leaf";
        }
        if (document_.ChildData() != UpToNul(value)) {
            return "the value does not read back";
        }
        // Only the bytes between the tags (or the '/' of <x/>) were replaced.
        const ElementRecord& old = recordsBefore[child];
        const bool wasEmpty = old.startClose == old.endOpen + 1;
        // The text before changedFrom must be unchanged, and the old text from changedTo on must
        // end the new text; for a self-closing child that span is the single byte at endOpen.
        const auto changedFrom = static_cast<std::size_t>(wasEmpty ? old.endOpen : old.startClose + 1);
        const auto changedTo = static_cast<std::size_t>(wasEmpty ? old.endOpen + 1 : old.endOpen);
        if (document_.Text().compare(0, changedFrom, before, 0, changedFrom) != 0 ||
            !std::string_view(document_.Text()).ends_with(std::string_view(before).substr(changedTo))) {
            return "SetChildData changed text outside the element's data";
        }
        return IndexProblem();
    }

    std::string Unchanged(const std::string& before, const std::vector<ElementRecord>& recordsBefore,
                          const std::string& problem)
    {
        // A problem already found is passed through unchanged.
        if (!problem.empty()) {
            return problem;
        }
        if (document_.Text() != before || RecordsOf(document_) != recordsBefore) {
            return "a refused edit changed the document";
        }
        return {};
    }

    std::string IndexProblem()
    {
        const auto size = static_cast<int32_t>(document_.Records().size());
        // Both cursors index the records, so they must stay below the records' count.
        if (document_.Current() >= size || document_.CurrentChild() >= size) {
            return "a cursor points past the records in use";
        }
        // What a save checks the file on disk against.
        std::string parsed;
        for (const std::string_view piece : document_.ParsedPieces()) {
            parsed += piece;
        }
        // The pieces must still join to the generated text, however many edits followed the parse.
        if (parsed != original_) {
            return "the text as parsed is no longer known after the edits";
        }
        // Its "" when the index equals a fresh parse of the current text ends the step cleanly;
        // anything else becomes the problem.
        return IndexDifferenceFromFreshParse(document_);
    }

    Random random_;
    MarkupDocument document_;
    std::string original_;
    // Every operation with its arguments, in order, for Report.
    std::ostringstream log_;
};

TEST(MarkupDocumentProperty, EditsKeepTheIndexOfAFreshParse)
{
    const uint32_t first = FirstSeed();
    int failures = 0;
    // Consecutive seeds from the first; after three failing cases, the rest are not run.
    for (uint32_t seed = first; seed < first + CaseCount && failures < 3; ++seed) {
        EditCase edits(seed);
        const std::string problem = edits.Run();
        if (!problem.empty()) {
            // ADD_FAILURE records the case and lets the loop go on to the next seed.
            ADD_FAILURE() << edits.Report(seed, problem);
            ++failures;
        }
    }
}

}  // namespace
}  // namespace bootwell
