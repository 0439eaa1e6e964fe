#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// Where one element's tags lie in the document text, and its tree links.
// Index 0 means "none" in every link.
struct ElementRecord {
    int32_t startOpen = 0;    // '<' of the start tag
    int32_t startClose = 0;   // '>' of the start tag
    int32_t endOpen = 0;      // '<' of the end tag; the '/' of <x/>
    int32_t endClose = 0;     // '>' of the end tag; startClose for <x/>
    int32_t following = 0;    // next '<' after endClose, or the text length
    int32_t parent = 0;
    int32_t firstChild = 0;
    int32_t nextSibling = 0;

    bool operator==(const ElementRecord&) const = default;
};

// One XML document held as its exact text plus an index of offsets into it.
// Edits splice the text and shift the offsets, so whatever an edit does not
// touch is written back byte for byte.
class MarkupDocument {
public:
    static constexpr int MaxDepth = 256;

    MarkupDocument();
    explicit MarkupDocument(std::string_view text);
    virtual ~MarkupDocument() = default;

    // True when the text is well formed; otherwise the document becomes empty.
    bool Parse(std::string_view text);
    std::string Text() const;

    void ResetPosition();
    void ClearChild();
    // An empty name matches any element.
    bool FindNext(std::string_view name = {});
    bool FindChild(std::string_view name = {});
    bool EnterChild();
    bool AddChild(std::string_view name, std::string_view data = {});

    std::string ElementName() const;
    std::string ChildName() const;
    std::string ChildData() const;
    bool SetChildData(std::string_view value);

    // The index as it stands, for tests and the fuzzer: records 0 to
    // usedCount - 1, the array's length, and the two cursors.
    std::span<const ElementRecord> Records() const;
    std::size_t RecordCapacity() const;
    int32_t Current() const { return current_; }
    int32_t CurrentChild() const { return currentChild_; }

private:
    struct MarkupToken;
    struct StartTag;

    int32_t ParseElement(int32_t parent, int depth);
    std::optional<StartTag> ReadStartTag(int32_t& startOpen) const;
    void ParseChildren(int32_t index, int depth);
    std::optional<int32_t> ReadEndTag(int32_t& endOpen, std::string_view name) const;
    int32_t AllocateRecord();
    // Drops the record and every one handed out after it.
    void ReleaseRecordsFrom(int32_t index);
    bool ScanTo(int32_t& offset, char c) const;
    bool NextToken(MarkupToken& token) const;
    std::string_view TokenText(const MarkupToken& token) const;
    std::string_view NameAt(int32_t index) const;
    std::string DataAt(int32_t index) const;
    bool SetDataAt(int32_t index, std::string_view value);
    int32_t InsertElement(int32_t parent, int32_t after, std::string_view name, std::string_view data);
    void ReplaceText(int32_t offset, int32_t count, std::string_view insert);
    void ShiftOffsets(int32_t index, int32_t delta);
    static std::string Escape(std::string_view text);
    std::string Unescape(int32_t from, int32_t to) const;
    int32_t Length() const;
    int32_t LastChild(int32_t index) const;
    int Depth(int32_t index) const;

    std::string text_;
    std::vector<ElementRecord> records_;
    int32_t current_ = 0;
    int32_t currentChild_ = 0;
    int32_t usedCount_ = 1;
};

}  // namespace bootwell
