#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bootwell {

// The program's arguments:
//   bootwell --unattended --mailbox NAME --domain DOMAIN [--open-relay]
//            [--timeout SECONDS] [--dry-run] [--json]
//   bootwell --undo
//   bootwell -h | --help | --version
struct UnattendedOptions {
    static constexpr int DefaultTimeoutSeconds = 120;
    static constexpr int MaxTimeoutSeconds = 120;

    bool Help = false;
    bool Version = false;
    bool Unattended = false;
    bool OpenRelay = false;
    bool Json = false;
    bool DryRun = false;
    bool Undo = false;
    std::string Mailbox;
    std::string Domain;
    // What each network stage of a run may take as a whole: the probes,
    // then the sign-ins.
    int TimeoutSeconds = DefaultTimeoutSeconds;
};

struct ParsedArguments {
    std::optional<UnattendedOptions> Options;
    std::string Error;  // names the wrong argument when options is empty
};

// An option's value is the next argument or follows '=' in the same one
// (--mailbox=admin). The next argument is never taken for a value when it
// is an option itself (begins with "--", or is -h): "--mailbox --dry-run"
// lacks the mailbox instead of naming one "--dry-run". An empty value is
// refused, and so is an option given twice.
ParsedArguments ParseArguments(std::span<const std::string_view> arguments);

std::string_view UsageText();

}  // namespace bootwell
