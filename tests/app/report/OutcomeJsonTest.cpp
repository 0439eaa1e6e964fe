/*
 * Checks that OutcomeJson turns a finished run's SetupOutcome, together with the checked form,
 * into JSON text. Each test parses that text with nlohmann::json and compares either the whole
 * document or single keys. Small helpers build the form and the per-service findings, so each test
 * sets only the outcome fields it cares about. Together the tests pin down the key names, the
 * dashed spelling of each enum value, which keys are left out or set to null when a value is
 * missing, and how report text is normalised.
 */
#include "app/report/OutcomeJson.h"

#include "app/run/SetupRun.h"
#include "tests/support/CheckedForms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bootwell {
namespace {

using Json = nlohmann::json;

// The fifth form field drives smtpAuthentication.required in the output: Form() gives true and
// Form(false) gives false, as the tests below expect.
CheckedForm Form(bool closeOpenRelay = true)
{
    return test::Checked({"admin", "example.com", "secret", "secret", closeOpenRelay});
}

ServiceFinding Found(Service id, int port, ProbeResult result)
{
    const ServerService& service = ServerServiceOf(id);
    return {id, service.Name, service.Label, "127.0.0.1", port, true, std::move(result)};
}

// Same shape as Found but without the boolean field, giving a SignInFinding whose JSON names the
// service under "service" rather than "name".
SignInFinding SignedIn(Service id, int port, SignInResult result)
{
    const ServerService& service = ServerServiceOf(id);
    return {id, service.Name, service.Label, "127.0.0.1", port, std::move(result)};
}

// Compares the whole document, so any key that OutcomeJson adds, renames or drops fails here until
// the expected text is updated with it.
TEST(OutcomeJson, GivesTheOutcomesEachServiceAndTheReport)
{
    SetupOutcome outcome;
    outcome.Domain = DomainOutcome::Existed;
    outcome.Mailbox = MailboxOutcome::Added;
    outcome.SmtpOptionWritten = true;
    outcome.SmtpAuthenticationInFile = true;
    outcome.Pop3UserName = "admin@example.com";
    // A failed probe carries its reason and the greeting text as "detail". HeldBy adds a heldBy
    // object with the holder's name and pid, which only this entry has.
    ProbeResult foreign = ProbeResult::Failed(ProbeFailure::ForeignGreeting, "220 other ready");
    foreign.HeldBy = PortHolder{"master", 812};
    outcome.Services = {Found(Service::Smtp, 25, foreign), Found(Service::Pop3, 110, ProbeResult::Success()),
                        Found(Service::Admin, 6000, ProbeResult::Failed(ProbeFailure::Refused)),
                        Found(Service::Http, 6080, ProbeResult::Success())};
    // The third field true adds "splitFromLinks": true; when it is left out the key is absent
    // rather than false. An empty diff writes no "diff" key.
    outcome.Changed = {{"userauth.cfg", {}, true}, {"system.cfg", {}}};
    outcome.BackupFolder = "/opt/bellwick/server/bootwell-backup/20231114-221320";
    // The CRLF line ends must come out as bare LF in "report".
    outcome.Report = "Bootwell starting......\r\n\r\nThe domain example.com has existed.\r\n";
    outcome.InstallDir = "/opt/bellwick/server";
    outcome.Found = InstallFound::Registry;

    const Json json = Json::parse(OutcomeJson(Form(), outcome));

    // Values the test never set show their defaults: bounceAddress with null before and inFile and
    // replaced false, null relay, roundTrip and dns, and empty signIn, notSaved and notes arrays.
    // passwordChanged is true because the mailbox was Added, and required is true from Form().
    const Json expected = Json::parse(R"({
        "dryRun": false,
        "installDir": "/opt/bellwick/server",
        "installFound": "registry",
        "domain": {"name": "example.com", "outcome": "existed"},
        "mailbox": {"name": "admin", "outcome": "added", "passwordChanged": true},
        "pop3User": "admin@example.com",
        "smtpAuthentication": {"required": true, "written": true, "inFile": true},
        "bounceAddress": {"before": null, "inFile": null, "replaced": false},
        "services": [
            {"name": "smtp", "host": "127.0.0.1", "port": 25, "answered": false, "reason": "foreign-greeting",
             "detail": "220 other ready", "heldBy": {"name": "master", "pid": 812}},
            {"name": "pop3", "host": "127.0.0.1", "port": 110, "answered": true},
            {"name": "admin", "host": "127.0.0.1", "port": 6000, "answered": false, "reason": "refused"},
            {"name": "http", "host": "127.0.0.1", "port": 6080, "answered": true}
        ],
        "signIn": [],
        "relay": null,
        "roundTrip": null,
        "dns": null,
        "notSaved": [],
        "changed": [{"file": "userauth.cfg", "splitFromLinks": true}, {"file": "system.cfg"}],
        "backup": "/opt/bellwick/server/bootwell-backup/20231114-221320",
        "notes": [],
        "report": "Bootwell starting......\n\nThe domain example.com has existed.\n"
    })");
    EXPECT_EQ(json, expected);
}

TEST(OutcomeJson, DryRunGivesEachFilesDiffAndNoBackup)
{
    SetupOutcome outcome;
    outcome.DryRun = true;
    // In a dry run the diff text is passed through unchanged as the entry's "diff".
    outcome.Changed = {{"system.cfg", "--- system.cfg\n+++ system.cfg\n@@ -1 +1 @@\n-0\n+1\n"}};
    outcome.Report = "would add the domain example.com\r\n";

    const Json json = Json::parse(OutcomeJson(Form(), outcome));

    EXPECT_EQ(json["dryRun"], true);
    EXPECT_EQ(json["changed"], Json::parse(R"([
        {"file": "system.cfg", "diff": "--- system.cfg\n+++ system.cfg\n@@ -1 +1 @@\n-0\n+1\n"}
    ])"));
    // No BackupFolder was set, so "backup" is null rather than an empty string. With no services
    // found, "services" is an empty array.
    EXPECT_EQ(json["backup"], nullptr);
    EXPECT_EQ(json["services"], Json::array());
    EXPECT_EQ(json["report"], "would add the domain example.com\n");
}

// Tables map each enum value to its dashed JSON name. AddFailed is written as "failed" for both
// the domain and the mailbox.
TEST(OutcomeJson, NamesEveryOutcomeAndReason)
{
    const struct {
        DomainOutcome domain;
        MailboxOutcome mailbox;
        const char* domainName;
        const char* mailboxName;
    } outcomes[] = {
        {DomainOutcome::Added, MailboxOutcome::Existed, "added", "existed"},
        {DomainOutcome::AddFailed, MailboxOutcome::AddFailed, "failed", "failed"},
        {DomainOutcome::Existed, MailboxOutcome::LimitReached, "existed", "limit-reached"},
    };
    for (const auto& o : outcomes) {
        SetupOutcome outcome;
        outcome.Domain = o.domain;
        outcome.Mailbox = o.mailbox;
        // Form(false) turns off the form's fifth field, so "required" must come out false, as
        // checked below.
        const Json json = Json::parse(OutcomeJson(Form(false), outcome));
        EXPECT_EQ(json["domain"]["outcome"], o.domainName);
        EXPECT_EQ(json["mailbox"]["outcome"], o.mailboxName);
        // Only a mailbox the run added has the password typed.
        EXPECT_EQ(json["mailbox"]["passwordChanged"], false);
        EXPECT_EQ(json["smtpAuthentication"]["required"], false);
    }

    const struct {
        ProbeFailure failure;
        const char* name;
    } reasons[] = {
        {ProbeFailure::Refused, "refused"},
        {ProbeFailure::ConnectTimedOut, "connect-timeout"},
        {ProbeFailure::GreetingTimedOut, "greeting-timeout"},
        {ProbeFailure::HandshakeTimedOut, "handshake-timeout"},
        {ProbeFailure::GoodbyeTimedOut, "goodbye-timeout"},
        {ProbeFailure::ForeignGreeting, "foreign-greeting"},
        {ProbeFailure::HandshakeFailed, "handshake-failed"},
        {ProbeFailure::Unresolved, "unresolved"},
        {ProbeFailure::InvalidPort, "invalid-port"},
        {ProbeFailure::SocketError, "socket-error"},
        {ProbeFailure::NoHttpAnswer, "no-http-answer"},
        {ProbeFailure::NotHttp, "not-http"},
    };
    // Each probe failure is written under the service entry's "reason". With no detail text passed
    // to Failed, the entry needs no "detail" for this check.
    for (const auto& r : reasons) {
        SetupOutcome outcome;
        outcome.Services = {Found(Service::Smtp, 25, ProbeResult::Failed(r.failure))};
        EXPECT_EQ(Json::parse(OutcomeJson(Form(), outcome))["services"][0]["reason"], r.name);
    }
}

TEST(OutcomeJson, GivesEachSignInWithTheAnswerOrTheReason)
{
    SetupOutcome outcome;
    // An "answer" appears only when answer text is given. NoAnswer adds the probe's reason and
    // detail. The trailing true on the last entry adds "answerWithheld": true in place of an
    // answer.
    outcome.SignIns = {
        SignedIn(Service::Pop3, 110, {SignInOutcome::Refused, "-ERR no", ProbeResult::Success()}),
        SignedIn(Service::Smtp, 25,
                 {SignInOutcome::NoAnswer, {}, ProbeResult::Failed(ProbeFailure::SocketError, "closed")}),
        SignedIn(Service::Smtp, 25, {SignInOutcome::NotOffered, {}, ProbeResult::Success()}),
        SignedIn(Service::Smtp, 25, {SignInOutcome::NotUnderstood, {}, ProbeResult::Success()}),
        SignedIn(Service::Pop3, 110, {SignInOutcome::Refused, {}, ProbeResult::Success(), true}),
    };

    const Json json = Json::parse(OutcomeJson(Form(), outcome));

    EXPECT_EQ(json["signIn"], Json::parse(R"([
        {"service": "pop3", "host": "127.0.0.1", "port": 110, "outcome": "refused", "answer": "-ERR no"},
        {"service": "smtp", "host": "127.0.0.1", "port": 25, "outcome": "no-answer", "reason": "socket-error",
         "detail": "closed"},
        {"service": "smtp", "host": "127.0.0.1", "port": 25, "outcome": "not-offered"},
        {"service": "smtp", "host": "127.0.0.1", "port": 25, "outcome": "not-understood"},
        {"service": "pop3", "host": "127.0.0.1", "port": 110, "outcome": "refused", "answerWithheld": true}
    ])"));
}

// Wraps a Refusal of the given kind and path as a FileProblem; the path becomes the entry's
// "detail".
FileProblem Refused(Refusal::Why why, std::string path)
{
    Refusal refused;
    refused.Is = why;
    refused.Path = std::move(path);
    return FileProblem(std::move(refused));
}

TEST(OutcomeJson, NamesEachFileThatWasNotSavedAndWhy)
{
    constexpr int DiskFull = 28;  // ENOSPC; on Windows the message of whatever code 28 is
    SetupOutcome outcome;
    // Entries read as {file, problem, domain-not-added flag, whom to run as or owner}. A code with
    // no detail text becomes the system message for that code, and explicit detail text wins over
    // the code. The last pair gives "detail" for AccessDenied but "owner" for BackupFailed.
    // ReadOnly and ReadOnlyAttribute share "read-only", and OpenToOthers is written "untrusted".
    outcome.NotSaved = {{"domain.cfg", {FileError::OwnerNotKept, 1, "5002:5002"}},
                        {"userauth.cfg", {FileError::Locked}},
                        {"system.cfg", {FileError::Malformed}},
                        {"domain.cfg", {FileError::BackupFailed, DiskFull}},
                        {"userauth.cfg", {}, true},
                        // Denied: whom to run as.
                        {"system.cfg", {FileError::AccessDenied, 13}, false, {"system.cfg", "bellwick"}},
                        {"domain.cfg", {FileError::BackupFailed, 13}, false, {"bootwell-backup", "root"}},
                        // Refused: what was.
                        {"domain.cfg", Refused(Refusal::Why::OpenToOthers, "/opt/b/bootwell-backup")},
                        {"userauth.cfg", Refused(Refusal::Why::DanglingLink, "/opt/b/userauth.cfg")},
                        {"system.cfg", Refused(Refusal::Why::ForeignLink, "/opt/b/system.cfg")},
                        // Marked against saves: the file to lift the mark of.
                        {"domain.cfg", {FileError::ReadOnly, 13, "/opt/b/domain.cfg"}},
                        {"userauth.cfg", {FileError::ReadOnlyAttribute, 5, "C:\\b\\userauth.cfg"}},
                        {"system.cfg", {FileError::Immutable, 1, "/opt/b/system.cfg"}},
                        {"domain.cfg", {FileError::AppendOnly, 1, "/opt/b/domain.cfg"}},
                        {"system.cfg", {FileError::ManifestFailed, DiskFull}},
                        // Where reading stopped.
                        {"domain.cfg", {FileError::Malformed, 0, "line 3, column 3: expected </domain>"}},
                        // Every temporary name taken; a folder that would not go.
                        {"system.cfg", {FileError::Exists}},
                        {"bootwell-backup", {FileError::NotEmpty}}};

    const Json json = Json::parse(OutcomeJson(Form(), outcome));

    Json expected = Json::parse(R"([
        {"file": "domain.cfg", "reason": "owner-not-kept", "detail": "5002:5002"},
        {"file": "userauth.cfg", "reason": "locked"},
        {"file": "system.cfg", "reason": "malformed"},
        {"file": "domain.cfg", "reason": "backup-failed"},
        {"file": "userauth.cfg", "reason": "domain-not-added"},
        {"file": "system.cfg", "reason": "access-denied", "detail": "bellwick"},
        {"file": "domain.cfg", "reason": "backup-failed", "owner": "root"},
        {"file": "domain.cfg", "reason": "untrusted", "detail": "/opt/b/bootwell-backup"},
        {"file": "userauth.cfg", "reason": "dangling-link", "detail": "/opt/b/userauth.cfg"},
        {"file": "system.cfg", "reason": "foreign-link", "detail": "/opt/b/system.cfg"},
        {"file": "domain.cfg", "reason": "read-only", "detail": "/opt/b/domain.cfg"},
        {"file": "userauth.cfg", "reason": "read-only", "detail": "C:\\b\\userauth.cfg"},
        {"file": "system.cfg", "reason": "immutable", "detail": "/opt/b/system.cfg"},
        {"file": "domain.cfg", "reason": "append-only", "detail": "/opt/b/domain.cfg"},
        {"file": "system.cfg", "reason": "manifest-failed"},
        {"file": "domain.cfg", "reason": "malformed", "detail": "line 3, column 3: expected </domain>"},
        {"file": "system.cfg", "reason": "exists"},
        {"file": "bootwell-backup", "reason": "not-empty"}
    ])");
    // The message for a system code differs by platform, so these details are filled from
    // SystemMessage itself. Index 14 is manifest-failed, and indexes 3 and 6 are the two
    // backup-failed entries that have a code and no text.
    expected[14]["detail"] = FileProblem(FileError::ManifestFailed, DiskFull).SystemMessage();
    expected[3]["detail"] = FileProblem(FileError::BackupFailed, DiskFull).SystemMessage();
    expected[6]["detail"] = FileProblem(FileError::BackupFailed, 13).SystemMessage();
    EXPECT_EQ(json["notSaved"], expected);
    // SmtpAuthenticationInFile was never set here, so inFile is null, unlike the true in the first
    // test.
    EXPECT_EQ(json["smtpAuthentication"]["inFile"], nullptr);
}

// A run that found the installation held changed nothing: who held it, for
// a script to try again.
TEST(OutcomeJson, NamesWhoHeldTheInstallation)
{
    SetupOutcome outcome;
    // With InstallHeld unset, the key is left out entirely rather than written as null.
    EXPECT_FALSE(Json::parse(OutcomeJson(Form(), outcome)).contains("installHeld"));

    // Only pid and program are written; the last two LockHolder fields do not appear in the JSON.
    outcome.InstallHeld = LockHolder{4242, "bootwell", "bellwick", true};
    EXPECT_EQ(Json::parse(OutcomeJson(Form(), outcome))["installHeld"],
              Json::parse(R"({"pid": 4242, "program": "bootwell"})"));
    // A default LockHolder still writes the key, with both values null.
    outcome.InstallHeld = LockHolder{};
    EXPECT_EQ(Json::parse(OutcomeJson(Form(), outcome))["installHeld"],
              Json::parse(R"({"pid": null, "program": null})"));
}

// The server's texts are in its own code page; a language file in Latin-1
// must not cost the script its answer.
TEST(OutcomeJson, TextThatIsNotUtf8StaysReadable)
{
    SetupOutcome outcome;
    outcome.Report = "Dom\xe4ne angelegt.\r\n";

    const Json json = Json::parse(OutcomeJson(Form(), outcome));

    // The byte that is not valid UTF-8 is replaced by the three bytes of the Unicode replacement
    // character, and the rest of the text is kept, so Json::parse still succeeds. CRLF is cut to
    // LF as in the first test.
    EXPECT_EQ(json["report"], "Dom\xef\xbf\xbdne angelegt.\n");
}

}  // namespace
}  // namespace bootwell
