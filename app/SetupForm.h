#pragma once

#include "app/DomainName.h"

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

// Why a form cannot be used: the id of the message the dialog shows and,
// when the domain is at fault, the rule it breaks.
struct FormFault {
    unsigned Message = 0;
    std::optional<DomainRule> Domain;

    bool operator==(const FormFault&) const = default;
};

// The one form check of every face. Trims both names in place (the run
// uses the trimmed values) and turns a domain typed outside ASCII (in
// UTF-8) into its ASCII (IDNA) form, then checks the rules in order. The
// first failing rule, or nullopt when the form may be used.
std::optional<FormFault> ValidateForm(SetupForm& form);

// The domain as the server's tables and the name service take it: typed
// outside ASCII (in UTF-8), it is turned into its ASCII form in place.
// The first rule of DomainRule that it breaks, or nullopt.
std::optional<DomainRule> CheckDomainName(std::string& domain);

// Letters, digits, '.', '_' and '-' in ASCII, anywhere.
bool IsValidMailboxName(std::string_view name);
// Letters, digits, '.' and '-' in ASCII; neither '.' nor '-' first or last.
bool IsValidDomainName(std::string_view name);

}  // namespace bootwell
