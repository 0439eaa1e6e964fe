#pragma once

#include "store/backups/RunFolder.h"
#include "store/files/FileProblem.h"
#include "store/files/PlatformFolder.h"
#include "store/files/ServerFileNames.h"
#include "store/files/TrustRule.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// The runs whose replaced files are kept in <install>/bootwell-backup/, a
// folder each, named by the run's start in UTC as YYYYMMDD-HHMMSS, with -2,
// -3, ... after it for the runs after it within that second. A run is a
// folder of such a name (never a link) that holds a manifest of the
// wizard's; nothing else there is counted, taken or removed. bootwell-backup
// itself is never reached through a link either: whoever may write the
// installation could point it anywhere. Nor is it used, nor anything in it
// read or removed, unless the trust rule (TrustRule.h) trusts it: then
// nobody but root and the installation's owner can have put anything there.
class BackupHistory {
public:
    static constexpr std::string_view FolderName = BackupFolderName;
    // How many runs are kept: the newest.
    static constexpr std::size_t RunsKept = 10;

    explicit BackupHistory(std::string_view installDir);

    // Where the runs are kept, as the report names it.
    std::string Root() const;

    // Opens bootwell-backup; Missing when there is none, Untrusted when
    // someone else may have written it.
    FileProblem Open();
    const PlatformFolder& Folder() const { return root_; }
    // Whom the backups are trusted from, once Open has looked.
    const TrustRule& Rule() const { return rule_; }

    // The kept runs' names, oldest first; with `newerNotRuns`, also the
    // names newer than the newest run that look like runs but are none (no
    // manifest, a link, a file).
    std::vector<std::string> Runs(FileProblem& problem, std::vector<std::string>* newerNotRuns = nullptr) const;
    // A new run's folder, sorting after every run kept, with a manifest
    // that names nothing yet; bootwell-backup is made first where it is
    // missing, both for root and the installation's owner alone. A clock
    // that stands behind the newest run does not make the new one sort
    // before it, nor does it take the name of a run undo took back
    // (UndoneRuns), which `--undo RUN` would take for that one.
    RunFolder MakeRun(std::time_t start, FileProblem& problem);
    // Whether MakeRun could make a run now, as far as this account's
    // rights tell, without making anything: the problem it would meet.
    FileProblem ProveRunCanBeMade() const;
    // Removes all but the newest `keep` runs, never `spare`. A run whose
    // folder or manifest the rule does not trust is neither removed nor
    // counted.
    void Prune(std::size_t keep, std::string_view spare);
    // Removes bootwell-backup again when MakeRun made it and nothing is in it.
    void DropIfMadeAndEmpty();
    // Removes what a wizard killed while it wrote in a run's folder left:
    // temporary files of a manifest or a kept copy, in every folder of a
    // run's name the rule trusts, and such a folder itself where it then
    // holds nothing (no manifest was written in it), and the temporary files
    // of undo's record (UndoneRuns). Once Open has opened
    // bootwell-backup; while this thread holds the installation.
    void SweepRuns();

    // YYYYMMDD-HHMMSS in UTC.
    static std::string StampOf(std::time_t start);
    // Whether `name` is a run's as MakeRun names them: a stamp, and -2,
    // -3, ... after it.
    static bool IsRunName(std::string_view name);

private:
    // Opens the installation's folder and learns whom to trust.
    FileProblem OpenInstall();

    std::string installDir_;
    PlatformFolder install_;
    TrustRule rule_;
    PlatformFolder root_;
    bool made_ = false;
};

}  // namespace bootwell
