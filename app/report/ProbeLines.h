#pragma once

#include "app/setup/ServiceSweep.h"
#include "probe/ProbeResult.h"

#include <string>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// What the report and the check say of a probe and of a sign-in, in the
// texts of the language file's [InitResult].

// Why a service did not answer: "SMTP 127.0.0.1:25: nothing listens there
// (connection refused)." with the port's holder where it is known.
std::string ReasonLine(const DisplayTexts& texts, std::string_view label, std::string_view host, int port,
                       const ProbeResult& result);

// How a sign-in that was tried went: "POP3 127.0.0.1:110: signed in."
std::string SignInLine(const DisplayTexts& texts, const SignInFinding& signIn);

}  // namespace bootwell
