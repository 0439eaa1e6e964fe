#pragma once

#include "probe/MailboxSignIn.h"
#include "probe/ProbeResult.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace bootwell {

// A service and a sign-in as --json gives them, in a run's outcome and in
// the check's.

// {"name", "host", "port", "answered"}, and for a service that did not
// answer its "reason", and "detail" and "heldBy": {"name", "pid"} where
// they are known.
nlohmann::ordered_json ServiceJson(std::string_view name, std::string_view host, int port, const ProbeResult& result);

// {"service", "host", "port", "outcome"}, with the server's "answer" of a
// refusal (or "answerWithheld": true), and the "reason" and "detail" of a
// sign-in that got no answer.
nlohmann::ordered_json SignInJson(std::string_view service, std::string_view host, int port,
                                  const SignInResult& result);

}  // namespace bootwell
