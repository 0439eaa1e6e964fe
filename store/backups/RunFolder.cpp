/*
 * Opens, makes and clears one run's folder inside the backups root, holding the folder, its name,
 * the trust rule that judged it and the manifest as last read or written. Open judges the folder
 * and any manifest it can open, then parses at most ManifestLimit bytes; a manifest that cannot be
 * opened or read leaves NotARun rather than failing the open. Make writes a heading-only manifest
 * at once and removes the folder if that fails. Remove deletes the files the cached manifest
 * names, so WriteManifest refreshes that cache only after a successful write.
 */
#include "store/backups/RunFolder.h"

namespace bootwell {

RunFolder RunFolder::Open(const PlatformFolder& root, const TrustRule& rule, std::string_view name,
                          FileProblem& problem)
{
    RunFolder run;
    run.folder_ = root.OpenFolder(name, problem);
    // A folder the rule rejects gives an empty RunFolder, with the rule's reason in problem.
    if (problem || (problem = rule.Judge(run.folder_))) {
        return {};
    }
    run.name_ = name;
    run.rule_ = rule;
    // A manifest that cannot be opened makes no run; one that can is read
    // only where nobody else may have written it.
    FileProblem unread;
    const PlatformFile manifest = run.folder_.OpenFile(ManifestName, unread);
    // Failing to open the manifest is kept in unread, not problem, so the run still opens, as
    // NotARun.
    if (manifest.IsOpen() && (problem = rule.Judge(manifest, run.folder_.PathOf(ManifestName)))) {
        return {};
    }
    const std::string text = unread ? std::string() : ReadWholeFile(manifest, ManifestLimit, unread);
    run.manifest_ = unread ? ParsedManifest{} : ParseManifest(text);
    return run;
}

RunFolder RunFolder::Make(const PlatformFolder& root, const TrustRule& rule, std::string_view name,
                          FileProblem& problem)
{
    RunFolder run;
    run.folder_ = rule.MakeFolder(root, name, problem);
    if (problem) {
        return {};
    }
    run.name_ = name;
    run.rule_ = rule;
    // The empty manifest marks the folder as a run from the start; if it cannot be written, the
    // folder is removed and the write's problem returned.
    if ((problem = run.WriteManifest({}))) {
        run.Remove(root);
        return {};
    }
    return run;
}

FileProblem RunFolder::WriteManifest(const std::vector<BackupEntry>& entries)
{
    const FileProblem problem =
        WriteFileIn(folder_, ManifestName, ManifestText(entries),
                    [this](const PlatformFile& file, const std::string&) { return rule_.HandOver(file); });
    if (problem) {
        // Every write failure is reported as ManifestFailed, keeping only the system code.
        return {FileError::ManifestFailed, problem.SystemCode};
    }
    manifest_ = {ParsedManifest::State::Valid, entries};
    return {};
}

FileProblem RunFolder::RemoveKept(std::string_view file) const
{
    const FileProblem problem = folder_.Remove(file);
    // A kept file that was never made is not a problem.
    return problem.Error == FileError::Missing ? FileProblem{} : problem;
}

PlatformFile RunFolder::OpenKept(std::string_view file, FileProblem& problem) const
{
    PlatformFile kept = folder_.OpenFile(file, problem);
    if (kept.IsOpen() && (problem = rule_.JudgeKept(kept, folder_.PathOf(file)))) {
        return {};
    }
    return kept;
}

FileProblem RunFolder::Remove(const PlatformFolder& root)
{
    if (!folder_.IsOpen()) {
        return {};
    }
    FileProblem first;
    // Removal goes on past failures; only the first problem other than Missing is returned.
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
        // Temporary files of the manifest, left by a write cut off half-way.
        if (IsTemporaryOf(name, ManifestName)) {
            note(folder_.Remove(name));
        }
    }
    note(folder_.Remove(ManifestName));
    const std::string name = name_;
    // The folder is closed before the root removes it by name.
    folder_ = PlatformFolder();
    // Something else in it is not the run's: the folder stays for it.
    if (const FileProblem removed = root.Remove(name); removed.Error != FileError::NotEmpty) {
        note(removed);
    }
    return first;
}

}  // namespace bootwell
