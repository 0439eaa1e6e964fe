/*
 * Holds the built-in English texts, each keyed by a TextId, in one array fixed at compile time. A
 * compile-time check keeps the ids strictly rising, so the table can be read out in its listed
 * order, and BuiltInTexts hands out exactly that order. BuiltInText looks up a single text by id.
 * Each placeholder in the texts is a plain %s, so the caller supplies every value as text, ports
 * and seconds included, in the order the entries' comments give. An entry's text is returned as a
 * view into the static array, valid for the whole program.
 */
#include "app/StringTable.h"

#include <array>

namespace bootwell {

namespace {

// std::to_array takes its size from the list, so adding an entry needs no count changed anywhere;
// the new entry must still go in its rising-id place, or the check below stops the build.
constexpr auto Texts = std::to_array<BuiltInTextEntry>({
    {TextId::About, "About(&A)..."},
    {TextId::MailboxNameEmpty, "Mailbox name can not be empty!"},
    {TextId::PasswordEmpty, "Password can not be empty!"},
    {TextId::InvalidChars, "Mailbox name contains invaild char(s)!"},
    {TextId::PasswordMismatch, "Password and confirm password must be the same!"},
    {TextId::Caption, "Bellwick Bootwell Tool"},
    {TextId::DomainAddSuccess, "Add new domain %s success."},
    {TextId::DomainAddFailure, "Add new domain %s failure."},
    {TextId::DomainExisted, "The domain %s has existed."},
    {TextId::MailboxAddSuccess, "Add new mailbox %s@%s success."},
    {TextId::MailboxAddFailure, "Add new mailbox %s@%s failure."},
    {TextId::MailboxExisted, "The mailbox %s@%s has existed."},
    {TextId::TestHint, "You can test the mailbox using Outlook Express, Parlo, etc."},
    {TextId::SmtpServer, "SMTP server: %s"},
    {TextId::SmtpPort, "SMTP port: %s"},
    {TextId::SmtpAuthEnabled, "Enable SMTP authentication "},
    {TextId::SmtpAuthDisabled, "Disable SMTP authentication "},
    {TextId::Pop3Server, "POP3 server: %s"},
    {TextId::Pop3Port, "POP3 port: %s"},
    {TextId::WebmailUrl, "Webmail URL: http://%s:%s/ "},
    {TextId::DomainNotFound, "The domain %s didn't find."},
    {TextId::MailboxNotFound, "The mailbox %s@%s didn't find."},
    {TextId::Starting, "Bootwell starting......"},
    {TextId::Finished, "Bootwell finish."},
    {TextId::SocketError, "Initialization winsocket error!"},
    {TextId::ServiceConfigError, "Geting service config parameter occurs error!"},
    {TextId::Pop3User, "POP3 user: %s"},
    {TextId::Pop3Password, "POP3 password: %s"},
    {TextId::AdminServer, "ADMIN server: %s"},
    {TextId::AdminPort, "ADMIN port: %s"},
    {TextId::ConnectSuccess, "Connect %s server success!"},
    {TextId::ConnectFailure, "Connect %s server failure!"},
    {TextId::LimitReached,
     "The quota or number that all of mailbox in the domain have attached the domain limitation!"},
    // Each reason line: label, host, port, then what the reason needs; the
    // last "%s" takes the port's holder, or nothing.
    {TextId::WhyHeading, "Why a service did not answer:"},
    {TextId::WhyRefused, "%s %s:%s: nothing listens there (connection refused)%s."},
    {TextId::WhyConnectTimedOut, "%s %s:%s: no answer to the connection within the time-out%s."},
    {TextId::WhyGreetingTimedOut, "%s %s:%s: accepted the connection, but sent no greeting within the time-out%s."},
    {TextId::WhyHandshakeTimedOut,
     "%s %s:%s: accepted the connection, but did not finish the SSL/TLS handshake within the time-out%s."},
    {TextId::WhyGoodbyeTimedOut, "%s %s:%s: greeted, but did not take the goodbye within the time-out%s."},
    {TextId::WhyForeignGreeting, "%s %s:%s answered, but not as Bellwick Server: \"%s\"%s."},
    {TextId::WhyHandshakeFailed, "%s %s:%s: the SSL/TLS handshake failed (%s)%s."},
    {TextId::WhyUnresolved, "%s %s:%s: the host name could not be resolved."},
    {TextId::WhySocketError, "%s %s:%s: the connection failed (%s)%s."},
    {TextId::PortHeldBy, "(port held by %s, pid %s)"},
    {TextId::WaitingFor, "Waiting for %s at %s:%s, %s s of %s"},
    // Each line names the file first; 158 then gives its owner and group,
    // 159 and 162 the system's message.
    {TextId::NotSavedHeading, "Why a change was not saved:"},
    {TextId::NotSavedAccessDenied, "%s: permission denied."},
    {TextId::NotSavedDiskFull, "%s: the disk is full."},
    {TextId::NotSavedLocked, "%s: locked by another program."},
    {TextId::NotSavedNotRegular, "%s: not a regular file."},
    {TextId::NotSavedChangedEveryRound, "%s: changed by the server in every round."},
    {TextId::NotSavedOwnerNotKept,
     "%s: this account cannot give a new file its owner and group (%s); run bootwell as that owner or as root."},
    {TextId::NotSavedAccessNotKept, "%s: its access list or extended attributes cannot be given to a new file (%s)."},
    {TextId::NotSavedMissing, "%s: the file is missing."},
    {TextId::NotSavedMalformed, "%s: not a configuration file bootwell can change."},
    {TextId::NotSavedOther, "%s: %s."},
    {TextId::WhyInvalidPort, "%s %s:%s: the configured port is not a valid port (1 to 65535)."},
    {TextId::DomainNameTooLong, "Domain name is longer than 64 characters in its ASCII form!"},
    {TextId::BackupFolder, "Files before this run: %s"},
    // Label, host and port first; 168 then gives the server's answer.
    {TextId::SignInHeading, "Signing in with the new mailbox:"},
    {TextId::SignInAccepted, "%s %s:%s: signed in."},
    {TextId::SignInRefused,
     "%s %s:%s: refused the sign-in: \"%s\" (a server may take a new mailbox only after a restart)."},
    {TextId::SignInNotOffered, "%s %s:%s: offers neither AUTH PLAIN nor AUTH LOGIN without TLS; not tried."},
    {TextId::SignInUnsendable, "%s %s:%s: the password holds a line break, which POP3 cannot send; not tried."},
    {TextId::SignInSilent, "%s %s:%s: no answer within the time-out."},
    {TextId::SignInClosed, "%s %s:%s: closed the connection before it answered."},
    {TextId::SigningIn, "Signing in at %s %s:%s, %s s of %s"},
    // The file, then the system's message of why its copy could not be made.
    {TextId::NotSavedBackupFailed, "%s: no copy of it could be kept in bootwell-backup (%s), so it was not changed."},
    // The domain, or the mailbox and its domain.
    {TextId::PreviewDomainAdded, "would add the domain %s"},
    {TextId::PreviewDomainExisted, "the domain %s exists"},
    {TextId::PreviewDomainFailed, "would fail to add the domain %s"},
    {TextId::PreviewMailboxAdded, "would add the mailbox %s@%s"},
    {TextId::PreviewMailboxExisted, "the mailbox %s@%s exists"},
    {TextId::PreviewMailboxFailed, "would fail to add the mailbox %s@%s"},
    {TextId::PreviewMailboxLimitReached, "would not add the mailbox %s@%s: the domain's limits are reached"},
    {TextId::PreviewSmtpAuthOn, "would require SMTP authentication (the relay closed)"},
    {TextId::PreviewSmtpAuthOff, "would turn SMTP authentication off (the relay open)"},
    {TextId::PreviewSmtpAuthStaysOn, "SMTP authentication is required already"},
    {TextId::PreviewSmtpAuthStaysOff, "SMTP authentication is off already"},
    {TextId::PreviewSmtpAuthFailed, "would fail to set SMTP authentication"},
    {TextId::PreviewNoChange, "would change no file"},
    {TextId::PreviewNotSavedHeading, "Why a change would not be saved:"},
    // The path, then the system's message.
    {TextId::BackupLeftover, "%s: what this run kept there could not be removed (%s)."},
    // Label, host and port, as 167 to 172 have them.
    {TextId::SignInAnswerWithheld,
     "%s %s:%s: refused the sign-in: the answer repeated the password; not shown "
     "(a server may take a new mailbox only after a restart)."},
    {TextId::SignInNotUnderstood,
     "%s %s:%s: answered out of turn or not as the protocol has it, so the sign-in could not be judged."},
    // 201: the mailbox and its domain.
    {TextId::NotesHeading, "Notes:"},
    {TextId::NoteMailboxExisted, "The mailbox %s@%s existed before this run; its password was not changed."},
    {TextId::NoteRelayOpened,
     "SMTP authentication was required and is now turned off: the relay is open to anyone who can reach SMTP."},
    // The file, userauth.cfg.
    {TextId::NotSavedDomainNotAdded, "%s: the mailbox needs its domain, which could not be added."},
    // What was denied, then its owner.
    {TextId::AccessFixRoot, "%s belongs to %s: run bootwell as that account or as root."},
    {TextId::AccessFixAdministrator, "%s belongs to %s: run bootwell as that account or as an administrator."},
});

// The Windows string table is made from these in this order.
constexpr bool RisingIds()
{
    // Each neighbouring pair is compared, starting from the second entry, so an empty or
    // single-entry table passes. Using >= rather than > rejects a repeated id as well as one out
    // of order.
    for (std::size_t i = 1; i < Texts.size(); ++i) {
        if (Texts[i - 1].Id >= Texts[i].Id) {
            return false;
        }
    }
    return true;
}
// Evaluated at compile time: a misplaced or duplicated entry fails the build rather than yielding
// a table whose order differs from the listing.
static_assert(RisingIds(), "built-in texts are listed by rising id, each id once");

}  // namespace

// A linear scan over every entry. An unknown id gives an empty view, which a caller can tell apart
// from a real text only because no entry in the table is empty.
std::string_view BuiltInText(unsigned id)
{
    // The structured binding takes each entry's id and text in the order the entry declares them.
    for (const auto& [textId, text] : Texts) {
        if (textId == id) {
            return text;
        }
    }
    return {};
}

// A span over the static array, in the listed rising-id order, valid for the program's lifetime.
std::span<const BuiltInTextEntry> BuiltInTexts() { return Texts; }

}  // namespace bootwell
