#include "store/markup/MarkupDocument.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace bootwell {

struct MarkupDocument::MarkupToken {
    int32_t start = 0;
    int32_t end = -1;
    int32_t next = 0;
    bool quoted = false;
};

// What a start tag says: its name, whether it is written <x/>, and where
// its '>' stands.
struct MarkupDocument::StartTag {
    std::string_view name;
    bool empty = false;
    int32_t close = 0;
};

namespace {

constexpr std::size_t InitialRecordCount = 50;
// Every offset is a signed 32-bit value, so a text must stay below 2 GiB.
constexpr std::size_t MaxTextLength = std::numeric_limits<int32_t>::max();
// The smallest element, <a/>, takes four bytes: a text below 2 GiB holds
// fewer than 2^29 of them, so a sibling's index leaves two bits of the link.
constexpr std::size_t SmallestElement = 4;
constexpr uint32_t SiblingBits = (1U << 30) - 1;
constexpr uint32_t HasChildren = 1U << 31;
constexpr uint32_t FirstChildMoved = 1U << 30;
constexpr int32_t WordBytes = 8;
// How far a scan looks byte by byte before it calls memchr.
constexpr int32_t NearBytes = 16;

constexpr std::string_view Whitespace = " \t\n\r";
constexpr std::string_view Delimiters = "<>=\\/?!";
constexpr std::string_view LineEnd = "\r\n";

struct Entity {
    char Character;
    std::string_view Written;
    std::string_view Name;  // what follows the '&' when reading
};

// Written text uses the first three rows only; reading decodes all five.
constexpr std::array<Entity, 5> Entities = {{
    {'<', "&lt;", "lt;"},
    {'&', "&amp;", "amp;"},
    {'>', "&gt;", "gt;"},
    {'\'', "&apos;", "apos;"},
    {'"', "&quot;", "quot;"},
}};
constexpr std::size_t WrittenEntityCount = 3;

enum CharClass : uint8_t { Plain = 0, Space = 1, Delimiter = 2 };

constexpr std::array<uint8_t, 256> MakeCharClasses()
{
    std::array<uint8_t, 256> classes{};
    for (char c : Whitespace) {
        classes[static_cast<uint8_t>(c)] = Space;
    }
    for (char c : Delimiters) {
        classes[static_cast<uint8_t>(c)] = Delimiter;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> CharClasses = MakeCharClasses();

// What a bare name is made of: the plain characters, but not NUL, which
// stands after the last byte of the text.
constexpr std::array<bool, 256> MakeNameCharacters()
{
    std::array<bool, 256> names{};
    for (std::size_t c = 1; c < names.size(); ++c) {
        names[c] = CharClasses[c] == Plain;
    }
    return names;
}

constexpr std::array<bool, 256> NameCharacters = MakeNameCharacters();

uint8_t ClassOf(char c) { return CharClasses[static_cast<uint8_t>(c)]; }

// Values arrive as C texts did: whatever follows a NUL is not part of them.
std::string_view UpToNul(std::string_view text)
{
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// A name the parser reads back as the same single token.
bool IsElementName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (c == '\0' || c == '"' || ClassOf(c) != Plain) {
            return false;
        }
    }
    return true;
}

enum class MarkupKind { Element, ProcessingInstruction, Declaration, Comment };

bool StartsPlainName(char c) { return ClassOf(c) == Plain && c != '"'; }

// Names are short: comparing them in place, a word at a time, beats
// calling the library.
bool SameBytes(const char* at, std::string_view name)
{
    std::size_t i = 0;
    for (; i + WordBytes <= name.size(); i += WordBytes) {
        uint64_t left = 0;
        uint64_t right = 0;
        std::memcpy(&left, at + i, sizeof left);
        std::memcpy(&right, name.data() + i, sizeof right);
        if (left != right) {
            return false;
        }
    }
    for (; i < name.size(); ++i) {
        if (at[i] != name[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

MarkupDocument::MarkupDocument() { Parse({}); }

MarkupDocument::MarkupDocument(std::string_view text) { Parse(text); }

bool MarkupDocument::Parse(std::string_view text)
{
    std::string kept;
    if (text.size() <= MaxTextLength) {
        kept.reserve(text.size() + EditRoom(text.size()));
        kept.assign(text);
    }
    return ParseOwned(std::move(kept));
}

bool MarkupDocument::ParseOwned(std::string text)
{
    text_ = std::move(text);
    return ParseKept();
}

bool MarkupDocument::ParseKept()
{
    ResetPosition();
    movedFirstChildren_.clear();
    std::vector<Node>().swap(nodes_);

    fault_.clear();
    bool parsed = false;
    // A NUL would cut the text short when it is saved, so such a text is
    // refused rather than indexed.
    const std::size_t nul = text_.find('\0');
    if (nul != std::string::npos) {
        fault_ = "a NUL byte at offset " + std::to_string(nul);
    } else if (text_.size() > MaxTextLength) {
        fault_ = "longer than " + std::to_string(MaxTextLength) + " bytes";
    } else {
        // The text cannot hold more elements than that: the array is made
        // that long at once and never moves while it fills. What it does not
        // fill is never touched, so it costs address space, not memory.
        nodes_.reserve(std::max(InitialRecordCount, text_.size() / SmallestElement + 1));
        nodes_.emplace_back();
        parsed = ParseRoot();
    }
    if (parsed) {
        nodes_[0].link = HasChildren;
        parsed_.Reset(text_.size());
        return true;
    }
    std::string().swap(text_);
    parsed_.Reset(0);
    std::vector<Node>().swap(nodes_);
    nodes_.reserve(InitialRecordCount);
    nodes_.emplace_back();
    return false;
}

void MarkupDocument::ResetPosition()
{
    current_ = 0;
    currentChild_ = 0;
    path_.clear();
}

void MarkupDocument::ClearChild() { currentChild_ = 0; }

bool MarkupDocument::FindNext(std::string_view name)
{
    int32_t i = current_ != 0 ? NextSibling(current_) : FirstChild(0);
    for (; i != 0; i = NextSibling(i)) {
        if (name.empty() || NameAt(i) == name) {
            if (current_ == 0) {
                path_.assign(1, 0);
            }
            current_ = i;
            currentChild_ = 0;
            return true;
        }
    }
    return false;
}

bool MarkupDocument::FindChild(std::string_view name)
{
    if (current_ == 0) {
        FindNext();
    }
    if (current_ == 0) {
        return false;
    }
    int32_t i = currentChild_ != 0 ? NextSibling(currentChild_) : FirstChild(current_);
    for (; i != 0; i = NextSibling(i)) {
        if (name.empty() || NameAt(i) == name) {
            currentChild_ = i;
            return true;
        }
    }
    return false;
}

bool MarkupDocument::EnterChild()
{
    if (currentChild_ == 0) {
        FindChild();
    }
    if (currentChild_ == 0) {
        return false;
    }
    path_.push_back(current_);
    current_ = currentChild_;
    currentChild_ = 0;
    return true;
}

bool MarkupDocument::LeaveElement()
{
    // The path holds the document first: an element with only the document
    // above it has no parent element to go back to.
    if (current_ == 0 || path_.size() < 2) {
        return false;
    }
    currentChild_ = current_;
    current_ = path_.back();
    path_.pop_back();
    return true;
}

bool MarkupDocument::AddChild(std::string_view name, std::string_view data)
{
    // A name the parser would not read back, or nesting that a later Parse
    // refuses, would leave a file that can no longer be loaded. The path
    // holds the document and every ancestor: its length is the depth.
    if (current_ == 0 || !IsElementName(name) || path_.size() >= static_cast<std::size_t>(MaxDepth)) {
        return false;
    }
    const int32_t after = currentChild_ != 0 ? currentChild_ : LastChild(current_);
    const int32_t added = InsertElement(after, name, data);
    if (added == 0) {
        return false;
    }
    currentChild_ = added;
    return true;
}

std::string MarkupDocument::ElementName() const { return std::string(NameAt(current_)); }

std::string MarkupDocument::ChildName() const { return std::string(NameAt(currentChild_)); }

std::string MarkupDocument::ChildData() const { return DataAt(currentChild_); }

bool MarkupDocument::ElementIs(std::string_view name) const { return NameAt(current_) == name; }

std::optional<std::string_view> MarkupDocument::ChildRawData() const
{
    const int32_t index = currentChild_;
    if (index == 0 || FirstChild(index) != 0) {
        return std::string_view();
    }
    const Span span = SpanOf(index);
    if (span.empty || span.startClose + 1 > span.endOpen - 1) {
        return std::string_view();
    }
    const std::string_view raw = std::string_view(text_).substr(
        static_cast<std::size_t>(span.startClose) + 1, static_cast<std::size_t>(span.endOpen - span.startClose - 1));
    if (raw.find('&') != std::string_view::npos) {
        return std::nullopt;
    }
    return raw;
}

bool MarkupDocument::SetChildData(std::string_view value) { return SetDataAt(currentChild_, value); }

std::span<const ElementRecord> MarkupDocument::Records() const
{
    spelledOut_.assign(nodes_.size(), ElementRecord{});
    spelledOut_[0].firstChild = FirstChild(0);
    if (spelledOut_[0].firstChild != 0) {
        Decode(spelledOut_[0].firstChild, 0);
    }
    return spelledOut_;
}

std::size_t MarkupDocument::RecordCapacity() const { return nodes_.capacity(); }

// The root element and everything in it, depth first. An element that
// fails fails the whole parse: its parent would look for its own end tag
// where the failed element began, and find none there.
bool MarkupDocument::ParseRoot()
{
    // The elements whose children are being read, innermost last.
    struct OpenElement {
        int32_t index;
        int32_t lastChild;
        std::string_view name;
    };
    std::vector<OpenElement> open;
    open.reserve(static_cast<std::size_t>(MaxDepth));

    int32_t scan = 0;
    const std::optional<StartTag> root = ReadStartTag(scan);
    if (!root) {
        return Fail(scan, "the start tag of the root element, ended by an unquoted '>'");
    }
    const int32_t rootIndex = AddNode(scan);
    scan = root->close + 1;
    if (!root->empty) {
        open.push_back({rootIndex, 0, root->name});
    }
    while (!open.empty()) {
        OpenElement& parent = open.back();
        // Whatever comes next begins at the next '<'. "</" cannot begin a
        // child, and a child below the deepest level is not read at all.
        int32_t next = scan;
        if (ScanTo(next, '<') && !(next + 1 < Length() && text_[next + 1] == '/') &&
            open.size() < static_cast<std::size_t>(MaxDepth)) {
            // Declarations and comments before the child are passed over;
            // its end tag, if it has none, is looked for before them.
            int32_t startOpen = next;
            const std::optional<StartTag> tag = ReadStartTag(startOpen);
            if (tag) {
                // The array was made long enough for every element at once.
                nodes_.push_back(Node{static_cast<uint32_t>(startOpen), 0});
                const auto child = static_cast<int32_t>(nodes_.size() - 1);
                if (parent.lastChild == 0) {
                    nodes_[parent.index].link |= HasChildren;  // the record right after it
                } else {
                    SetNextSibling(parent.lastChild, child);
                }
                parent.lastChild = child;
                scan = tag->close + 1;
                if (!tag->empty) {
                    open.push_back({child, 0, tag->name});
                }
                continue;
            }
        }
        const int32_t endClose = ReadEndTag(next, parent.name);
        if (endClose == NoTag) {
            const std::string endTag = "</" + std::string(parent.name) + ">";
            if (next >= Length()) {
                return Fail(Length(), endTag + " before the end of the file");
            }
            if (open.size() >= static_cast<std::size_t>(MaxDepth)) {
                return Fail(next, endTag + ": elements nest at most " + std::to_string(MaxDepth) + " levels deep");
            }
            if (text_[next + 1] != '/') {
                return Fail(next, "a start tag ended by an unquoted '>' (or \"/>\" right before it), or " + endTag);
            }
            return Fail(next, endTag);
        }
        scan = endClose + 1;
        open.pop_back();
    }
    return true;
}

bool MarkupDocument::Fail(int32_t offset, std::string_view expected)
{
    const auto at = static_cast<std::size_t>(std::clamp(offset, 0, Length()));
    const std::string_view before = std::string_view(text_).substr(0, at);
    const std::size_t lineStart = before.rfind('\n');
    const auto line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
    fault_ =
        "line " + std::to_string(line) + ", column " + std::to_string(column) + ": expected " + std::string(expected);
    return false;
}

// Reads the start tag at or after startOpen. Declarations, processing
// instructions and comments standing where an element may begin are
// skipped and stay in the text; startOpen ends on the element's '<'.
std::optional<MarkupDocument::StartTag> MarkupDocument::ReadStartTag(int32_t& startOpen) const
{
    if (!ScanTo(startOpen, '<')) {
        return std::nullopt;
    }
    // Most tags are a bare name closed by '>' or "/>": read at once.
    const std::string_view name = PlainNameAt(startOpen + 1);
    if (!name.empty()) {
        const int32_t end = startOpen + 1 + static_cast<int32_t>(name.size());
        if (text_[end] == '>') {
            return StartTag{name, false, end};
        }
        if (end + 1 < Length() && text_[end] == '/' && text_[end + 1] == '>') {
            return StartTag{name, true, end + 1};
        }
    }
    return ReadStartTagTokens(startOpen);
}

// The same, token by token, for any start tag.
std::optional<MarkupDocument::StartTag> MarkupDocument::ReadStartTagTokens(int32_t& startOpen) const
{
    StartTag tag;
    int slashCount = 0;
    int32_t lastSlash = -1;
    MarkupToken token;

    for (;;) {
        if (!ScanTo(startOpen, '<')) {
            return std::nullopt;
        }
        MarkupKind kind = MarkupKind::Element;
        bool ended = false;
        tag.name = {};
        int count = 0;
        token.next = startOpen + 1;
        while (NextToken(token)) {
            ++count;
            if (token.quoted) {
                if (count == 1) {
                    return std::nullopt;  // a quoted name could not be matched by its end tag
                }
                continue;
            }
            const char first = text_[token.start];
            if (first == '/') {
                if (count == 1) {
                    return std::nullopt;
                }
                if (kind == MarkupKind::Element) {
                    tag.empty = true;
                    ++slashCount;
                    lastSlash = token.start;
                }
            } else if (first == '>') {
                if (kind != MarkupKind::Declaration) {
                    ended = true;
                    break;
                }
            } else if (first == '-' && kind == MarkupKind::Declaration && TokenText(token) == "--") {
                kind = MarkupKind::Comment;
            }
            if (count == 1) {
                tag.name = TokenText(token);
                if (tag.name == "?") {
                    kind = MarkupKind::ProcessingInstruction;
                } else if (tag.name == "!") {
                    kind = MarkupKind::Declaration;
                }
            }
        }
        if (kind == MarkupKind::Element) {
            break;
        }
        // Skipped markup that runs to the end of the text never ended. Going
        // on from its last token would read on from inside a quote that runs
        // to the end, and a '"' written by a later edit would change what
        // everything before it means.
        if (!ended) {
            return std::nullopt;
        }
        startOpen = token.start;
    }

    // The start tag must end in '>', and the '/' of an empty element must
    // stand right before it: edits rewrite exactly that byte.
    if (token.start > token.end || token.quoted || text_[token.start] != '>') {
        return std::nullopt;
    }
    tag.close = token.start;
    if (tag.empty && (slashCount != 1 || lastSlash != tag.close - 1)) {
        return std::nullopt;
    }
    return tag;
}

// Reads the end tag at or after endOpen, which ends on its '<': "/", then
// the element's name, then anything up to '>'. The offset of that '>'.
int32_t MarkupDocument::ReadEndTag(int32_t& endOpen, std::string_view name) const
{
    if (!ScanTo(endOpen, '<')) {
        return NoTag;
    }
    // Most end tags are "</name>" exactly.
    const auto close = static_cast<std::size_t>(endOpen) + 2 + name.size();
    if (!name.empty() && close < text_.size() && text_[endOpen + 1] == '/' && text_[close] == '>' &&
        SameBytes(text_.data() + endOpen + 2, name)) {
        return static_cast<int32_t>(close);
    }
    return ReadEndTagTokens(endOpen, name);
}

// The same, token by token, for any end tag at endOpen.
int32_t MarkupDocument::ReadEndTagTokens(int32_t endOpen, std::string_view name) const
{
    MarkupToken token;
    int count = 0;
    token.next = endOpen + 1;
    while (NextToken(token)) {
        ++count;
        if (token.quoted) {
            if (count <= 2) {
                return NoTag;
            }
            continue;
        }
        const char first = text_[token.start];
        if (count == 1 && first != '/') {
            return NoTag;
        }
        if (count == 2 && TokenText(token) != name) {
            return NoTag;
        }
        if (first == '>') {
            break;
        }
    }
    if (token.start > token.end || count < 2 || token.quoted || text_[token.start] != '>') {
        return NoTag;
    }
    return token.start;
}

// A record at the end of the array, which grows by half when full; a
// parse has made it long enough for all it finds.
int32_t MarkupDocument::AddNode(int32_t start)
{
    if (nodes_.size() == nodes_.capacity()) {
        nodes_.reserve(nodes_.size() + nodes_.size() / 2);
    }
    nodes_.push_back(Node{static_cast<uint32_t>(start), 0});
    return static_cast<int32_t>(nodes_.size() - 1);
}

bool MarkupDocument::ScanTo(int32_t& offset, char c) const
{
    const int32_t length = Length();
    if (offset >= length) {
        return false;
    }
    // Most gaps between tags are a few bytes (a value, a line end): they
    // are looked through in place before the library is called.
    const char* text = text_.data();
    const int32_t near = std::min(length, offset + NearBytes);
    for (int32_t at = offset; at < near; ++at) {
        if (text[at] == c) {
            offset = at;
            return true;
        }
    }
    const void* found = std::memchr(text + near, c, static_cast<std::size_t>(length - near));
    offset = found != nullptr ? static_cast<int32_t>(static_cast<const char*>(found) - text) : length;
    return offset < length;
}

bool MarkupDocument::NextToken(MarkupToken& token) const
{
    const int32_t length = Length();
    int32_t at = token.next;
    while (at < length && ClassOf(text_[at]) == Space) {
        ++at;
    }
    token.quoted = false;
    if (at >= length) {
        token.next = length;
        return false;
    }
    if (text_[at] == '"') {
        token.start = at + 1;
        int32_t close = token.start;
        if (!ScanTo(close, '"')) {
            close = length;
        }
        token.end = close - 1;
        token.next = close < length ? close + 1 : length;
        token.quoted = true;
    } else {
        token.start = at;
        while (at < length && ClassOf(text_[at]) == Plain) {
            ++at;
        }
        token.end = at == token.start ? token.start : at - 1;
        token.next = token.end + 1;
    }
    return token.next < length;
}

std::string_view MarkupDocument::TokenText(const MarkupToken& token) const
{
    if (token.start > token.end || token.start >= Length()) {
        return {};
    }
    const int32_t last = std::min(token.end, Length() - 1);
    return std::string_view(text_).substr(static_cast<std::size_t>(token.start),
                                          static_cast<std::size_t>(last - token.start + 1));
}

int32_t MarkupDocument::FirstChild(int32_t index) const
{
    const uint32_t link = nodes_[index].link;
    if ((link & HasChildren) == 0) {
        return 0;
    }
    return (link & FirstChildMoved) == 0 ? index + 1 : movedFirstChildren_.at(index);
}

int32_t MarkupDocument::NextSibling(int32_t index) const
{
    return static_cast<int32_t>(nodes_[index].link & SiblingBits);
}

void MarkupDocument::SetFirstChild(int32_t index, int32_t child)
{
    uint32_t& link = nodes_[index].link;
    link |= HasChildren;
    if (child == index + 1) {
        link &= ~FirstChildMoved;
        movedFirstChildren_.erase(index);
    } else {
        link |= FirstChildMoved;
        movedFirstChildren_[index] = child;
    }
}

void MarkupDocument::SetNextSibling(int32_t index, int32_t sibling)
{
    uint32_t& link = nodes_[index].link;
    link = (link & ~SiblingBits) | static_cast<uint32_t>(sibling);
}

int32_t MarkupDocument::LastChild(int32_t index) const
{
    int32_t last = 0;
    for (int32_t child = FirstChild(index); child != 0; child = NextSibling(child)) {
        last = child;
    }
    return last;
}

// The first '>' outside quotes after the '<' at open: where a tag that
// parsed ends.
int32_t MarkupDocument::TagCloseAfter(int32_t open) const
{
    MarkupToken token;
    token.next = open + 1;
    while (NextToken(token)) {
        if (!token.quoted && text_[token.start] == '>') {
            return token.start;
        }
    }
    return token.start;  // the '>' that ends the text
}

// The '>' of the start tag at startOpen; a bare name is read at once.
int32_t MarkupDocument::StartCloseAt(int32_t startOpen) const
{
    const std::string_view name = PlainNameAt(startOpen + 1);
    const int32_t end = startOpen + 1 + static_cast<int32_t>(name.size());
    if (!name.empty() && text_[end] == '>') {
        return end;
    }
    return TagCloseAfter(startOpen);
}

// The bare name that begins at `at`: name characters, the first not a
// quote, with something after them. Empty when none begins there. The
// text holds no NUL, so the one that ends it stops the scan.
std::string_view MarkupDocument::PlainNameAt(int32_t at) const
{
    const char* text = text_.data();
    if (at >= Length() || !StartsPlainName(text[at])) {
        return {};
    }
    const char* end = text + at + 1;
    while (NameCharacters[static_cast<uint8_t>(*end)]) {
        ++end;
    }
    if (end == text + Length()) {
        return {};
    }
    return {text + at, static_cast<std::size_t>(end - (text + at))};
}

// An element's start tag is read again; its end tag follows the first '<'
// after its last child, or after its start tag when it has none.
MarkupDocument::Span MarkupDocument::SpanOf(int32_t index) const
{
    Span span;
    span.startClose = StartCloseAt(static_cast<int32_t>(nodes_[index].start));
    // A '/' before the '>' is only ever the one of <x/>: inside a quote it
    // would be followed by the closing '"'.
    span.empty = text_[span.startClose - 1] == '/';
    if (span.empty) {
        span.endOpen = span.startClose - 1;
        return span;
    }
    const int32_t last = LastChild(index);
    span.endOpen = last != 0 ? FollowingOf(last) : span.startClose + 1;
    ScanTo(span.endOpen, '<');
    return span;
}

int32_t MarkupDocument::EndCloseOf(int32_t index) const
{
    const Span span = SpanOf(index);
    return span.empty ? span.startClose : TagCloseAfter(span.endOpen);
}

int32_t MarkupDocument::FollowingOf(int32_t index) const
{
    int32_t following = EndCloseOf(index);
    ScanTo(following, '<');
    return following;
}

// Spells out the element and everything in it; its following offset.
int32_t MarkupDocument::Decode(int32_t index, int32_t parent) const
{
    ElementRecord record;
    record.startOpen = static_cast<int32_t>(nodes_[index].start);
    record.parent = parent;
    record.firstChild = FirstChild(index);
    record.nextSibling = NextSibling(index);
    record.startClose = StartCloseAt(record.startOpen);
    if (text_[record.startClose - 1] == '/') {
        record.endOpen = record.startClose - 1;
        record.endClose = record.startClose;
    } else {
        record.endOpen = record.startClose + 1;
        for (int32_t child = record.firstChild; child != 0; child = NextSibling(child)) {
            record.endOpen = Decode(child, index);
        }
        ScanTo(record.endOpen, '<');
        record.endClose = TagCloseAfter(record.endOpen);
    }
    record.following = record.endClose;
    ScanTo(record.following, '<');
    spelledOut_[index] = record;
    return record.following;
}

std::string_view MarkupDocument::NameAt(int32_t index) const
{
    if (index == 0) {
        return {};
    }
    const int32_t at = static_cast<int32_t>(nodes_[index].start) + 1;
    const std::string_view name = PlainNameAt(at);
    if (!name.empty()) {
        return name;
    }
    MarkupToken token;
    token.next = at;
    if (!NextToken(token)) {
        return {};
    }
    return TokenText(token);
}

std::string MarkupDocument::DataAt(int32_t index) const
{
    if (index == 0 || FirstChild(index) != 0) {
        return {};
    }
    const Span span = SpanOf(index);
    if (span.empty) {
        return {};
    }
    return Unescape(span.startClose + 1, span.endOpen - 1);
}

bool MarkupDocument::SetDataAt(int32_t index, std::string_view value)
{
    if (index == 0 || FirstChild(index) != 0) {
        return false;
    }
    const std::string encoded = Escape(value);
    const Span span = SpanOf(index);

    int32_t at = 0;
    int32_t replaced = 0;
    std::string insert;
    if (!span.empty) {
        at = span.startClose + 1;
        replaced = span.endOpen - span.startClose - 1;
        insert = encoded;
    } else {
        // <x/> opens into <x>value</x>: its '/' is replaced.
        const std::string_view name = NameAt(index);
        at = span.endOpen;
        replaced = 1;
        insert.reserve(encoded.size() + name.size() + 3);
        insert.append(">").append(encoded).append("</").append(name);
    }
    const int64_t delta64 = static_cast<int64_t>(insert.size()) - replaced;
    if (Length() + delta64 > static_cast<int64_t>(MaxTextLength)) {
        return false;
    }
    ReplaceText(at, replaced, insert);
    ShiftStarts(index, static_cast<int32_t>(delta64));
    return true;
}

// Adds an element to the current one, after the child `after` (0: as its
// first). The index of the new element, 0 when the text would grow too long.
int32_t MarkupDocument::InsertElement(int32_t after, std::string_view name, std::string_view data)
{
    const std::string encoded = Escape(data);
    const bool hasData = !UpToNul(data).empty();

    std::string element;
    element.reserve(2 * name.size() + encoded.size() + 7);
    if (hasData) {
        element.append("<").append(name).append(">").append(encoded).append("</").append(name).append(">");
    } else {
        element.append("<").append(name).append("/>");
    }
    element.append(LineEnd);

    const int32_t parentClose = StartCloseAt(static_cast<int32_t>(nodes_[current_].start));
    const bool parentEmpty = text_[parentClose - 1] == '/';
    std::string_view parentName;
    std::size_t spliceLength = element.size();
    if (parentEmpty) {
        parentName = NameAt(current_);
        spliceLength += 3 + 2 + parentName.size();
    }
    if (static_cast<std::size_t>(Length()) + spliceLength > MaxTextLength) {
        return 0;
    }

    int32_t at = 0;
    if (after != 0) {
        // Right before the markup that follows, behind any whitespace.
        at = FollowingOf(after);
    } else if (!parentEmpty) {
        // An element without children: before its end tag.
        at = parentClose + 1;
        ScanTo(at, '<');
    } else {
        at = parentClose + 2;
    }

    const int32_t added = AddNode(at);
    if (after != 0) {
        SetNextSibling(added, NextSibling(after));
        SetNextSibling(after, added);
    } else {
        SetFirstChild(current_, added);
    }

    int32_t spliceAt = at;
    int32_t replaced = 0;
    std::string splice;
    if (parentEmpty) {
        // <item/> opens into <item>, the new line, </item>: its '/' goes.
        splice.reserve(spliceLength);
        splice.append(">").append(LineEnd).append(element).append("</").append(parentName);
        spliceAt = parentClose - 1;
        replaced = 1;
    } else {
        splice = std::move(element);
    }
    ReplaceText(spliceAt, replaced, splice);
    ShiftStarts(added, static_cast<int32_t>(splice.size()) - replaced);
    return added;
}

// Splices the text in place while its capacity allows; beyond that it
// grows by an eighth, not twice over, since a large file's text is most of
// what a run holds.
void MarkupDocument::ReplaceText(int32_t offset, int32_t count, std::string_view insert)
{
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t removed = std::min(static_cast<std::size_t>(count), text_.size() - at);
    parsed_.Replace(text_, at, removed, insert.size());
    const std::size_t length = text_.size() - removed + insert.size();
    if (length <= text_.capacity()) {
        text_.replace(at, removed, insert);
        return;
    }
    std::string grown;
    grown.reserve(length + length / 8 + EditRoom(0));
    grown.append(text_, 0, at).append(insert).append(text_, at + removed);
    text_.swap(grown);
}

// Moves the start of every element after the edited one in document order:
// its children, then everything after it. The edited element is a child of
// the current one, so its ancestors are the current element and the path.
void MarkupDocument::ShiftStarts(int32_t index, int32_t delta)
{
    if (delta == 0) {
        return;
    }
    const auto shift = [&](int32_t k) { nodes_[k].start += static_cast<uint32_t>(delta); };
    std::vector<int32_t> inside;  // the elements walked into below the ancestors' line
    std::size_t ancestorsLeft = path_.size() + 1;
    int32_t k = index;
    bool descend = true;
    for (;;) {
        const int32_t child = descend ? FirstChild(k) : 0;
        if (child != 0) {
            inside.push_back(k);
            k = child;
            shift(k);
            continue;
        }
        const int32_t sibling = NextSibling(k);
        if (sibling != 0) {
            k = sibling;
            descend = true;
            shift(k);
            continue;
        }
        descend = false;
        if (!inside.empty()) {
            k = inside.back();
            inside.pop_back();
            continue;
        }
        if (ancestorsLeft == 0) {
            return;
        }
        --ancestorsLeft;
        k = ancestorsLeft == path_.size() ? current_ : path_[ancestorsLeft];
        if (k == 0) {
            return;
        }
    }
}

std::string MarkupDocument::Escape(std::string_view text)
{
    text = UpToNul(text);
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        bool written = false;
        for (std::size_t e = 0; e < WrittenEntityCount; ++e) {
            if (c == Entities[e].Character) {
                escaped.append(Entities[e].Written);
                written = true;
                break;
            }
        }
        if (!written) {
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string MarkupDocument::Unescape(int32_t from, int32_t to) const
{
    std::string text;
    if (from > to) {
        return text;
    }
    const std::string_view all(text_);
    const std::string_view raw = all.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1));
    // Most values hold no entity at all.
    std::size_t amp = raw.find('&');
    if (amp == std::string_view::npos) {
        return std::string(raw);
    }
    text.reserve(raw.size());
    text.append(raw.substr(0, amp));
    for (auto q = static_cast<int32_t>(from + amp); q <= to; ++q) {
        const char c = text_[q];
        if (c != '&') {
            text.push_back(c);
            continue;
        }
        bool decoded = false;
        for (const Entity& entity : Entities) {
            const auto length = static_cast<int32_t>(entity.Name.size());
            if (q + length <= to && all.substr(static_cast<std::size_t>(q) + 1, entity.Name.size()) == entity.Name) {
                text.push_back(entity.Character);
                q += length;
                decoded = true;
                break;
            }
        }
        if (!decoded) {
            text.push_back(c);
        }
    }
    return text;
}

int32_t MarkupDocument::Length() const { return static_cast<int32_t>(text_.size()); }

}  // namespace bootwell
