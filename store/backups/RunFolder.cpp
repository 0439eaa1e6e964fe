#include "store/backups/RunFolder.h"

namespace bootwell {

namespace {

// What WriteFileIn leaves of a manifest when it is cut off: ".manifest.txt.<number>.tmp".
bool IsManifestLeftover(std::string_view name)
{
    const std::string prefix = "." + std::string(ManifestName) + ".";
    if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
        return false;
    }
    const std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

RunFolder RunFolder::Open(const PlatformFolder& root, std::string_view name, FileProblem& problem)
{
    RunFolder run;
    run.folder_ = root.OpenFolder(name, problem);
    if (problem) {
        return {};
    }
    run.name_ = name;
    FileProblem unread;
    const std::string text = ReadFileIn(run.folder_, ManifestName, ManifestLimit, unread);
    run.manifest_ = unread ? ParsedManifest{} : ParseManifest(text);
    return run;
}

RunFolder RunFolder::Make(const PlatformFolder& root, std::string_view name, FileProblem& problem)
{
    if ((problem = root.MakeFolder(name))) {
        return {};
    }
    RunFolder run;
    run.folder_ = root.OpenFolder(name, problem);
    run.name_ = name;
    if (problem || (problem = run.WriteManifest({}))) {
        run.Remove(root);
        return {};
    }
    return run;
}

FileProblem RunFolder::WriteManifest(const std::vector<BackupEntry>& entries)
{
    const FileProblem problem = WriteFileIn(folder_, ManifestName, ManifestText(entries));
    if (!problem) {
        manifest_ = {ParsedManifest::State::Valid, entries};
    }
    return problem;
}

FileProblem RunFolder::RemoveKept(std::string_view file) const
{
    const FileProblem problem = folder_.Remove(file);
    return problem.Error == FileError::Missing ? FileProblem{} : problem;
}

FileProblem RunFolder::Remove(const PlatformFolder& root)
{
    if (!folder_.IsOpen()) {
        return {};
    }
    FileProblem first;
    const auto note = [&first](const FileProblem& problem) {
        if (problem && problem.Error != FileError::Missing && !first) {
            first = problem;
        }
    };
    for (const BackupEntry& entry : manifest_.Entries) {
        note(folder_.Remove(entry.File));
    }
    FileProblem unlisted;
    for (const std::string& name : folder_.Names(unlisted)) {
        if (IsManifestLeftover(name)) {
            note(folder_.Remove(name));
        }
    }
    note(folder_.Remove(ManifestName));
    const std::string name = name_;
    folder_ = PlatformFolder();
    // Something else in it is not the run's: the folder stays for it.
    if (const FileProblem removed = root.Remove(name); removed.Error != FileError::NotEmpty) {
        note(removed);
    }
    return first;
}

}  // namespace bootwell
