#include "store/tables/ConfigFile.h"

#include "path/FilePath.h"
#include "store/files/PhaseTrace.h"
#include "store/files/TextFile.h"

#include <optional>

#include <utility>

namespace bootwell {

namespace {

constexpr std::string_view RootName = "database";

}  // namespace

ConfigFile::ConfigFile(std::string_view installDir, std::string_view fileName, FileSaves& saves)
    : path_(PathIn(std::string(installDir), fileName)), saves_(saves)
{
    Load();
}

void ConfigFile::Load()
{
    std::optional<PhaseTrace> phase(std::in_place, "read", path_);
    ReadResult read = saves_.Read(path_, &MarkupDocument::EditRoom);
    loaded_ = read.Snapshot;
    loadProblem_ = read.Problem;
    lease_ = std::move(read.Lease);
    phase.emplace("parse", path_);
    if (!document_.ParseOwned(std::move(read.Text)) && !loadProblem_) {
        loadProblem_ = {FileError::Malformed, 0, document_.ParseFault()};
    }
}

bool ConfigFile::OpenContainer(std::string_view name)
{
    document_.ResetPosition();
    const std::string root = "<" + std::string(RootName) + ">";
    if (!document_.FindNext(RootName)) {
        missingContainer_ = "it has no " + root + " element";
        return false;
    }
    if (document_.EnterChild() && (document_.ElementName() == name || document_.FindNext(name))) {
        missingContainer_.clear();
        return true;
    }
    missingContainer_ = "its " + root + " holds no <" + std::string(name) + "> element";
    return false;
}

void ConfigFile::AppendRecord(std::string_view recordName)
{
    // Without an open container the child search would start again at the
    // root, whatever its name, and the record would land there.
    if (document_.Current() == 0) {
        return;
    }
    while (document_.FindChild(recordName)) {
    }
    document_.AddChild(recordName);
    document_.EnterChild();
}

SaveResult ConfigFile::SaveChecked()
{
    std::optional<PhaseTrace> phase(std::in_place, "serialise", path_);
    const std::string& text = document_.Text();
    if (text.empty()) {
        return {ReplaceOutcome::Failed, {}, loadProblem_ ? loadProblem_ : FileProblem{FileError::Malformed}};
    }
    phase.emplace("save", path_);
    SaveResult saved = saves_.Replace(path_, text, {loaded_, document_.ParsedPieces(), &lease_});
    if (saved.Replaced()) {
        // The file now holds this text: the next save checks against it.
        document_.ForgetEdits();
        loaded_ = saved.Written;
        lease_ = std::move(saved.Lease);
    }
    return saved;
}

TableChange ConfigFile::Save()
{
    SaveResult saved = SaveChecked();
    return {saved.Replaced(), std::move(saved.Problem)};
}

TableChange ConfigFile::SaveChange(const std::function<bool()>& change)
{
    for (int round = 1; round <= MaxChangeRounds; ++round) {
        std::optional<PhaseTrace> phase(std::in_place, "change", path_);
        missingContainer_.clear();
        if (!change()) {
            // An unreadable file gives nothing to change, and says why; a
            // file without the container the change needed is not the
            // server's file either.
            if (document_.Text().empty()) {
                return {false, loadProblem_};
            }
            return {false, missingContainer_.empty() ? FileProblem{}
                                                     : FileProblem{FileError::Malformed, 0, missingContainer_}};
        }
        phase.reset();
        SaveResult saved = SaveChecked();
        switch (saved.Outcome) {
        case ReplaceOutcome::Replaced:
        case ReplaceOutcome::Failed:
            return {saved.Replaced(), std::move(saved.Problem)};
        case ReplaceOutcome::FileChanged:
            // The server's write stays; ours is made again on top of it.
            Load();
            break;
        }
    }
    return {false, {FileError::ChangedEveryRound}};
}

}  // namespace bootwell
