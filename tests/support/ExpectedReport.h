#pragma once

#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell::test {

// Expected Setup reports, written line by line from what a run must say.

struct ServicePorts {
    int Smtp = 25;
    int Pop3 = 110;
    int Admin = 6000;
    int Http = 6080;
};

struct ServiceReport {
    std::string Host = "127.0.0.1";
    ServicePorts Ports;
    std::string Pop3User;  // empty: the mailbox was not created
    bool AuthEnabled = true;
    std::set<std::string> Silent;  // labels of services that do not answer
    // The folder that keeps the files the run changed; empty: it changed none.
    std::string BackupFolder;
    // The lines after the heading of the notes, of signing in with the new
    // mailbox, and of why a change was not saved; none: no such part.
    std::vector<std::string> Notes;
    std::vector<std::string> SignIns;
    // The relay section's lines; none: RelayOpenLine where the run opened
    // the relay, else no section (no relay test asked).
    std::optional<std::vector<std::string>> Relay;
    std::vector<std::string> NotSaved;
    // The lines after the heading of why they did not; none: no such part.
    std::vector<std::string> Reasons;
    std::string ReasonsHeading = "Why a service did not answer:";
};

// The four service blocks, the finish, the hint and the summary, the folder
// that keeps the files the run changed, and when the run signed in with the
// new mailbox, how, and when a change was not saved or services did not
// answer, why.
std::vector<std::string> ServiceReportLines(const ServiceReport& report);

// What the relay section says where the run opened the relay, and where a
// test from loopback found it closed.
inline constexpr std::string_view RelayOpenLine = "The relay is open for clients that did not sign in, as asked.";
std::vector<std::string> RelayClosedLines(int smtpPort);

// The note of a run that found the mailbox there already.
std::string MailboxExistedNote(std::string_view mailbox, std::string_view domain);
// The note of a run that turned off the authentication system.cfg required.
inline constexpr std::string_view RelayOpenedNote =
    "SMTP authentication was required and is now turned off: the relay is open to anyone who can reach SMTP.";

// The start and the provisioning half for a new domain and a new mailbox.
std::vector<std::string> NewDomainAndMailboxLines(std::string_view mailbox, std::string_view domain);
// The same when both existed already.
std::vector<std::string> ExistingDomainAndMailboxLines(std::string_view mailbox, std::string_view domain);

std::vector<std::string> Concat(std::vector<std::string> first, const std::vector<std::string>& second);

// The folder in which a run that started then keeps the files it changes
// (the first run of that second), as the report names it.
std::string BackupFolderOf(std::string_view installDir, std::time_t start);
// The folders of the runs kept in the installation, oldest first.
std::vector<std::string> KeptRuns(std::string_view installDir);

// Lines joined as the report holds them: each ended with CR LF; an empty
// string stands for the empty line after a group.
std::string ReportLines(const std::vector<std::string>& lines);
// The same with plain line ends, as unattended mode prints it.
std::string PlainLines(const std::vector<std::string>& lines);

}  // namespace bootwell::test
