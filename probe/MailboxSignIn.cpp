#include "probe/MailboxSignIn.h"

#include "probe/ClientSocket.h"
#include "probe/Endpoint.h"
#include "probe/ReplyReader.h"
#include "text/AsciiText.h"
#include "text/Base64.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Goodbye = "QUIT";
constexpr std::string_view Pop3Ok = "+OK";
// An SMTP server that must shut down says so to whatever comes next.
constexpr std::string_view SmtpClosing = "421";

Turn NotUnderstood() { return {Turn::End::NotUnderstood, {}}; }

// The mechanisms an EHLO answer offers: "AUTH PLAIN LOGIN" or the older
// "AUTH=PLAIN LOGIN", in any letter case.
bool Offers(const std::vector<std::string>& ehlo, std::string_view mechanism)
{
    for (const std::string& line : ehlo) {
        if (line.size() < 4) {
            continue;
        }
        const std::string_view keywords = std::string_view(line).substr(4);
        if (!StartsWithIgnoringAsciiCase(keywords, "AUTH") || keywords.size() < 5 ||
            (keywords[4] != ' ' && keywords[4] != '=')) {
            continue;
        }
        std::string_view rest = keywords.substr(5);
        while (!rest.empty()) {
            const std::size_t end = rest.find(' ');
            if (EqualsIgnoringAsciiCase(rest.substr(0, end), mechanism)) {
                return true;
            }
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return false;
}

// An address is greeted as an address literal.
std::string HelloName(std::string_view host)
{
    const bool dotted = !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
    if (!dotted) {
        return std::string(host);
    }
    // Appended, not "literal" + text: GCC 12 warns of a false overlap there.
    std::string literal = "[";
    literal += host;
    literal += ']';
    return literal;
}

// AUTH PLAIN's answer before its encoding: no authorisation identity, the
// login and the password, each after a NUL.
std::string PlainAnswer(std::string_view login, std::string_view password)
{
    std::string answer(1, '\0');
    answer += login;
    answer += '\0';
    answer += password;
    return answer;
}

// Whether an answer holds a secret as it came, or as a report would show
// it: only its printable ASCII, which may join what other bytes part.
bool Repeats(std::string_view answer, std::string_view secret)
{
    if (secret.empty()) {
        return false;
    }
    const std::string shownSecret = PrintableAscii(secret, secret.size());
    return answer.find(secret) != std::string_view::npos ||
           (!shownSecret.empty() && PrintableAscii(answer, answer.size()).find(shownSecret) != std::string::npos);
}

SignInResult Closed()
{
    return {SignInOutcome::NoAnswer,
            {},
            ProbeResult::Failed(ProbeFailure::SocketError, std::string(MailboxSignIn::ClosedDetail))};
}

SignInResult Outcome(SignInOutcome outcome) { return {outcome, {}, ProbeResult::Success()}; }

// A command, and the code its reply gives when the conversation may go on.
struct Step {
    std::string Command;
    std::string_view Code;
};

// One conversation, bounded as a whole by its deadline: it says commands,
// reads the reply to each, and knows the secret it must never hand back.
class Conversation {
public:
    Conversation(Dialect dialect, int timeoutSeconds, SocketClock::time_point deadline, std::string_view login,
                 std::string_view password)
        : dialect_(dialect), replies_(socket_, dialect), login_(login), password_(password)
    {
        socket_.Create(SOCK_STREAM, timeoutSeconds, false);
        socket_.LimitTo(deadline);
    }
    ~Conversation() { socket_.Abort(); }

    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    void Connect(const sockaddr_in& address) { socket_.Connect(address); }

    Turn Greeting() { return replies_.Reply(); }

    // Said only once every earlier word is taken, so that nothing the server
    // said before it is read as its reply. A closing SMTP server's 421 is
    // the reply to whatever comes next, so it stands for this command's,
    // which is then not said.
    Turn Ask(std::string_view command)
    {
        if (replies_.HoldsUnread()) {
            if (dialect_ == Dialect::Pop3) {
                return NotUnderstood();
            }
            Turn early = replies_.Reply();
            return early.Says(SmtpClosing) ? early : NotUnderstood();
        }
        Say(command);
        return replies_.Reply();
    }

    // Each step's command once the one before it got its code: signed in
    // when the last one did too.
    SignInResult Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            const Turn reply = Ask(step.Command);
            if (!reply.Says(step.Code)) {
                return Stop(reply);
            }
        }
        return Leave(Outcome(SignInOutcome::Accepted));
    }

    // How a turn that does not let the conversation go on ends it.
    SignInResult Stop(const Turn& turn)
    {
        switch (turn.Ending) {
        case Turn::End::Closed:
            return Closed();
        case Turn::End::NotUnderstood:
            return Leave(Outcome(SignInOutcome::NotUnderstood));
        case Turn::End::Replied:
            break;
        }
        return Leave(Refused(turn.Lines.back()));
    }

    // Said whatever the outcome, so that no server logs a dropped session;
    // a goodbye that fails changes nothing of it. Words that came after the
    // last reply show that the replies were not in turn either.
    SignInResult Leave(SignInResult result)
    {
        try {
            if (replies_.HoldsUnread()) {
                result = Outcome(SignInOutcome::NotUnderstood);
            }
            Say(Goodbye);
            replies_.Reply();
            socket_.Close();
        } catch (const SocketFailure&) {
            socket_.Abort();
        }
        return result;
    }

private:
    void Say(std::string_view line)
    {
        const std::string sent = std::string(line) + std::string(LineEnd);
        socket_.Send(sent.data(), sent.size());
    }

    // With the server's answer, unless it holds the password as typed or in
    // either Base64 form that authentication sends it in.
    SignInResult Refused(const std::string& answer) const
    {
        for (const std::string& secret :
             {std::string(password_), Base64Encode(password_), Base64Encode(PlainAnswer(login_, password_))}) {
            if (Repeats(answer, secret)) {
                return {SignInOutcome::Refused, {}, ProbeResult::Success(), true};
            }
        }
        return {SignInOutcome::Refused, answer, ProbeResult::Success()};
    }

    Dialect dialect_;
    ClientSocket socket_;
    ReplyReader replies_;
    std::string_view login_;
    std::string_view password_;
};

SignInResult Pop3Dialogue(Conversation& talk, std::string_view login, std::string_view password)
{
    const Turn greeting = talk.Greeting();
    if (!greeting.Says(Pop3Ok)) {
        return talk.Stop(greeting);
    }
    return talk.Run({{"USER " + std::string(login), Pop3Ok}, {"PASS " + std::string(password), Pop3Ok}});
}

SignInResult SmtpDialogue(Conversation& talk, std::string_view helloName, std::string_view login,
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
    if (Offers(ehlo.Lines, "PLAIN")) {
        return talk.Run({{"AUTH PLAIN " + Base64Encode(PlainAnswer(login, password)), "235"}});
    }
    if (Offers(ehlo.Lines, "LOGIN")) {
        return talk.Run({{"AUTH LOGIN", "334"}, {Base64Encode(login), "334"}, {Base64Encode(password), "235"}});
    }
    return talk.Leave(Outcome(SignInOutcome::NotOffered));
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
        Conversation talk(dialect, timeoutSeconds, deadline, login, password);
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
    if (password.find_first_of(LineEnd) != std::string_view::npos) {
        return Outcome(SignInOutcome::NotOffered);
    }
    return SignIn(Dialect::Pop3, host, port, timeoutSeconds_, limit_, resolver_, login, password,
                  [&](Conversation& talk) { return Pop3Dialogue(talk, login, password); });
}

SignInResult MailboxSignIn::Smtp(std::string_view host, int port, std::string_view helloName, std::string_view login,
                                 std::string_view password) const
{
    return SignIn(Dialect::Smtp, host, port, timeoutSeconds_, limit_, resolver_, login, password,
                  [&](Conversation& talk) { return SmtpDialogue(talk, helloName, login, password); });
}

}  // namespace bootwell
