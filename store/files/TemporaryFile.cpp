#include "store/files/TemporaryFile.h"

#include "store/files/PlatformFolder.h"
#include "store/files/ProcessCheck.h"
#include "store/files/TargetFile.h"

#include <charconv>
#include <functional>
#include <optional>
#include <random>

namespace bootwell {

namespace {

constexpr int MaxTemporaryNameAttempts = 100;
// What a save leaves beside the file only while it runs:
// .<name>.<process>.<number>.tmp, the new text, and on Windows
// .<name>.<process>.<number>.bak, the old one while it is being replaced.
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view BackupSuffix = ".bak";

std::string LeftoverPrefix(const TargetFile& target) { return "." + target.Name() + "."; }

// The process that made a leftover's name, when the name is one of ours.
std::optional<unsigned long> LeftoverOwner(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    if (name.ends_with(TemporarySuffix)) {
        name.remove_suffix(TemporarySuffix.size());
    } else if (name.ends_with(BackupSuffix)) {
        name.remove_suffix(BackupSuffix.size());
    } else {
        return std::nullopt;
    }
    unsigned long owner = 0;
    const auto [afterOwner, ownerError] = std::from_chars(name.data(), name.data() + name.size(), owner);
    if (ownerError != std::errc() || afterOwner == name.data() + name.size() || *afterOwner != '.') {
        return std::nullopt;
    }
    const std::string_view number(afterOwner + 1, static_cast<std::size_t>(name.data() + name.size() - afterOwner - 1));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return owner;
}

// Tries free names until `make` takes one: Exists goes on to the next.
FileProblem UnderFreeName(const TargetFile& target, std::string& name,
                          const std::function<FileProblem(const std::string& candidate)>& make)
{
    std::random_device entropy;
    const std::string stem = LeftoverPrefix(target) + std::to_string(CurrentProcessId()) + ".";
    FileProblem problem;
    for (int attempt = 0; attempt < MaxTemporaryNameAttempts; ++attempt) {
        std::string candidate = stem + std::to_string(entropy()) + std::string(TemporarySuffix);
        if (!(problem = make(candidate))) {
            name = std::move(candidate);
            return {};
        }
        if (problem.Error != FileError::Exists) {
            return problem;
        }
    }
    return problem;
}

}  // namespace

TemporaryFile::TemporaryFile(const TargetFile& target, bool targetExists) : target_(target), targetExists_(targetExists)
{
}

TemporaryFile::~TemporaryFile()
{
    FileProblem ignored;
    file_.Close(ignored);
    const PlatformFolder& folder = target_.Folder();
    if (!name_.empty() && (!targetExists_ || folder.KindOf(target_.Name()) != PlatformFolder::Kind::Missing)) {
        folder.Remove(name_);
    }
}

FileProblem TemporaryFile::Create()
{
    // A file that replaces another is private until it is given that
    // file's rights.
    const auto access = targetExists_ ? PlatformFolder::NewFile::Private : PlatformFolder::NewFile::Shared;
    return UnderFreeName(target_, name_, [&](const std::string& candidate) {
        FileProblem problem;
        file_ = target_.Folder().MakeFile(candidate, problem, access);
        return problem;
    });
}

FileProblem TemporaryFile::Link(const PlatformFolder& folder, std::string_view existing)
{
    return UnderFreeName(target_, name_, [&](const std::string& candidate) {
        return target_.Folder().LinkFrom(folder, existing, candidate);
    });
}

// A wizard killed during a save leaves its new text beside the file. Such
// a file is removed once its process is gone, and only while the file it
// belongs to is in place: where the file is missing, a leftover may hold
// its only text.
void RemoveLeftoversBeside(const TargetFile& target)
{
    const PlatformFolder& folder = target.Folder();
    const std::string prefix = LeftoverPrefix(target);
    const unsigned long self = CurrentProcessId();
    FileProblem unlisted;
    for (const std::string& name : folder.Names(unlisted)) {
        const std::optional<unsigned long> owner = LeftoverOwner(name, prefix);
        if (owner && *owner != self && !ProcessIsRunning(*owner) &&
            folder.KindOf(target.Name()) != PlatformFolder::Kind::Missing) {
            folder.Remove(name);
        }
    }
}

}  // namespace bootwell
