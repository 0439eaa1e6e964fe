#include "app/cli/Unattended.h"

#include "app/check/CheckCommand.h"
#include "app/host/BackgroundWork.h"
#include "app/host/InterruptSignals.h"
#include "app/host/PasswordInput.h"
#include "app/host/PlainLineEnds.h"
#include "app/host/RunInterrupt.h"
#include "app/host/StreamText.h"
#include "app/host/Terminal.h"
#include "app/report/CheckState.h"
#include "app/report/OutcomeJson.h"
#include "app/report/Reasons.h"
#include "app/report/ReportLines.h"
#include "app/report/StreamView.h"
#include "app/run/SetupRun.h"
#include "app/run/UndoCommand.h"
#include "app/setup/InstallEntry.h"
#include "app/texts/DisplayTexts.h"
#include "app/texts/StringTable.h"
#include "app/texts/Version.h"
#include "install/ServerInstall.h"
#include "net/SocketLayer.h"
#include "path/FilePath.h"
#include "store/files/PlatformFile.h"
#include "store/files/ServerFileNames.h"
#include "text/ListText.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view Program = ProgramName;

// A report that did not arrive is a failed run, not a success.
int Delivered(std::FILE* out, std::FILE* err, const DisplayTexts& texts, int exitCode)
{
    return Arrived(out, err, texts) ? exitCode : ExitRunFailed;
}

// Visits a variant with one lambda for each of its types.
template <typename... Each>
struct Overloaded : Each... {
    using Each::operator()...;
};

// A line of the program's own on standard error.
void Say(std::FILE* err, std::string_view text) { WriteLine(err, std::string(Program) + ": " + std::string(text)); }

int SayWrongArguments(std::string_view error, std::FILE* err)
{
    Say(err, std::string(error) + " (see " + std::string(Program) + " --help)");
    return ExitUsage;
}

int SaySocketsFailed(std::FILE* err)
{
    // As at the dialog's start: the built-in text, before any language file.
    WriteLine(err, BuiltInText(TextId::SocketError));
    return ExitRunFailed;
}

// Where a wizard run as root works on no installation, the line that says
// why: nothing was read.
int SayEntryRefused(std::FILE* err, const EntryRefusal& refused)
{
    Say(err, EntryRefusedLine(refused));
    return ExitRunFailed;
}

int RunUndo(const UndoOptions& options, std::FILE* out, std::FILE* err)
{
    const SocketLayer sockets;
    if (!sockets.Started()) {
        return SaySocketsFailed(err);
    }
    const InstallEntry entry(options.InstallDir);
    if (entry.Refused()) {
        return SayEntryRefused(err, *entry.Refused());
    }
    const InstallContext& context = entry.Context();
    const DisplayTexts texts(DisplayTexts::LanguageFilePath(context));
    // It says itself what became of its lines, which tell what it restored.
    return RunUndoCommand(context.InstallDir, texts, out, err, {options.Run, options.Json});
}

int SayInterrupted(std::FILE* err, const SetupOutcome& outcome, int exitCode)
{
    WriteLine(err, InterruptedLine(outcome));
    return exitCode;
}

// Where none of the server's files is, there is no server to set up: a run
// would only report every change failed and every service silent. The line
// that says so, naming the folder and how it was found; nothing where a
// file is there.
std::optional<std::string> NoServerLine(const InstallContext& context, const DisplayTexts& texts)
{
    const std::string& installDir = context.InstallDir;
    for (const std::string_view file : ServerFileNames) {
        if (FileExists(PathIn(installDir, file))) {
            return std::nullopt;
        }
    }
    const std::string folder = WithoutTrailingSeparators(installDir);
    std::string line(Program);
    // How the folder was found says where to look: --install-dir, the
    // registry, or where bootwell was copied to.
    line.append(": no Bellwick server in ").append(folder).append(" (");
    line.append(texts.LoadText(RowOf(InstallFoundReasons(), context.Found).Text)).append("): ");
    line.append(AndListed(ServerFileNames));
    line.append(" are missing; nothing was changed");
    return line;
}

// Why the form cannot be used: the options' rules in the command line's
// words, the others in the dialog's, then the option at fault and the rule
// it breaks, which the dialog's message does not name.
void SayFormFault(const FormFault& fault, const SetupForm& typed, const DisplayTexts& texts, std::FILE* err)
{
    if (const std::optional<std::string> words = FormFaultOptionMessage(texts, fault)) {
        Say(err, *words);
        return;
    }
    WriteLine(err, FormFaultMessage(texts, fault));
    if (const std::optional<FieldRule> field = FormFaultFieldRule(texts, fault, typed, FormFace::CommandLine)) {
        Say(err, FieldRuleLine(*field, typed));
    }
}

// The form from the options and the password on `in`, checked as the
// dialog checks it; nothing, with the reason on `err`, when it cannot be used.
std::optional<CheckedForm> TakeForm(const RunOptions& options, const DisplayTexts& texts, std::FILE* in, std::FILE* err,
                                    const RunInterrupt& interrupt)
{
    SetupForm form;
    form.MailboxName = options.Mailbox;
    form.DomainName = options.Domain;
    form.CloseOpenRelay = !options.OpenRelay;
    // No password is asked for names that cannot be used.
    if (const std::optional<FormFault> fault = CheckNameLengths(form.MailboxName, form.DomainName)) {
        SayFormFault(*fault, form, texts, err);
        return std::nullopt;
    }
    std::optional<Passwords> passwords =
        ReadPasswords(in, err, texts.LoadText(TextId::CheckPasswordPrompt),
                      texts.LoadText(TextId::ConfirmPasswordPrompt), [&interrupt] { return interrupt.Raised(); });
    // An interrupt at the prompt ends the input too; it is not the reason.
    if (interrupt.Raised()) {
        return std::nullopt;
    }
    const PasswordLine::Fault problem = passwords ? passwords->Problem : PasswordLine::Fault::NoInput;
    if (const std::optional<std::string> fault = PasswordLineFault(texts, problem, std::nullopt)) {
        Say(err, *fault);
        return std::nullopt;
    }
    form.Password = std::move(passwords->Password);
    form.ConfirmPassword = std::move(passwords->Confirmation);
    std::variant<CheckedForm, FormFault> checked = CheckForm(form);
    if (const FormFault* fault = std::get_if<FormFault>(&checked)) {
        SayFormFault(*fault, form, texts, err);
        return std::nullopt;
    }
    CheckedForm taken = std::get<CheckedForm>(std::move(checked));
    taken.SetExistingPassword = options.UpdatePassword;
    return taken;
}

}  // namespace

std::string_view VersionText() { return "bootwell " BOOTWELL_VERSION " (build " BOOTWELL_BUILD ")"; }

std::optional<Passwords> ReadPasswords(std::FILE* in, std::FILE* prompt, std::string_view question,
                                       std::string_view again, const std::function<bool()>& stop)
{
    const std::optional<PasswordLine> first = ReadPassword(in, prompt, question, stop);
    if (!first || first->Problem == PasswordLine::Fault::NoInput) {
        return std::nullopt;
    }
    if (first->Problem != PasswordLine::Fault::None) {
        return Passwords{{}, {}, first->Problem};
    }
    // A line piped in is meant as typed twice.
    if (!IsTerminal(in)) {
        return Passwords{first->Text, first->Text, PasswordLine::Fault::None};
    }
    const std::optional<PasswordLine> second = AskPassword(in, prompt, again, stop);
    if (second && second->Problem != PasswordLine::Fault::None && second->Problem != PasswordLine::Fault::NoInput) {
        return Passwords{{}, {}, second->Problem};
    }
    return Passwords{first->Text, second ? second->Text : std::string(), PasswordLine::Fault::None};
}

int RunCommandLine(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out, std::FILE* err)
{
    return std::visit(Overloaded{
                          [&](const RunOptions& options) { return RunUnattended(options, in, out, err); },
                          [&](const CheckOptions& options) { return RunCheckCommand(options, in, out, err); },
                          [&](const UndoOptions& options) { return RunUndo(options, out, err); },
                          [&](const HelpOptions& help) {
                              WriteText(out, help.ForCheck ? CheckUsageText() : UsageText());
                              return Delivered(out, err, DisplayTexts({}),
                                               help.ForCheck ? ExitCodeOf(CheckState::Unknown) : ExitSucceeded);
                          },
                          [&](const VersionOptions& version) {
                              WriteLine(out, VersionText());
                              return Delivered(out, err, DisplayTexts({}),
                                               version.ForCheck ? ExitCodeOf(CheckState::Unknown) : ExitSucceeded);
                          },
                          // The dialog is opened by the program's main, before it comes here.
                          [&](const DialogOptions&) {
                              return SayWrongArguments("--dns-server opens the dialog, which this program cannot show",
                                                       err);
                          },
                          [&](const WrongArguments& wrong) { return SayWrongArguments(wrong.Error, err); },
                          [&](const RefusedCheck& refused) {
                              return RefuseCheckArguments(refused.Error, refused.Format, refused.Output, out, err);
                          },
                      },
                      ParseArguments(arguments));
}

std::string InterruptedLine(const SetupOutcome& outcome)
{
    std::string line(Program);
    if (outcome.DryRun || outcome.Changed.empty()) {
        return line.append(": interrupted; nothing was changed");
    }
    line.append(": interrupted after saving ");
    for (std::size_t i = 0; i < outcome.Changed.size(); ++i) {
        if (i > 0) {
            line.append(i + 1 == outcome.Changed.size() ? " and " : ", ");
        }
        line.append(outcome.Changed[i].File);
    }
    line.append("; ").append(Program).append(" --undo takes that back (the files as they were are kept in ");
    return line.append(outcome.BackupFolder).append(")");
}

int EndIfInterrupted(int exitCode)
{
    if (RunInterrupt::IsExitOfOne(exitCode) || WorksLeftBehind() > 0) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

int RunUnattended(const RunOptions& options, std::FILE* in, std::FILE* out, std::FILE* err)
{
    const SocketLayer sockets;
    if (!sockets.Started()) {
        return SaySocketsFailed(err);
    }
    const InstallEntry entry(options.InstallDir);
    if (entry.Refused()) {
        return SayEntryRefused(err, *entry.Refused());
    }
    const InstallContext& context = entry.Context();
    const DisplayTexts texts(DisplayTexts::LanguageFilePath(context));
    if (const std::optional<std::string> noServer = NoServerLine(context, texts)) {
        WriteLine(err, *noServer);
        // A script that asked for JSON reads why from it too.
        if (!options.Json) {
            return ExitRunFailed;
        }
        WriteUtf8(out, NoServerJson(options.DryRun, context.InstallDir, context.Found, *noServer));
        return Delivered(out, err, texts, ExitRunFailed);
    }
    // From here on Ctrl-C and SIGTERM end the run between its saves, never
    // in the middle of one, and do not wait for a silent service.
    RunInterrupt interrupt;
    const InterruptSignals signals(interrupt);
    const std::optional<CheckedForm> form = TakeForm(options, texts, in, err, interrupt);
    if (!form) {
        return interrupt.Raised() ? SayInterrupted(err, SetupOutcome{}, interrupt.ExitCode()) : ExitUsage;
    }

    SetupEnvironment environment = SetupEnvironment::For(
        context, options.TimeoutSeconds, options.NoDns ? DnsChoice::None() : DnsChoice::Asking(options.DnsServer));
    environment.Interrupt = &interrupt;
    if (options.RoundTrip) {
        environment.RoundTrip = SetupEnvironment::RoundTripWith(MailRoundTrip(options.TimeoutSeconds));
    }
    // The wait is shown only to someone watching: a script's log gets none of it.
    StreamView view(options.Json ? nullptr : out, IsTerminal(err) ? err : nullptr);
    SetupRun run(environment, texts, view);
    const SetupOutcome outcome = options.DryRun ? run.Preview(*form) : run.Run(*form);
    if (outcome.Interrupted) {
        std::fflush(out);
        return SayInterrupted(err, outcome, interrupt.ExitCode());
    }
    if (options.Json) {
        const std::string json = OutcomeJson(*form, outcome);
        WritePlainLineEnds(out);
        WriteUtf8(out, json);
    } else if (!options.DryRun) {
        // Which installation the run worked on, and why that one: after the
        // report, which the JSON and the Ansible module carry without it
        // (they have installDir), and no note, which the module would warn
        // of. The dry run's summary says it already.
        WriteLine(out, "");
        WriteLine(out, InstallationLine(texts, context.InstallDir, context.Found));
    }
    return Delivered(out, err, texts, outcome.Succeeded() ? ExitSucceeded : ExitRunFailed);
}

}  // namespace bootwell
