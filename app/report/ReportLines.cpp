#include "app/report/ReportLines.h"

#include "app/host/FileOwner.h"
#include "app/report/DnsReport.h"
#include "app/report/MailProof.h"
#include "app/report/ProbeLines.h"
#include "app/report/Reasons.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "path/FilePath.h"
#include "store/files/ServerFileNames.h"
#include "text/AsciiText.h"

#include <algorithm>
#include <string_view>

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";

std::vector<std::string> SignInLines(const DisplayTexts& texts, const std::vector<SignInFinding>& signIns)
{
    std::vector<std::string> lines;
    for (const SignInFinding& signIn : signIns) {
        lines.push_back(SignInLine(texts, signIn));
    }
    return lines;
}

// Each file, then what the run made in bootwell-backup/ and could not
// remove again.
std::vector<std::string> NotSavedLines(const DisplayTexts& texts, const SetupOutcome& outcome)
{
    std::vector<std::string> lines;
    for (const NotSavedFile& file : outcome.NotSaved) {
        lines.push_back(NotSavedLine(texts, file));
    }
    for (const LeftoverFile& leftover : outcome.Leftovers) {
        lines.push_back(texts.Format(TextId::BackupLeftover, {leftover.Path, leftover.Problem.SystemMessage()}));
    }
    return lines;
}

std::vector<std::string> Texts(const std::vector<CheckLine>& lines)
{
    std::vector<std::string> texts;
    for (const CheckLine& line : lines) {
        texts.push_back(line.Text);
    }
    return texts;
}

std::vector<std::string> RelaySection(const DisplayTexts& texts, const SetupOutcome& outcome)
{
    if (outcome.RelayOpenAsAsked) {
        return Headed(texts, TextId::RelayHeading, {texts.LoadText(TextId::RelayOpenAsAsked)});
    }
    if (!outcome.Relay) {
        return {};
    }
    std::vector<std::string> lines = Texts(RelayLines(texts, *outcome.Relay));
    // Said once, to whoever set the server up; the check's line would
    // repeat it every few minutes.
    if (outcome.Relay->Result && outcome.Relay->Result->Verdict == RelayVerdict::Closed) {
        lines.insert(lines.begin() + 1, texts.LoadText(TextId::RelayVantage));
    }
    return Headed(texts, TextId::RelayHeading, std::move(lines));
}

std::vector<std::string> SilentServiceLines(const DisplayTexts& texts, const std::vector<ServiceFinding>& services)
{
    std::vector<std::string> lines;
    for (const ServiceFinding& service : services) {
        if (!service.Result.Answered) {
            lines.push_back(ReasonLine(texts, service.Label, service.Host, service.Port, service.Result));
        }
    }
    return lines;
}

}  // namespace

std::string ReportTail(const DisplayTexts& texts, const SetupOutcome& outcome)
{
    std::string tail;
    // Where the files are kept as they were, for --undo or by hand.
    if (!outcome.BackupFolder.empty()) {
        AppendPart(tail, {texts.Format(TextId::BackupFolder, {outcome.BackupFolder})});
    }
    AppendPart(tail, Headed(texts, TextId::NotesHeading, outcome.Notes));
    AppendPart(tail, Headed(texts, TextId::SignInHeading, SignInLines(texts, outcome.SignIns)));
    AppendPart(tail, RelaySection(texts, outcome));
    if (outcome.RoundTrip) {
        AppendPart(tail, Headed(texts, TextId::RoundTripHeading, Texts(RoundTripLines(texts, *outcome.RoundTrip))));
    }
    if (outcome.Dns) {
        // Their headings are fixed, and part of their lines.
        AppendPart(tail, DnsSectionLines(texts, *outcome.Dns));
        AppendPart(tail, PublishSectionLines(texts, *outcome.Dns));
    }
    AppendPart(tail, Headed(texts, TextId::NotSavedHeading, NotSavedLines(texts, outcome)));
    AppendPart(tail, Headed(texts, TextId::WhyHeading, SilentServiceLines(texts, outcome.Services)));
    return tail;
}

void AppendPart(std::string& report, const std::vector<std::string>& lines)
{
    if (lines.empty()) {
        return;
    }
    report += LineEnd;
    for (const std::string& line : lines) {
        report += line;
        report += LineEnd;
    }
}

std::vector<std::string> Headed(const DisplayTexts& texts, TextId heading, std::vector<std::string> lines)
{
    if (!lines.empty()) {
        lines.insert(lines.begin(), texts.LoadText(heading));
    }
    return lines;
}

std::string NotSavedLine(const DisplayTexts& texts, const NotSavedFile& file)
{
    std::string line = NotSavedReason(texts, file);
    if (file.Denied.Known()) {
        line += ' ';
        line += AccessFixSentence(texts, file.Denied);
    }
    return line;
}

std::string NotSavedReason(const DisplayTexts& texts, const NotSavedFile& file)
{
    const FileProblem& problem = file.Problem;
    const std::string_view name = file.File;
    if (file.DomainNotAdded) {
        return texts.Format(TextId::NotSavedDomainNotAdded, {name});
    }
    // Where a file could not be read as the server's, where and why.
    if (problem.Error == FileError::Malformed && !problem.Detail.empty()) {
        return texts.Format(TextId::NotSavedMalformedAt, {name, problem.Detail});
    }
    const std::string message = problem.SystemMessage();
    const std::string refusal = problem.Refused ? RefusalLine(texts, *problem.Refused) : std::string();
    return ReasonText(texts, RowOf(FileReasons(), problem.Error), {name},
                      {.Detail = problem.Detail, .SystemMessage = message, .Holder = {}, .Refusal = refusal});
}

std::string InstallationLine(const DisplayTexts& texts, std::string_view installDir, InstallFound found)
{
    return texts.Format(TextId::InstallationLine, {WithoutTrailingSeparators(std::string(installDir)),
                                                   texts.LoadText(RowOf(InstallFoundReasons(), found).Text)});
}

std::string InstallHeldLine(const DisplayTexts& texts, const std::string& installDir, const LockHolder& holder)
{
    const std::string folder = WithoutTrailingSeparators(installDir);
    if (holder.Process == 0) {
        return texts.Format(TextId::InstallHeld, {folder});
    }
    // Root and the installation's owner may hold the lock, and name the
    // program that holds it as they like: it is shown as found.
    const std::string program = PrintableAscii(holder.Program, ShownDetailLimit);
    const std::string shown = program.empty() ? "?" : program;
    if (!holder.IsWizard) {
        const std::string account = holder.Account.empty() ? "?" : PrintableAscii(holder.Account, ShownDetailLimit);
        return texts.Format(TextId::InstallHeldByOther, {folder, shown, std::to_string(holder.Process), account});
    }
    return texts.Format(TextId::InstallHeldBy, {folder, shown, std::to_string(holder.Process)});
}

std::string EntryRefusedLine(const EntryRefusal& refused)
{
    // Another account's language file may not word root's refusal.
    const DisplayTexts builtIn({});
    const FileProblem& problem = refused.Problem;
    if (refused.Is == EntryRefusal::Why::Identity) {
        return builtIn.Format(TextId::CannotActAsOwner,
                              {refused.Folder, refused.Owner, problem.SystemMessage(), refused.Owner});
    }
    if (problem.Refused) {
        return RefusalLine(builtIn, *problem.Refused);
    }
    return builtIn.Format(TextId::EntryUnproven, {refused.Folder, problem.SystemMessage()});
}

std::string RefusalLine(const DisplayTexts& texts, const Refusal& refused)
{
    switch (refused.Is) {
    case Refusal::Why::OpenToOthers: {
        // Removed, bootwell-backup or a run's folder would take the runs'
        // files with it.
        const std::vector<std::string> names = NamesIn(refused.Path);
        const bool backups = std::find(names.begin(), names.end(), BackupFolderName) != names.end();
        return texts.Format(backups ? RefusedBackupsOpenText : RefusedOpenText,
                            {refused.Path, refused.Owner, refused.Rights, refused.Trusted, refused.Trusted});
    }
    case Refusal::Why::OtherLinks:
        return texts.Format(TextId::RefusedOtherLinks, {refused.Path});
    case Refusal::Why::DanglingLink:
        return texts.Format(TextId::RefusedDanglingLink, {refused.Path, refused.Target});
    case Refusal::Why::NotRootOnly:
        return texts.Format(RefusedNotRootOnlyText, {refused.Path, refused.Owner, refused.Rights});
    case Refusal::Why::SharedLink:
        return texts.Format(TextId::RefusedSharedLink, {refused.Path});
    case Refusal::Why::RestoreTarget:
        return texts.Format(TextId::RefusedRestoreTarget, {refused.Path, refused.Owner, refused.Target});
    case Refusal::Why::ForeignLink:
        break;
    }
    return texts.Format(TextId::RefusedForeignLink, {refused.Path, refused.Owner, refused.Target, refused.TargetOwner});
}

}  // namespace bootwell
