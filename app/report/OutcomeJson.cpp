#include "app/report/OutcomeJson.h"

#include "app/report/DnsReport.h"
#include "app/report/MailProof.h"
#include "app/report/ProbeJson.h"
#include "app/report/Reasons.h"
#include "app/setup/RunOutcome.h"
#include "app/setup/SetupForm.h"

#include <nlohmann/json.hpp>

namespace bootwell {

namespace {

using Json = nlohmann::ordered_json;

constexpr int Indent = 2;

std::string_view ReasonName(FileError error) { return RowOf(FileReasons(), error).JsonName; }

// The owner and group a file has, the path of a file marked so that no
// save may replace it, the owner of a file this account may not change,
// what the trust rule refused, or the system's message.
std::string DetailOf(const NotSavedFile& file)
{
    const FileProblem& problem = file.Problem;
    // What the reason's line adds, the JSON gives too.
    if (RowOf(FileReasons(), problem.Error).Adds == ReasonAdds::Detail || problem.Error == FileError::Malformed) {
        return problem.Detail;
    }
    // What the trust rule refused: a folder of the backups, a link.
    if (problem.Refused) {
        return problem.Refused->Path;
    }
    if (problem.Error == FileError::AccessDenied && file.Denied.Known()) {
        return file.Denied.Owner;
    }
    return problem.SystemCode != 0 ? problem.SystemMessage() : std::string();
}

Json NotSavedJson(const NotSavedFile& file)
{
    if (file.DomainNotAdded) {
        return {{"file", file.File}, {"reason", "domain-not-added"}};
    }
    Json json = {{"file", file.File}, {"reason", ReasonName(file.Problem.Error)}};
    if (const std::string detail = DetailOf(file); !detail.empty()) {
        json["detail"] = detail;
    }
    // A backup folder this account may not write: whom to run as.
    const FileError error = file.Problem.Error;
    if ((error == FileError::BackupFailed || error == FileError::ManifestFailed) && file.Denied.Known()) {
        json["owner"] = file.Denied.Owner;
    }
    return json;
}

}  // namespace

std::string OutcomeJson(const CheckedForm& form, const SetupOutcome& outcome)
{
    Json services = Json::array();
    for (const ServiceFinding& service : outcome.Services) {
        services.push_back(ServiceJson(service.Name, service.Host, service.Port, service.Result));
    }
    Json signIns = Json::array();
    for (const SignInFinding& signIn : outcome.SignIns) {
        signIns.push_back(SignInJson(signIn.Name, signIn.Host, signIn.Port, *signIn.Result));
    }
    Json notSaved = Json::array();
    for (const NotSavedFile& file : outcome.NotSaved) {
        notSaved.push_back(NotSavedJson(file));
    }
    Json changed = Json::array();
    for (const ChangedFile& file : outcome.Changed) {
        changed.push_back({{"file", file.File}});
        if (outcome.DryRun) {
            changed.back()["diff"] = file.Diff;
        }
        if (file.SplitFromLinks) {
            changed.back()["splitFromLinks"] = true;
        }
    }
    Json smtp = {{"required", form.CloseOpenRelay}, {"written", outcome.SmtpOptionWritten}};
    smtp["inFile"] = outcome.SmtpAuthenticationInFile ? Json(*outcome.SmtpAuthenticationInFile) : Json(nullptr);
    const auto orNull = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
    const Json bounce = {{"before", orNull(outcome.BounceAddressBefore)},
                         {"inFile", orNull(outcome.BounceAddressInFile)},
                         {"replaced", outcome.BounceAddressReplaced()}};
    Json json = {
        {"dryRun", outcome.DryRun},
        {"installDir", outcome.InstallDir},
        {"installFound", RowOf(InstallFoundReasons(), outcome.Found).JsonName},
        {"domain", {{"name", form.Domain.Ascii()}, {"outcome", RowOf(DomainOutcomes(), outcome.Domain).JsonName}}},
        // Only a mailbox the run added has the password typed.
        {"mailbox",
         {{"name", form.MailboxName},
          {"outcome", RowOf(MailboxOutcomes(), outcome.Mailbox).JsonName},
          {"passwordChanged", outcome.Mailbox == MailboxOutcome::Added || outcome.PasswordSet}}},
        {"pop3User", outcome.Pop3UserName},
        {"smtpAuthentication", smtp},
        {"bounceAddress", bounce},
        {"services", services},
        {"signIn", signIns},
        {"relay", outcome.RelayOpenAsAsked ? RelayOpenAsAskedJson()
                  : outcome.Relay          ? RelayJson(*outcome.Relay)
                                           : Json(nullptr)},
        {"roundTrip", outcome.RoundTrip ? RoundTripJson(*outcome.RoundTrip) : Json(nullptr)},
        {"dns", outcome.Dns ? DnsJson(*outcome.Dns) : Json(nullptr)},
        {"notSaved", notSaved},
        {"changed", changed},
        {"backup", outcome.BackupFolder.empty() ? Json(nullptr) : Json(outcome.BackupFolder)},
        {"notes", outcome.Notes},
        {"report", PlainLineEnds(outcome.Report)},
    };
    // Only where it was: the run changed nothing, and a script may try
    // again once the holder has ended.
    if (outcome.InstallHeld) {
        const LockHolder& holder = *outcome.InstallHeld;
        json["installHeld"] = {{"pid", holder.Process != 0 ? Json(holder.Process) : Json(nullptr)},
                               {"program", holder.Program.empty() ? Json(nullptr) : Json(holder.Program)}};
    }
    // Only where there is one: a rare failure that a script should see.
    for (const LeftoverFile& leftover : outcome.Leftovers) {
        json["leftovers"].push_back({{"path", leftover.Path}, {"detail", leftover.Problem.SystemMessage()}});
    }
    // Texts are UTF-8, but what a file or the system gave may hold any
    // bytes: one that is no UTF-8 stays readable as U+FFFD instead of
    // failing the dump.
    return json.dump(Indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string NoServerJson(bool dryRun, std::string_view installDir, InstallFound found, std::string_view line)
{
    const Json json = {
        {"dryRun", dryRun},
        {"installDir", installDir},
        {"installFound", RowOf(InstallFoundReasons(), found).JsonName},
        {"noServer", true},
        {"report", std::string(line) + "\n"},
    };
    return json.dump(Indent, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace bootwell
