#pragma once

#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace bootwell {

class DisplayTexts;

// What the report and the check say of a probe and of a sign-in, in the
// texts of the language file's [InitResult].

// What the report shows at most of a text from the network.
inline constexpr std::size_t ShownDetailLimit = 80;

// What came from the network or another process, shown only as printable
// ASCII and never used as a format: the detail and the port's holder of a
// probe, the answer and the reason of a sign-in.
ProbeResult FitToShow(ProbeResult result);
SignInResult FitToShow(SignInResult result);

// Why a service did not answer: "SMTP 127.0.0.1:25: nothing listens there
// (connection refused)." with the port's holder where it is known.
std::string ReasonLine(const DisplayTexts& texts, std::string_view label, std::string_view host, int port,
                       const ProbeResult& result);

// How a sign-in at "pop3" or "smtp" went: "POP3 127.0.0.1:110: signed in."
std::string SignInLine(const DisplayTexts& texts, std::string_view service, std::string_view label,
                       std::string_view host, int port, const SignInResult& result);

}  // namespace bootwell
