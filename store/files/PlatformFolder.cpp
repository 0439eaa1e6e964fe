/*
 * Holds the parts of PlatformFolder shared by both platforms: moving its native handle, and
 * helpers built on the folder's own calls. WriteFileIn gets a uniquely named file from
 * MakeTemporaryFile, then writes, flushes and closes it, renames it over the target and flushes
 * the folder; on any failure it removes the temporary file. IsTemporaryOf recognizes the names
 * MakeTemporaryFile produces. ReadWholeFile reads in 4096-byte chunks and fails once the total
 * passes a limit.
 */
#include "store/files/PlatformFolder.h"

#include "path/FilePath.h"
#include "store/files/PlatformFile.h"

#include <random>
#include <utility>

// What is the same on every platform: whole files of a folder, written and
// read through the folder's own calls.

namespace bootwell {

namespace {

// Only a name collision (Exists) tries a new random number, up to 100 times; any other failure
// stops the loop at once.
constexpr int MaxTemporaryNameAttempts = 100;
constexpr std::string_view TemporaryEnd = ".tmp";

}  // namespace

// The source is left Closed, so only one of the two objects ever closes the handle.
PlatformFolder::PlatformFolder(PlatformFolder&& other) noexcept
    : native_(std::exchange(other.native_, PlatformFile::Closed)), path_(std::move(other.path_))
{
}

PlatformFolder& PlatformFolder::operator=(PlatformFolder&& other) noexcept
{
    if (this != &other) {
        // The held handle is closed before another is taken; the self check keeps a self-move from
        // closing the handle it would keep.
        Discard();
        native_ = std::exchange(other.native_, PlatformFile::Closed);
        path_ = std::move(other.path_);
    }
    return *this;
}

PlatformFolder::~PlatformFolder() { Discard(); }

bool PlatformFolder::IsOpen() const { return native_ != PlatformFile::Closed; }

std::string PlatformFolder::PathOf(std::string_view name) const { return PathIn(path_, name); }

PlatformFolder PlatformFolder::Adopt(PlatformFile folder, std::string path)
{
    return PlatformFolder(folder.Release(), std::move(path));
}

PlatformFile MakeTemporaryFile(const PlatformFolder& folder, std::string_view name, std::string& temporary,
                               FileProblem& problem)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
        // For the name "config" and the number 12345, this gives ".config.12345.tmp".
        std::string candidate = "." + std::string(name) + "." + std::to_string(entropy()) + std::string(TemporaryEnd);
        PlatformFile file = folder.MakeFile(candidate, problem);
        if (file.IsOpen()) {
            temporary = std::move(candidate);
            return file;
        }
        if (problem.Error != FileError::Exists) {
            break;
        }
    }
    // After 100 collisions, the problem left from the last MakeFile is Exists.
    return {};
}

bool IsTemporaryOf(std::string_view entry, std::string_view name)
{
    const std::string start = "." + std::string(name) + ".";
    // The size test requires at least one character between the dots, so ".config..tmp" is
    // rejected; the digit test rejects ".config.12a.tmp".
    if (!entry.starts_with(start) || !entry.ends_with(TemporaryEnd) ||
        entry.size() <= start.size() + TemporaryEnd.size()) {
        return false;
    }
    const std::string_view number = entry.substr(start.size(), entry.size() - start.size() - TemporaryEnd.size());
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

FileProblem WriteFileIn(const PlatformFolder& folder, std::string_view name, std::string_view text,
                        const PrepareFile& prepare)
{
    return WriteFileIn(folder, name, std::vector<std::string_view>{text}, prepare);
}

FileProblem WriteFileIn(const PlatformFolder& folder, std::string_view name,
                        const std::vector<std::string_view>& pieces, const PrepareFile& prepare)
{
    FileProblem problem;
    std::string temporary;
    PlatformFile file = MakeTemporaryFile(folder, name, temporary, problem);
    if (!file.IsOpen()) {
        return problem;
    }
    // prepare runs before any text is written; a problem it returns counts as failure, and &&
    // skips every WriteAll after the first failure.
    bool written = !(prepare && (problem = prepare(file, temporary)));
    for (const std::string_view piece : pieces) {
        written = written && file.WriteAll(piece, problem);
    }
    // Flush, Close and Rename run in that order, and each runs only if the previous one succeeded,
    // so the name points at the new text only once that text is on disk; the first failure's
    // problem is the one returned.
    if (!written || !file.Flush(problem) || !file.Close(problem) || (problem = folder.Rename(temporary, name))) {
        // Closed first: Windows removes no file that is still open.
        file = PlatformFile();
        folder.Remove(temporary);
        return problem;
    }
    // The folder is flushed so the rename itself survives a crash; a problem here is returned even
    // though the new file is already in place.
    return folder.Flush();
}

std::string ReadWholeFile(const PlatformFile& file, std::size_t limit, FileProblem& problem)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const long count = file.ReadSome(chunk, sizeof chunk, &problem);
        if (count < 0) {
            // ReadSome has already set the problem; text read so far is discarded.
            return {};
        }
        if (count == 0) {
            return text;
        }
        // The check comes before the append: with a limit of 4096, a 4096-byte file passes, and a
        // 4097-byte file fails on its second chunk of 1 byte.
        if (text.size() + static_cast<std::size_t>(count) > limit) {
            problem = {FileError::Malformed};
            return {};
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

}  // namespace bootwell
