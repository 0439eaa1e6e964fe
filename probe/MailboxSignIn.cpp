#include "probe/MailboxSignIn.h"

#include "probe/ClientSocket.h"
#include "probe/Endpoint.h"
#include "text/AsciiText.h"
#include "text/Base64.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Goodbye = "QUIT\r\n";
// A line longer than this ends there, and a reply of more lines than this
// ends too: a hostile server gets neither memory nor time.
constexpr std::size_t LineCapacity = 4096;
constexpr std::size_t MostReplyLines = 100;
constexpr std::size_t ReceiveChunk = 512;

// The server's answers, a line at a time; each receive is bounded by the
// socket, and a failure is thrown as the socket throws it.
class AnswerReader {
public:
    explicit AnswerReader(ClientSocket& socket) : socket_(socket) {}

    // The next line without its line end; nothing when the server closed
    // the connection first.
    std::optional<std::string> Line()
    {
        for (;;) {
            const std::size_t end = buffered_.find('\n');
            if (end != std::string::npos || buffered_.size() >= LineCapacity) {
                const std::size_t taken = end != std::string::npos ? end + 1 : LineCapacity;
                std::string line = buffered_.substr(0, taken);
                buffered_.erase(0, taken);
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                    line.pop_back();
                }
                return line;
            }
            std::array<char, ReceiveChunk> chunk{};
            const std::size_t received = socket_.Receive(chunk.data(), chunk.size());
            if (received == 0) {
                return std::nullopt;
            }
            buffered_.append(chunk.data(), received);
        }
    }

    // An SMTP reply, up to its last line: the one whose code is not
    // followed by '-'.
    std::optional<std::vector<std::string>> SmtpReply()
    {
        std::vector<std::string> lines;
        while (lines.size() < MostReplyLines) {
            std::optional<std::string> line = Line();
            if (!line) {
                return std::nullopt;
            }
            const bool last = line->size() < 4 || (*line)[3] != '-';
            lines.push_back(std::move(*line));
            if (last) {
                break;
            }
        }
        return lines;
    }

private:
    ClientSocket& socket_;
    std::string buffered_;
};

bool IsPop3Ok(std::string_view line) { return line.starts_with("+OK"); }

bool HasSmtpCode(const std::vector<std::string>& reply, std::string_view code)
{
    return !reply.empty() && reply.back().starts_with(code);
}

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

// One conversation, bounded as a whole by its deadline: it sends lines,
// reads answers and knows the secret it must never hand back.
class Conversation {
public:
    Conversation(int timeoutSeconds, SocketClock::time_point deadline, std::string_view login,
                 std::string_view password)
        : answers_(socket_), login_(login), password_(password)
    {
        socket_.Create(SOCK_STREAM, timeoutSeconds, false);
        socket_.LimitTo(deadline);
    }
    ~Conversation() { socket_.Abort(); }

    void Connect(const sockaddr_in& address) { socket_.Connect(address); }
    void Say(std::string_view line)
    {
        const std::string sent = std::string(line) + std::string(LineEnd);
        socket_.Send(sent.data(), sent.size());
    }
    AnswerReader& Answers() { return answers_; }
    // With the server's answer, unless it holds the password as typed or in
    // either Base64 form that authentication sends it in.
    SignInResult Refused(std::string_view answer) const
    {
        for (const std::string& secret :
             {std::string(password_), Base64Encode(password_), Base64Encode(PlainAnswer(login_, password_))}) {
            if (Repeats(answer, secret)) {
                return {SignInOutcome::Refused, {}, ProbeResult::Success(), true};
            }
        }
        return {SignInOutcome::Refused, std::string(answer), ProbeResult::Success()};
    }

    // Said whatever the outcome, so that no server logs a dropped session;
    // a goodbye that fails changes nothing of it.
    SignInResult Leave(SignInResult result)
    {
        try {
            socket_.Send(Goodbye.data(), Goodbye.size());
            answers_.Line();
            socket_.Close();
        } catch (const SocketFailure&) {
            socket_.Abort();
        }
        return result;
    }

private:
    ClientSocket socket_;
    AnswerReader answers_;
    std::string_view login_;
    std::string_view password_;
};

SignInResult Pop3Dialogue(Conversation& talk, std::string_view login, std::string_view password)
{
    AnswerReader& answers = talk.Answers();
    const std::optional<std::string> greeting = answers.Line();
    if (!greeting) {
        return Closed();
    }
    if (!IsPop3Ok(*greeting)) {
        return talk.Leave(talk.Refused(*greeting));
    }
    talk.Say("USER " + std::string(login));
    const std::optional<std::string> user = answers.Line();
    if (!user) {
        return Closed();
    }
    if (!IsPop3Ok(*user)) {
        return talk.Leave(talk.Refused(*user));
    }
    talk.Say("PASS " + std::string(password));
    const std::optional<std::string> pass = answers.Line();
    if (!pass) {
        return Closed();
    }
    if (!IsPop3Ok(*pass)) {
        return talk.Leave(talk.Refused(*pass));
    }
    return talk.Leave({SignInOutcome::Accepted, {}, ProbeResult::Success()});
}

SignInResult SmtpDialogue(Conversation& talk, std::string_view helloName, std::string_view login,
                          std::string_view password)
{
    AnswerReader& answers = talk.Answers();
    const auto greeting = answers.SmtpReply();
    if (!greeting) {
        return Closed();
    }
    if (!HasSmtpCode(*greeting, "2")) {
        return talk.Leave(talk.Refused(greeting->back()));
    }
    talk.Say("EHLO " + HelloName(helloName));
    const auto ehlo = answers.SmtpReply();
    if (!ehlo) {
        return Closed();
    }
    if (!HasSmtpCode(*ehlo, "250")) {
        return talk.Leave(talk.Refused(ehlo->back()));
    }

    std::vector<std::string> steps;
    if (Offers(*ehlo, "PLAIN")) {
        steps = {"AUTH PLAIN " + Base64Encode(PlainAnswer(login, password))};
    } else if (Offers(*ehlo, "LOGIN")) {
        steps = {"AUTH LOGIN", Base64Encode(login), Base64Encode(password)};
    } else {
        return talk.Leave({SignInOutcome::NotOffered, {}, ProbeResult::Success()});
    }
    for (std::size_t step = 0; step < steps.size(); ++step) {
        talk.Say(steps[step]);
        const auto reply = answers.SmtpReply();
        if (!reply) {
            return Closed();
        }
        const bool last = step + 1 == steps.size();
        if (!HasSmtpCode(*reply, last ? "235" : "334")) {
            return talk.Leave(talk.Refused(reply->back()));
        }
    }
    return talk.Leave({SignInOutcome::Accepted, {}, ProbeResult::Success()});
}

template <typename Dialogue>
SignInResult SignIn(std::string_view host, int port, int timeoutSeconds, const ServiceProbe::Resolver& resolver,
                    std::string_view login, std::string_view password, Dialogue dialogue)
{
    const auto deadline = DeadlineAfter(timeoutSeconds);
    ProbeFailure unreachable = ProbeFailure::None;
    const std::optional<sockaddr_in> address = EndpointAddress(host, port, resolver, unreachable);
    if (!address) {
        return {SignInOutcome::NoAnswer, {}, ProbeResult::Failed(unreachable)};
    }
    try {
        Conversation talk(timeoutSeconds, deadline, login, password);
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

SignInResult MailboxSignIn::Pop3(std::string_view host, int port, std::string_view login,
                                 std::string_view password) const
{
    // A line break would end PASS early and send the rest as commands.
    if (password.find_first_of(LineEnd) != std::string_view::npos) {
        return {SignInOutcome::NotOffered, {}, ProbeResult::Success()};
    }
    return SignIn(host, port, timeoutSeconds_, resolver_, login, password,
                  [&](Conversation& talk) { return Pop3Dialogue(talk, login, password); });
}

SignInResult MailboxSignIn::Smtp(std::string_view host, int port, std::string_view helloName, std::string_view login,
                                 std::string_view password) const
{
    return SignIn(host, port, timeoutSeconds_, resolver_, login, password,
                  [&](Conversation& talk) { return SmtpDialogue(talk, helloName, login, password); });
}

}  // namespace bootwell
