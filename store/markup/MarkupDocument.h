#pragma once

#include "store/markup/OriginalText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bootwell {

// Where one element's tags lie in the document text, and its tree links.
// Index 0 means "none" in every link.
struct ElementRecord {
    int32_t startOpen = 0;   // '<' of the start tag
    int32_t startClose = 0;  // '>' of the start tag
    int32_t endOpen = 0;     // '<' of the end tag; the '/' of <x/>
    int32_t endClose = 0;    // '>' of the end tag; startClose for <x/>
    int32_t following = 0;   // next '<' after endClose, or the text length
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;

    bool operator==(const ElementRecord&) const = default;
};

// One XML document held as its exact text plus an index into it. The index
// keeps, for each element, only where its start tag begins and its links;
// where its tags end is read from the text when asked, with the same
// reading the parse used. Edits splice the text and move the starts that
// follow, so whatever an edit does not touch is written back byte for byte.
class MarkupDocument {
public:
    static constexpr int MaxDepth = 256;
    // Room to grow beyond a text of that length, so that the edits that
    // follow a parse do not copy the whole text for the first few bytes
    // they add. A text read for a document is given it too (GrowthRoom).
    static constexpr std::size_t EditRoom(std::size_t length) { return 4096 + length / 256; }

    MarkupDocument();
    explicit MarkupDocument(std::string_view text);
    virtual ~MarkupDocument() = default;

    // True when the text is well formed; otherwise the document becomes empty.
    bool Parse(std::string_view text);
    // The same, keeping that very string as the document's text instead of
    // a copy of it: a whole file read for editing is held once.
    bool ParseOwned(std::string text);
    const std::string& Text() const { return text_; }
    // Where the last parse that failed stopped and what it expected there,
    // in words ("line 3, column 1: expected </domain>"); "" after one that
    // went through.
    const std::string& ParseFault() const { return fault_; }
    // The text as it was parsed, piece by piece, whatever edits came since;
    // the pieces hold until the next edit.
    std::vector<std::string_view> ParsedPieces() const { return parsed_.Pieces(text_); }
    // The text as it stands becomes the text as parsed: it has been saved.
    void ForgetEdits() { parsed_.Reset(text_.size()); }

    void ResetPosition();
    void ClearChild();
    // An empty name matches any element.
    bool FindNext(std::string_view name = {});
    bool FindChild(std::string_view name = {});
    bool EnterChild();
    // The way back from EnterChild: the parent becomes the current element
    // and the element left its current child, so that AddChild adds after
    // it. False, moving nowhere, at a top-level element or none.
    bool LeaveElement();
    bool AddChild(std::string_view name, std::string_view data = {});

    std::string ElementName() const;
    bool ElementIs(std::string_view name) const;
    std::string ChildName() const;
    std::string ChildData() const;
    // ChildData as it stands in the text, without a copy, where it holds no
    // entity to decode (most values); nothing where it does.
    std::optional<std::string_view> ChildRawData() const;
    bool SetChildData(std::string_view value);

    // The index spelled out, for tests and the fuzzer: every record in use
    // (0 is the document), the array's length, and the two cursors.
    // Records() works each record out anew on every call; the span holds
    // until the next call.
    std::span<const ElementRecord> Records() const;
    std::size_t RecordCapacity() const;
    int32_t Current() const { return current_; }
    int32_t CurrentChild() const { return currentChild_; }

private:
    struct MarkupToken;
    struct StartTag;
    // One element: where its start tag begins, its next sibling, and
    // whether it has children. Its first child is the record right after
    // it, unless an edit gave it one later (movedFirstChildren_ says which).
    struct Node {
        uint32_t start = 0;
        uint32_t link = 0;
    };
    // Where an element's tags end, as read from the text.
    struct Span {
        int32_t startClose = 0;
        int32_t endOpen = 0;
        bool empty = false;
    };

    bool ParseKept();
    bool ParseRoot();
    // Fails the parse at offset, with what was expected there.
    bool Fail(int32_t offset, std::string_view expected);
    std::optional<StartTag> ReadStartTag(int32_t& startOpen) const;
    std::optional<StartTag> ReadStartTagTokens(int32_t& startOpen) const;
    // The offset of the end tag's '>', or NoTag: a plain number, which the
    // parse's inner loop keeps in a register (an optional went through
    // memory there, and stalled every element on reading it back).
    static constexpr int32_t NoTag = -1;
    int32_t ReadEndTag(int32_t& endOpen, std::string_view name) const;
    int32_t ReadEndTagTokens(int32_t endOpen, std::string_view name) const;
    int32_t AddNode(int32_t start);
    bool ScanTo(int32_t& offset, char c) const;
    bool NextToken(MarkupToken& token) const;
    std::string_view TokenText(const MarkupToken& token) const;

    int32_t FirstChild(int32_t index) const;
    int32_t NextSibling(int32_t index) const;
    void SetFirstChild(int32_t index, int32_t child);
    void SetNextSibling(int32_t index, int32_t sibling);
    int32_t LastChild(int32_t index) const;

    int32_t TagCloseAfter(int32_t open) const;
    int32_t StartCloseAt(int32_t startOpen) const;
    std::string_view PlainNameAt(int32_t at) const;
    Span SpanOf(int32_t index) const;
    int32_t EndCloseOf(int32_t index) const;
    int32_t FollowingOf(int32_t index) const;
    int32_t Decode(int32_t index, int32_t parent) const;

    std::string_view NameAt(int32_t index) const;
    std::string DataAt(int32_t index) const;
    bool SetDataAt(int32_t index, std::string_view value);
    int32_t InsertElement(int32_t after, std::string_view name, std::string_view data);
    void ReplaceText(int32_t offset, int32_t count, std::string_view insert);
    void ShiftStarts(int32_t index, int32_t delta);
    static std::string Escape(std::string_view text);
    std::string Unescape(int32_t from, int32_t to) const;
    int32_t Length() const;

    std::string fault_;
    std::string text_;
    std::vector<Node> nodes_;
    // First children that are not the record right after their parent:
    // those an edit added to an element that had none.
    std::unordered_map<int32_t, int32_t> movedFirstChildren_;
    int32_t current_ = 0;
    int32_t currentChild_ = 0;
    // The ancestors of the current element, the document first.
    std::vector<int32_t> path_;
    mutable std::vector<ElementRecord> spelledOut_;
    OriginalText parsed_;
};

}  // namespace bootwell
