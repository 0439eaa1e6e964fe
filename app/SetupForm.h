#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bootwell {

// What the administrator typed into the dialog.
struct SetupForm {
    static constexpr std::size_t NameLimit = 64;
    static constexpr std::size_t PasswordLimit = 32;

    std::string MailboxName;
    std::string DomainName;
    std::string Password;
    std::string ConfirmPassword;
    int CloseOpenRelay = 1;
};

// Trims both names in place (the run uses the trimmed values) and turns a
// domain typed outside ASCII into its ASCII (IDNA) form, then checks the
// rules in order. The id of the first failing rule's message, or nullopt
// when the form may be used.
std::optional<unsigned> ValidateForm(SetupForm& form);

// Letters, digits, '.', '_' and '-' in ASCII, anywhere.
bool IsValidMailboxName(std::string_view name);
// Letters, digits, '.' and '-' in ASCII; neither '.' nor '-' first or last.
bool IsValidDomainName(std::string_view name);

}  // namespace bootwell
