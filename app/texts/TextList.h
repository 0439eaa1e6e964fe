// The built-in texts, each once: its name, its number and its English text.
// StringTable.h makes the enum TextId of this list, StringTable.cpp the
// table the texts are read from, and bootwell-resources the Windows string
// table from that; each defines BOOTWELL_TEXT(name, number, text) as it
// needs it and includes this file, which is why it has no include guard.
//
// A language file overrides a text by its number, in decimal, under section
// "InitResult": a number never changes. A new text takes the next free
// number of its range, so that the numbers a language file already
// overrides keep their meaning; the list goes by rising number.
//   101-137  the dialog and the report as the server's language files know them
//   140-163  why a service did not answer, why a change was not saved
//   164-199  domain rules, backups, sign-ins, the dry run, what is not trusted
//   200-229  the report's notes, whom to run as, what stands in a file's way,
//            the installation held by another run
//   230-249  --undo
//   250-349  DNS as the world sees the server, and its progress
//   350-399  the relay test and the mail round trip, in the run and the check
//   400-449  bootwell --check, and what the command line and the dialog say of
//            the form's values
//   450-499  the check's first line, counted, and what the check says of itself,
//            its ranges of time and the certificates it judges
//   500-599  what the administrator reads of settings changed, the folder worked
//            on, undo for scripts, and progress
//   600-619  why a change was not saved, continued
//   700-749  the check's parts, and a mailbox's password set again

BOOTWELL_TEXT(About, 101, "About(&A)...")
BOOTWELL_TEXT(MailboxNameEmpty, 102, "Mailbox name can not be empty!")
BOOTWELL_TEXT(PasswordEmpty, 103, "Password can not be empty!")
BOOTWELL_TEXT(InvalidChars, 104, "Mailbox name contains invaild char(s)!")
BOOTWELL_TEXT(PasswordMismatch, 105, "Password and confirm password must be the same!")
BOOTWELL_TEXT(Caption, 106, "Bellwick Bootwell Tool")
BOOTWELL_TEXT(DomainAddSuccess, 107, "Add new domain %s success.")
BOOTWELL_TEXT(DomainAddFailure, 108, "Add new domain %s failure.")
BOOTWELL_TEXT(DomainExisted, 109, "The domain %s has existed.")
BOOTWELL_TEXT(MailboxAddSuccess, 110, "Add new mailbox %s@%s success.")
BOOTWELL_TEXT(MailboxAddFailure, 111, "Add new mailbox %s@%s failure.")
BOOTWELL_TEXT(MailboxExisted, 112, "The mailbox %s@%s has existed.")
BOOTWELL_TEXT(TestHint, 113, "You can test the mailbox using Outlook Express, Parlo, etc.")
BOOTWELL_TEXT(SmtpServer, 114, "SMTP server: %s")
BOOTWELL_TEXT(SmtpPort, 115, "SMTP port: %s")
BOOTWELL_TEXT(SmtpAuthEnabled, 116, "Enable SMTP authentication ")
BOOTWELL_TEXT(SmtpAuthDisabled, 117, "Disable SMTP authentication ")
BOOTWELL_TEXT(Pop3Server, 118, "POP3 server: %s")
BOOTWELL_TEXT(Pop3Port, 119, "POP3 port: %s")
BOOTWELL_TEXT(WebmailUrl, 120, "Webmail URL: http://%s:%s/ ")
BOOTWELL_TEXT(DomainNotFound, 121, "The domain %s didn't find.")
BOOTWELL_TEXT(MailboxNotFound, 122, "The mailbox %s@%s didn't find.")
BOOTWELL_TEXT(Starting, 123, "Bootwell starting......")
BOOTWELL_TEXT(Finished, 124, "Bootwell finish.")
BOOTWELL_TEXT(SocketError, 125, "Initialization winsocket error!")
BOOTWELL_TEXT(ServiceConfigError, 126, "Geting service config parameter occurs error!")
BOOTWELL_TEXT(Pop3User, 127, "POP3 user: %s")
BOOTWELL_TEXT(Pop3Password, 128, "POP3 password: %s")
BOOTWELL_TEXT(AdminServer, 129, "ADMIN server: %s")
BOOTWELL_TEXT(AdminPort, 130, "ADMIN port: %s")
BOOTWELL_TEXT(ConnectSuccess, 131, "Connect %s server success!")
BOOTWELL_TEXT(ConnectFailure, 132, "Connect %s server failure!")
BOOTWELL_TEXT(LimitReached, 137,
              "The quota or number that all of mailbox in the domain have attached the domain limitation!")
// Why a service did not answer: the heading of the report's last part, a
// line for each reason, the holder of the port, and the progress of a wait.
// Each reason line: label, host, port, then what the reason needs; the
// last "%s" takes the port's holder, or nothing.
BOOTWELL_TEXT(WhyHeading, 140, "Why a service did not answer:")
BOOTWELL_TEXT(WhyRefused, 141, "%s %s:%s: nothing listens there (connection refused)%s.")
BOOTWELL_TEXT(WhyConnectTimedOut, 142, "%s %s:%s: no answer to the connection within the time-out%s.")
BOOTWELL_TEXT(WhyGreetingTimedOut, 143,
              "%s %s:%s: accepted the connection, but sent no greeting within the time-out%s.")
BOOTWELL_TEXT(WhyHandshakeTimedOut, 144,
              "%s %s:%s: accepted the connection, but did not finish the SSL/TLS handshake within the time-out%s.")
BOOTWELL_TEXT(WhyGoodbyeTimedOut, 145, "%s %s:%s: greeted, but did not take the goodbye within the time-out%s.")
BOOTWELL_TEXT(WhyForeignGreeting, 146, "%s %s:%s answered, but not as Bellwick Server: \"%s\"%s.")
BOOTWELL_TEXT(WhyHandshakeFailed, 147, "%s %s:%s: the SSL/TLS handshake failed (%s)%s.")
BOOTWELL_TEXT(WhyUnresolved, 148, "%s %s:%s: the host name could not be resolved.")
BOOTWELL_TEXT(WhySocketError, 149, "%s %s:%s: the connection failed (%s)%s.")
BOOTWELL_TEXT(PortHeldBy, 150, "(port held by %s, pid %s)")
BOOTWELL_TEXT(WaitingFor, 151, "Waiting for %s at %s:%s, %s s of %s")
// Why a change was not saved: the heading of its part of the report, and a
// line for each reason, which names the file first; 158 then gives its
// owner and group, 159 and 162 the system's message.
BOOTWELL_TEXT(NotSavedHeading, 152, "Why a change was not saved:")
BOOTWELL_TEXT(NotSavedAccessDenied, 153, "%s: permission denied.")
BOOTWELL_TEXT(NotSavedDiskFull, 154, "%s: the disk is full.")
BOOTWELL_TEXT(NotSavedLocked, 155, "%s: locked by another program.")
BOOTWELL_TEXT(NotSavedNotRegular, 156, "%s: not a regular file.")
BOOTWELL_TEXT(NotSavedChangedEveryRound, 157, "%s: changed by the server in every round.")
BOOTWELL_TEXT(
    NotSavedOwnerNotKept, 158,
    "%s: this account cannot give a new file its owner and group (%s); run bootwell as that owner or as root.")
BOOTWELL_TEXT(NotSavedAccessNotKept, 159,
              "%s: its access list or extended attributes cannot be given to a new file (%s).")
BOOTWELL_TEXT(NotSavedMissing, 160, "%s: the file is missing.")
BOOTWELL_TEXT(NotSavedMalformed, 161, "%s: not a configuration file bootwell can change.")
BOOTWELL_TEXT(NotSavedOther, 162, "%s: %s.")
// Why a service was not probed: its port.
BOOTWELL_TEXT(WhyInvalidPort, 163, "%s %s:%s: the configured port is not a valid port (1 to 65535).")
// A domain whose ASCII form is longer than its record holds.
BOOTWELL_TEXT(DomainNameTooLong, 164, "Domain name is longer than 64 characters in its ASCII form!")
// After the summary of a run that changed files: the folder that keeps
// them as they were.
BOOTWELL_TEXT(BackupFolder, 165, "Files before this run: %s")
// Signing in with the new mailbox: the heading of its part of the report,
// a line for each outcome, and the progress while it waits.
// Label, host and port first; 168 then gives the server's answer.
BOOTWELL_TEXT(SignInHeading, 166, "Signing in with the new mailbox:")
BOOTWELL_TEXT(SignInAccepted, 167, "%s %s:%s: signed in.")
BOOTWELL_TEXT(SignInRefused, 168,
              "%s %s:%s: refused the sign-in: \"%s\" (a server may take a new mailbox only after a restart).")
BOOTWELL_TEXT(SignInNotOffered, 169, "%s %s:%s: offers neither AUTH PLAIN nor AUTH LOGIN without TLS; not tried.")
BOOTWELL_TEXT(SignInUnsendable, 170, "%s %s:%s: the password holds a line break, which POP3 cannot send; not tried.")
BOOTWELL_TEXT(SignInSilent, 171, "%s %s:%s: no answer within the time-out.")
BOOTWELL_TEXT(SignInClosed, 172, "%s %s:%s: closed the connection before it answered.")
BOOTWELL_TEXT(SigningIn, 173, "Signing in at %s %s:%s, %s s of %s")
// Why a change was not saved when no copy of its file could be kept first.
// The file, then the system's message of why its copy could not be made.
BOOTWELL_TEXT(NotSavedBackupFailed, 174,
              "%s: no copy of it could be kept in bootwell-backup (%s), so it was not changed.")
// A dry run (--dry-run): what the run would do, in plain words, after the
// diff of each file it would change.
// The domain, or the mailbox and its domain.
BOOTWELL_TEXT(PreviewDomainAdded, 175, "would add the domain %s")
BOOTWELL_TEXT(PreviewDomainExisted, 176, "the domain %s exists")
BOOTWELL_TEXT(PreviewDomainFailed, 177, "would fail to add the domain %s")
BOOTWELL_TEXT(PreviewMailboxAdded, 178, "would add the mailbox %s@%s")
BOOTWELL_TEXT(PreviewMailboxExisted, 179, "the mailbox %s@%s exists")
BOOTWELL_TEXT(PreviewMailboxFailed, 180, "would fail to add the mailbox %s@%s")
BOOTWELL_TEXT(PreviewMailboxLimitReached, 181, "would not add the mailbox %s@%s: the domain's limits are reached")
BOOTWELL_TEXT(PreviewSmtpAuthOn, 182, "would require SMTP authentication (the relay closed)")
BOOTWELL_TEXT(PreviewSmtpAuthOff, 183, "would turn SMTP authentication off (the relay open)")
BOOTWELL_TEXT(PreviewSmtpAuthStaysOn, 184, "SMTP authentication is required already")
BOOTWELL_TEXT(PreviewSmtpAuthStaysOff, 185, "SMTP authentication is off already")
BOOTWELL_TEXT(PreviewSmtpAuthFailed, 186, "would fail to set SMTP authentication")
BOOTWELL_TEXT(PreviewNoChange, 187, "would change no file")
BOOTWELL_TEXT(PreviewNotSavedHeading, 188, "Why a change would not be saved:")
// What a run made in bootwell-backup/ and could not remove again, and why.
// The path, then the system's message.
BOOTWELL_TEXT(BackupLeftover, 189, "%s: what this run kept there could not be removed (%s).")
// Signing in with the new mailbox: a refusal whose answer repeated the
// password, and a server whose replies could not be read as answers.
// Label, host and port, as 167 to 172 have them.
BOOTWELL_TEXT(SignInAnswerWithheld, 190,
              "%s %s:%s: refused the sign-in: the answer repeated the password; not shown "
              "(a server may take a new mailbox only after a restart).")
BOOTWELL_TEXT(SignInNotUnderstood, 191,
              "%s %s:%s: answered out of turn or not as the protocol has it, so the sign-in could not be judged.")
// Why a change was not saved where the trust rule refused (the file, then
// one of the refusals below), and each refusal: a folder or manifest of
// the backups that someone else may have written (Linux, Windows), a kept
// file with another hard link, a link to nothing, a link whose owner could
// not have changed the file it names.
// The file, then the refusal, one of 193 to 197.
BOOTWELL_TEXT(NotSavedRefused, 192, "%s: not changed: %s")
// What was refused, its owner, who may write it (its mode; the accounts
// its access list lets write it), then the installation's owner twice.
BOOTWELL_TEXT(
    RefusedOpenToOthers, 193,
    "%s belongs to %s and has mode %s, but bootwell trusts only what root or %s, the installation's owner, owns "
    "and nobody else may write. Check what it holds, then remove it, or run chown %s and chmod go-w on it.")
BOOTWELL_TEXT(
    RefusedOpenToOthersWindows, 194,
    "%s belongs to %s and its access list lets %s write it, but bootwell trusts only what SYSTEM, Administrators "
    "or %s, the installation's owner, owns and nobody else may write. Check what it holds, then remove it, or "
    "give it to %s and let nobody else write it.")
// The kept file.
BOOTWELL_TEXT(
    RefusedOtherLinks, 195,
    "%s has another hard link, through which someone else may change it, so bootwell takes nothing back from it. "
    "Check what it holds, then remove the other link.")
// The link, then what it names.
BOOTWELL_TEXT(
    RefusedDanglingLink, 196,
    "%s is a symbolic link to %s, which does not exist; bootwell makes no file through a link. Make that file, "
    "or put the file itself in the link's place.")
// The link, its owner, the file it names and that file's owner.
BOOTWELL_TEXT(
    RefusedForeignLink, 197,
    "%s is a symbolic link of %s's to %s, which belongs to %s; bootwell follows a link only where its owner owns "
    "that file, or is root or an administrator. Put the file itself in the link's place, or give the link to the "
    "file's owner.")
// The dry run: system.cfg's bounce address, which every run sets, where
// another was set. The old address, then the new.
BOOTWELL_TEXT(PreviewBounceReplaced, 198, "would replace the bounce address %s with %s, as every run sets it")
// The rule a mailbox name breaks, shown at its field after the dialog's
// message, which names none.
BOOTWELL_TEXT(MailboxCharactersRule, 199, "a mailbox name takes only ASCII letters, digits, '.', '_' and '-'")
// After the summary: what the run did, or left as it was, that the lines
// above do not say: the heading of its part of the report and each note.
// 201: the mailbox and its domain.
BOOTWELL_TEXT(NotesHeading, 200, "Notes:")
BOOTWELL_TEXT(NoteMailboxExisted, 201, "The mailbox %s@%s existed before this run; its password was not changed.")
BOOTWELL_TEXT(NoteRelayOpened, 202,
              "SMTP authentication was required and is now turned off: the relay is open to anyone who can reach SMTP.")
// Why a change was not saved: a mailbox whose domain could not be added.
// The file, userauth.cfg.
BOOTWELL_TEXT(NotSavedDomainNotAdded, 203, "%s: the mailbox needs its domain, which could not be added.")
// After a line of a change this account was denied (a report's, undo's):
// who owns what was denied, and whom to run as instead; one text for each
// platform's administrator.
// What was denied, then its owner.
BOOTWELL_TEXT(AccessFixRoot, 204, "%s belongs to %s: run bootwell as that account or as root.")
BOOTWELL_TEXT(AccessFixAdministrator, 205, "%s belongs to %s: run bootwell as that account or as an administrator.")
// Why a change was not saved where the file itself is marked so that no
// save may replace it, and how to lift the mark: its mode, the Windows
// read-only attribute, the immutable and append-only flags.
// The file, then its path where the mark is lifted.
BOOTWELL_TEXT(
    NotSavedReadOnly, 206,
    "%s: the file is read-only: its mode lets not even its owner write it. Run chmod u+w %s if bootwell is to "
    "change it.")
BOOTWELL_TEXT(
    NotSavedReadOnlyAttribute, 207,
    "%s: the file is read-only (its read-only attribute is set). Run attrib -r %s if bootwell is to change it.")
BOOTWELL_TEXT(NotSavedImmutable, 208,
              "%s: the file is immutable, which binds root too. Run chattr -i %s if bootwell is to change it.")
BOOTWELL_TEXT(
    NotSavedAppendOnly, 209,
    "%s: the file is append-only, so no new file may take its place. Run chattr -a %s if bootwell is to change it.")
// Why a change was not saved where the run's manifest could not name it.
// The file, then the system's message.
BOOTWELL_TEXT(NotSavedManifestFailed, 210,
              "%s: the manifest of this run could not be written in bootwell-backup (%s), so it was not changed.")
// A note: a file replaced that had other hard links.
// The file.
BOOTWELL_TEXT(NoteLinksSplit, 211,
              "%s had other hard links: they still hold its text from before this run, since a save puts a new file in "
              "its place.")
// A run or --undo that found the installation held by another, which it
// names where the system tells.
// The installation's folder, then the program that holds it and its
// process id.
BOOTWELL_TEXT(
    InstallHeldBy, 212,
    "%s is held by another run or --undo of bootwell (%s, pid %s); nothing was changed. Try again once it has "
    "ended.")
BOOTWELL_TEXT(InstallHeld, 213,
              "%s is held by another run or --undo of bootwell; nothing was changed. Try again once it has ended.")
// A wizard run as root (on Windows elevated) that works on no installation,
// since another account could have replaced what it runs or reads first:
// what was refused, its owner and mode (its access list's writers); a
// path it could not judge and why; the installation whose owner it could
// not act as, that owner, why, and the owner again.
BOOTWELL_TEXT(RefusedNotRootOnly, 214,
              "%s belongs to %s and has mode %s, but bootwell run as root runs and reads only what nobody but root can "
              "replace: nothing was read or changed. Give it to root and run chmod go-w on it.")
BOOTWELL_TEXT(
    RefusedNotRootOnlyWindows, 215,
    "%s belongs to %s and its access list lets %s write it, but bootwell run as an administrator runs only from a "
    "folder that nobody but SYSTEM, Administrators and TrustedInstaller may write: nothing was read or changed.")
BOOTWELL_TEXT(EntryUnproven, 216,
              "cannot tell whether anyone but root can replace %s (%s): nothing was read or changed.")
BOOTWELL_TEXT(
    CannotActAsOwner, 217,
    "%s belongs to %s, as whom bootwell run as root acts there, and the system did not let it (%s): nothing was "
    "read or changed. Run bootwell as %s.")
// Why a change was not saved: a file larger than any of a real
// installation. The file, then the most bootwell reads, in bytes.
BOOTWELL_TEXT(NotSavedTooLarge, 218, "%s: the file is larger than bootwell reads (%s bytes at most).")
// A refusal of undo's: the file it would restore into, the account that
// owns the run's folder, and that folder.
BOOTWELL_TEXT(
    RefusedRestoreTarget, 219,
    "%s may not be written by %s, who owns %s, so bootwell restores nothing from there into it. Compare the kept "
    "file with it (diff -u) and restore it by hand.")
// The installation held by a process that is not bootwell: the
// installation's folder, the program, its process id and its account.
BOOTWELL_TEXT(InstallHeldByOther, 220,
              "%s is held by %s (pid %s, of %s), which is not bootwell; nothing was changed. Try again once it has "
              "ended.")
// A symbolic link with another hard link, which anyone may have made: the
// link.
BOOTWELL_TEXT(
    RefusedSharedLink, 221,
    "%s is a symbolic link with another hard link, which anyone may have made, so bootwell does not follow it. Put "
    "the file itself in the link's place.")
// A note: system.cfg's bounce address, which every run sets, where another
// was set. The old address, then the new.
BOOTWELL_TEXT(NoteBounceReplaced, 222, "system.cfg's bounce address was %s; this run set it to %s, as every run does.")
// Why a change was not saved: a file that is no configuration file, and
// where reading it stopped and what was expected there. The file, then that.
BOOTWELL_TEXT(NotSavedMalformedAt, 223, "%s: not a configuration file bootwell can change: %s.")
// Which installation a run works on: its folder, then how it was found,
// in one of the four words after it.
BOOTWELL_TEXT(InstallationLine, 224, "Installation: %s (%s)")
BOOTWELL_TEXT(InstallFoundNamed, 225, "as --install-dir names it")
BOOTWELL_TEXT(InstallFoundExecutable, 226, "bootwell's own folder, which holds the server's files")
BOOTWELL_TEXT(InstallFoundRegistry, 227, "as ProgPath of the server's registry names it")
BOOTWELL_TEXT(InstallFoundDefault, 228, "the default folder: neither bootwell's own folder nor the registry names one")
// bootwell --undo: what it took back, or why it took nothing back. The
// program's name before the lines on standard error is not part of them.
// A folder in bootwell-backup/.
BOOTWELL_TEXT(UndoPassedOver, 230, "passed over %s: no run of bootwell (it holds no manifest of bootwell's)")
// A file of the installation.
BOOTWELL_TEXT(UndoWrittenMeanwhile, 231, "%s: written by another program while it was being restored.")
// 232 to 243: the run's folder first; a list of files is joined by ", ".
BOOTWELL_TEXT(UndoRunChangedNothing, 232, "Nothing to restore from %s: that run changed no file before it ended.")
BOOTWELL_TEXT(UndoRestored, 233, "Restored from %s: %s")
BOOTWELL_TEXT(UndoFolderKept, 234, "%s could not be removed: %s")
BOOTWELL_TEXT(UndoFolderRemoved, 235, "That backup is removed; another --undo takes back the run before it.")
BOOTWELL_TEXT(UndoNothingKept, 236, "nothing to take back: %s keeps no run")
BOOTWELL_TEXT(UndoCannotRead, 237, "cannot read %s: %s")
BOOTWELL_TEXT(UndoFilesChanged, 238, "nothing restored: changed since the run of %s: %s")
BOOTWELL_TEXT(UndoManifestDamaged, 239, "nothing restored: the manifest of %s is damaged")
BOOTWELL_TEXT(UndoNotAsKept, 240, "nothing restored: not as that run kept them in %s: %s")
// Why the restore could not start, as a line of 153 to 174 or 231.
BOOTWELL_TEXT(UndoNothingRestored, 241, "nothing restored: %s")
// The files not restored where more than one, then why.
BOOTWELL_TEXT(UndoNotRestored, 242, "not restored: %s%s")
BOOTWELL_TEXT(UndoTriesAgain, 243, "%s keeps what is still to be restored; --undo tries again")
// The run's folder, then the file another program wrote.
BOOTWELL_TEXT(UndoLeftAsWritten, 244,
              "%s keeps %s as it was before that run; --undo takes back nothing more while the file holds what the "
              "other program wrote")
// The run's folder: it was restored, but standard output failed.
BOOTWELL_TEXT(
    UndoRestoredUnsaid, 245,
    "took back the run kept in %s, but standard output did not take the lines that say so: do not undo it again")
// DNS as the world sees the server: the section's lines after its fixed
// heading, and the comment lines among the records to publish.
// A resolver that did not answer: whom it asked, and why.
// The server asked, then the reason: one of 252 to 259, of which 256
// and 259 take the resolver's own words.
BOOTWELL_TEXT(DnsNoAnswer, 250, "No answer from %s: %s; no record is judged.")
BOOTWELL_TEXT(DnsSystemServers, 251, "the system's DNS servers")
BOOTWELL_TEXT(DnsTimedOut, 252, "no answer within the time-out")
BOOTWELL_TEXT(DnsServerFailure, 253, "the server failed (SERVFAIL)")
BOOTWELL_TEXT(DnsRefused, 254, "the server refused the query (REFUSED)")
BOOTWELL_TEXT(DnsNotImplemented, 255, "the server does not take the query (NOTIMP)")
BOOTWELL_TEXT(DnsUnreadable, 256, "an answer that cannot be read (%s)")
BOOTWELL_TEXT(DnsConnectionRefused, 257, "nothing listens there (connection refused)")
BOOTWELL_TEXT(DnsInvalidName, 258, "a name that cannot be asked for")
BOOTWELL_TEXT(DnsResolverFailed, 259, "the resolver failed (%s)")
// Where a name's addresses lead.
BOOTWELL_TEXT(DnsThisMachine, 260, "this machine")
BOOTWELL_TEXT(DnsLoopback, 261, "a loopback address: no other server can reach it")
BOOTWELL_TEXT(DnsOtherMachine, 262, "another machine")
BOOTWELL_TEXT(DnsCannotTellMachine, 263, "cannot tell whether that is this machine, which has only private addresses")
// The exchange and its preference first; 264 then its addresses and
// where they lead (260 to 263), 266 the reason.
BOOTWELL_TEXT(MxExchange, 264, "MX: %s (%s) -> %s, %s.")
BOOTWELL_TEXT(MxNoAddress, 265, "MX: %s (%s) has no address (no A or AAAA record).")
BOOTWELL_TEXT(MxExchangeNoAnswer, 266, "MX: %s (%s): no answer for its address (%s).")
// The domain first; 267 then its addresses and where they lead.
BOOTWELL_TEXT(
    MxNoneFallback, 267,
    "MX: none; mail for %s goes to its address record instead: %s, %s (an MX record published just now can take "
    "hours to show).")
BOOTWELL_TEXT(
    MxNoneNowhere, 268,
    "MX: none, and %s has no address record either: mail for it goes nowhere (an MX record published just now can "
    "take hours to show).")
BOOTWELL_TEXT(MxNoneNoAnswer, 269, "MX: none; no answer for the address of %s (%s).")
BOOTWELL_TEXT(MxNull, 270, "MX: %s takes no mail (a null MX, \"0 .\").")
BOOTWELL_TEXT(MxNoAnswer, 271, "MX: no answer (%s).")
// The record first, then the address (or 290), then the result or why.
BOOTWELL_TEXT(SpfAllows, 272, "SPF: \"%s\" allows %s.")
BOOTWELL_TEXT(SpfDoesNotAllow, 273, "SPF: \"%s\" does not allow %s: the result is %s.")
BOOTWELL_TEXT(SpfBrokenFor, 274, "SPF: \"%s\" does not allow %s: %s, a permanent error.")
// Why SPF fails for every sender, as 274 and 288 give it.
// The domain whose record holds the term first, then the term (but 280).
BOOTWELL_TEXT(SpfTooManyLookups, 275, "the record at %s needs more than 10 DNS look-ups (the 11th: \"%s\")")
BOOTWELL_TEXT(SpfTooManyVoidLookups, 276,
              "the record at %s makes more than two DNS look-ups that find nothing (the third: \"%s\")")
BOOTWELL_TEXT(SpfTooManyMxNames, 277, "at %s, \"%s\" names more than 10 mail exchanges")
BOOTWELL_TEXT(SpfIncludeWithoutRecord, 278, "at %s, \"%s\" includes a domain that has no SPF record")
BOOTWELL_TEXT(SpfRedirectWithoutRecord, 279, "at %s, \"%s\" leads to a domain that has no SPF record")
BOOTWELL_TEXT(SpfTwoRecordsAt, 280, "%s has more than one SPF record")
BOOTWELL_TEXT(SpfBadTerm, 281, "at %s, the term \"%s\" is not valid")
BOOTWELL_TEXT(SpfDuplicateModifier, 282, "at %s, \"%s\" is given twice")
BOOTWELL_TEXT(SpfNotEvaluated, 283, "SPF: \"%s\": cannot tell whether it allows %s: bootwell does not evaluate \"%s\".")
BOOTWELL_TEXT(SpfPublicAddressUnknown, 284,
              "SPF: \"%s\": cannot tell whether it allows %s, which cannot be known from here (\"%s\" names public "
              "addresses).")
BOOTWELL_TEXT(SpfNoAnswerFor, 285, "SPF: \"%s\": cannot tell whether it allows %s: no answer for %s (%s).")
BOOTWELL_TEXT(SpfNone, 286, "SPF: none (a record published just now can take hours to show).")
BOOTWELL_TEXT(SpfTwoRecords, 287, "SPF: %s records begin with v=spf1, which makes SPF fail for every sender: %s.")
BOOTWELL_TEXT(SpfBadRecord, 288, "SPF: \"%s\" fails for every sender: %s.")
BOOTWELL_TEXT(SpfNoAnswer, 289, "SPF: no answer (%s).")
BOOTWELL_TEXT(SpfPublicAddress, 290, "this machine's public address")
BOOTWELL_TEXT(DmarcPolicy, 291, "DMARC: \"%s\": policy %s.")
BOOTWELL_TEXT(DmarcNone, 292, "DMARC: none: no record at %s (a record published just now can take hours to show).")
BOOTWELL_TEXT(DmarcTwoRecords, 293, "DMARC: %s records at %s, which receivers then ignore: %s.")
BOOTWELL_TEXT(DmarcNoPolicy, 294,
              "DMARC: \"%s\" has no valid policy (p=none, quarantine or reject): receivers ignore it.")
BOOTWELL_TEXT(DmarcNoAnswer, 295, "DMARC: no answer for %s (%s).")
// The address first; 296 and 297 then its reverse names and the address.
BOOTWELL_TEXT(PtrResolvesBack, 296, "PTR: %s -> %s, which resolves back to %s.")
BOOTWELL_TEXT(PtrNotBack, 297, "PTR: %s -> %s, none of which resolves back to %s.")
BOOTWELL_TEXT(PtrNone, 298, "PTR: %s has no reverse name (a record published just now can take hours to show).")
BOOTWELL_TEXT(PtrPrivateNone, 299,
              "PTR: %s has no reverse name; it is a private address, which the world does not see.")
BOOTWELL_TEXT(PtrPrivateNotBack, 300,
              "PTR: %s -> %s, which does not resolve back; it is a private address, which the world does not see.")
BOOTWELL_TEXT(PtrNoAnswer, 301, "PTR: %s: no answer for %s (%s).")
BOOTWELL_TEXT(
    PtrPublicUnknown, 302,
    "PTR: this machine has only private addresses: the reverse name of the public address the world sees cannot be "
    "looked up from here.")
// Comment lines among the records to publish, each with its zone line.
BOOTWELL_TEXT(PublishRemove, 303, "; remove: %s")
BOOTWELL_TEXT(PublishAskProvider, 304, "; only whoever runs the address (the provider) can publish: %s")
BOOTWELL_TEXT(
    PublishNeedsPublicAddress, 305,
    "; %s needs an %s record with the public address the world reaches this machine at, which cannot be known "
    "from here")
// A run's progress while it waits for DNS: whom it asked, about what.
BOOTWELL_TEXT(AskingDns, 306, "Asking %s about %s, %s s of %s")
// An answer that holds records of a name the question did not lead to.
BOOTWELL_TEXT(DnsOtherName, 307, "an answer for another name (%s)")
// Where a name's addresses lead: an address the world cannot reach.
BOOTWELL_TEXT(DnsPrivate, 308, "a private address, which no server outside can reach")
BOOTWELL_TEXT(DnsOwnPrivate, 309, "this machine's private address, which no server outside can reach")
// A name whose records are read at the end of its CNAME chain.
// The finding (MX, SPF, DMARC), the name, the name at its chain's end.
BOOTWELL_TEXT(DnsAlias, 310, "%s: %s is an alias (CNAME) of %s, whose records these are.")
// An exchange that is an alias, or an address; this machine as a backup only.
// The exchange, then the name at its chain's end; the exchange and its
// preference; the first exchange elsewhere and its preference.
BOOTWELL_TEXT(
    MxAliasNote, 311,
    "MX: %s is an alias (CNAME) of %s: an MX must name the host itself, not an alias (RFC 2181 section 10.3).")
BOOTWELL_TEXT(MxAddress, 312,
              "MX: %s (%s) is an address, not a host name: senders look it up as a name and find no host (RFC 5321 "
              "section 5.1).")
BOOTWELL_TEXT(MxBackupOnly, 313, "MX: this machine is only a backup: mail goes first to %s (%s), another machine.")
// An SPF record that lets every server pass; why SPF fails: a loop.
// The record, then its "all".
BOOTWELL_TEXT(SpfAllowsEveryServer, 314, "SPF: \"%s\" lets every server send as the domain (\"%s\"): anyone may.")
BOOTWELL_TEXT(SpfLoop, 315, "at %s, \"%s\" leads back to a record on its own way: a loop")
// DMARC as receivers find it: p=none for a record that asks for reports,
// and the organisational domain's record where the domain has none.
BOOTWELL_TEXT(DmarcNoneForReports, 316,
              "DMARC: \"%s\" has no valid policy (p=none, quarantine or reject, and sp too where given), but asks for "
              "reports (rua): receivers act as p=none.")
// The domain's _dmarc name, the organisational domain's, then its
// record and its policy for subdomains, its records, or why no answer.
BOOTWELL_TEXT(DmarcInherited, 317,
              "DMARC: no record at %s; the organisational domain's at %s applies: \"%s\": policy %s.")
BOOTWELL_TEXT(DmarcNoneAnywhere, 318,
              "DMARC: none: no record at %s, nor at %s for the organisational domain (a record published just now can "
              "take hours to show).")
BOOTWELL_TEXT(DmarcOrganisationalIgnored, 319,
              "DMARC: none: no record at %s, and receivers ignore the organisational domain's at %s: %s.")
BOOTWELL_TEXT(DmarcOrganisationalNoAnswer, 320,
              "DMARC: no record at %s; no answer for %s, the organisational domain's (%s).")
// Comment lines among the records to publish: a record to edit at the end
// of an alias's chain, and an SPF record to put right by hand.
// The alias, the name at its chain's end, then the zone line.
BOOTWELL_TEXT(PublishAddAtTarget, 321, "; %s is an alias (CNAME): edit at %s, add: %s")
BOOTWELL_TEXT(PublishRemoveAtTarget, 322, "; %s is an alias (CNAME): edit at %s, remove: %s")
// The domain, then why.
BOOTWELL_TEXT(PublishFixByHand, 323,
              "; no SPF record is suggested for %s: %s; every edit here would drop a sender, so put that right first")
// Why no SPF record is suggested: "+all" lets this machine send from a
// public address that cannot be known from here.
BOOTWELL_TEXT(SpfAllowsEveryServerUnknown, 324,
              "at %s, \"%s\" lets every server send, this machine among it, whose public address cannot be known from "
              "here to put in its place")
// Why a question got no answer: the answer came cut short (TC).
BOOTWELL_TEXT(DnsTruncated, 325, "an answer cut short (TC), over TCP too: no whole answer")
BOOTWELL_TEXT(DnsTcpRefused, 326, "an answer cut short over UDP (TC), and the connection refused over TCP")
// The null MX's preference, then the domain.
BOOTWELL_TEXT(MxNullBeside, 327,
              "MX: \"%s .\", a null MX that says %s takes no mail, stands beside other MX records, which it may not "
              "(RFC 7505).")
// A sender the steps would fail: its address, its name, the term that would
// let it pass, then why that term is not added.
BOOTWELL_TEXT(PublishSenderWouldFail, 328,
              "; %s (%s) passed SPF before and fails once these steps are taken: \"%s\" would let it pass, but %s; "
              "flatten the record, or put that term before the includes")
// The domain, then the names of it that stand in the way.
BOOTWELL_TEXT(PublishNoMailHost, 329,
              "; no MX is suggested for %s: %s each hold another machine's address or an alias, or got no answer, "
              "and are not changed here; give this machine a full host name, or an MX for a name of your choice and "
              "its address")
// The alias, the name at its chain's end (another domain's), then the zone
// line there.
BOOTWELL_TEXT(PublishAskOwnerAdd, 330,
              "; %s is an alias (CNAME) of %s, another domain's name, left as it is: ask whoever runs it to add this, "
              "or replace the alias with records of your own: %s")
BOOTWELL_TEXT(PublishAskOwnerRemove, 331,
              "; %s is an alias (CNAME) of %s, another domain's name, left as it is: ask whoever runs it to remove: %s")
// The record, then its "?all".
BOOTWELL_TEXT(SpfNeutralForEveryServer, 332,
              "SPF: \"%s\" leaves every other server neutral (\"%s\"): receivers neither pass nor fail their mail, "
              "so SPF keeps no one from sending as the domain.")
// DMARC's pct: the share, the policy, the share, the weaker policy, the
// policy.
BOOTWELL_TEXT(DmarcPercent, 333,
              "DMARC: pct=%s: receivers that follow RFC 7489 apply %s to %s%% of the mail that fails and %s to the "
              "rest; those that follow DMARCbis ignore pct and apply %s to all of it.")
// DMARC's t=y: the weaker policy, then the policy twice.
BOOTWELL_TEXT(DmarcTesting, 334,
              "DMARC: t=y: receivers that follow DMARCbis apply %s instead of %s while the policy is tested; those "
              "that follow RFC 7489 ignore t and apply %s.")
// The text, then the name it is at.
BOOTWELL_TEXT(DmarcMisplaced, 335,
              "DMARC: \"%s\" at %s is no DMARC record to receivers, who ignore it: v=DMARC1 must come first.")
// Advice, which changes no verdict. This machine's exchange, its
// preference, then the exchanges elsewhere at that preference.
BOOTWELL_TEXT(AdviceSharedPreference, 336,
              "Advice: MX: %s shares preference %s with %s, another machine: senders pick either, so part of the mail "
              "goes there.")
// The address, then its reverse names.
BOOTWELL_TEXT(AdviceReverseNames, 337,
              "Advice: PTR: %s has more than one reverse name (%s): receivers may take any of them, so each should "
              "resolve back to it.")
// The eleventh look-up's term, then whose record holds it.
BOOTWELL_TEXT(AdvicePastTenthLookup, 338,
              "Advice: SPF: this machine passes before the tenth look-up, but a sender no earlier term allows meets "
              "the eleventh (\"%s\" at %s), a permanent error: flatten the record, or put that sender's term before "
              "the includes.")
// The record, then its tags not in lower case.
BOOTWELL_TEXT(AdviceTagCase, 339,
              "Advice: DMARC: \"%s\" writes %s in capitals: RFC 7489 reads tags in any case, but some receivers take "
              "lower case only.")
// Why a question got no answer: cut short over UDP, nothing over TCP.
BOOTWELL_TEXT(DnsTcpTimedOut, 340, "an answer cut short over UDP (TC), and no answer over TCP within the time-out")
// The relay test: a client that did not sign in asks SMTP to carry mail
// to a domain that is not the server's. Its address (357 or 358) is the
// "client at %s".
BOOTWELL_TEXT(RelayHeading, 350, "Relay for clients that did not sign in:")
// SMTP's host and port, then the client.
BOOTWELL_TEXT(RelayClosed, 351,
              "SMTP %s:%s refuses to relay for a client at %s that did not sign in: the relay is closed.")
BOOTWELL_TEXT(
    RelayOpenButRequired, 352,
    "system.cfg requires authentication but the running server relays for a client at %s that did not sign in: it "
    "has not taken the setting yet; restart the server.")
BOOTWELL_TEXT(RelayOpenAsAsked, 353, "The relay is open for clients that did not sign in, as asked.")
// SMTP's host and port, the client, the sender tried and the answer.
BOOTWELL_TEXT(
    RelayCannotTell, 354,
    "Cannot tell whether SMTP %s:%s relays for a client at %s that did not sign in: for the sender %s it answered "
    "\"%s\", which does not say that relaying was refused.")
BOOTWELL_TEXT(RelayNotUnderstood, 355, "Cannot tell whether SMTP %s:%s relays: its reply could not be understood.")
// Why SMTP did not answer the test, as the line of a silent service says it.
BOOTWELL_TEXT(RelayNoAnswer, 356, "The relay test got no answer: %s")
BOOTWELL_TEXT(RelaySourceOwn, 357, "%s (this machine's own address)")
BOOTWELL_TEXT(RelaySourceLoopback, 358, "127.0.0.1 (loopback)")
BOOTWELL_TEXT(
    RelayVantage, 359,
    "Tested from this machine: a server may trust its own addresses, so what a client elsewhere gets cannot be "
    "proven from here.")
// SMTP's host and port.
BOOTWELL_TEXT(
    RelayAuthNotOffered, 360,
    "system.cfg requires authentication but SMTP %s:%s does not offer AUTH in its EHLO answer: no client can sign in "
    "to send.")
BOOTWELL_TEXT(RelayAuthAfterTls, 361, "SMTP %s:%s offers AUTH only after STARTTLS.")
// The round trip: one message to the new mailbox, found and deleted over
// POP3.
BOOTWELL_TEXT(RoundTripHeading, 362, "Mail round trip to the new mailbox:")
// The address, then the seconds.
BOOTWELL_TEXT(RoundTripDelivered, 363,
              "A message to %s went through in %s s: sent over SMTP, found and deleted over POP3.")
BOOTWELL_TEXT(RoundTripSentSignedIn, 364,
              "SMTP refused it from a sender outside, so it was sent signed in with the mailbox.")
BOOTWELL_TEXT(RoundTripEarlier, 365, "Test messages of earlier round trips found and deleted: %s.")
// SMTP's host and port, the step (374 to 380) and the answer.
BOOTWELL_TEXT(RoundTripRefused, 366, "SMTP %s:%s refused the message at %s: \"%s\".")
// The address, then the seconds.
BOOTWELL_TEXT(
    RoundTripNotArrived, 367,
    "SMTP accepted the message to %s, but it was not in the mailbox within %s s; a filter or greylisting may hold it "
    "longer: run the round trip as a check of its own with a longer time-out.")
// POP3's answer.
BOOTWELL_TEXT(RoundTripNotDeleted, 368, "The message was found but could not be deleted: POP3 answered \"%s\".")
BOOTWELL_TEXT(RoundTripMaildropBusy, 369,
              "Cannot tell whether the message arrived: another client holds the maildrop (POP3 answered \"%s\").")
// POP3's host and port, and its answer.
BOOTWELL_TEXT(RoundTripSignInRefused, 370,
              "POP3 %s:%s refused the mailbox's sign-in while looking for the message: \"%s\".")
// Why a service did not answer, as the line of a silent service says it.
BOOTWELL_TEXT(RoundTripNoAnswer, 371, "The round trip got no answer: %s")
BOOTWELL_TEXT(RoundTripNotUnderstood, 372, "The round trip ended: a reply could not be understood.")
BOOTWELL_TEXT(RoundTripNotTried, 373, "No message was sent: the POP3 sign-in did not succeed, or SMTP did not answer.")
// The SMTP steps that may refuse the message, as 366 names them.
BOOTWELL_TEXT(SendStageGreeting, 374, "its greeting")
BOOTWELL_TEXT(SendStageHello, 375, "EHLO")
BOOTWELL_TEXT(SendStageSignIn, 376, "AUTH")
BOOTWELL_TEXT(SendStageMail, 377, "MAIL")
BOOTWELL_TEXT(SendStageRecipient, 378, "RCPT")
BOOTWELL_TEXT(SendStageData, 379, "DATA")
BOOTWELL_TEXT(SendStageMessage, 380, "the end of the message")
// Progress: host, port, seconds waited and the limit.
BOOTWELL_TEXT(TestingRelay, 381, "Testing the relay at SMTP %s:%s, %s s of %s")
BOOTWELL_TEXT(WaitingForMessage, 382, "Waiting for the test message at POP3 %s:%s, %s s of %s")
// The check: the address, the seconds and the limit passed.
BOOTWELL_TEXT(CheckDeliverySlow, 383, "A message to %s went through in %s s, more than %s s.")
// bootwell --check: a line for each check, label, host and port first.
// Label, host and port first; 400 then the seconds it took, 401 also the
// limit it passed; 403 the moment the certificate ends and the days
// left, 404 the moment it ended.
BOOTWELL_TEXT(CheckServiceAnswered, 400, "%s %s:%s: answered in %s s.")
BOOTWELL_TEXT(CheckServiceSlow, 401, "%s %s:%s: answered in %s s, more than %s s.")
BOOTWELL_TEXT(CheckSignInNotTried, 402, "%s %s:%s: no sign-in tried, since the service did not answer.")
BOOTWELL_TEXT(CheckCertificateValid, 403, "%s %s:%s: the certificate is valid until %s, %s more days.")
BOOTWELL_TEXT(CheckCertificateExpired, 404, "%s %s:%s: the certificate expired on %s.")
BOOTWELL_TEXT(CheckCertificateNone, 405, "%s %s:%s: the SSL/TLS handshake showed no certificate.")
// The first line's summary when every check passed: its parts.
// The number of services and the slowest one's seconds; the services
// signed in at; the days the certificate has left; the domain.
BOOTWELL_TEXT(CheckSummaryServices, 406, "%s services answered, the slowest in %s s")
BOOTWELL_TEXT(CheckSummarySignedIn, 407, "signed in at %s")
BOOTWELL_TEXT(CheckSummaryCertificate, 408, "the certificate has %s more days")
BOOTWELL_TEXT(CheckSummaryDns, 409, "DNS for %s: nothing missing or wrong")
// Why the check could not tell (UNKNOWN): the installation, the password.
// The folder, then the file; the file, then the system's message.
BOOTWELL_TEXT(CheckNoSystemConfig, 410, "no Bellwick server in %s: %s is missing")
BOOTWELL_TEXT(CheckSystemConfigUnreadable, 411, "%s cannot be read: %s")
BOOTWELL_TEXT(CheckNoPassword, 412, "no password on standard input")
// The password file's path first; 413 then the system's message, 415
// its mode, 416 its owner, 417 whom its access list lets read it.
BOOTWELL_TEXT(CheckPasswordFileUnreadable, 413, "the password file %s cannot be read: %s")
BOOTWELL_TEXT(CheckPasswordFileNotRegular, 414, "the password file %s is not a regular file")
BOOTWELL_TEXT(CheckPasswordFileModeOpen, 415,
              "the password file %s may be read by its group or others (mode %s); keep it readable by its owner only "
              "(chmod 600)")
BOOTWELL_TEXT(CheckPasswordFileOtherOwner, 416,
              "the password file %s belongs to another account (%s); it must belong to the account the check runs as")
BOOTWELL_TEXT(CheckPasswordFileAclOpen, 417,
              "the password file %s may be read by %s; let only the account the check runs as read it")
BOOTWELL_TEXT(CheckPasswordFileEmpty, 418, "the password file %s holds no password")
BOOTWELL_TEXT(CheckPasswordNulByte, 419, "the password contains a NUL byte")
BOOTWELL_TEXT(CheckPasswordLineBreak, 420, "the password contains a line break")
BOOTWELL_TEXT(CheckPasswordTooLong, 421, "the password is longer than %s bytes")
BOOTWELL_TEXT(CheckPasswordEmpty, 422, "the password is empty")
BOOTWELL_TEXT(CheckInterrupted, 423, "interrupted")
BOOTWELL_TEXT(CheckInternalFailure, 424, "internal failure: %s")
// Asked at a terminal, once, without echo.
BOOTWELL_TEXT(CheckPasswordPrompt, 425, "Password: ")
BOOTWELL_TEXT(CheckMailboxTooLong, 426, "--mailbox is longer than %s characters")
// The system's message.
BOOTWELL_TEXT(CheckCannotWrite, 427, "bootwell: cannot write to standard output: %s")
// Why web mail did not answer as monitoring asks it: with an HTTP status
// line to a HEAD request.
// Label, host and port first; 429 then the answer's first line; both
// end with the holder of the port, as 141 to 149 do.
BOOTWELL_TEXT(WhyNoHttpAnswer, 428, "%s %s:%s: accepted the connection, but gave no HTTP answer%s.")
BOOTWELL_TEXT(WhyNotHttp, 429, "%s %s:%s answered, but not with HTTP: \"%s\"%s.")
// A password given as UTF-16 text: on standard input, in the password file.
// 431 the password file's path.
BOOTWELL_TEXT(
    CheckPasswordUtf16, 430,
    "the password on standard input is UTF-16 text (it begins with a UTF-16 byte-order mark); give it as UTF-8 "
    "or ANSI text")
BOOTWELL_TEXT(
    CheckPasswordFileUtf16, 431,
    "the password file %s holds UTF-16 text (it begins with a UTF-16 byte-order mark); save it as UTF-8 or ANSI "
    "text")
// Why the file of --output was not written, its path first.
BOOTWELL_TEXT(CheckOutputNoFolder, 432, "cannot write %s: the folder %s does not exist")
BOOTWELL_TEXT(
    CheckOutputLink, 433,
    "cannot write %s: it is a link, and bootwell writes no file through a link; give the path of the file itself")
BOOTWELL_TEXT(CheckOutputNotRegular, 434, "cannot write %s: it is not a regular file")
BOOTWELL_TEXT(CheckOutputFailed, 435, "cannot write %s: %s")
BOOTWELL_TEXT(DomainOptionTooLong, 436, "--domain is longer than %s characters")
// A mailbox typed with its domain: where the domain goes instead, on the
// command line and in the dialog. The mailbox, then the domain.
BOOTWELL_TEXT(MailboxHoldsDomainOption, 437, "the domain goes in --domain: --mailbox %s --domain %s")
BOOTWELL_TEXT(MailboxHoldsDomainDialog, 438, "the domain goes in a box of its own: mailbox %s, domain %s")
// A domain that is empty once its blanks are trimmed, where the dialog's
// message names the mailbox.
BOOTWELL_TEXT(DomainEmptyRule, 439, "the domain can not be empty")
// The check's first line: a count for each part that is not as it should
// be (one that failed, then the whole of it), or what passed. Kept short
// for pagers and text messages; the lines after it say which and why.
BOOTWELL_TEXT(HeadlineServicesDown, 450, "%s/%s services down")
BOOTWELL_TEXT(HeadlineServicesSlow, 451, "%s/%s services slow")
BOOTWELL_TEXT(HeadlineSignInsNotTried, 452, "%s/%s sign-ins not tried")
BOOTWELL_TEXT(HeadlineSignInsFailed, 453, "%s/%s sign-ins failed")
BOOTWELL_TEXT(HeadlineRelayFailed, 454, "relay test failed")
BOOTWELL_TEXT(HeadlineRoundTripFailed, 455, "delivery failed")
// 456 the days left.
BOOTWELL_TEXT(HeadlineCertificateEnding, 456, "cert %s days left")
BOOTWELL_TEXT(HeadlineCertificateExpired, 457, "cert expired")
BOOTWELL_TEXT(HeadlineCertificateNone, 458, "no cert shown")
// The number of DNS findings of that kind.
BOOTWELL_TEXT(HeadlineDnsWarnings, 459, "DNS %s warnings")
BOOTWELL_TEXT(HeadlineDnsUnanswered, 460, "DNS %s unanswered")
// Everything passed: the number of services and the slowest one's seconds;
// the number of sign-ins; the seconds a message took; the days left. The
// relay closed, as it should be, is left to its line.
BOOTWELL_TEXT(HeadlineServicesUp, 461, "%s services up, max %s s")
BOOTWELL_TEXT(HeadlineSignInsOk, 462, "%s sign-ins OK")
BOOTWELL_TEXT(HeadlineDelivered, 463, "delivered in %s s")
BOOTWELL_TEXT(HeadlineCertificateDays, 464, "cert %s days")
BOOTWELL_TEXT(HeadlineDnsOk, 465, "DNS OK")
// The parts left out for the line's length, by number.
BOOTWELL_TEXT(HeadlineMore, 466, "+%s more")
// -v: what the check judged by, each option's value in force: the
// time-out, --warning, --critical (468 where one was not given) and the
// certificate's days.
BOOTWELL_TEXT(CheckJudgedBy, 467, "Judged by --timeout %s, --warning %s, --critical %s, --cert-days %s.")
BOOTWELL_TEXT(CheckNotGiven, 468, "not given")
// A time the range of --warning or --critical alerts on at its limit too
// ("@2:"): as 401 and 383 say it for a time above the limit.
BOOTWELL_TEXT(CheckServiceAtLimit, 469, "%s %s:%s: answered in %s s, at or above %s s.")
BOOTWELL_TEXT(CheckDeliveryAtLimit, 470, "A message to %s went through in %s s, at or above %s s.")
// A certificate whose start is still to come: label, host and port, then
// the moment it begins to be valid and the moment it ends, as 403 gives them.
BOOTWELL_TEXT(CheckCertificateNotYetValid, 471, "%s %s:%s: the certificate is not valid before %s (it ends %s).")
BOOTWELL_TEXT(HeadlineCertificateNotYetValid, 472, "cert not yet valid")
// What a failed sign-in's line names in the check in the place of the
// service's label ("POP3"), so that it is not read as the service's.
BOOTWELL_TEXT(CheckSignInLabel, 473, "%s sign-in")
// Progress: the labels of the services whose probes have not ended,
// apart by ", ", the seconds waited and the limit. One service alone is
// named with its place (151).
BOOTWELL_TEXT(WaitingForServices, 500, "Waiting for %s: %s s of %s")
// 204 and 205 where the owner is the administrator itself: what was
// denied, then its owner.
BOOTWELL_TEXT(AccessFixRootOnly, 501, "%s belongs to %s: run bootwell as root.")
BOOTWELL_TEXT(AccessFixAdministratorOnly, 502, "%s belongs to %s: run bootwell as an administrator.")
// --undo RUN, for scripts, and what a refused undo keeps (530-549, root's
// own lines as 230-249 are). The run's folder in bootwell-backup/ first.
BOOTWELL_TEXT(UndoAlreadyUndone, 530, "Nothing to restore: the run of %s was taken back before.")
BOOTWELL_TEXT(UndoNoSuchRun, 531, "nothing restored: no run %s is kept, and none of that name was taken back")
// Then the newest run's folder.
BOOTWELL_TEXT(UndoNotNewest, 532, "nothing restored: %s is not the newest run kept; %s is, to be taken back first")
// The run's folder, then the kept file and the installation's, to compare.
BOOTWELL_TEXT(UndoKeptFiles, 533, "the files as they were before that run are kept in %s; compare: diff -u %s %s")
// What --undo was given.
BOOTWELL_TEXT(UndoRunNameWrong, 534,
              "--undo '%s': no run's name; give its folder's name in bootwell-backup, such as 20261214-093015")
// 193 and 194 of bootwell-backup or what it holds, which removed would take
// the earlier runs' backups with it: the same arguments.
BOOTWELL_TEXT(
    RefusedBackupsOpenToOthers, 535,
    "%s belongs to %s and has mode %s, but bootwell trusts only what root or %s, the installation's owner, owns "
    "and nobody else may write. It keeps earlier runs' files: do not remove it; check what it holds, then run "
    "chown %s and chmod go-w on it.")
BOOTWELL_TEXT(
    RefusedBackupsOpenToOthersWindows, 536,
    "%s belongs to %s and its access list lets %s write it, but bootwell trusts only what SYSTEM, Administrators "
    "or %s, the installation's owner, owns and nobody else may write. It keeps earlier runs' files: do not remove "
    "it; check what it holds, then give it to %s and let nobody else write it.")
// Why a change was not saved, continued: a new file's name that was taken
// (a save's temporary name, every one it tried), and a folder to remove
// that holds something. The file first, as 153 to 162 have it.
BOOTWELL_TEXT(NotSavedExists, 600, "%s: the name a new file needed was taken.")
BOOTWELL_TEXT(NotSavedNotEmpty, 601, "%s: the folder is not empty.")
// The dialog's run stopped before its end, or could not start: what the
// system or the library said. The report's last line.
BOOTWELL_TEXT(SetupStopped, 602, "Setup stopped before its end: %s.")
// --unattended at a terminal: the password asked for again, after 425.
BOOTWELL_TEXT(ConfirmPasswordPrompt, 603, "Confirm password: ")
// A part that --only asked for and the check could not judge, for what it
// needed was not given or not there; 700 and 701 the label, host and port
// of the service it needed.
BOOTWELL_TEXT(CheckCertificateUntold, 700, "no certificate to judge: %s %s:%s did not answer")
BOOTWELL_TEXT(CheckRelayUntold, 701,
              "no relay test at %s %s:%s: system.cfg lets SMTP clients send without authentication, so any relay "
              "is meant")
BOOTWELL_TEXT(CheckSignInsUntold, 702, "no sign-in: no mailbox given (--mailbox and --domain)")
BOOTWELL_TEXT(CheckDnsUntold, 703, "no DNS questions: no domain given (--domain)")
BOOTWELL_TEXT(CheckDnsTurnedOff, 704, "no DNS questions: --no-dns asks none")
BOOTWELL_TEXT(CheckDeliveryUntold, 705,
              "no delivery test: a message is sent to the mailbox only with --round-trip and --mailbox")
// The first line's words for such a part, by the name --only gives it; and
// for a relay test passed where it is the only part.
BOOTWELL_TEXT(HeadlinePartUntold, 706, "%s not judged")
BOOTWELL_TEXT(HeadlineRelayClosed, 707, "relay closed")
