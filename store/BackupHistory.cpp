/*
 * Keeps each run's backup folder under the install folder's backup folder, named by the run's UTC
 * start stamp with a -N suffix when runs share a second. MakeRun builds the stamp with StampOf and
 * tries suffixes until a folder can be made. Runs parses the folder names back with OrderOf and
 * sorts them oldest first. Prune takes that order, spares the current run and removes the oldest
 * through Remove. The stamp is worked out from a count of days right here, so no time zone or C
 * library calendar takes part.
 */
#include "store/BackupHistory.h"

#include "store/FilePlatform.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace bootwell {

namespace {

// Runs within one second beyond this many are not kept apart any more:
// the change is then not made, since its backup could not be.
constexpr int MaxRunsPerSecond = 100;
constexpr std::size_t StampLength = 15;  // YYYYMMDD-HHMMSS
// The stamp's character at index 8 is the '-' between the date and the time; every other character
// must be a digit.
constexpr std::size_t DatePart = 8;
constexpr int64_t SecondsPerDay = 86400;

// Where a run's folder stands among the others: its stamp, then its number
// within that second (the first has none and counts as 1).
using RunOrder = std::pair<std::string, int>;

// Accepts only a bare stamp, or a stamp followed by -N with N at least 2 and no leading zero, so
// each run has one spelling; "<stamp>-1", "<stamp>-02" and anything else in the folder count as no
// run.
std::optional<RunOrder> OrderOf(std::string_view name)
{
    if (name.size() < StampLength) {
        return std::nullopt;
    }
    const std::string_view stamp = name.substr(0, StampLength);
    for (std::size_t i = 0; i < StampLength; ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (i == DatePart ? stamp[i] != '-' : !digit) {
            return std::nullopt;
        }
    }
    std::string_view rest = name.substr(StampLength);
    if (rest.empty()) {
        return RunOrder{std::string(stamp), 1};
    }
    int number = 0;
    if (!rest.starts_with('-') || rest.size() < 2 || rest[1] == '0') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // from_chars must consume the whole rest: "-2x" leaves 'x' behind and is refused, and a number
    // too large for int fails with an error.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (error != std::errc() || end != rest.data() + rest.size() || number < 2) {
        return std::nullopt;
    }
    return RunOrder{std::string(stamp), number};
}

// Keeps only the last two decimal digits, so 7 gives "07"; callers pass months, days, hours,
// minutes and seconds, all below 100.
std::string TwoDigits(unsigned value)
{
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The civil date of a day counted from 1970-01-01 (H. Hinnant's days_from_civil, inverted).
void CivilDate(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    // Floor division, since negative days must round down into the earlier era, not toward zero;
    // an era is 400 years, as the year adds era * 400.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March, with 0 for March, so February and its leap day fall last in
    // the counted year.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // Maps shifted months 0..9 to 3..12, and 10 and 11 to January and February.
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February belong to the year after the one counted from March.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// root_ is only a path; MakeRun creates the folder when it is missing.
BackupHistory::BackupHistory(std::string_view installDir) : root_(PathIn(std::string(installDir), FolderName)) {}

std::vector<std::string> BackupHistory::Runs() const
{
    // Each run is paired with its parsed order so that the sort goes by stamp, then by number.
    // Stamps are fixed-width digits, so comparing them as text is chronological, and "<stamp>-10"
    // sorts after "<stamp>-9".
    std::vector<std::pair<RunOrder, std::string>> runs;
    // A missing or unreadable folder lists no names, which means no runs.
    for (const std::string& name : NamesIn(root_)) {
        if (const std::optional<RunOrder> order = OrderOf(name)) {
            runs.emplace_back(*order, name);
        }
    }
    std::sort(runs.begin(), runs.end());
    std::vector<std::string> folders;
    for (const auto& [order, name] : runs) {
        folders.push_back(PathIn(root_, name));
    }
    return folders;
}

std::string BackupHistory::MakeRun(std::time_t start, FileProblem& problem) const
{
    // A backup folder that already exists is fine; any other failure stops before a run folder is
    // tried.
    problem = MakeFolder(root_);
    if (problem && problem.Error != FileError::Exists) {
        return {};
    }
    const std::string stamp = StampOf(start);
    // The first free name wins: when "<stamp>" and "<stamp>-2" exist, the run gets "<stamp>-3". A
    // folder that exists is never reused.
    for (int number = 1; number <= MaxRunsPerSecond; ++number) {
        std::string run = PathIn(root_, number == 1 ? stamp : stamp + "-" + std::to_string(number));
        problem = MakeFolder(run);
        if (!problem) {
            return run;
        }
        if (problem.Error != FileError::Exists) {
            return {};
        }
    }
    // Every name up to MaxRunsPerSecond is taken, so this returns "" with the last Exists problem
    // left in `problem`.
    return {};
}

void BackupHistory::Prune(std::size_t keep, const std::string& spare) const
{
    std::vector<std::string> runs = Runs();
    // Runs returns full paths, so spare matches only when it is spelled the way PathIn builds it.
    std::erase(runs, spare);
    // The spare one, this run's, is among the newest.
    const std::size_t others = keep > 0 ? keep - 1 : 0;
    if (runs.size() <= others) {
        return;
    }
    // Runs are oldest first, so cutting off the newest `others` leaves just the runs to remove.
    runs.resize(runs.size() - others);
    for (const std::string& run : runs) {
        // A run that cannot be fully removed stays, and pruning goes on with the next one.
        Remove(run);
    }
}

bool BackupHistory::Remove(const std::string& run)
{
    for (const std::string& name : NamesIn(run)) {
        // Only the entries directly in the folder are removed, and their results are not checked;
        // the folder's own removal gives the result.
        RemoveFile(PathIn(run, name));
    }
    return RemoveFolder(run);
}

std::string BackupHistory::StampOf(std::time_t start)
{
    const auto seconds = static_cast<int64_t>(start);
    // Floor division again: -1 second gives day -1 and 86399 seconds into it, which is 23:59:59 of
    // the day before.
    const int64_t days = (seconds >= 0 ? seconds : seconds - (SecondsPerDay - 1)) / SecondsPerDay;
    const auto daySeconds = static_cast<unsigned>(seconds - days * SecondsPerDay);
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilDate(days, year, month, day);
    std::string stamp = std::to_string(year);
    // Years below 1000 are padded to four digits, so 5 becomes "0005" and stamps keep their width.
    stamp.insert(0, stamp.size() < 4 ? 4 - stamp.size() : 0, '0');
    return stamp + TwoDigits(month) + TwoDigits(day) + "-" + TwoDigits(daySeconds / 3600) +
           TwoDigits(daySeconds / 60 % 60) + TwoDigits(daySeconds % 60);
}

}  // namespace bootwell
