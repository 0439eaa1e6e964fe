#include "tests/support/ExpectedReport.h"

#include "path/FilePath.h"
#include "store/backups/BackupHistory.h"

namespace bootwell::test {

namespace {
constexpr std::string_view Separator = "=========================================";

std::string Joined(const std::vector<std::string>& lines, std::string_view ending)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += ending;
    }
    return text;
}

std::string Connect(const ServiceReport& report, const std::string& label)
{
    return "Connect " + label + " server " + (report.Silent.contains(label) ? "failure!" : "success!");
}
}  // namespace

std::vector<std::string> RelayClosedLines(int smtpPort)
{
    return {"SMTP 127.0.0.1:" + std::to_string(smtpPort) +
                " refuses to relay for a client at 127.0.0.1 (loopback) that did not sign in: the relay is closed.",
            "Tested from this machine: a server may trust its own addresses, so what a client elsewhere gets cannot "
            "be proven from here."};
}

std::vector<std::string> ServiceReportLines(const ServiceReport& report)
{
    const std::string& host = report.Host;
    const std::vector<std::string> smtp = {
        "SMTP server: " + host, "SMTP port: " + std::to_string(report.Ports.Smtp),
        std::string(report.AuthEnabled ? "Enable" : "Disable") + " SMTP authentication "};
    std::vector<std::string> pop3 = {"POP3 server: " + host, "POP3 port: " + std::to_string(report.Ports.Pop3)};
    if (!report.Pop3User.empty()) {
        pop3.insert(pop3.end(), {"POP3 user: " + report.Pop3User, "POP3 password: ********"});
    }
    const std::string webmail = "Webmail URL: http://" + host + ":" + std::to_string(report.Ports.Http) + "/ ";

    std::vector<std::string> lines = smtp;
    lines.insert(lines.end(), {Connect(report, "SMTP"), ""});
    lines.insert(lines.end(), pop3.begin(), pop3.end());
    lines.insert(lines.end(), {Connect(report, "POP3"), "", "ADMIN server: " + host,
                               "ADMIN port: " + std::to_string(report.Ports.Admin), Connect(report, "ADMIN"), "",
                               webmail, Connect(report, "HTTP"), "", "Bootwell finish.", "",
                               "You can test the mailbox using Outlook Express, Parlo, etc.", std::string(Separator)});
    lines.insert(lines.end(), smtp.begin(), smtp.end());
    lines.insert(lines.end(), pop3.begin(), pop3.end());
    lines.push_back(webmail);
    if (!report.BackupFolder.empty()) {
        lines.insert(lines.end(), {"", "Files before this run: " + report.BackupFolder});
    }
    if (!report.Notes.empty()) {
        lines.insert(lines.end(), {"", "Notes:"});
        lines.insert(lines.end(), report.Notes.begin(), report.Notes.end());
    }
    if (!report.SignIns.empty()) {
        lines.insert(lines.end(), {"", "Signing in with the new mailbox:"});
        lines.insert(lines.end(), report.SignIns.begin(), report.SignIns.end());
    }
    const std::vector<std::string> relay = report.Relay.value_or(
        report.AuthEnabled ? std::vector<std::string>() : std::vector<std::string>{std::string(RelayOpenLine)});
    if (!relay.empty()) {
        lines.insert(lines.end(), {"", "Relay for clients that did not sign in:"});
        lines.insert(lines.end(), relay.begin(), relay.end());
    }
    if (!report.NotSaved.empty()) {
        lines.insert(lines.end(), {"", "Why a change was not saved:"});
        lines.insert(lines.end(), report.NotSaved.begin(), report.NotSaved.end());
    }
    if (!report.Reasons.empty()) {
        lines.insert(lines.end(), {"", report.ReasonsHeading});
        lines.insert(lines.end(), report.Reasons.begin(), report.Reasons.end());
    }
    return lines;
}

std::string MailboxExistedNote(std::string_view mailbox, std::string_view domain)
{
    return "The mailbox " + std::string(mailbox) + "@" + std::string(domain) +
           " existed before this run; its password was not changed.";
}

std::vector<std::string> NewDomainAndMailboxLines(std::string_view mailbox, std::string_view domain)
{
    const std::string d(domain);
    const std::string address = std::string(mailbox) + "@" + d;
    return {"Bootwell starting......",
            "",
            "The domain " + d + " didn't find.",
            "Add new domain " + d + " success.",
            "",
            "The mailbox " + address + " didn't find.",
            "Add new mailbox " + address + " success.",
            "",
            std::string(Separator),
            ""};
}

std::vector<std::string> ExistingDomainAndMailboxLines(std::string_view mailbox, std::string_view domain)
{
    const std::string d(domain);
    return {"Bootwell starting......",
            "",
            "The domain " + d + " has existed.",
            "",
            "The mailbox " + std::string(mailbox) + "@" + d + " has existed.",
            "",
            std::string(Separator),
            ""};
}

std::vector<std::string> Concat(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string BackupFolderOf(std::string_view installDir, std::time_t start)
{
    return PathIn(BackupHistory(installDir).Root(), BackupHistory::StampOf(start));
}

std::vector<std::string> KeptRuns(std::string_view installDir)
{
    BackupHistory history(installDir);
    std::vector<std::string> runs;
    FileProblem problem = history.Open();
    for (const std::string& name : problem ? std::vector<std::string>() : history.Runs(problem)) {
        runs.push_back(PathIn(history.Root(), name));
    }
    return runs;
}

std::string ReportLines(const std::vector<std::string>& lines) { return Joined(lines, "\r\n"); }

std::string PlainLines(const std::vector<std::string>& lines) { return Joined(lines, "\n"); }

}  // namespace bootwell::test
