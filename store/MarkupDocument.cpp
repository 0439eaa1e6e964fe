/*
 * Parses one XML element tree into a flat array of ElementRecord offsets over the unchanged text,
 * then lets a caller walk the tree with two cursors and edit it by splicing the text. Parse
 * tokenizes with NextToken and reads tags recursively through ParseElement, ReadStartTag,
 * ParseChildren and ReadEndTag. Records come from AllocateRecord, and ReleaseRecordsFrom drops
 * them again when an element fails. current_ marks an element and currentChild_ one of its
 * children; FindNext, FindChild and EnterChild move them, while AddChild and SetChildData rewrite
 * the text through ReplaceText. Records hold absolute offsets, so every edit must then call
 * ShiftOffsets with the byte change, or the records after the splice would point at the wrong
 * bytes.
 */
#include "store/MarkupDocument.h"

#include <array>
#include <cstring>
#include <limits>

namespace bootwell {

// One token of a tag: bytes start to end inclusive, with end below start for an empty quoted
// token. next is where NextToken resumes, and quoted means start and end lie inside a pair of '"'
// and leave the quotes out.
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

// The record array starts at this size and AllocateRecord grows it by half whenever it fills, so
// 50 becomes 75, then 112.
constexpr std::size_t InitialRecordCount = 50;
// Every offset is a signed 32-bit value, so a text must stay below 2 GiB.
constexpr std::size_t MaxTextLength = std::numeric_limits<int32_t>::max();

constexpr std::string_view Whitespace = " \t\n\r";
// Each of these bytes forms a token of its own and also ends a run of plain bytes, so "x/>" reads
// as x, / and >.
constexpr std::string_view Delimiters = "<>=\\/?!";
constexpr std::string_view LineEnd = "\r\n";

struct Entity {
    char character;
    std::string_view written;
    std::string_view name;  // what follows the '&' when reading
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

// Built at compile time; any byte in neither list stays Plain, including every byte from 0x80 up.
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

// The cast keeps a negative char from indexing before the table.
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
        // NameAt reads a name back as the first token after '<', so a '"' would make it a quoted
        // token and any space or delimiter would split it; a NUL is refused because Parse rejects
        // any text that holds one.
        if (c == '\0' || c == '"' || ClassOf(c) != Plain) {
            return false;
        }
    }
    return true;
}

// How ReadStartTag classes markup from its tokens; only Element markup is indexed, and the other
// kinds are stepped over.
enum class MarkupKind { Element, ProcessingInstruction, Declaration, Comment };

// For an element that lies wholly after an edit: every offset moves by the byte change.
void ShiftAll(ElementRecord& record, int32_t delta)
{
    record.startOpen += delta;
    record.startClose += delta;
    record.endOpen += delta;
    record.endClose += delta;
    record.following += delta;
}

// For an element whose start tag lies before an edit and whose end tag lies after it, such as an
// ancestor, or the edited element itself when only its content changes.
void ShiftTail(ElementRecord& record, int32_t delta)
{
    record.endOpen += delta;
    record.endClose += delta;
    record.following += delta;
}

// For <x/> at 0, endOpen is 2 (the '/') and startClose is 3. For <x></x>, startClose is 2 and
// endOpen is 3, so the test fails and the element counts as one holding empty data.
bool IsEmpty(const ElementRecord& record) { return record.startClose == record.endOpen + 1; }

}  // namespace

// An empty text fails to parse, which leaves an empty document with just record 0.
MarkupDocument::MarkupDocument() { Parse({}); }

MarkupDocument::MarkupDocument(std::string_view text) { Parse(text); }

bool MarkupDocument::Parse(std::string_view text)
{
    // Record 0 stands for the document; assign clears it, so its endOpen and startClose of 0 make
    // the root's search begin at offset 0.
    usedCount_ = 1;
    ResetPosition();
    records_.assign(InitialRecordCount, ElementRecord{});

    int32_t root = 0;
    // A NUL would cut the text short when it is saved, so such a text is
    // refused rather than indexed.
    if (text.size() <= MaxTextLength && text.find('\0') == std::string_view::npos) {
        text_.assign(text);
        // Only one element is read as the root, and bytes after its end tag are not checked.
        root = ParseElement(0, 1);
    }
    records_[0].firstChild = root;
    if (root != 0) {
        ResetPosition();
        return true;
    }
    // On any failure the text's storage is released, not just cleared, and the records left by the
    // attempt are dropped, so only record 0 stays in use.
    std::string().swap(text_);
    records_[0].firstChild = 0;
    usedCount_ = 1;
    ResetPosition();
    return false;
}

std::string MarkupDocument::Text() const { return text_; }

void MarkupDocument::ResetPosition()
{
    current_ = 0;
    currentChild_ = 0;
}

void MarkupDocument::ClearChild() { currentChild_ = 0; }

bool MarkupDocument::FindNext(std::string_view name)
{
    // A cursor of 0 stands before the root, so the first call looks at record 0's firstChild. The
    // root never has siblings, so after it FindNext finds nothing until EnterChild moves the
    // cursor down.
    int32_t i = current_ != 0 ? records_[current_].nextSibling : records_[0].firstChild;
    for (; i != 0; i = records_[i].nextSibling) {
        if (name.empty() || NameAt(i) == name) {
            current_ = i;
            // The child cursor belonged to the old element, so moving to another element drops it.
            currentChild_ = 0;
            return true;
        }
    }
    return false;
}

bool MarkupDocument::FindChild(std::string_view name)
{
    // With no element chosen, the root is chosen first, so FindChild on a fresh document searches
    // the root's children.
    if (current_ == 0) {
        FindNext();
    }
    if (current_ == 0) {
        return false;
    }
    // The search resumes after the current child, so repeated calls with one name step through
    // every match in order.
    int32_t i = currentChild_ != 0 ? records_[currentChild_].nextSibling : records_[current_].firstChild;
    for (; i != 0; i = records_[i].nextSibling) {
        if (name.empty() || NameAt(i) == name) {
            currentChild_ = i;
            return true;
        }
    }
    return false;
}

bool MarkupDocument::EnterChild()
{
    // Without a chosen child, the first child of any name is taken.
    if (currentChild_ == 0) {
        FindChild();
    }
    if (currentChild_ == 0) {
        return false;
    }
    current_ = currentChild_;
    currentChild_ = 0;
    return true;
}

bool MarkupDocument::AddChild(std::string_view name, std::string_view data)
{
    // A name the parser would not read back, or nesting that a later Parse
    // refuses, would leave a file that can no longer be loaded.
    if (current_ == 0 || !IsElementName(name) || Depth(current_) >= MaxDepth) {
        return false;
    }
    // The new element goes right after the chosen child, or after the last child when none is
    // chosen, and then becomes the chosen child.
    const int32_t after = currentChild_ != 0 ? currentChild_ : LastChild(current_);
    const int32_t added = InsertElement(current_, after, name, data);
    if (added == 0) {
        return false;
    }
    currentChild_ = added;
    return true;
}

std::string MarkupDocument::ElementName() const { return std::string(NameAt(current_)); }

std::string MarkupDocument::ChildName() const { return std::string(NameAt(currentChild_)); }

std::string MarkupDocument::ChildData() const { return DataAt(currentChild_); }

bool MarkupDocument::SetChildData(std::string_view value) { return SetDataAt(currentChild_, value); }

std::span<const ElementRecord> MarkupDocument::Records() const
{
    // Records from usedCount_ on are spare capacity and are left out.
    return std::span<const ElementRecord>(records_.data(), static_cast<std::size_t>(usedCount_));
}

std::size_t MarkupDocument::RecordCapacity() const { return records_.size(); }

// One element whose markup begins at or after the parent's scan offset (the
// parent's endOpen while it is being parsed). 0 when none can be parsed
// there; a closing tag met where an element may begin ends the parent's
// child list that way.
int32_t MarkupDocument::ParseElement(int32_t parent, int depth)
{
    // The root is depth 1, so at most MaxDepth levels are indexed. A deeper child fails, and so
    // does its parent's end tag search, so the whole text fails.
    if (depth > MaxDepth) {
        return 0;
    }
    // The code works through the index i, not a reference, because the recursive calls below may
    // grow records_ and move it.
    const int32_t i = AllocateRecord();
    // The parent's endOpen is the scan offset: 0 for record 0, or startClose + 1 or the previous
    // child's endClose + 1 inside an element.
    records_[i].startOpen = records_[parent].endOpen;
    records_[i].following = records_[parent].startClose + 1;
    records_[i].parent = parent;

    const std::optional<StartTag> tag = ReadStartTag(records_[i].startOpen);
    if (!tag) {
        // A failed element drops its own record and every record its children took, so a parent
        // that stops at it keeps only complete children.
        ReleaseRecordsFrom(i);
        return 0;
    }
    records_[i].startClose = tag->close;
    if (tag->empty) {
        // An empty element keeps endOpen on its '/' and endClose on its '>'; IsEmpty and both edit
        // paths rely on that.
        records_[i].endOpen = tag->close - 1;
        records_[i].endClose = tag->close;
    } else {
        ParseChildren(i, depth);
        const std::optional<int32_t> endClose = ReadEndTag(records_[i].endOpen, tag->name);
        if (!endClose) {
            ReleaseRecordsFrom(i);
            return 0;
        }
        records_[i].endClose = *endClose;
    }
    records_[i].following = records_[i].endClose;
    // following lands on the next '<' after the element, or on the text length when there is none.
    ScanTo(records_[i].following, '<');
    return i;
}

// Reads the start tag at or after startOpen. Declarations, processing
// instructions and comments standing where an element may begin are
// skipped and stay in the text; startOpen ends on the element's '<'.
std::optional<MarkupDocument::StartTag> MarkupDocument::ReadStartTag(int32_t& startOpen) const
{
    StartTag tag;
    int slashCount = 0;
    int32_t lastSlash = -1;
    MarkupToken token;

    for (;;) {
        // Text before the '<', such as data or whitespace between elements, is passed over.
        if (!ScanTo(startOpen, '<')) {
            return std::nullopt;
        }
        MarkupKind kind = MarkupKind::Element;
        bool ended = false;
        tag.name = {};
        int count = 0;
        token.next = startOpen + 1;
        // count numbers the tokens of this piece of markup; a token that NextToken reports with
        // false is not counted here.
        while (NextToken(token)) {
            ++count;
            if (token.quoted) {
                if (count == 1) {
                    return std::nullopt;  // a quoted name could not be matched by its end tag
                }
                continue;
            }
            const char first = text_[token.start];
            // A '/' as the first token means an end tag, which ends the parent's child list. Each
            // later '/' in an element marks it empty and is counted.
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
                // A '>' does not end a declaration; only once a "--" token has turned it into a
                // comment does a '>' end it.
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
        // The next search starts from the skipped markup's '>'.
        startOpen = token.start;
    }

    // The start tag must end in '>', and the '/' of an empty element must
    // stand right before it: edits rewrite exactly that byte.
    if (token.start > token.end || token.quoted || text_[token.start] != '>') {
        return std::nullopt;
    }
    tag.close = token.start;
    // For <x / > the '/' does not stand right before the '>', and <x//> has two, so both are
    // refused.
    if (tag.empty && (slashCount != 1 || lastSlash != tag.close - 1)) {
        return std::nullopt;
    }
    return tag;
}

// Parses the element's children one after another and links them; its
// endOpen follows the last child, where the end tag is looked for.
void MarkupDocument::ParseChildren(int32_t index, int depth)
{
    // Children are looked for from right after the start tag's '>'; each parsed child moves this
    // past its end tag.
    records_[index].endOpen = records_[index].startClose + 1;
    int32_t previous = 0;
    for (;;) {
        const int32_t child = ParseElement(index, depth + 1);
        // A child that cannot be parsed ends the list; that includes the element's own end tag.
        // ReadEndTag then decides whether what follows is a valid end tag.
        if (child == 0) {
            return;
        }
        if (previous == 0) {
            records_[index].firstChild = child;
        } else {
            records_[previous].nextSibling = child;
        }
        previous = child;
        records_[index].endOpen = records_[child].endClose + 1;
    }
}

// Reads the end tag at or after endOpen, which ends on its '<': "/", then
// the element's name, then anything up to '>'. The offset of that '>'.
std::optional<int32_t> MarkupDocument::ReadEndTag(int32_t& endOpen, std::string_view name) const
{
    // endOpen moves onto the '<', which becomes the end tag's recorded position.
    if (!ScanTo(endOpen, '<')) {
        return std::nullopt;
    }
    MarkupToken token;
    int count = 0;
    token.next = endOpen + 1;
    while (NextToken(token)) {
        ++count;
        if (token.quoted) {
            // A quoted '/' or quoted name cannot form an end tag; quoted tokens after the name are
            // passed over.
            if (count <= 2) {
                return std::nullopt;
            }
            continue;
        }
        const char first = text_[token.start];
        if (count == 1 && first != '/') {
            return std::nullopt;
        }
        // For </a> the tokens are '/', 'a' and '>', so the name is the second token; </a b> is
        // accepted too.
        if (count == 2 && TokenText(token) != name) {
            return std::nullopt;
        }
        if (first == '>') {
            break;
        }
    }
    // As with start tags, the last token also covers a '>' that is the text's final byte; a count
    // below 2 means no name was read.
    if (token.start > token.end || count < 2 || token.quoted || text_[token.start] != '>') {
        return std::nullopt;
    }
    return token.start;
}

int32_t MarkupDocument::AllocateRecord()
{
    // resize may move every record, which is why callers hold indexes and not references across
    // this call.
    if (static_cast<std::size_t>(usedCount_) == records_.size()) {
        records_.resize(static_cast<std::size_t>(usedCount_) + static_cast<std::size_t>(usedCount_ / 2));
    }
    // A slot left over from a failed element is cleared before it is handed out again.
    records_[usedCount_] = ElementRecord{};
    return usedCount_++;
}

void MarkupDocument::ReleaseRecordsFrom(int32_t index) { usedCount_ = index; }

bool MarkupDocument::ScanTo(int32_t& offset, char c) const
{
    const int32_t length = Length();
    // At or past the end nothing is searched and offset stays as given. Otherwise offset ends on
    // the match, or on the text length.
    if (offset >= length) {
        return false;
    }
    const void* found = std::memchr(text_.data() + offset, c, static_cast<std::size_t>(length - offset));
    offset = found != nullptr ? static_cast<int32_t>(static_cast<const char*>(found) - text_.data()) : length;
    return offset < length;
}

bool MarkupDocument::NextToken(MarkupToken& token) const
{
    const int32_t length = Length();
    int32_t at = token.next;
    // Only space, tab, CR and LF are skipped; other control bytes are plain.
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
        // An unclosed quote runs to the text's end: end becomes length - 1 and next becomes the
        // length.
        if (!ScanTo(close, '"')) {
            close = length;
        }
        // For "" end is start - 1, which marks an empty token.
        token.end = close - 1;
        token.next = close < length ? close + 1 : length;
        token.quoted = true;
    } else {
        token.start = at;
        while (at < length && ClassOf(text_[at]) == Plain) {
            ++at;
        }
        // A delimiter at the start forms a token of that one byte.
        token.end = at == token.start ? token.start : at - 1;
        token.next = token.end + 1;
    }
    // The token is filled in even when false comes back because it reaches the end, so a caller's
    // last look at it can still find a final '>'.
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

std::string_view MarkupDocument::NameAt(int32_t index) const
{
    if (index == 0) {
        return {};
    }
    MarkupToken token;
    // The name is the first token after the record's '<'.
    token.next = records_[index].startOpen + 1;
    if (!NextToken(token)) {
        return {};
    }
    return TokenText(token);
}

std::string MarkupDocument::DataAt(int32_t index) const
{
    if (index == 0) {
        return {};
    }
    const ElementRecord& record = records_[index];
    // An element with children, or one written <x/>, has no data. For <x>a&amp;b</x> the bytes
    // from startClose + 1 to endOpen - 1 decode to a&b.
    if (record.firstChild != 0 || IsEmpty(record)) {
        return {};
    }
    return Unescape(record.startClose + 1, record.endOpen - 1);
}

bool MarkupDocument::SetDataAt(int32_t index, std::string_view value)
{
    // Only an element without children takes data, and index 0 means nothing is chosen.
    if (index == 0 || records_[index].firstChild != 0) {
        return false;
    }
    const std::string encoded = Escape(value);
    // A copy is taken because ReplaceText and the shifts below change the record.
    const ElementRecord record = records_[index];
    const bool empty = IsEmpty(record);

    int32_t at = 0;
    int32_t replaced = 0;
    std::string insert;
    std::size_t nameLength = 0;
    if (!empty) {
        at = record.startClose + 1;
        // For <x>ab</x> at 0, startClose is 2 and endOpen 5, so 2 bytes are replaced from offset
        // 3.
        replaced = record.endOpen - record.startClose - 1;
        insert = encoded;
    } else {
        // <x/> opens into <x>value</x>: its '/' is replaced.
        const std::string_view name = NameAt(index);
        nameLength = name.size();
        at = record.endOpen;
        replaced = 1;
        insert.reserve(encoded.size() + name.size() + 3);
        insert.append(">").append(encoded).append("</").append(name);
    }
    const int64_t delta64 = static_cast<int64_t>(insert.size()) - replaced;
    // This is checked before any change, so a refused value leaves the text and records as they
    // were.
    if (Length() + delta64 > static_cast<int64_t>(MaxTextLength)) {
        return false;
    }
    const auto delta = static_cast<int32_t>(delta64);

    ReplaceText(at, replaced, insert);
    if (empty) {
        // For <x/> at 0 with value ab, the text becomes <x>ab</x> and delta is 5. startClose goes
        // from 3 to 2, and endOpen from 2 to 0; the shift below then moves it to 5, the new end
        // tag's '<'.
        records_[index].startClose -= 1;
        records_[index].endOpen -= static_cast<int32_t>(nameLength) + 1;
    }
    // The walk from index starts below the element, so its own end tag is moved separately
    // afterwards.
    ShiftOffsets(index, delta);
    ShiftTail(records_[index], delta);
    return true;
}

int32_t MarkupDocument::InsertElement(int32_t parent, int32_t after, std::string_view name, std::string_view data)
{
    const std::string encoded = Escape(data);
    // With no data before any NUL, the element is written <name/>.
    const bool hasData = !UpToNul(data).empty();
    const auto nameLength = static_cast<int32_t>(name.size());
    const auto dataLength = static_cast<int32_t>(encoded.size());

    std::string element;
    element.reserve(2 * name.size() + encoded.size() + 7);
    if (hasData) {
        element.append("<").append(name).append(">").append(encoded).append("</").append(name).append(">");
    } else {
        element.append("<").append(name).append("/>");
    }
    element.append(LineEnd);

    // Copied, because AllocateRecord below may move records_.
    const ElementRecord parentRecord = records_[parent];
    const bool parentEmpty = IsEmpty(parentRecord);
    std::string_view parentName;
    std::size_t spliceLength = element.size();
    if (parentEmpty) {
        parentName = NameAt(parent);
        // Opening <item/> adds '>', a line end, '</' and the name around the new element.
        spliceLength += 3 + 2 + parentName.size();
    }
    // The request is refused before anything changes, so the text never grows past what an int32_t
    // offset can reach.
    if (static_cast<std::size_t>(Length()) + spliceLength > MaxTextLength) {
        return 0;
    }

    int32_t at = 0;
    if (after != 0) {
        // Right before the markup that follows, behind any whitespace.
        at = records_[after].following;
    } else if (!parentEmpty) {
        at = parentRecord.endOpen;
    } else {
        // Inside an opened <item/>, the new element starts after the '>' that replaces the '/' and
        // after the line end: startClose - 1 + 1 + 2.
        at = parentRecord.startClose + 2;
    }

    const int32_t n = AllocateRecord();
    ElementRecord& added = records_[n];
    added.startOpen = at;
    added.parent = parent;
    added.firstChild = 0;
    // The new record takes the place after the given child, in front of that child's old next
    // sibling.
    added.nextSibling = after != 0 ? records_[after].nextSibling : 0;
    if (hasData) {
        // For <ab>x</ab> at offset 10: startClose is 13, endOpen 15 and endClose 19. With the line
        // end, following is 22, where the markup that stood at 10 now begins.
        added.startClose = at + nameLength + 1;
        added.endOpen = added.startClose + dataLength + 1;
        added.endClose = added.endOpen + nameLength + 2;
    } else {
        added.startClose = at + nameLength + 2;
        added.endOpen = added.startClose - 1;
        added.endClose = added.endOpen + 1;
    }
    added.following = added.endClose + static_cast<int32_t>(LineEnd.size()) + 1;
    if (after != 0) {
        records_[after].nextSibling = n;
    } else {
        records_[parent].firstChild = n;
    }

    int32_t spliceAt = at;
    int32_t replaced = 0;
    std::string splice;
    if (parentEmpty) {
        // <item/> opens into <item>, the new line, </item>: its '/' goes.
        splice.reserve(spliceLength);
        splice.append(">").append(LineEnd).append(element).append("</").append(parentName);
        spliceAt = parentRecord.startClose - 1;
        replaced = 1;
        // The parent's '>' moves onto its old '/'. endOpen moves back by the name length plus one,
        // so the shift of splice.size() - 1 lands it on the new end tag's '<'.
        records_[parent].startClose -= 1;
        records_[parent].endOpen -= static_cast<int32_t>(parentName.size()) + 1;
    } else {
        splice = std::move(element);
    }
    ReplaceText(spliceAt, replaced, splice);
    // The new record already holds final offsets; the walk from it moves only what follows it and
    // the end tags of its ancestors, starting with the parent.
    ShiftOffsets(n, static_cast<int32_t>(splice.size()) - replaced);
    return n;
}

void MarkupDocument::ReplaceText(int32_t offset, int32_t count, std::string_view insert)
{
    const auto at = static_cast<std::size_t>(offset);
    // count is clamped to the bytes left after offset; offset must not pass the text's end.
    const std::size_t removed = std::min(static_cast<std::size_t>(count), text_.size() - at);
    text_.replace(at, removed, insert);
}

// Walks the records in document order from the edited element on: later
// elements move whole, ancestors only from their end tags on. Record 0
// stands for the document and holds no offsets.
void MarkupDocument::ShiftOffsets(int32_t index, int32_t delta)
{
    if (delta == 0) {
        return;
    }
    int32_t k = index;
    int level = 0;  // depth below the line of ancestors being walked
    bool descend = true;
    // A pre-order walk: descend first, then take the next sibling, then climb. With root r holding
    // a and b, an edit inside a shifts b whole, then r's tail, and stops at record 0.
    for (;;) {
        const ElementRecord& record = records_[k];
        if (descend && record.firstChild != 0) {
            k = record.firstChild;
            ++level;
            ShiftAll(records_[k], delta);
            continue;
        }
        if (record.nextSibling != 0) {
            k = record.nextSibling;
            descend = true;
            ShiftAll(records_[k], delta);
            continue;
        }
        // Climbing while level is above 0 returns to an element that was already shifted whole. At
        // level 0 the parent is an ancestor of index, so only its tail moves.
        k = record.parent;
        descend = false;
        if (level > 0) {
            --level;
            continue;
        }
        if (k == 0) {
            return;
        }
        ShiftTail(records_[k], delta);
    }
}

// Only the first WrittenEntityCount rows are written, so quotes stay as they are, and a NUL ends
// the value.
std::string MarkupDocument::Escape(std::string_view text)
{
    text = UpToNul(text);
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        bool written = false;
        for (std::size_t e = 0; e < WrittenEntityCount; ++e) {
            if (c == Entities[e].character) {
                escaped.append(Entities[e].written);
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
    text.reserve(static_cast<std::size_t>(to - from + 1));
    const std::string_view all(text_);
    // from and to are both inclusive.
    for (int32_t q = from; q <= to; ++q) {
        const char c = text_[q];
        if (c != '&') {
            text.push_back(c);
            continue;
        }
        bool decoded = false;
        for (const Entity& entity : Entities) {
            const auto length = static_cast<int32_t>(entity.name.size());
            // The entity's name must end at or before to: &lt; at q needs q + 3 <= to. Names are
            // tried in table order, and an '&' that matches none is kept as it is.
            if (q + length <= to && all.substr(static_cast<std::size_t>(q) + 1, entity.name.size()) == entity.name) {
                text.push_back(entity.character);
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

int32_t MarkupDocument::LastChild(int32_t index) const
{
    int32_t last = 0;
    for (int32_t child = records_[index].firstChild; child != 0; child = records_[child].nextSibling) {
        last = child;
    }
    return last;
}

// The root has depth 1 and record 0 depth 0, matching the depth ParseElement was given.
int MarkupDocument::Depth(int32_t index) const
{
    int depth = 0;
    for (; index != 0; index = records_[index].parent) {
        ++depth;
    }
    return depth;
}

}  // namespace bootwell
