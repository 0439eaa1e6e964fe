#include "app/texts/StringTable.h"

#include <array>

namespace bootwell {

namespace {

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
    // The file, then the refusal, one of 193 to 197.
    {TextId::NotSavedRefused, "%s: not changed: %s"},
    // What was refused, its owner, who may write it (its mode; the accounts
    // its access list lets write it), then the installation's owner twice.
    {TextId::RefusedOpenToOthers,
     "%s belongs to %s and has mode %s, but bootwell trusts only what root or %s, the installation's owner, owns "
     "and nobody else may write. Check what it holds, then remove it, or run chown %s and chmod go-w on it."},
    {TextId::RefusedOpenToOthersWindows,
     "%s belongs to %s and its access list lets %s write it, but bootwell trusts only what SYSTEM, Administrators "
     "or %s, the installation's owner, owns and nobody else may write. Check what it holds, then remove it, or "
     "give it to %s and let nobody else write it."},
    // The kept file.
    {TextId::RefusedOtherLinks,
     "%s has another hard link, through which someone else may change it, so bootwell takes nothing back from it. "
     "Check what it holds, then remove the other link."},
    // The link, then what it names.
    {TextId::RefusedDanglingLink,
     "%s is a symbolic link to %s, which does not exist; bootwell makes no file through a link. Make that file, "
     "or put the file itself in the link's place."},
    // The link, its owner, the file it names and that file's owner.
    {TextId::RefusedForeignLink,
     "%s is a symbolic link of %s's to %s, which belongs to %s; bootwell follows a link only where its owner owns "
     "that file, or is root or an administrator. Put the file itself in the link's place, or give the link to the "
     "file's owner."},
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
    // The file, then its path where the mark is lifted.
    {TextId::NotSavedReadOnly,
     "%s: the file is read-only: its mode lets not even its owner write it. Run chmod u+w %s if bootwell is to "
     "change it."},
    {TextId::NotSavedReadOnlyAttribute,
     "%s: the file is read-only (its read-only attribute is set). Run attrib -r %s if bootwell is to change it."},
    {TextId::NotSavedImmutable,
     "%s: the file is immutable, which binds root too. Run chattr -i %s if bootwell is to change it."},
    {TextId::NotSavedAppendOnly,
     "%s: the file is append-only, so no new file may take its place. Run chattr -a %s if bootwell is to change it."},
    // The file, then the system's message.
    {TextId::NotSavedManifestFailed,
     "%s: the manifest of this run could not be written in bootwell-backup (%s), so it was not changed."},
    // The file.
    {TextId::NoteLinksSplit,
     "%s had other hard links: they still hold its text from before this run, since a save puts a new file in "
     "its place."},
    // The installation's folder, then the program that holds it and its
    // process id.
    {TextId::InstallHeldBy,
     "%s is held by another run or --undo of bootwell (%s, pid %s); nothing was changed. Try again once it has "
     "ended."},
    {TextId::InstallHeld,
     "%s is held by another run or --undo of bootwell; nothing was changed. Try again once it has ended."},
    // A folder in bootwell-backup/.
    {TextId::UndoPassedOver, "passed over %s: no run of bootwell (it holds no manifest of bootwell's)"},
    // A file of the installation.
    {TextId::UndoWrittenMeanwhile, "%s: written by another program while it was being restored."},
    // 232 to 243: the run's folder first; a list of files is joined by ", ".
    {TextId::UndoRunChangedNothing, "Nothing to restore from %s: that run changed no file before it ended."},
    {TextId::UndoRestored, "Restored from %s: %s"},
    {TextId::UndoFolderKept, "%s could not be removed: %s"},
    {TextId::UndoFolderRemoved, "That backup is removed; another --undo takes back the run before it."},
    {TextId::UndoNothingKept, "nothing to take back: %s keeps no run"},
    {TextId::UndoCannotRead, "cannot read %s: %s"},
    {TextId::UndoFilesChanged, "nothing restored: changed since the run of %s: %s"},
    {TextId::UndoManifestDamaged, "nothing restored: the manifest of %s is damaged"},
    {TextId::UndoNotAsKept, "nothing restored: not as that run kept them in %s: %s"},
    // Why the restore could not start, as a line of 153 to 174 or 231.
    {TextId::UndoNothingRestored, "nothing restored: %s"},
    // The files not restored where more than one, then why.
    {TextId::UndoNotRestored, "not restored: %s%s"},
    {TextId::UndoTriesAgain, "%s keeps what is still to be restored; --undo tries again"},
    // The run's folder, then the file another program wrote.
    {TextId::UndoLeftAsWritten,
     "%s keeps %s as it was before that run; --undo takes back nothing more while the file holds what the "
     "other program wrote"},
    // The server asked, then the reason: one of 252 to 259, of which 256
    // and 259 take the resolver's own words.
    {TextId::DnsNoAnswer, "No answer from %s: %s; no record is judged."},
    {TextId::DnsSystemServers, "the system's DNS servers"},
    {TextId::DnsTimedOut, "no answer within the time-out"},
    {TextId::DnsServerFailure, "the server failed (SERVFAIL)"},
    {TextId::DnsRefused, "the server refused the query (REFUSED)"},
    {TextId::DnsNotImplemented, "the server does not take the query (NOTIMP)"},
    {TextId::DnsUnreadable, "an answer that cannot be read (%s)"},
    {TextId::DnsConnectionRefused, "nothing listens there (connection refused)"},
    {TextId::DnsInvalidName, "a name that cannot be asked for"},
    {TextId::DnsResolverFailed, "the resolver failed (%s)"},
    {TextId::DnsThisMachine, "this machine"},
    {TextId::DnsLoopback, "a loopback address: no other server can reach it"},
    {TextId::DnsOtherMachine, "another machine"},
    {TextId::DnsCannotTellMachine, "cannot tell whether that is this machine, which has only private addresses"},
    // The exchange and its preference first; 264 then its addresses and
    // where they lead (260 to 263), 266 the reason.
    {TextId::MxExchange, "MX: %s (%s) -> %s, %s."},
    {TextId::MxNoAddress, "MX: %s (%s) has no address (no A or AAAA record)."},
    {TextId::MxExchangeNoAnswer, "MX: %s (%s): no answer for its address (%s)."},
    // The domain first; 267 then its addresses and where they lead.
    {TextId::MxNoneFallback,
     "MX: none; mail for %s goes to its address record instead: %s, %s (an MX record published just now can take "
     "hours to show)."},
    {TextId::MxNoneNowhere,
     "MX: none, and %s has no address record either: mail for it goes nowhere (an MX record published just now can "
     "take hours to show)."},
    {TextId::MxNoneNoAnswer, "MX: none; no answer for the address of %s (%s)."},
    {TextId::MxNull, "MX: %s takes no mail (a null MX, \"0 .\")."},
    {TextId::MxNoAnswer, "MX: no answer (%s)."},
    // The record first, then the address (or 290), then the result or why.
    {TextId::SpfAllows, "SPF: \"%s\" allows %s."},
    {TextId::SpfDoesNotAllow, "SPF: \"%s\" does not allow %s: the result is %s."},
    {TextId::SpfBrokenFor, "SPF: \"%s\" does not allow %s: %s, a permanent error."},
    // The domain whose record holds the term first, then the term (but 280).
    {TextId::SpfTooManyLookups, "the record at %s needs more than 10 DNS look-ups (the 11th: \"%s\")"},
    {TextId::SpfTooManyVoidLookups,
     "the record at %s makes more than two DNS look-ups that find nothing (the third: \"%s\")"},
    {TextId::SpfTooManyMxNames, "at %s, \"%s\" names more than 10 mail exchanges"},
    {TextId::SpfIncludeWithoutRecord, "at %s, \"%s\" includes a domain that has no SPF record"},
    {TextId::SpfRedirectWithoutRecord, "at %s, \"%s\" leads to a domain that has no SPF record"},
    {TextId::SpfTwoRecordsAt, "%s has more than one SPF record"},
    {TextId::SpfBadTerm, "at %s, the term \"%s\" is not valid"},
    {TextId::SpfDuplicateModifier, "at %s, \"%s\" is given twice"},
    {TextId::SpfNotEvaluated, "SPF: \"%s\": cannot tell whether it allows %s: bootwell does not evaluate \"%s\"."},
    {TextId::SpfPublicAddressUnknown,
     "SPF: \"%s\": cannot tell whether it allows %s, which cannot be known from here (\"%s\" names public "
     "addresses)."},
    {TextId::SpfNoAnswerFor, "SPF: \"%s\": cannot tell whether it allows %s: no answer for %s (%s)."},
    {TextId::SpfNone, "SPF: none (a record published just now can take hours to show)."},
    {TextId::SpfTwoRecords, "SPF: %s records begin with v=spf1, which makes SPF fail for every sender: %s."},
    {TextId::SpfBadRecord, "SPF: \"%s\" fails for every sender: %s."},
    {TextId::SpfNoAnswer, "SPF: no answer (%s)."},
    {TextId::SpfPublicAddress, "this machine's public address"},
    {TextId::DmarcPolicy, "DMARC: \"%s\": policy %s."},
    {TextId::DmarcNone, "DMARC: none: no record at %s (a record published just now can take hours to show)."},
    {TextId::DmarcTwoRecords, "DMARC: %s records at %s, which receivers then ignore: %s."},
    {TextId::DmarcNoPolicy, "DMARC: \"%s\" has no valid policy (p=none, quarantine or reject): receivers ignore it."},
    {TextId::DmarcNoAnswer, "DMARC: no answer for %s (%s)."},
    // The address first; 296 and 297 then its reverse names and the address.
    {TextId::PtrResolvesBack, "PTR: %s -> %s, which resolves back to %s."},
    {TextId::PtrNotBack, "PTR: %s -> %s, none of which resolves back to %s."},
    {TextId::PtrNone, "PTR: %s has no reverse name (a record published just now can take hours to show)."},
    {TextId::PtrPrivateNone, "PTR: %s has no reverse name; it is a private address, which the world does not see."},
    {TextId::PtrPrivateNotBack,
     "PTR: %s -> %s, which does not resolve back; it is a private address, which the world does not see."},
    {TextId::PtrNoAnswer, "PTR: %s: no answer for %s (%s)."},
    {TextId::PtrPublicUnknown,
     "PTR: this machine has only private addresses: the reverse name of the public address the world sees cannot be "
     "looked up from here."},
    // Comment lines among the records to publish, each with its zone line.
    {TextId::PublishRemove, "; remove: %s"},
    {TextId::PublishAskProvider, "; only whoever runs the address (the provider) can publish: %s"},
    {TextId::PublishNeedsPublicAddress,
     "; %s needs an %s record with the public address the world reaches this machine at, which cannot be known "
     "from here"},
    {TextId::AskingDns, "Asking %s about %s, %s s of %s"},
    {TextId::DnsOtherName, "an answer for another name (%s)"},
    {TextId::DnsPrivate, "a private address, which no server outside can reach"},
    {TextId::DnsOwnPrivate, "this machine's private address, which no server outside can reach"},
    // The finding (MX, SPF, DMARC), the name, the name at its chain's end.
    {TextId::DnsAlias, "%s: %s is an alias (CNAME) of %s, whose records these are."},
    // The exchange, then the name at its chain's end; the exchange and its
    // preference; the first exchange elsewhere and its preference.
    {TextId::MxAliasNote,
     "MX: %s is an alias (CNAME) of %s: an MX must name the host itself, not an alias (RFC 2181 section 10.3)."},
    {TextId::MxAddress,
     "MX: %s (%s) is an address, not a host name: senders look it up as a name and find no host (RFC 5321 "
     "section 5.1)."},
    {TextId::MxBackupOnly, "MX: this machine is only a backup: mail goes first to %s (%s), another machine."},
    // The record, then its "all".
    {TextId::SpfAllowsEveryServer, "SPF: \"%s\" lets every server send as the domain (\"%s\"): anyone may."},
    {TextId::SpfLoop, "at %s, \"%s\" leads back to a record on its own way: a loop"},
    {TextId::DmarcNoneForReports,
     "DMARC: \"%s\" has no valid policy (p=none, quarantine or reject, and sp too where given), but asks for "
     "reports (rua): receivers act as p=none."},
    // The domain's _dmarc name, the organisational domain's, then its
    // record and its policy for subdomains, its records, or why no answer.
    {TextId::DmarcInherited, "DMARC: no record at %s; the organisational domain's at %s applies: \"%s\": policy %s."},
    {TextId::DmarcNoneAnywhere,
     "DMARC: none: no record at %s, nor at %s for the organisational domain (a record published just now can "
     "take hours to show)."},
    {TextId::DmarcOrganisationalIgnored,
     "DMARC: none: no record at %s, and receivers ignore the organisational domain's at %s: %s."},
    {TextId::DmarcOrganisationalNoAnswer,
     "DMARC: no record at %s; no answer for %s, the organisational domain's (%s)."},
    // The alias, the name at its chain's end, then the zone line.
    {TextId::PublishAddAtTarget, "; %s is an alias (CNAME): edit at %s, add: %s"},
    {TextId::PublishRemoveAtTarget, "; %s is an alias (CNAME): edit at %s, remove: %s"},
    // The domain, then why.
    {TextId::PublishFixByHand,
     "; no SPF record is suggested for %s: %s; every edit here would drop a sender, so put that right first"},
    {TextId::SpfAllowsEveryServerUnknown,
     "at %s, \"%s\" lets every server send, this machine among it, whose public address cannot be known from "
     "here to put in its place"},
    // Label, host and port first; 400 then the seconds it took, 401 also the
    // limit it passed; 403 the moment the certificate ends and the days
    // left, 404 the moment it ended.
    {TextId::CheckServiceAnswered, "%s %s:%s: answered in %s s."},
    {TextId::CheckServiceSlow, "%s %s:%s: answered in %s s, more than %s s."},
    {TextId::CheckSignInNotTried, "%s %s:%s: no sign-in tried, since the service did not answer."},
    {TextId::CheckCertificateValid, "%s %s:%s: the certificate is valid until %s, %s more days."},
    {TextId::CheckCertificateExpired, "%s %s:%s: the certificate expired on %s."},
    {TextId::CheckCertificateNone, "%s %s:%s: the SSL/TLS handshake showed no certificate."},
    // The number of services and the slowest one's seconds; the services
    // signed in at; the days the certificate has left; the domain.
    {TextId::CheckSummaryServices, "%s services answered, the slowest in %s s"},
    {TextId::CheckSummarySignedIn, "signed in at %s"},
    {TextId::CheckSummaryCertificate, "the certificate has %s more days"},
    {TextId::CheckSummaryDns, "DNS for %s: nothing missing or wrong"},
    // The folder, then the file; the file, then the system's message.
    {TextId::CheckNoSystemConfig, "no Bellwick server in %s: %s is missing"},
    {TextId::CheckSystemConfigUnreadable, "%s cannot be read: %s"},
    {TextId::CheckNoPassword, "no password on standard input"},
    // The password file's path first; 413 then the system's message, 415
    // its mode, 416 its owner, 417 whom its access list lets read it.
    {TextId::CheckPasswordFileUnreadable, "the password file %s cannot be read: %s"},
    {TextId::CheckPasswordFileNotRegular, "the password file %s is not a regular file"},
    {TextId::CheckPasswordFileModeOpen,
     "the password file %s may be read by its group or others (mode %s); keep it readable by its owner only "
     "(chmod 600)"},
    {TextId::CheckPasswordFileOtherOwner,
     "the password file %s belongs to another account (%s); it must belong to the account the check runs as"},
    {TextId::CheckPasswordFileAclOpen,
     "the password file %s may be read by %s; let only the account the check runs as read it"},
    {TextId::CheckPasswordFileEmpty, "the password file %s holds no password"},
    {TextId::CheckPasswordNulByte, "the password contains a NUL byte"},
    {TextId::CheckPasswordLineBreak, "the password contains a line break"},
    {TextId::CheckPasswordTooLong, "the password is longer than %s bytes"},
    {TextId::CheckPasswordEmpty, "the password is empty"},
    {TextId::CheckInterrupted, "interrupted"},
    {TextId::CheckInternalFailure, "internal failure: %s"},
    {TextId::CheckPasswordPrompt, "Password: "},
    {TextId::CheckMailboxTooLong, "--mailbox is longer than %s characters"},
    // The system's message.
    {TextId::CheckCannotWrite, "bootwell: cannot write to standard output: %s"},
    // Label, host and port first; 429 then the answer's first line; both
    // end with the holder of the port, as 141 to 149 do.
    {TextId::WhyNoHttpAnswer, "%s %s:%s: accepted the connection, but gave no HTTP answer%s."},
    {TextId::WhyNotHttp, "%s %s:%s answered, but not with HTTP: \"%s\"%s."},
    // 431 the password file's path.
    {TextId::CheckPasswordUtf16,
     "the password on standard input is UTF-16 text (it begins with a UTF-16 byte-order mark); give it as UTF-8 "
     "or ANSI text"},
    {TextId::CheckPasswordFileUtf16,
     "the password file %s holds UTF-16 text (it begins with a UTF-16 byte-order mark); save it as UTF-8 or ANSI "
     "text"},
    {TextId::CheckOutputNoFolder, "cannot write %s: the folder %s does not exist"},
    {TextId::CheckOutputLink,
     "cannot write %s: it is a link, and bootwell writes no file through a link; give the path of the file itself"},
    {TextId::CheckOutputNotRegular, "cannot write %s: it is not a regular file"},
    {TextId::CheckOutputFailed, "cannot write %s: %s"},
});

// The Windows string table is made from these in this order.
constexpr bool RisingIds()
{
    for (std::size_t i = 1; i < Texts.size(); ++i) {
        if (Texts[i - 1].Id >= Texts[i].Id) {
            return false;
        }
    }
    return true;
}
static_assert(RisingIds(), "built-in texts are listed by rising id, each id once");

}  // namespace

std::string_view BuiltInText(unsigned id)
{
    for (const auto& [textId, text] : Texts) {
        if (textId == id) {
            return text;
        }
    }
    return {};
}

std::span<const BuiltInTextEntry> BuiltInTexts() { return Texts; }

}  // namespace bootwell
