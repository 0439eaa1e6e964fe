// Parses any bytes as a document, then applies the cursor moves and edits
// the rest of the input spells. After every edit the index must be the one a
// fresh parse of the new text builds, the text outside the edit must be the
// old text byte for byte, and the value must read back as written; a cursor
// move or a refused edit changes neither text nor index.
//
// Input: the document text, NUL, then up to MaxOperations operations: a byte
// choosing the operation, then its arguments. A name is a byte choosing its
// source (empty, which matches any element; the current element's name; the
// current child's name; or a NUL-ended part of the input); data is a
// NUL-ended part.

#include "fuzz/FuzzInput.h"
#include "fuzz/Require.h"
#include "store/markup/MarkupDocument.h"
#include "tools/devkit/MarkupIndex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::fuzz {
namespace {

// Each check reparses the whole text, so the script is kept short.
constexpr int MaxOperations = 64;

enum class Operation : uint8_t {
    ResetPosition,
    ClearChild,
    FindNext,
    FindChild,
    EnterChild,
    AddChild,
    AddChildWithData,
    SetChildData,
    Count,
};

struct Snapshot {
    explicit Snapshot(const MarkupDocument& document)
        : Text(document.Text()),
          Records(document.Records().begin(), document.Records().end()),
          Current(document.Current()),
          Child(document.CurrentChild())
    {
    }

    std::string Text;
    std::vector<ElementRecord> Records;
    int32_t Current;
    int32_t Child;
};

std::string Name(FuzzInput& input, const MarkupDocument& document)
{
    switch (input.Byte() % 4) {
    case 0:
        return {};
    case 1:
        return document.ElementName();
    case 2:
        return document.ChildName();
    default:
        return std::string(input.Part());
    }
}

bool IsEmptyElement(const ElementRecord& record) { return record.startClose == record.endOpen + 1; }

// True when `after` is `before` with before[from, to) replaced by anything.
bool ChangedOnlyWithin(std::string_view before, std::string_view after, std::size_t from, std::size_t to)
{
    if (from > to || to > before.size()) {
        return false;
    }
    const std::size_t tail = before.size() - to;
    return after.size() >= from + tail && after.substr(0, from) == before.substr(0, from) &&
           after.substr(after.size() - tail) == before.substr(to);
}

void CheckUnchanged(const Snapshot& before, const MarkupDocument& document)
{
    const auto records = document.Records();
    Require(document.Text() == before.Text, "the text is unchanged");
    Require(std::equal(records.begin(), records.end(), before.Records.begin(), before.Records.end()),
            "the index is unchanged");
}

void CheckCursors(const MarkupDocument& document)
{
    const auto records = document.Records();
    const auto inUse = [&](int32_t index) { return index >= 0 && static_cast<std::size_t>(index) < records.size(); };
    Require(inUse(document.Current()) && inUse(document.CurrentChild()), "the cursors point at records in use");
    if (document.CurrentChild() != 0) {
        Require(records[document.CurrentChild()].parent == document.Current(), "the child is the element's");
    }
}

void CheckIndex(const MarkupDocument& document)
{
    const std::string difference = IndexDifferenceFromFreshParse(document);
    Require(difference.empty(), difference);
}

void CheckAdded(const Snapshot& before, const MarkupDocument& document, std::string_view name, std::string_view data)
{
    CheckIndex(document);
    const auto records = document.Records();
    const std::string text = document.Text();
    const int32_t added = document.CurrentChild();
    Require(added != 0 && document.Current() == before.Current, "the new element is the current child");
    const ElementRecord& element = records[added];
    const ElementRecord& parent = before.Records[before.Current];
    if (IsEmptyElement(parent)) {
        // <x/> opens into <x>...</x>: its '/' is the one byte replaced.
        const auto slash = static_cast<std::size_t>(parent.endOpen);
        Require(ChangedOnlyWithin(before.Text, text, slash, slash + 1), "AddChild keeps the text around <x/>");
    } else {
        const auto at = static_cast<std::size_t>(element.startOpen);
        Require(ChangedOnlyWithin(before.Text, text, at, at), "AddChild keeps the text around the insertion");
        Require(text.size() - before.Text.size() == static_cast<std::size_t>(element.following - element.startOpen),
                "AddChild inserts the element and its line end only");
    }
    if (before.Child != 0) {
        Require(records[before.Child].nextSibling == added, "AddChild inserts after the current child");
    } else {
        Require(element.nextSibling == 0, "AddChild without a current child appends");
    }
    Require(document.ChildName() == name, "the new element has the name given");
    Require(document.ChildData() == data, "the new element's data reads back");
}

void CheckDataSet(const Snapshot& before, const MarkupDocument& document, std::string_view data)
{
    CheckIndex(document);
    const std::string text = document.Text();
    const ElementRecord& old = before.Records[before.Child];
    const ElementRecord& now = document.Records()[before.Child];
    const auto end = static_cast<std::size_t>(old.endClose) + 1;
    Require(ChangedOnlyWithin(before.Text, text, static_cast<std::size_t>(old.startOpen), end),
            "SetChildData keeps the text outside the element");
    Require(now.startOpen == old.startOpen && text.size() - static_cast<std::size_t>(now.endClose) ==
                                                  before.Text.size() - static_cast<std::size_t>(old.endClose),
            "SetChildData rewrites that element only");
    Require(document.CurrentChild() == before.Child && document.Current() == before.Current,
            "SetChildData keeps the cursors");
    Require(document.ChildData() == data, "the data reads back");
}

void Apply(Operation operation, FuzzInput& input, MarkupDocument& document)
{
    const Snapshot before(document);
    bool edited = false;
    switch (operation) {
    case Operation::ResetPosition:
        document.ResetPosition();
        break;
    case Operation::ClearChild:
        document.ClearChild();
        break;
    case Operation::FindNext:
        document.FindNext(Name(input, document));
        break;
    case Operation::FindChild:
        document.FindChild(Name(input, document));
        break;
    case Operation::EnterChild:
        document.EnterChild();
        break;
    case Operation::AddChild:
    case Operation::AddChildWithData: {
        const std::string name = Name(input, document);
        const std::string_view data = operation == Operation::AddChild ? std::string_view() : input.Part();
        edited = document.AddChild(name, data);
        if (edited) {
            CheckAdded(before, document, name, data);
        }
        break;
    }
    case Operation::SetChildData: {
        const std::string_view data = input.Part();
        edited = document.SetChildData(data);
        if (edited) {
            CheckDataSet(before, document, data);
        }
        break;
    }
    case Operation::Count:
        break;
    }
    if (!edited) {
        CheckUnchanged(before, document);
    }
    CheckCursors(document);
}

}  // namespace
}  // namespace bootwell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace bootwell;
    using namespace bootwell::fuzz;

    FuzzInput input(data, size);
    const std::string_view text = input.Part();
    MarkupDocument document;
    if (document.Parse(text)) {
        Require(document.Text() == text, "a parsed document keeps its text");
    } else {
        Require(document.Text().empty() && document.Records().size() == 1, "a refused text leaves it empty");
    }
    for (int i = 0; i < MaxOperations && !input.Empty(); ++i) {
        const auto operation = static_cast<Operation>(input.Byte() % static_cast<uint8_t>(Operation::Count));
        Apply(operation, input, document);
    }
    return 0;
}
