#pragma once

#include "store/backups/BackupManifest.h"
#include "store/files/FileProblem.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TrustRule.h"

#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// One run's folder in bootwell-backup/, held open: the files the run
// replaced, kept as they were, and its manifest, which names them and marks
// the folder as the wizard's. Only what the manifest names is ever taken
// from it or removed, and only from a folder and manifest the trust rule
// trusts.
class RunFolder {
public:
    RunFolder() = default;

    // The folder of that name in `root`, never through a link, with its
    // manifest as it reads now (NotARun when it has none of ours);
    // Untrusted, unread, where the rule does not trust the folder or the
    // manifest.
    static RunFolder Open(const PlatformFolder& root, const TrustRule& rule, std::string_view name,
                          FileProblem& problem);
    // A new folder of that name, which only the trusted may enter, with a
    // manifest that names nothing yet: whatever happens next, it is a run.
    static RunFolder Make(const PlatformFolder& root, const TrustRule& rule, std::string_view name,
                          FileProblem& problem);

    bool IsOpen() const { return folder_.IsOpen(); }
    const std::string& Name() const { return name_; }
    const PlatformFolder& Folder() const { return folder_; }
    const ParsedManifest& Manifest() const { return manifest_; }

    // The manifest written anew, naming these files; ManifestFailed, with
    // the system's reason, where it cannot be.
    FileProblem WriteManifest(const std::vector<BackupEntry>& entries);
    // Removes what the run keeps of one file; none there is no problem.
    FileProblem RemoveKept(std::string_view file) const;
    // What the run keeps of one file, opened for reading where the rule
    // trusts it (Untrusted where another hard link may change it).
    PlatformFile OpenKept(std::string_view file, FileProblem& problem) const;
    // Removes what the run made, the files its manifest names and the
    // manifest, then the folder itself from `root` when nothing else is in
    // it. The first problem met, if any; what is not the run's stays.
    FileProblem Remove(const PlatformFolder& root);

private:
    std::string name_;
    TrustRule rule_;
    PlatformFolder folder_;
    ParsedManifest manifest_;
};

}  // namespace bootwell
