#include "app/check/CheckCommand.h"

#include "app/check/CheckJson.h"
#include "app/check/CheckJudge.h"
#include "app/check/HealthCheck.h"
#include "app/check/PluginOutput.h"
#include "app/check/PrometheusOutput.h"
#include "app/host/InterruptSignals.h"
#include "app/host/OutputFile.h"
#include "app/host/PasswordFile.h"
#include "app/host/PasswordInput.h"
#include "app/host/PlainLineEnds.h"
#include "app/host/RunInterrupt.h"
#include "app/host/StreamText.h"
#include "app/host/Terminal.h"
#include "app/report/ReportLines.h"
#include "app/setup/InstallEntry.h"
#include "app/setup/SetupForm.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "install/SystemConfig.h"
#include "net/SocketLayer.h"
#include "path/FilePath.h"
#include "store/files/TextFile.h"
#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "text/AsciiText.h"
#include "text/SecondsText.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <variant>

namespace bootwell {

namespace {

std::string Output(const CheckOptions& options, const CheckOutcome& outcome)
{
    switch (options.Format) {
    case CheckFormat::Json:
        return CheckJson(outcome);
    case CheckFormat::Prometheus:
        return PrometheusOutput(outcome);
    case CheckFormat::Plugin:
        break;
    }
    return PluginOutput(outcome);
}

// What programs read ends its lines as its format has them on every
// platform.
int Deliver(const CheckOptions& options, const CheckOutcome& outcome, const DisplayTexts& texts, std::FILE* out,
            std::FILE* err)
{
    const std::string text = Output(options, outcome);
    if (options.Format != CheckFormat::Plugin) {
        WritePlainLineEnds(out);
    }
    WriteUtf8(out, text);
    return ExitCodeOf(Arrived(out, err, texts) ? outcome.State : CheckState::Unknown);
}

// A limit of --warning or --critical as it would be given.
std::string LimitsText(const DisplayTexts& texts, const std::optional<TimeRange>& services,
                       const std::array<std::optional<TimeRange>, ServerServices.size()>& perService,
                       const std::optional<TimeRange>& delivery)
{
    const std::string text = CheckLimitsText(services, perService, delivery);
    return text.empty() ? texts.LoadText(TextId::CheckNotGiven) : text;
}

std::string JudgedBy(const DisplayTexts& texts, const CheckOptions& options)
{
    const CheckThresholds& limits = options.Thresholds;
    return texts.Format(
        TextId::CheckJudgedBy,
        {std::to_string(options.TimeoutSeconds),
         LimitsText(texts, limits.Warning, limits.ServiceWarning, limits.DeliveryWarning),
         LimitsText(texts, limits.Critical, limits.ServiceCritical, limits.DeliveryCritical),
         std::to_string(limits.CertificateDays) + "," + std::to_string(limits.CertificateCriticalDays)});
}

std::string OutputFault(const DisplayTexts& texts, const std::string& path, const OutputWrite& written)
{
    const std::string& shown = path;
    switch (written.Problem) {
    case OutputProblem::NoFolder:
        return texts.Format(TextId::CheckOutputNoFolder, {shown, FolderOf(path)});
    case OutputProblem::Link:
        return texts.Format(TextId::CheckOutputLink, {shown});
    case OutputProblem::NotRegular:
        return texts.Format(TextId::CheckOutputNotRegular, {shown});
    case OutputProblem::None:
    case OutputProblem::Failed:
        break;
    }
    return texts.Format(TextId::CheckOutputFailed, {shown, written.System.SystemMessage()});
}

// To the file of --output, where given, and else to `out`. A check that
// cannot leave its result where monitoring reads it says why where it was
// started (the journal of a timer's run, the plugin's own output), as a
// check that could not tell: the file keeps the last whole result, which
// only the file's age then shows to be old.
int Print(const CheckOptions& options, const CheckOutcome& outcome, const DisplayTexts& texts, std::FILE* out,
          std::FILE* err)
{
    if (!options.Output) {
        return Deliver(options, outcome, texts, out, err);
    }
    const OutputWrite written = OutputFile::Write(*options.Output, Output(options, outcome));
    if (written) {
        return ExitCodeOf(outcome.State);
    }
    return Deliver(options, CheckOutcome::Unknown(OutputFault(texts, *options.Output, written)), texts, out, err);
}

// The installation's system.cfg must be there to be read: without it there
// is no server to check, and the default ports would be probed instead.
std::optional<std::string> SystemConfigMissing(const DisplayTexts& texts, const std::string& installDir)
{
    const std::string path = PathIn(installDir, SystemConfig::FileName);
    const FileProblem problem = ReadTextFile(path).Problem;
    if (problem.Error == FileError::Missing) {
        return texts.Format(TextId::CheckNoSystemConfig, {FolderOf(path), SystemConfig::FileName});
    }
    // Nor is one that is too large to read, or that a link another account
    // made stands for: the default ports would be probed in its place.
    if (problem.Error == FileError::TooLarge || problem.Refused) {
        return NotSavedReason(texts, NotSavedFile{SystemConfig::FileName, problem});
    }
    // A file that is there but no configuration is read as a run reads it.
    if (problem && problem.SystemCode != 0) {
        return texts.Format(TextId::CheckSystemConfigUnreadable, {SystemConfig::FileName, problem.SystemMessage()});
    }
    return std::nullopt;
}

// Why the mailbox or the domain cannot be as the tables hold them, with
// the option at fault and its rule.
std::string NameFault(const DisplayTexts& texts, const FormFault& fault, std::string_view typedMailbox,
                      std::string_view typedDomain)
{
    if (fault.Rule == FormRule::MailboxTooLong) {
        return texts.Format(TextId::CheckMailboxTooLong, {std::to_string(SetupForm::NameLimit)});
    }
    std::string message = FormFaultMessage(texts, fault);
    SetupForm typed;
    typed.MailboxName = typedMailbox;
    typed.DomainName = typedDomain;
    if (const std::optional<FieldRule> field = FormFaultFieldRule(texts, fault, typed, FormFace::CommandLine)) {
        message.append(" ").append(FieldRuleLine(*field, typed));
    }
    return message;
}

std::string PasswordFileFault(const DisplayTexts& texts, const std::string& shown, const PasswordFileRead& read)
{
    switch (read.Problem) {
    case PasswordFileProblem::NotRegular:
        return texts.Format(TextId::CheckPasswordFileNotRegular, {shown});
    case PasswordFileProblem::ModeOpen:
        return texts.Format(TextId::CheckPasswordFileModeOpen, {shown, read.Detail});
    case PasswordFileProblem::OtherOwner:
        return texts.Format(TextId::CheckPasswordFileOtherOwner, {shown, read.Detail});
    case PasswordFileProblem::AccessListOpen:
        return texts.Format(TextId::CheckPasswordFileAclOpen, {shown, read.Detail});
    case PasswordFileProblem::None:
    case PasswordFileProblem::Unreadable:
        break;
    }
    return texts.Format(TextId::CheckPasswordFileUnreadable, {shown, read.Detail});
}

// Why the line read cannot be the password; nothing when it can. `file`
// names the password file it came from, if any.
std::optional<std::string> PasswordFault(const DisplayTexts& texts, const PasswordLine& line,
                                         const std::optional<std::string>& file)
{
    if (std::optional<std::string> fault = PasswordLineFault(texts, line.Problem, file)) {
        return fault;
    }
    if (line.Text.find('\0') != std::string::npos) {
        return texts.LoadText(TextId::CheckPasswordNulByte);
    }
    if (line.Text.find_first_of("\r\n") != std::string::npos) {
        return texts.LoadText(TextId::CheckPasswordLineBreak);
    }
    if (line.Text.empty()) {
        return texts.LoadText(TextId::CheckPasswordEmpty);
    }
    return std::nullopt;
}

// The password, read once and never confirmed: from the file, or one line
// of standard input; or why there is none to use. `asked` tells whether it
// was asked for at a terminal.
std::optional<std::string> TakePassword(const DisplayTexts& texts, const CheckOptions& options, std::FILE* in,
                                        std::FILE* err, const RunInterrupt* interrupt, std::string& password,
                                        bool& asked)
{
    PasswordLine line;
    std::optional<std::string> file;
    if (options.PasswordFile) {
        file = *options.PasswordFile;
        const PasswordFileRead read = PasswordFile::Read(*options.PasswordFile);
        if (read.Problem != PasswordFileProblem::None) {
            return PasswordFileFault(texts, *file, read);
        }
        line = read.Line;
    } else {
        asked = IsTerminal(in);
        line = ReadPassword(in, err, texts.LoadText(TextId::CheckPasswordPrompt), [interrupt] {
                   return interrupt != nullptr && interrupt->Raised();
               }).value_or(PasswordLine{{}, PasswordLine::Fault::NoInput});
    }
    if (std::optional<std::string> fault = PasswordFault(texts, line, file)) {
        return fault;
    }
    password = std::move(line.Text);
    return std::nullopt;
}

// The mailbox's login name as the server's tables keep it, with the primary
// domain as domain.cfg names it now.
std::string LoginName(const std::string& installDir, const std::string& mailbox, const std::string& domain)
{
    return MailboxTable::Login(PrimaryDomain(DomainTable(installDir).ReadPrimaryDomain()), mailbox, domain);
}

bool Interrupted(const CheckEnvironment& environment)
{
    return environment.Interrupt != nullptr && environment.Interrupt->Raised();
}

// The parts asked for that lack what they check: each UNKNOWN, saying so.
void AddUngiven(const CheckOptions& options, CheckOutcome& outcome)
{
    if (!options.Only) {
        return;
    }
    const bool noDomain = !options.NoDns && options.Domain.empty();
    for (const auto& [part, missing, why] :
         {std::tuple{CheckPart::SignIns, options.Mailbox.empty(), TextId::CheckSignInsUntold},
          {CheckPart::Dns, options.NoDns, TextId::CheckDnsTurnedOff},
          {CheckPart::Dns, noDomain, TextId::CheckDnsUntold},
          {CheckPart::Delivery, !options.RoundTrip, TextId::CheckDeliveryUntold}}) {
        if (options.Only->Has(part) && missing) {
            outcome.Untold.push_back({part, why, {}, {}, 0, {}});
        }
    }
}

// What the check found, or why it could not tell.
CheckOutcome Gather(const CheckOptions& options, const CheckEnvironment& environment, const DisplayTexts& texts,
                    std::FILE* in, std::FILE* err)
{
    // For a password typed at a terminal the whole check counts from the
    // moment it was typed.
    auto started = environment.Started.value_or(SocketClock::now());
    const std::string& installDir = environment.InstallDir;
    if (const std::optional<std::string> missing = SystemConfigMissing(texts, installDir)) {
        return CheckOutcome::Unknown(*missing);
    }
    std::variant<CheckedNames, FormFault> checked = CheckNames(options.Mailbox, options.Domain);
    if (const FormFault* fault = std::get_if<FormFault>(&checked)) {
        return CheckOutcome::Unknown(NameFault(texts, *fault, options.Mailbox, options.Domain));
    }
    CheckedNames& names = std::get<CheckedNames>(checked);
    HealthCheckRequest request;
    request.Only = options.Only;
    // A part that signs in nowhere needs no password: a definition may
    // give the mailbox to each part alike.
    const bool signsIn = Includes(options.Only, CheckPart::SignIns) || Includes(options.Only, CheckPart::Delivery);
    if (!names.MailboxName.empty() && signsIn) {
        bool asked = false;
        const std::optional<std::string> fault =
            TakePassword(texts, options, in, err, environment.Interrupt, request.Password, asked);
        // An interrupt ends the wait for input too; that is not the reason.
        if (Interrupted(environment)) {
            return CheckOutcome::Unknown(texts.LoadText(TextId::CheckInterrupted));
        }
        if (fault) {
            return CheckOutcome::Unknown(*fault);
        }
        if (asked) {
            started = SocketClock::now();
        }
        request.Login = LoginName(installDir, names.MailboxName, names.Domain ? names.Domain->Ascii() : std::string());
        if (options.RoundTrip && names.Domain) {
            request.RoundTripTo = names.MailboxName + "@" + names.Domain->Ascii();
        }
    }
    request.LocalDomain = names.Domain ? names.Domain->Ascii() : DomainTable(installDir).ReadPrimaryDomain();
    if (!options.NoDns && Includes(options.Only, CheckPart::Dns)) {
        request.Domain = std::move(names.Domain);
    }
    const auto deadline = started + NetworkTime(options.TimeoutSeconds);
    ServiceProbe probe(options.TimeoutSeconds, environment.Resolver);
    probe.LimitTo(deadline).AskingWeb(ServiceProbe::WebAnswer::HttpStatus);
    MailboxSignIn signIn(options.TimeoutSeconds, environment.Resolver);
    signIn.LimitTo(deadline);
    SetupEnvironment sweep = environment;
    sweep.Probe = SetupEnvironment::ProbeWith(std::move(probe));
    sweep.SignIn = SetupEnvironment::SignInWith(std::move(signIn));
    RelayProbe relay(options.TimeoutSeconds, environment.Resolver);
    sweep.Relay = SetupEnvironment::RelayWith(std::move(relay.LimitTo(deadline)));
    if (options.RoundTrip) {
        MailRoundTrip roundTrip(options.TimeoutSeconds, environment.Resolver);
        sweep.RoundTrip = SetupEnvironment::RoundTripWith(std::move(roundTrip.LimitTo(deadline)));
    }
    // DNS too ends by the deadline, and within DnsCheck::LongestWait.
    sweep.Dns = [machine = environment.Machine, server = options.DnsServer, deadline](std::string_view asked) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now());
        return DnsCheck::Run(
            asked, machine, server,
            std::clamp<std::chrono::milliseconds>(left, std::chrono::milliseconds(0), DnsCheck::LongestWait));
    };
    std::optional<CheckOutcome> outcome = GatherHealth(sweep, request);
    if (!outcome) {
        return CheckOutcome::Unknown(texts.LoadText(TextId::CheckInterrupted));
    }
    AddUngiven(options, *outcome);
    JudgeCheck(texts, options.Thresholds, *outcome);
    if (options.Verbosity > 0) {
        outcome->Detail.push_back(JudgedBy(texts, options));
    }
    return std::move(*outcome);
}

}  // namespace

CheckEnvironment CheckEnvironment::For(const InstallContext& context)
{
    CheckEnvironment environment;
    environment.InstallDir = context.InstallDir;
    environment.HostAddress = context.HostAddress;
    environment.LanguageFile = DisplayTexts::LanguageFilePath(context);
    environment.Machine = ThisMachine::Local(context.HostName);
    return environment;
}

int RunCheck(const CheckOptions& options, const CheckEnvironment& environment, std::FILE* in, std::FILE* out,
             std::FILE* err)
{
    const DisplayTexts texts(environment.LanguageFile);
    CheckOutcome outcome;
    try {
        outcome = Gather(options, environment, texts, in, err);
    } catch (const std::exception& failure) {
        outcome = CheckOutcome::Unknown(texts.Format(TextId::CheckInternalFailure, {failure.what()}));
    }
    try {
        return Print(options, outcome, texts, out, err);
    } catch (const std::bad_alloc& failure) {
        // Said in the built-in texts, which need no memory of their own.
        return RefuseCheck(DisplayTexts({}).Format(TextId::CheckInternalFailure, {failure.what()}), options.Format,
                           options.Output, out, err);
    }
}

int RunCheckCommand(const CheckOptions& options, std::FILE* in, std::FILE* out, std::FILE* err)
{
    // The scheduler that runs the check counts from its start: so does the
    // check, looking up this machine's address among it.
    const auto started = SocketClock::now();
    const SocketLayer sockets;
    if (!sockets.Started()) {
        return RefuseCheck(BuiltInText(TextId::SocketError), options.Format, options.Output, out, err);
    }
    // Ctrl-C, SIGTERM and SIGHUP (Ctrl-Break too on Windows) end the check at once,
    // with its line: a check killed by them would say nothing at all.
    RunInterrupt interrupt;
    const InterruptSignals signals(interrupt);
    const InstallEntry entry(options.InstallDir);
    if (entry.Refused()) {
        return RefuseCheck(EntryRefusedLine(*entry.Refused()), options.Format, options.Output, out, err);
    }
    CheckEnvironment environment = CheckEnvironment::For(entry.Context());
    environment.Interrupt = &interrupt;
    environment.Started = started;
    return RunCheck(options, environment, in, out, err);
}

int RefuseCheck(std::string_view why, CheckFormat format, const std::optional<std::string>& output, std::FILE* out,
                std::FILE* err)
{
    // Before the installation is known, so in the built-in texts.
    const DisplayTexts builtIn({});
    CheckOptions form;
    form.Format = format;
    form.Output = output;
    return Print(form, CheckOutcome::Unknown(std::string(why)), builtIn, out, err);
}

int RefuseCheckArguments(std::string_view why, CheckFormat format, const std::optional<std::string>& output,
                         std::FILE* out, std::FILE* err)
{
    const DisplayTexts builtIn({});
    CheckOptions form;
    form.Format = format;
    form.Output = output;
    CheckOutcome refused = CheckOutcome::Unknown(std::string(why));
    refused.ArgumentsRefused = true;
    return Print(form, refused, builtIn, out, err);
}

}  // namespace bootwell
