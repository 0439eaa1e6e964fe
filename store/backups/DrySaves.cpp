#include "store/backups/DrySaves.h"

#include "store/backups/BackupHistory.h"
#include "store/files/PlatformFile.h"

#include <algorithm>
#include <cstring>

namespace bootwell {

namespace {

// The text as read, in the pieces the document gives it in.
using Pieces = std::vector<std::string_view>;

std::size_t SizeOf(const Pieces& pieces)
{
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    return size;
}

// How many bytes the pieces and the text share at their start. Most of
// the text as read is the document's own buffer, unmoved: such a piece is
// not compared with itself.
std::size_t CommonHead(const Pieces& pieces, std::string_view text)
{
    std::size_t at = 0;
    for (const std::string_view piece : pieces) {
        const std::size_t n = std::min(piece.size(), text.size() - at);
        if (piece.data() != text.data() + at) {
            const auto differs = std::mismatch(piece.begin(), piece.begin() + static_cast<long>(n),
                                               text.begin() + static_cast<long>(at));
            if (differs.first != piece.begin() + static_cast<long>(n)) {
                return at + static_cast<std::size_t>(differs.first - piece.begin());
            }
        }
        at += n;
        if (n < piece.size()) {
            break;
        }
    }
    return at;
}

// How many bytes they share at their end, no more than `limit`; what
// follows an edit is the document's buffer too, at the same distance from
// its end.
std::size_t CommonTail(const Pieces& pieces, std::string_view text, std::size_t limit)
{
    std::size_t matched = 0;
    for (auto piece = pieces.rbegin(); piece != pieces.rend() && matched < limit; ++piece) {
        const std::size_t n = std::min(piece->size(), limit - matched);
        const char* textEnd = text.data() + text.size() - matched;
        if (piece->data() + piece->size() != textEnd) {
            for (std::size_t i = 1; i <= n; ++i) {
                if ((*piece)[piece->size() - i] != *(textEnd - i)) {
                    return matched + i - 1;
                }
            }
        }
        matched += n;
        if (n < piece->size()) {
            break;
        }
    }
    return matched;
}

// Where the line that holds the byte at `at` begins.
std::size_t LineStart(std::string_view text, std::size_t at)
{
    const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

// The start of that line, moved back `lines` more lines.
std::size_t LinesBack(std::string_view text, std::size_t at, std::size_t lines)
{
    std::size_t start = LineStart(text, at);
    for (std::size_t line = 0; line < lines && start > 0; ++line) {
        start = LineStart(text, start - 1);
    }
    return start;
}

// The end of the line that holds `at` (after its LF), moved on `lines` more lines.
std::size_t LinesOn(std::string_view text, std::size_t at, std::size_t lines)
{
    std::size_t end = at;
    for (std::size_t line = 0; line <= lines && end < text.size(); ++line) {
        const std::size_t newline = text.find('\n', end);
        end = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return end;
}

// Counted in blocks short enough for a byte to hold each block's count,
// which the compiler then counts many bytes at a time: the change of a
// large file is often near its end, after millions of lines.
std::size_t CountLines(std::string_view text)
{
    constexpr std::size_t Block = 240;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < text.size(); at += Block) {
        const std::string_view block = text.substr(at, Block);
        unsigned char count = 0;
        for (const char c : block) {
            count = static_cast<unsigned char>(count + (c == '\n' ? 1 : 0));
        }
        lines += count;
    }
    return lines;
}

// The bytes of the file from `at`, as many as asked; nothing when it cannot
// be read so far.
std::optional<std::string> ReadSpan(const std::string& path, std::size_t at, std::size_t count)
{
    FileProblem problem;
    const PlatformFile file = PlatformFile::OpenForReading(path, problem);
    if (!file.IsOpen()) {
        return std::nullopt;
    }
    std::string span;
    std::string chunk(ReadChunkSize, '\0');
    std::size_t position = 0;
    while (span.size() < count) {
        const long read = file.ReadSome(chunk.data(), chunk.size());
        if (read <= 0) {
            return std::nullopt;
        }
        const auto got = static_cast<std::size_t>(read);
        if (position + got > at) {
            const std::size_t from = at > position ? at - position : 0;
            span.append(chunk, from, std::min(got - from, count - span.size()));
        }
        position += got;
    }
    return span;
}

// Unchanged lines kept on either side of a change, for its diff.
constexpr std::size_t KeptContext = 3;

}  // namespace

DrySaves::DrySaves(std::string_view installDir) : installDir_(installDir) {}

DrySaves::Saved* DrySaves::Find(const std::string& path)
{
    const auto found = std::find_if(saved_.begin(), saved_.end(), [&](const Saved& s) { return s.Path == path; });
    return found == saved_.end() ? nullptr : &*found;
}

FileProblem DrySaves::ProveBackup()
{
    if (!backupProved_) {
        const FileProblem problem = BackupHistory(installDir_).ProveRunCanBeMade();
        backupProved_ = problem ? AsBackupProblem(problem) : FileProblem{};
    }
    return *backupProved_;
}

ReadResult DrySaves::Read(const std::string& path, GrowthRoom room)
{
    const Saved* saved = Find(path);
    ReadResult read = FileSaves::Read(path, room);
    if (saved == nullptr) {
        return read;
    }
    read.Snapshot = saved->AsRead;
    // The file as the save would have left it: the kept part in its place.
    std::string& text = read.Text;
    if (text.size() == saved->OriginalSize) {
        text.replace(saved->Head, text.size() - saved->Head - saved->Tail, saved->Middle);
    }
    return read;
}

SaveResult DrySaves::Replace(const std::string& path, std::string_view text, const AsRead& asRead)
{
    FileProblem proved = ProveReplaceable(path);
    // A save writes the text up to a NUL byte, if it had one.
    text = text.substr(0, text.find('\0'));
    const Pieces& before = asRead.Pieces;
    const std::size_t beforeSize = SizeOf(before);
    const std::size_t head = CommonHead(before, text);
    const std::size_t tail = CommonTail(before, text, std::min(beforeSize, text.size()) - head);
    const bool changes = head + tail != beforeSize || beforeSize != text.size();

    Saved* saved = Find(path);
    // The real run keeps a file before it first changes it.
    if (!proved && changes && (saved == nullptr || !saved->ChangedYet)) {
        proved = ProveBackup();
    }
    if (proved) {
        return {ReplaceOutcome::Failed, {}, proved};
    }
    if (saved == nullptr) {
        saved = &saved_.emplace_back();
        saved->Path = path;
        saved->AsRead = asRead.Snapshot;
        saved->OriginalSize = beforeSize;
        saved->Head = head;
        saved->Tail = tail;
    } else {
        // What the text shares with the file is what it shares with the
        // text before this save, up to what that shared with the file.
        saved->Head = std::min(saved->Head, head);
        saved->Tail = std::min(saved->Tail, tail);
    }
    saved->ChangedYet = saved->ChangedYet || changes;
    saved->Middle = text.substr(saved->Head, text.size() - saved->Head - saved->Tail);
    const std::size_t leadStart = LinesBack(text, saved->Head, KeptContext);
    const std::size_t trailStart = text.size() - saved->Tail;
    saved->Lead = text.substr(leadStart, saved->Head - leadStart);
    saved->Trail = text.substr(trailStart, LinesOn(text, trailStart, KeptContext) - trailStart);
    saved->FirstLine = CountLines(text.substr(0, leadStart));
    return {ReplaceOutcome::Replaced, asRead.Snapshot, {}};
}

std::vector<DrySaves::Change> DrySaves::Changes() const
{
    std::vector<Change> changes;
    for (const Saved& saved : saved_) {
        const std::size_t originalMiddle = saved.OriginalSize - saved.Head - saved.Tail;
        const std::optional<std::string> middle = ReadSpan(saved.Path, saved.Head, originalMiddle);
        if (!middle || *middle == saved.Middle) {
            continue;
        }
        changes.push_back(
            {saved.Path, saved.FirstLine, saved.Lead + *middle + saved.Trail, saved.Lead + saved.Middle + saved.Trail});
    }
    return changes;
}

}  // namespace bootwell
