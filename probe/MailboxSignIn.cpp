#include "probe/MailboxSignIn.h"

#include "probe/Endpoint.h"
#include "probe/MailConversation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {

namespace {

SignInResult Pop3Dialogue(MailConversation& talk, std::string_view login, std::string_view password)
{
    const Turn greeting = talk.Greeting();
    if (!greeting.Says(MailConversation::Pop3Ok)) {
        return talk.Stop(greeting);
    }
    return talk.Run({{"USER " + std::string(login), MailConversation::Pop3Ok},
                     {"PASS " + std::string(password), MailConversation::Pop3Ok}});
}

SignInResult SmtpDialogue(MailConversation& talk, std::string_view helloName, std::string_view login,
                          std::string_view password)
{
    const Turn greeting = talk.Greeting();
    if (!greeting.Says("2")) {
        return talk.Stop(greeting);
    }
    const Turn ehlo = talk.Ask("EHLO " + HelloName(helloName));
    if (!ehlo.Says("250")) {
        return talk.Stop(ehlo);
    }
    const std::optional<std::vector<MailStep>> steps = SmtpAuthSteps(ehlo.Lines, login, password);
    if (!steps) {
        return talk.Leave(SignInOutcomeOnly(SignInOutcome::NotOffered));
    }
    return talk.Run(*steps);
}

template <typename Dialogue>
SignInResult SignIn(Dialect dialect, std::string_view host, int port, int timeoutSeconds, SocketClock::time_point limit,
                    const ServiceProbe::Resolver& resolver, std::string_view login, std::string_view password,
                    Dialogue dialogue)
{
    const auto deadline = std::min(DeadlineAfter(timeoutSeconds), limit);
    ProbeFailure unreachable = ProbeFailure::None;
    const std::optional<sockaddr_in> address = EndpointAddress(host, port, resolver, unreachable);
    if (!address) {
        return {SignInOutcome::NoAnswer, {}, ProbeResult::Failed(unreachable)};
    }
    try {
        MailConversation talk(dialect, timeoutSeconds, deadline, login, password);
        talk.Connect(*address);
        return dialogue(talk);
    } catch (const SocketFailure& failure) {
        return {SignInOutcome::NoAnswer, {}, ProbeResultOf(failure)};
    } catch (...) {
        return {SignInOutcome::NoAnswer, {}, ProbeResult::Failed(ProbeFailure::SocketError)};
    }
}

}  // namespace

MailboxSignIn::MailboxSignIn(int timeoutSeconds, ServiceProbe::Resolver resolver)
    : timeoutSeconds_(timeoutSeconds), resolver_(std::move(resolver))
{
}

MailboxSignIn& MailboxSignIn::LimitTo(SocketClock::time_point limit)
{
    limit_ = limit;
    return *this;
}

SignInResult MailboxSignIn::Pop3(std::string_view host, int port, std::string_view login,
                                 std::string_view password) const
{
    // A line break would end PASS early and send the rest as commands.
    if (password.find_first_of("\r\n") != std::string_view::npos) {
        return SignInOutcomeOnly(SignInOutcome::NotOffered);
    }
    return SignIn(Dialect::Pop3, host, port, timeoutSeconds_, limit_, resolver_, login, password,
                  [&](MailConversation& talk) { return Pop3Dialogue(talk, login, password); });
}

SignInResult MailboxSignIn::Smtp(std::string_view host, int port, std::string_view helloName, std::string_view login,
                                 std::string_view password) const
{
    return SignIn(Dialect::Smtp, host, port, timeoutSeconds_, limit_, resolver_, login, password,
                  [&](MailConversation& talk) { return SmtpDialogue(talk, helloName, login, password); });
}

}  // namespace bootwell
