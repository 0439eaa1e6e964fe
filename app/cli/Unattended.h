#pragma once

#include "app/cli/CommandLine.h"
#include "app/host/PasswordInput.h"
#include "app/host/ProgramConventions.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bootwell {

struct SetupOutcome;

// The Setup run without a display, for scripts and servers without one
// (the arguments: CommandLine.h). The password comes from standard input,
// the report goes to standard output with plain line ends, or with --json
// one JSON object in its place. --dry-run shows what the run would change
// and changes nothing; --undo takes back the newest run kept in
// bootwell-backup/.

std::string_view VersionText();

// The password and its confirmation: one line of the stream used as both,
// or, at a terminal, two answers asked for without echo (the first with
// `question`, the second with `again`), each read as ReadPassword reads it. Nothing when the input ends before the
// (first) answer: no password was given at all, which an empty line is not; nor when `stop` ends the wait for an
// answer. A line that cannot be a password (too long, UTF-16) is refused with its Problem, and no other is asked for.
struct Passwords {
    std::string Password;
    std::string Confirmation;
    PasswordLine::Fault Problem = PasswordLine::Fault::None;
};
std::optional<Passwords> ReadPasswords(
    std::FILE* in, std::FILE* prompt, std::string_view question, std::string_view again,
    const std::function<bool()>& stop = [] { return false; });

// Runs Setup without a display, or with --dry-run shows what it would do,
// and returns the process's exit code. It starts the socket layer itself;
// when that fails it says so and gives 1.
int RunUnattended(const RunOptions& options, std::FILE* in, std::FILE* out, std::FILE* err);

// The program's arguments (without its name) read and run as above; a
// wrong argument is named on err with exit code 2.
int RunCommandLine(std::span<const std::string_view> arguments, std::FILE* in, std::FILE* out, std::FILE* err);

// What a run that was interrupted says on standard error: what it saved,
// which --undo takes back, or that it changed nothing.
std::string InterruptedLine(const SetupOutcome& outcome);

// What a program's main does with the exit code of RunCommandLine: one of
// an interrupt (RunInterrupt), or any code once work was left behind
// (WorksLeftBehind), ends the process here and now, the streams flushed.
// An interrupted run or check may leave a probe or sign-in behind on a
// thread of its own, still waiting on its socket, which must not meet the
// destructors that end a process as usual. Otherwise the code is given
// back.
int EndIfInterrupted(int exitCode);

}  // namespace bootwell
