#include "store/DrySaves.h"

namespace bootwell {

DrySaves::Saved* DrySaves::Find(const std::string& path)
{
    for (Saved& saved : saved_) {
        if (saved.Texts.Path == path) {
            return &saved;
        }
    }
    return nullptr;
}

std::string DrySaves::Read(const std::string& path, FileSnapshot* snapshot, FileProblem* problem)
{
    const Saved* saved = Find(path);
    if (saved == nullptr) {
        return FileSaves::Read(path, snapshot, problem);
    }
    if (snapshot != nullptr) {
        *snapshot = saved->AsRead;
    }
    if (problem != nullptr) {
        *problem = {};
    }
    return saved->Texts.After;
}

ReplaceOutcome DrySaves::Replace(const std::string& path, std::string_view text, const FileSnapshot& asRead,
                                 const BytesAsRead& bytesAsRead, FileSnapshot& written, FileProblem* problem)
{
    const FileProblem proved = ProveReplaceable(path);
    if (problem != nullptr) {
        *problem = proved;
    }
    if (proved) {
        return ReplaceOutcome::Failed;
    }
    // A save writes the text up to a NUL byte, if it had one.
    const std::string_view after = text.substr(0, text.find('\0'));
    if (Saved* saved = Find(path)) {
        saved->Texts.After = after;
    } else {
        std::string before;
        bytesAsRead([&before](std::string_view piece) { before += piece; });
        saved_.push_back({{path, std::move(before), std::string(after)}, asRead});
    }
    written = asRead;
    return ReplaceOutcome::Replaced;
}

std::vector<DrySaves::Change> DrySaves::Changes() const
{
    std::vector<Change> changes;
    for (const Saved& saved : saved_) {
        if (saved.Texts.Before != saved.Texts.After) {
            changes.push_back(saved.Texts);
        }
    }
    return changes;
}

}  // namespace bootwell
