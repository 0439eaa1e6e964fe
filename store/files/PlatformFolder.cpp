#include "store/files/PlatformFolder.h"

#include "path/FilePath.h"
#include "store/files/PlatformFile.h"

#include <random>
#include <utility>

// What is the same on every platform: whole files of a folder, written and
// read through the folder's own calls.

namespace bootwell {

namespace {

constexpr int MaxTemporaryNameAttempts = 100;

}  // namespace

PlatformFolder::PlatformFolder(PlatformFolder&& other) noexcept
    : native_(std::exchange(other.native_, PlatformFile::Closed)), path_(std::move(other.path_))
{
}

PlatformFolder& PlatformFolder::operator=(PlatformFolder&& other) noexcept
{
    if (this != &other) {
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

FileProblem WriteFileIn(const PlatformFolder& folder, std::string_view name, std::string_view text,
                        const PrepareFile& prepare)
{
    std::random_device entropy;
    FileProblem problem;
    for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
        const std::string temporary = "." + std::string(name) + "." + std::to_string(entropy()) + ".tmp";
        PlatformFile file = folder.MakeFile(temporary, problem);
        if (problem.Error == FileError::Exists) {
            continue;
        }
        if (problem) {
            return problem;
        }
        if ((prepare && (problem = prepare(file))) || !file.WriteAll(text, problem) || !file.Flush(problem) ||
            !file.Close(problem) || (problem = folder.Rename(temporary, name))) {
            // Closed first: Windows removes no file that is still open.
            file = PlatformFile();
            folder.Remove(temporary);
            return problem;
        }
        return folder.Flush();
    }
    return problem;
}

std::string ReadWholeFile(const PlatformFile& file, std::size_t limit, FileProblem& problem)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const long count = file.ReadSome(chunk, sizeof chunk, &problem);
        if (count < 0) {
            return {};
        }
        if (count == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(count) > limit) {
            problem = {FileError::Malformed};
            return {};
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

}  // namespace bootwell
