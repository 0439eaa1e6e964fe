/*
 * Keeps the list of run names that undo took back. Read opens the record in root_, has the trust
 * rule judge it, reads at most RecordLimit bytes, then checks the first line and each name. Holds
 * and Add both work from what Read returns; Add then rewrites the whole text through WriteFileIn,
 * with the rule handing the new file over.
 */
#include "store/backups/UndoneRuns.h"

#include "store/backups/BackupHistory.h"

#include <algorithm>

namespace bootwell {

namespace {

constexpr std::string_view FirstLine = "bootwell undone runs 1";
// Kept names and the first line, with room to spare.
constexpr std::size_t RecordLimit = 4 * 1024;

}  // namespace

std::vector<std::string> UndoneRuns::Read(FileProblem& problem) const
{
    problem = {};
    PlatformFile file = root_.OpenFile(FileName, problem);
    if (problem.Error == FileError::Missing) {
        problem = {};
        return {};
    }
    if (problem || (problem = rule_.Judge(file, root_.PathOf(FileName)))) {
        return {};
    }
    const std::string text = ReadWholeFile(file, RecordLimit, problem);
    if (problem) {
        return {};
    }
    std::vector<std::string> names;
    bool first = true;
    for (std::size_t at = 0; at < text.size();) {
        // With no newline left, find gives npos and min clamps it to the end. For "L\nr" this
        // yields "L", then "r", and at ends at 4.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (first ? line != FirstLine : !BackupHistory::IsRunName(line)) {
            problem = {FileError::Malformed};
            return {};
        }
        if (!first) {
            names.emplace_back(line);
        }
        first = false;
    }
    // An empty file has no first line, so it is Malformed.
    if (first) {
        problem = {FileError::Malformed};
    }
    return names;
}

bool UndoneRuns::Holds(std::string_view run) const
{
    FileProblem problem;
    const std::vector<std::string> names = Read(problem);
    return std::find(names.begin(), names.end(), run) != names.end();
}

FileProblem UndoneRuns::Add(std::string_view run) const
{
    FileProblem unread;
    std::vector<std::string> names = Read(unread);
    // Dropping an earlier copy of the name moves a repeated run to the end, newest last. A record
    // Read failed on comes back empty, so only this run is written.
    std::erase(names, std::string(run));
    names.emplace_back(run);
    // With 101 names, the oldest one is erased.
    if (names.size() > Kept) {
        names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(Kept));
    }
    std::string text(FirstLine);
    text += '\n';
    for (const std::string& name : names) {
        text.append(name).append("\n");
    }
    return WriteFileIn(root_, FileName, text,
                       [this](const PlatformFile& file, const std::string&) { return rule_.HandOver(file); });
}

}  // namespace bootwell
