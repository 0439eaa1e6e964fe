#pragma once

#include <span>
#include <string_view>

namespace bootwell {

// String ids of the built-in texts; the language file overrides the ones
// read through DisplayTexts::LoadText under section "InitResult". A new
// text takes the next free id of its range, so that the ids a language
// file already overrides never change:
//   101-137  the dialog and the report as the server's language files know them
//   140-163  why a service did not answer, why a change was not saved
//   164-199  domain rules, backups, sign-ins, the dry run, what is not trusted
//   200-229  the report's notes, whom to run as, what stands in a file's way,
//            the installation held by another run
//   230-249  --undo
//   250-349  DNS as the world sees the server, and its progress
//   400-435  bootwell --check
namespace TextId {
inline constexpr unsigned About = 101;
inline constexpr unsigned MailboxNameEmpty = 102;
inline constexpr unsigned PasswordEmpty = 103;
inline constexpr unsigned InvalidChars = 104;
inline constexpr unsigned PasswordMismatch = 105;
inline constexpr unsigned Caption = 106;
inline constexpr unsigned DomainAddSuccess = 107;
inline constexpr unsigned DomainAddFailure = 108;
inline constexpr unsigned DomainExisted = 109;
inline constexpr unsigned MailboxAddSuccess = 110;
inline constexpr unsigned MailboxAddFailure = 111;
inline constexpr unsigned MailboxExisted = 112;
inline constexpr unsigned TestHint = 113;
inline constexpr unsigned SmtpServer = 114;
inline constexpr unsigned SmtpPort = 115;
inline constexpr unsigned SmtpAuthEnabled = 116;
inline constexpr unsigned SmtpAuthDisabled = 117;
inline constexpr unsigned Pop3Server = 118;
inline constexpr unsigned Pop3Port = 119;
inline constexpr unsigned WebmailUrl = 120;
inline constexpr unsigned DomainNotFound = 121;
inline constexpr unsigned MailboxNotFound = 122;
inline constexpr unsigned Starting = 123;
inline constexpr unsigned Finished = 124;
inline constexpr unsigned SocketError = 125;
inline constexpr unsigned ServiceConfigError = 126;
inline constexpr unsigned Pop3User = 127;
inline constexpr unsigned Pop3Password = 128;
inline constexpr unsigned AdminServer = 129;
inline constexpr unsigned AdminPort = 130;
inline constexpr unsigned ConnectSuccess = 131;
inline constexpr unsigned ConnectFailure = 132;
inline constexpr unsigned LimitReached = 137;
// Why a service did not answer: the heading of the report's last part, a
// line for each reason, the holder of the port, and the progress of a wait.
inline constexpr unsigned WhyHeading = 140;
inline constexpr unsigned WhyRefused = 141;
inline constexpr unsigned WhyConnectTimedOut = 142;
inline constexpr unsigned WhyGreetingTimedOut = 143;
inline constexpr unsigned WhyHandshakeTimedOut = 144;
inline constexpr unsigned WhyGoodbyeTimedOut = 145;
inline constexpr unsigned WhyForeignGreeting = 146;
inline constexpr unsigned WhyHandshakeFailed = 147;
inline constexpr unsigned WhyUnresolved = 148;
inline constexpr unsigned WhySocketError = 149;
inline constexpr unsigned PortHeldBy = 150;
inline constexpr unsigned WaitingFor = 151;
// Why a change was not saved: the heading of its part of the report, and a
// line for each reason, which names the file first.
inline constexpr unsigned NotSavedHeading = 152;
inline constexpr unsigned NotSavedAccessDenied = 153;
inline constexpr unsigned NotSavedDiskFull = 154;
inline constexpr unsigned NotSavedLocked = 155;
inline constexpr unsigned NotSavedNotRegular = 156;
inline constexpr unsigned NotSavedChangedEveryRound = 157;
inline constexpr unsigned NotSavedOwnerNotKept = 158;
inline constexpr unsigned NotSavedAccessNotKept = 159;
inline constexpr unsigned NotSavedMissing = 160;
inline constexpr unsigned NotSavedMalformed = 161;
inline constexpr unsigned NotSavedOther = 162;
// Why a service was not probed: its port.
inline constexpr unsigned WhyInvalidPort = 163;
// A domain whose ASCII form is longer than its record holds.
inline constexpr unsigned DomainNameTooLong = 164;
// After the summary of a run that changed files: the folder that keeps
// them as they were.
inline constexpr unsigned BackupFolder = 165;
// Signing in with the new mailbox: the heading of its part of the report,
// a line for each outcome, and the progress while it waits.
inline constexpr unsigned SignInHeading = 166;
inline constexpr unsigned SignInAccepted = 167;
inline constexpr unsigned SignInRefused = 168;
inline constexpr unsigned SignInNotOffered = 169;
inline constexpr unsigned SignInUnsendable = 170;
inline constexpr unsigned SignInSilent = 171;
inline constexpr unsigned SignInClosed = 172;
inline constexpr unsigned SigningIn = 173;
// Why a change was not saved when no copy of its file could be kept first.
inline constexpr unsigned NotSavedBackupFailed = 174;
// A dry run (--dry-run): what the run would do, in plain words, after the
// diff of each file it would change.
inline constexpr unsigned PreviewDomainAdded = 175;
inline constexpr unsigned PreviewDomainExisted = 176;
inline constexpr unsigned PreviewDomainFailed = 177;
inline constexpr unsigned PreviewMailboxAdded = 178;
inline constexpr unsigned PreviewMailboxExisted = 179;
inline constexpr unsigned PreviewMailboxFailed = 180;
inline constexpr unsigned PreviewMailboxLimitReached = 181;
inline constexpr unsigned PreviewSmtpAuthOn = 182;
inline constexpr unsigned PreviewSmtpAuthOff = 183;
inline constexpr unsigned PreviewSmtpAuthStaysOn = 184;
inline constexpr unsigned PreviewSmtpAuthStaysOff = 185;
inline constexpr unsigned PreviewSmtpAuthFailed = 186;
inline constexpr unsigned PreviewNoChange = 187;
inline constexpr unsigned PreviewNotSavedHeading = 188;
// What a run made in bootwell-backup/ and could not remove again, and why.
inline constexpr unsigned BackupLeftover = 189;
// Signing in with the new mailbox: a refusal whose answer repeated the
// password, and a server whose replies could not be read as answers.
inline constexpr unsigned SignInAnswerWithheld = 190;
inline constexpr unsigned SignInNotUnderstood = 191;
// Why a change was not saved where the trust rule refused (the file, then
// one of the refusals below), and each refusal: a folder or manifest of
// the backups that someone else may have written (Linux, Windows), a kept
// file with another hard link, a link to nothing, a link whose owner could
// not have changed the file it names.
inline constexpr unsigned NotSavedRefused = 192;
inline constexpr unsigned RefusedOpenToOthers = 193;
inline constexpr unsigned RefusedOpenToOthersWindows = 194;
inline constexpr unsigned RefusedOtherLinks = 195;
inline constexpr unsigned RefusedDanglingLink = 196;
inline constexpr unsigned RefusedForeignLink = 197;
// After the summary: what the run did, or left as it was, that the lines
// above do not say: the heading of its part of the report and each note.
inline constexpr unsigned NotesHeading = 200;
inline constexpr unsigned NoteMailboxExisted = 201;
inline constexpr unsigned NoteRelayOpened = 202;
// Why a change was not saved: a mailbox whose domain could not be added.
inline constexpr unsigned NotSavedDomainNotAdded = 203;
// After a line of a change this account was denied (a report's, undo's):
// who owns what was denied, and whom to run as instead; one text for each
// platform's administrator.
inline constexpr unsigned AccessFixRoot = 204;
inline constexpr unsigned AccessFixAdministrator = 205;
// Why a change was not saved where the file itself is marked so that no
// save may replace it, and how to lift the mark: its mode, the Windows
// read-only attribute, the immutable and append-only flags.
inline constexpr unsigned NotSavedReadOnly = 206;
inline constexpr unsigned NotSavedReadOnlyAttribute = 207;
inline constexpr unsigned NotSavedImmutable = 208;
inline constexpr unsigned NotSavedAppendOnly = 209;
// Why a change was not saved where the run's manifest could not name it.
inline constexpr unsigned NotSavedManifestFailed = 210;
// A note: a file replaced that had other hard links.
inline constexpr unsigned NoteLinksSplit = 211;
// A run or --undo that found the installation held by another, which it
// names where the system tells.
inline constexpr unsigned InstallHeldBy = 212;
inline constexpr unsigned InstallHeld = 213;
// bootwell --undo: what it took back, or why it took nothing back. The
// program's name before the lines on standard error is not part of them.
inline constexpr unsigned UndoPassedOver = 230;
inline constexpr unsigned UndoWrittenMeanwhile = 231;
inline constexpr unsigned UndoRunChangedNothing = 232;
inline constexpr unsigned UndoRestored = 233;
inline constexpr unsigned UndoFolderKept = 234;
inline constexpr unsigned UndoFolderRemoved = 235;
inline constexpr unsigned UndoNothingKept = 236;
inline constexpr unsigned UndoCannotRead = 237;
inline constexpr unsigned UndoFilesChanged = 238;
inline constexpr unsigned UndoManifestDamaged = 239;
inline constexpr unsigned UndoNotAsKept = 240;
inline constexpr unsigned UndoNothingRestored = 241;
inline constexpr unsigned UndoNotRestored = 242;
inline constexpr unsigned UndoTriesAgain = 243;
inline constexpr unsigned UndoLeftAsWritten = 244;
// DNS as the world sees the server: the section's lines after its fixed
// heading, and the comment lines among the records to publish.
// A resolver that did not answer: whom it asked, and why.
inline constexpr unsigned DnsNoAnswer = 250;
inline constexpr unsigned DnsSystemServers = 251;
inline constexpr unsigned DnsTimedOut = 252;
inline constexpr unsigned DnsServerFailure = 253;
inline constexpr unsigned DnsRefused = 254;
inline constexpr unsigned DnsNotImplemented = 255;
inline constexpr unsigned DnsUnreadable = 256;
inline constexpr unsigned DnsConnectionRefused = 257;
inline constexpr unsigned DnsInvalidName = 258;
inline constexpr unsigned DnsResolverFailed = 259;
// Where a name's addresses lead.
inline constexpr unsigned DnsThisMachine = 260;
inline constexpr unsigned DnsLoopback = 261;
inline constexpr unsigned DnsOtherMachine = 262;
inline constexpr unsigned DnsCannotTellMachine = 263;
inline constexpr unsigned MxExchange = 264;
inline constexpr unsigned MxNoAddress = 265;
inline constexpr unsigned MxExchangeNoAnswer = 266;
inline constexpr unsigned MxNoneFallback = 267;
inline constexpr unsigned MxNoneNowhere = 268;
inline constexpr unsigned MxNoneNoAnswer = 269;
inline constexpr unsigned MxNull = 270;
inline constexpr unsigned MxNoAnswer = 271;
inline constexpr unsigned SpfAllows = 272;
inline constexpr unsigned SpfDoesNotAllow = 273;
inline constexpr unsigned SpfBrokenFor = 274;
// Why SPF fails for every sender, as 274 and 288 give it.
inline constexpr unsigned SpfTooManyLookups = 275;
inline constexpr unsigned SpfTooManyVoidLookups = 276;
inline constexpr unsigned SpfTooManyMxNames = 277;
inline constexpr unsigned SpfIncludeWithoutRecord = 278;
inline constexpr unsigned SpfRedirectWithoutRecord = 279;
inline constexpr unsigned SpfTwoRecordsAt = 280;
inline constexpr unsigned SpfBadTerm = 281;
inline constexpr unsigned SpfDuplicateModifier = 282;
inline constexpr unsigned SpfNotEvaluated = 283;
inline constexpr unsigned SpfPublicAddressUnknown = 284;
inline constexpr unsigned SpfNoAnswerFor = 285;
inline constexpr unsigned SpfNone = 286;
inline constexpr unsigned SpfTwoRecords = 287;
inline constexpr unsigned SpfBadRecord = 288;
inline constexpr unsigned SpfNoAnswer = 289;
inline constexpr unsigned SpfPublicAddress = 290;
inline constexpr unsigned DmarcPolicy = 291;
inline constexpr unsigned DmarcNone = 292;
inline constexpr unsigned DmarcTwoRecords = 293;
inline constexpr unsigned DmarcNoPolicy = 294;
inline constexpr unsigned DmarcNoAnswer = 295;
inline constexpr unsigned PtrResolvesBack = 296;
inline constexpr unsigned PtrNotBack = 297;
inline constexpr unsigned PtrNone = 298;
inline constexpr unsigned PtrPrivateNone = 299;
inline constexpr unsigned PtrPrivateNotBack = 300;
inline constexpr unsigned PtrNoAnswer = 301;
inline constexpr unsigned PtrPublicUnknown = 302;
inline constexpr unsigned PublishRemove = 303;
inline constexpr unsigned PublishAskProvider = 304;
inline constexpr unsigned PublishNeedsPublicAddress = 305;
// A run's progress while it waits for DNS: whom it asked, about what.
inline constexpr unsigned AskingDns = 306;
// An answer that holds records of a name the question did not lead to.
inline constexpr unsigned DnsOtherName = 307;
// Where a name's addresses lead: an address the world cannot reach.
inline constexpr unsigned DnsPrivate = 308;
inline constexpr unsigned DnsOwnPrivate = 309;
// A name whose records are read at the end of its CNAME chain.
inline constexpr unsigned DnsAlias = 310;
// An exchange that is an alias, or an address; this machine as a backup only.
inline constexpr unsigned MxAliasNote = 311;
inline constexpr unsigned MxAddress = 312;
inline constexpr unsigned MxBackupOnly = 313;
// An SPF record that lets every server pass; why SPF fails: a loop.
inline constexpr unsigned SpfAllowsEveryServer = 314;
inline constexpr unsigned SpfLoop = 315;
// DMARC as receivers find it: p=none for a record that asks for reports,
// and the organisational domain's record where the domain has none.
inline constexpr unsigned DmarcNoneForReports = 316;
inline constexpr unsigned DmarcInherited = 317;
inline constexpr unsigned DmarcNoneAnywhere = 318;
inline constexpr unsigned DmarcOrganisationalIgnored = 319;
inline constexpr unsigned DmarcOrganisationalNoAnswer = 320;
// Comment lines among the records to publish: a record to edit at the end
// of an alias's chain, and an SPF record to put right by hand.
inline constexpr unsigned PublishAddAtTarget = 321;
inline constexpr unsigned PublishRemoveAtTarget = 322;
inline constexpr unsigned PublishFixByHand = 323;
// Why no SPF record is suggested: "+all" lets this machine send from a
// public address that cannot be known from here.
inline constexpr unsigned SpfAllowsEveryServerUnknown = 324;
// bootwell --check: a line for each check, label, host and port first.
inline constexpr unsigned CheckServiceAnswered = 400;
inline constexpr unsigned CheckServiceSlow = 401;
inline constexpr unsigned CheckSignInNotTried = 402;
inline constexpr unsigned CheckCertificateValid = 403;
inline constexpr unsigned CheckCertificateExpired = 404;
inline constexpr unsigned CheckCertificateNone = 405;
// The first line's summary when every check passed: its parts.
inline constexpr unsigned CheckSummaryServices = 406;
inline constexpr unsigned CheckSummarySignedIn = 407;
inline constexpr unsigned CheckSummaryCertificate = 408;
inline constexpr unsigned CheckSummaryDns = 409;
// Why the check could not tell (UNKNOWN): the installation, the password.
inline constexpr unsigned CheckNoSystemConfig = 410;
inline constexpr unsigned CheckSystemConfigUnreadable = 411;
inline constexpr unsigned CheckNoPassword = 412;
inline constexpr unsigned CheckPasswordFileUnreadable = 413;
inline constexpr unsigned CheckPasswordFileNotRegular = 414;
inline constexpr unsigned CheckPasswordFileModeOpen = 415;
inline constexpr unsigned CheckPasswordFileOtherOwner = 416;
inline constexpr unsigned CheckPasswordFileAclOpen = 417;
inline constexpr unsigned CheckPasswordFileEmpty = 418;
inline constexpr unsigned CheckPasswordNulByte = 419;
inline constexpr unsigned CheckPasswordLineBreak = 420;
inline constexpr unsigned CheckPasswordTooLong = 421;
inline constexpr unsigned CheckPasswordEmpty = 422;
inline constexpr unsigned CheckInterrupted = 423;
inline constexpr unsigned CheckInternalFailure = 424;
// Asked at a terminal, once, without echo.
inline constexpr unsigned CheckPasswordPrompt = 425;
inline constexpr unsigned CheckMailboxTooLong = 426;
inline constexpr unsigned CheckCannotWrite = 427;
// Why web mail did not answer as monitoring asks it: with an HTTP status
// line to a HEAD request.
inline constexpr unsigned WhyNoHttpAnswer = 428;
inline constexpr unsigned WhyNotHttp = 429;
// A password given as UTF-16 text: on standard input, in the password file.
inline constexpr unsigned CheckPasswordUtf16 = 430;
inline constexpr unsigned CheckPasswordFileUtf16 = 431;
// Why the file of --output was not written, its path first.
inline constexpr unsigned CheckOutputNoFolder = 432;
inline constexpr unsigned CheckOutputLink = 433;
inline constexpr unsigned CheckOutputNotRegular = 434;
inline constexpr unsigned CheckOutputFailed = 435;
}  // namespace TextId

struct BuiltInTextEntry {
    unsigned Id;
    std::string_view Text;
};

// The built-in English text of a string id; "" for an id without one.
std::string_view BuiltInText(unsigned id);
// Every built-in text, by rising id: what the Windows build's string table
// is made from.
std::span<const BuiltInTextEntry> BuiltInTexts();

}  // namespace bootwell
