#include "probe/MailConversation.h"

#include "text/AsciiText.h"
#include "text/Base64.h"

namespace bootwell {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Goodbye = "QUIT";
// An SMTP server that must shut down says so to whatever comes next.
constexpr std::string_view SmtpClosing = "421";

Turn NotUnderstood() { return {Turn::End::NotUnderstood, {}}; }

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

}  // namespace

SignInResult SignInOutcomeOnly(SignInOutcome outcome) { return {outcome, {}, ProbeResult::Success()}; }

SignInResult ClosedSignIn()
{
    return {SignInOutcome::NoAnswer,
            {},
            ProbeResult::Failed(ProbeFailure::SocketError, std::string(MailboxSignIn::ClosedDetail))};
}

MailConversation::MailConversation(Dialect dialect, int timeoutSeconds, SocketClock::time_point deadline,
                                   std::string_view login, std::string_view password)
    : dialect_(dialect), replies_(socket_, dialect), login_(login), password_(password)
{
    socket_.Create(SOCK_STREAM, timeoutSeconds, false);
    socket_.LimitTo(deadline);
}

MailConversation::~MailConversation() { socket_.Abort(); }

void MailConversation::Connect(const sockaddr_in& address, const std::optional<sockaddr_in>& source)
{
    if (source) {
        socket_.BindTo(*source);
    }
    socket_.Connect(address);
}

Turn MailConversation::Greeting() { return replies_.Reply(); }

Turn MailConversation::Ask(std::string_view command)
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

Turn MailConversation::AskListing(std::string_view command, std::size_t keep, std::vector<std::string>& lines)
{
    lines.clear();
    Turn reply = Ask(command);
    if (!reply.Says(Pop3Ok)) {
        return reply;
    }
    std::optional<std::vector<std::string>> listed = replies_.Listing(keep);
    if (!listed) {
        return {Turn::End::Closed, std::move(reply.Lines)};
    }
    lines = std::move(*listed);
    return reply;
}

void MailConversation::Send(std::string_view text) { socket_.Send(text.data(), text.size()); }

Turn MailConversation::Reply() { return replies_.Reply(); }

void MailConversation::StartTls()
{
    socket_.InitSsl(true, nullptr, nullptr);
    socket_.StartTls();
}

std::optional<Turn> MailConversation::Steps(const std::vector<MailStep>& steps)
{
    for (const MailStep& step : steps) {
        Turn reply = Ask(step.Command);
        if (!reply.Says(step.Code)) {
            return reply;
        }
    }
    return std::nullopt;
}

SignInResult MailConversation::Run(const std::vector<MailStep>& steps)
{
    if (const std::optional<Turn> refused = Steps(steps)) {
        return Stop(*refused);
    }
    return Leave(SignInOutcomeOnly(SignInOutcome::Accepted));
}

SignInResult MailConversation::Stop(const Turn& turn)
{
    switch (turn.Ending) {
    case Turn::End::Closed:
        return ClosedSignIn();
    case Turn::End::NotUnderstood:
        return Leave(SignInOutcomeOnly(SignInOutcome::NotUnderstood));
    case Turn::End::Replied:
        break;
    }
    return Leave(Refused(turn.Lines.back()));
}

SignInResult MailConversation::Leave(SignInResult result)
{
    try {
        if (replies_.HoldsUnread()) {
            result = SignInOutcomeOnly(SignInOutcome::NotUnderstood);
        }
    } catch (const SocketFailure&) {
        socket_.Abort();
        return result;
    }
    Quit();
    return result;
}

std::optional<Turn> MailConversation::Quit()
{
    try {
        Say(Goodbye);
        Turn reply = replies_.Reply();
        socket_.Close();
        return reply;
    } catch (const SocketFailure&) {
        socket_.Abort();
        return std::nullopt;
    }
}

SignInResult MailConversation::Refused(const std::string& answer) const
{
    for (const std::string& secret :
         {std::string(password_), Base64Encode(password_), Base64Encode(PlainAnswer(login_, password_))}) {
        if (Repeats(answer, secret)) {
            return {SignInOutcome::Refused, {}, ProbeResult::Success(), true};
        }
    }
    return {SignInOutcome::Refused, answer, ProbeResult::Success()};
}

void MailConversation::Say(std::string_view line)
{
    const std::string sent = std::string(line) + std::string(LineEnd);
    socket_.Send(sent.data(), sent.size());
}

bool EhloOffers(const std::vector<std::string>& ehlo, std::string_view keyword, std::string_view mechanism)
{
    for (const std::string& line : ehlo) {
        if (line.size() < 4) {
            continue;
        }
        const std::string_view keywords = std::string_view(line).substr(4);
        if (!StartsWithIgnoringAsciiCase(keywords, keyword)) {
            continue;
        }
        if (mechanism.empty()) {
            if (keywords.size() == keyword.size() || keywords[keyword.size()] == ' ' ||
                keywords[keyword.size()] == '=') {
                return true;
            }
            continue;
        }
        if (keywords.size() <= keyword.size() || (keywords[keyword.size()] != ' ' && keywords[keyword.size()] != '=')) {
            continue;
        }
        std::string_view rest = keywords.substr(keyword.size() + 1);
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

std::optional<std::vector<MailStep>> SmtpAuthSteps(const std::vector<std::string>& ehlo, std::string_view login,
                                                   std::string_view password)
{
    if (EhloOffers(ehlo, "AUTH", "PLAIN")) {
        return std::vector<MailStep>{{"AUTH PLAIN " + Base64Encode(PlainAnswer(login, password)), "235"}};
    }
    if (EhloOffers(ehlo, "AUTH", "LOGIN")) {
        return std::vector<MailStep>{
            {"AUTH LOGIN", "334"}, {Base64Encode(login), "334"}, {Base64Encode(password), "235"}};
    }
    return std::nullopt;
}

}  // namespace bootwell
