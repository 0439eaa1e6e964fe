/*
 * Backup runs are named, ordered and kept here. OrderOf reads a folder name as a stamp and a
 * number, RunLikeNames sorts a folder's names by that order, and IsRun asks RunFolder and the
 * trust rule whether a name really is a run. Open (through OpenInstall) fills install_, rule_ and
 * root_, which every later call uses. MakeRun picks the next name after every run and every undone
 * run, Prune removes old runs, SweepRuns clears what a killed wizard left, and DropIfMadeAndEmpty
 * takes back a folder that MakeRun made.
 */
#include "store/backups/BackupHistory.h"

#include "path/FilePath.h"
#include "store/backups/UndoneRuns.h"
#include "text/DecimalNumber.h"
#include "text/UtcTime.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace bootwell {

namespace {

// Names taken by something else are passed over, up to this many.
constexpr int MaxNameAttempts = 100;
// Eight digits, a '-' at index DatePart, then six digits.
constexpr std::size_t StampLength = 15;  // YYYYMMDD-HHMMSS
constexpr std::size_t DatePart = 8;

// Where a run's folder stands among the others: its stamp, then its number
// within that second (the first has none and counts as 1).
struct RunOrder {
    std::string Stamp;
    int Number = 1;

    // Orders by Stamp first, then by Number. Stamps are fixed-width digits, so comparing them as
    // text also orders them by time.
    auto operator<=>(const RunOrder&) const = default;
    // Number 1 gives the bare stamp; Number 3 gives the stamp followed by "-3".
    std::string Name() const { return Number == 1 ? Stamp : Stamp + "-" + std::to_string(Number); }
};

std::optional<RunOrder> OrderOf(std::string_view name)
{
    if (name.size() < StampLength) {
        return std::nullopt;
    }
    const std::string_view stamp = name.substr(0, StampLength);
    for (std::size_t i = 0; i < StampLength; ++i) {
        if (i == DatePart ? stamp[i] != '-' : !IsAsciiDigit(stamp[i])) {
            return std::nullopt;
        }
    }
    std::string_view rest = name.substr(StampLength);
    if (rest.empty()) {
        return RunOrder{std::string(stamp), 1};
    }
    // Rejects a lone "-", any other character in that place, and a leading zero. So "-02" never
    // stands for the same run as "-2".
    if (!rest.starts_with('-') || rest.size() < 2 || rest[1] == '0') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    const std::optional<int> number = ParseDecimal<int>(rest);
    // "-1" is refused, because the first run of a second has no suffix.
    if (!number || *number < 2) {
        return std::nullopt;
    }
    return RunOrder{std::string(stamp), *number};
}

// The names in the folder that look like runs, oldest first.
std::vector<std::pair<RunOrder, std::string>> RunLikeNames(const PlatformFolder& root, FileProblem& problem)
{
    std::vector<std::pair<RunOrder, std::string>> named;
    for (std::string& name : root.Names(problem)) {
        if (std::optional<RunOrder> order = OrderOf(name)) {
            named.emplace_back(std::move(*order), std::move(name));
        }
    }
    // Each valid name gives a different RunOrder, so the names end up sorted oldest first.
    std::sort(named.begin(), named.end());
    return named;
}

// A folder the rule does not trust counts as a run, unread: undo stops at
// it and says why, rather than take back an older run in its stead.
bool IsRun(const PlatformFolder& root, const TrustRule& rule, std::string_view name)
{
    if (root.KindOf(name) != PlatformFolder::Kind::Folder) {
        return false;
    }
    FileProblem problem;
    const RunFolder run = RunFolder::Open(root, rule, name, problem);
    // When opening fails, only an Untrusted folder counts as a run; any other problem means it is
    // not one. A folder that opened counts unless its manifest says NotARun, so a damaged manifest
    // still counts as a run.
    return problem ? problem.Error == FileError::Untrusted : run.Manifest().Is != ParsedManifest::State::NotARun;
}

}  // namespace

BackupHistory::BackupHistory(std::string_view installDir) : installDir_(installDir) {}

std::string BackupHistory::Root() const { return PathIn(installDir_, FolderName); }

FileProblem BackupHistory::OpenInstall()
{
    FileProblem problem;
    // Runs only once: rule_ is learned only after the installation's folder has opened.
    if (!install_.IsOpen()) {
        install_ = PlatformFolder::Open(installDir_, problem);
        if (!problem) {
            rule_ = TrustRule::Of(install_, problem);
        }
    }
    return problem;
}

FileProblem BackupHistory::Open()
{
    FileProblem problem = OpenInstall();
    if (problem) {
        return problem;
    }
    root_ = install_.OpenFolder(FolderName, problem);
    // A folder the rule rejects is let go, so that no later call reads from or writes to it.
    if (!problem && (problem = rule_.Judge(root_))) {
        root_ = PlatformFolder();
    }
    return problem;
}

std::vector<std::string> BackupHistory::Runs(FileProblem& problem, std::vector<std::string>* newerNotRuns) const
{
    std::vector<std::string> runs;
    std::vector<std::string> sinceLastRun;
    for (auto& [order, name] : RunLikeNames(root_, problem)) {
        if (IsRun(root_, rule_, name)) {
            runs.push_back(std::move(name));
            // Clearing here leaves only the names newer than the newest run once the loop ends.
            sinceLastRun.clear();
        } else {
            sinceLastRun.push_back(std::move(name));
        }
    }
    if (newerNotRuns != nullptr) {
        *newerNotRuns = std::move(sinceLastRun);
    }
    return runs;
}

RunFolder BackupHistory::MakeRun(std::time_t start, FileProblem& problem)
{
    if (!root_.IsOpen()) {
        problem = Open();
        // Only a missing folder is made; made_ records that, so DropIfMadeAndEmpty can remove it
        // again.
        if (problem.Error == FileError::Missing && install_.IsOpen()) {
            root_ = rule_.MakeFolder(install_, FolderName, problem);
            made_ = root_.IsOpen();
            // Another wizard made the folder first, so the one now there is opened and judged.
            if (problem.Error == FileError::Exists) {
                problem = Open();
            }
        }
        if (problem) {
            return {};
        }
    }
    RunOrder next{StampOf(start), 1};
    for (const auto& [order, name] : RunLikeNames(root_, problem)) {
        // The names are sorted, so one pass is enough. With runs S and S-2 and a clock showing S,
        // next goes to S-2 and then to S-3. If a run T is later than the clock, next becomes T-2.
        if (order >= next && IsRun(root_, rule_, name)) {
            next = {order.Stamp, order.Number + 1};
        }
    }
    if (problem) {
        return {};
    }
    FileProblem unread;
    // An undo record that cannot be read is passed over; its problem is not reported.
    for (const std::string& name : UndoneRuns(root_, rule_).Read(unread)) {
        if (const std::optional<RunOrder> order = OrderOf(name); order && *order >= next) {
            next = {order->Stamp, order->Number + 1};
        }
    }
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt, ++next.Number) {
        RunFolder run = RunFolder::Make(root_, rule_, next.Name(), problem);
        // Every outcome other than a name that is already taken ends the loop, failures included.
        // After 100 taken names, an empty run is returned with problem still Exists.
        if (problem.Error != FileError::Exists) {
            return run;
        }
    }
    return {};
}

FileProblem BackupHistory::ProveRunCanBeMade() const
{
    // A fresh history is used, so nothing in this one is opened or changed.
    BackupHistory history(installDir_);
    FileProblem problem = history.Open();
    if (problem.Error == FileError::Missing && history.install_.IsOpen()) {
        // MakeRun would make bootwell-backup in the installation, so the right to write there is
        // what counts.
        return history.install_.ProveWritable();
    }
    // A file, a link or a folder someone else may write in its place
    // fails here as it would for a run.
    return problem ? problem : history.root_.ProveWritable();
}

void BackupHistory::Prune(std::size_t keep, std::string_view spare)
{
    FileProblem problem;
    std::vector<std::string> runs = Runs(problem);
    std::erase(runs, std::string(spare));
    // The spare one, this run's, is among the newest.
    std::size_t kept = spare.empty() ? 0 : 1;
    // Newest first, so the runs that are removed are the oldest ones.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        RunFolder folder = RunFolder::Open(root_, rule_, *run, problem);
        // A run whose manifest is damaged says nothing of what it made:
        // it stays, and is not counted.
        if (problem || folder.Manifest().Is != ParsedManifest::State::Valid) {
            continue;
        }
        if (kept < keep) {
            ++kept;
            continue;
        }
        folder.Remove(root_);
    }
}

void BackupHistory::SweepRuns()
{
    FileProblem problem;
    for (const std::string& entry : root_.Names(problem)) {
        // The undo record's leftover temporary files are cleared first, at the top level.
        if (IsTemporaryOf(entry, UndoneRuns::FileName)) {
            root_.Remove(entry);
        }
    }
    for (const auto& [order, name] : RunLikeNames(root_, problem)) {
        if (root_.KindOf(name) != PlatformFolder::Kind::Folder) {
            continue;
        }
        PlatformFolder run = root_.OpenFolder(name, problem);
        if (problem || rule_.Judge(run)) {
            continue;
        }
        for (const std::string& entry : run.Names(problem)) {
            const auto made = [&entry](std::string_view file) { return IsTemporaryOf(entry, file); };
            if (made(ManifestName) || std::any_of(KeptFileNames.begin(), KeptFileNames.end(), made)) {
                run.Remove(entry);
            }
        }
        // A folder counts as empty only when listing it succeeded.
        const bool empty = run.Names(problem).empty() && !problem;
        run = PlatformFolder();
        if (empty) {
            root_.Remove(name);
        }
    }
}

void BackupHistory::DropIfMadeAndEmpty()
{
    if (made_ && install_.IsOpen()) {
        // The folder is let go before it is removed. made_ is cleared, so a second call does
        // nothing.
        root_ = PlatformFolder();
        install_.Remove(FolderName);
        made_ = false;
    }
}

// Uses the same parsing that orders the folders, so a name passes here exactly when MakeRun could
// have made it.
bool BackupHistory::IsRunName(std::string_view name) { return OrderOf(name).has_value(); }

std::string BackupHistory::StampOf(std::time_t start)
{
    const UtcTime time = UtcTime::Of(start);
    // Wider than the 15 characters a stamp takes; snprintf cuts anything longer.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02d%02d%02d", time.Year, time.Month, time.Day, time.Hours,
                  time.Minutes, time.Seconds);
    return stamp;
}

}  // namespace bootwell
