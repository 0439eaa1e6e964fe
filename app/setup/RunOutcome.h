#pragma once

#include "app/setup/AccessFix.h"
#include "app/setup/ServiceSweep.h"
#include "install/ServerInstall.h"
#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"
#include "probe/dns/DnsFindings.h"
#include "store/files/FileProblem.h"
#include "store/files/FolderLock.h"
#include "store/tables/PrimaryDomain.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// What a run (or a dry run) came to, for its report, --json and the faces.

enum class DomainOutcome { Existed, Added, AddFailed, Count };
enum class MailboxOutcome { Existed, Added, AddFailed, LimitReached, Count };

// A file the run could not change, and why.
struct NotSavedFile {
    std::string_view File;  // "domain.cfg", "userauth.cfg", "system.cfg"
    FileProblem Problem;
    // userauth.cfg, which could have been changed: its mailbox was not
    // added, since the domain it belongs to could not be.
    bool DomainNotAdded = false;
    // Where access was denied, who owns what was denied, so that the line
    // can say whom to run as.
    DeniedAccess Denied = {};
};

// Something the run made in bootwell-backup/ to remove again, and could not.
struct LeftoverFile {
    std::string Path;
    FileProblem Problem;
};

// A file the run changed, or a dry run would change.
struct ChangedFile {
    std::string File;  // "domain.cfg", ...
    // A dry run's unified diff of the file, password digests masked; ""
    // after a real run.
    std::string Diff;
    // The file had other hard links, which keep its text from before the
    // run: a save puts a new file in its place.
    bool SplitFromLinks = false;
};

struct SetupOutcome {
    // A dry run (SetupRun::Preview): every outcome is what the run would
    // come to; nothing was written and no service probed.
    bool DryRun = false;
    // Another run or undo held the installation all the while this one
    // waited for it: nothing was read or changed, and no service probed.
    // Who held it, as far as the system tells.
    std::optional<LockHolder> InstallHeld;
    // The run's interrupt was raised: it finished the save in progress and
    // ended there. Changed and BackupFolder say what it saved; the other
    // outcomes are as far as it came.
    bool Interrupted = false;
    DomainOutcome Domain = DomainOutcome::AddFailed;
    MailboxOutcome Mailbox = MailboxOutcome::AddFailed;
    // An existing mailbox's password was set (would be, in a dry run) to the
    // one given: asked for, and the one stored was another's.
    bool PasswordSet = false;
    // The environment's, or the domain the run made where none was primary
    // (even where it could not be saved). A dry run's is what it would be,
    // and no run after it may start from that.
    PrimaryDomain Primary;
    bool SmtpOptionWritten = false;
    // Whether system.cfg requires SMTP authentication before and after the
    // run; nothing when it cannot be read or does not say.
    std::optional<bool> SmtpAuthenticationBefore;
    std::optional<bool> SmtpAuthenticationInFile;
    // system.cfg's bounce address before and after the run, which sets it
    // on every run; nothing where the file cannot be read or has none.
    std::optional<std::string> BounceAddressBefore;
    std::optional<std::string> BounceAddressInFile;
    bool AllServicesAnswered = false;
    std::string Pop3UserName;
    // In the order of the report.
    std::vector<ServiceFinding> Services;
    // What DNS holds for the domain; none when the run asked no DNS (a dry
    // run, --no-dns, a domain that could not be added).
    std::optional<DnsFindings> Dns;
    // POP3, then SMTP where the run required authentication, each that was
    // tried (its service answered); none when the mailbox was not added by
    // this run.
    std::vector<SignInFinding> SignIns;
    // The relay test where the run closed the relay and SMTP was asked;
    // RelayOpenAsAsked where the run opened it, as it was asked to.
    std::optional<RelayFinding> Relay;
    bool RelayOpenAsAsked = false;
    // The round trip, where it was asked for and the run signed in.
    std::optional<RoundTripFinding> RoundTrip;
    // Each file once, in the order the run changed them.
    std::vector<NotSavedFile> NotSaved;
    // Each file whose text the run changed, in the order it first did.
    std::vector<ChangedFile> Changed;
    // Where the run kept the files it changed as they were before it; ""
    // when it changed none.
    std::string BackupFolder;
    std::vector<LeftoverFile> Leftovers;
    // The lines of the report's "Notes:" (RunNotes).
    std::vector<std::string> Notes;
    std::string Report;
    // The installation worked on, without its trailing separator, and how
    // its folder was found.
    std::string InstallDir;
    InstallFound Found = InstallFound::Default;

    // The domain and mailbox exist, every change was saved (the domain's
    // charge and the SMTP option among them), every service answered, the
    // relay the run closed is closed to the test, and a round trip asked
    // for went through; for a dry run, would exist and would be saved.
    bool Succeeded() const;
    // The run put its own bounce address in place of another the
    // administrator had set: a setting lost unless it is said.
    bool BounceAddressReplaced() const;
};

// The report with plain line ends instead of "\r\n".
std::string PlainLineEnds(std::string_view report);

}  // namespace bootwell
