/*
 * Sweeps only once the installation folder opens and its trust rule can be made; either failure
 * returns with nothing removed.
 */
#include "store/backups/LeftoverSweep.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"
#include "store/backups/BackupManifest.h"
#include "store/files/PlatformFolder.h"
#include "store/files/TargetFile.h"
#include "store/files/TemporaryFile.h"
#include "store/files/TrustRule.h"

#include <string>

namespace bootwell {

void SweepLeftovers(std::string_view installDir)
{
    FileProblem problem;
    const std::string dir(installDir);
    const PlatformFolder install = PlatformFolder::Open(dir, problem);
    const TrustRule rule = problem ? TrustRule() : TrustRule::Of(install, problem);
    if (problem) {
        return;
    }
    for (const std::string_view name : KeptFileNames) {
        const TargetFile target = TargetFile::Resolve(PathIn(dir, name), problem);
        // A name that did not resolve, or whose folder Judge objects to, keeps whatever lies
        // beside it.
        if (!problem && !rule.Judge(target.Folder())) {
            RemoveLeftoversBeside(target);
        }
    }
    BackupHistory history(installDir);
    // The runs' folders are swept only when history.Open reports nothing.
    if (!history.Open()) {
        history.SweepRuns();
    }
}

}  // namespace bootwell
