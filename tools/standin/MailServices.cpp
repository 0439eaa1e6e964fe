#include "tools/standin/MailServices.h"

#include "store/tables/DomainTable.h"
#include "store/tables/MailboxTable.h"
#include "text/AsciiText.h"
#include "text/Base64.h"
#include "text/DecimalNumber.h"
#include "tools/loopback/LoopbackConnection.h"
#include "tools/standin/Maildrops.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace bootwell {

namespace {

constexpr auto NoLimit = LoopbackConnection::NoLimit;

// A line as the client said it, without its line end.
std::string Command(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// The word before the first blank, and what follows it.
std::pair<std::string_view, std::string_view> Split(std::string_view command)
{
    const std::size_t blank = command.find(' ');
    if (blank == std::string_view::npos) {
        return {command, {}};
    }
    return {command.substr(0, blank), command.substr(blank + 1)};
}

// "name" in the primary domain, "name@domain" in another, as the report
// gives the login.
bool SignsIn(const std::string& installDir, std::string_view login, std::string_view password)
{
    const std::size_t at = login.find('@');
    const std::string_view name = login.substr(0, at);
    const std::string_view domain = at == std::string_view::npos ? std::string_view() : login.substr(at + 1);
    return !name.empty() && MailboxTable(installDir).PasswordMatches(name, domain, password);
}

// AUTH PLAIN's answer: an authorisation identity, the login and the
// password, each after a NUL.
bool PlainSignsIn(const std::string& installDir, std::string_view answer)
{
    const std::optional<std::string> decoded = Base64Decode(answer);
    if (!decoded) {
        return false;
    }
    const std::size_t first = decoded->find('\0');
    const std::size_t second = first == std::string::npos ? first : decoded->find('\0', first + 1);
    if (second == std::string::npos) {
        return false;
    }
    const std::string_view text = *decoded;
    return SignsIn(installDir, text.substr(first + 1, second - first - 1), text.substr(second + 1));
}

// One more Base64 line of the client's, decoded; nothing when it ends.
std::optional<std::string> DecodedLine(LoopbackConnection& connection)
{
    const std::optional<std::string> line = connection.ReadLine(NoLimit);
    return line ? Base64Decode(Command(*line)) : std::nullopt;
}

// A message is no bigger than this; a client that sends more is refused.
constexpr std::size_t MessageLimit = 1024 * 1024;

// The POP3 login of a mailbox at this address, where the installation has
// one; nothing for another domain's address; "" for a mailbox its domain
// lacks.
std::optional<std::string> LocalLogin(const std::string& installDir, std::string_view address)
{
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || at == 0) {
        return std::nullopt;
    }
    const std::string_view name = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    const PrimaryDomain primary(DomainTable(installDir).ReadPrimaryDomain());
    const bool primaryDomain = !primary.Empty() && !primary.IsOther(domain);
    if (!primaryDomain && !DomainTable(installDir).FindDomain(domain)) {
        return std::nullopt;
    }
    const std::string_view stored = MailboxTable::StoredDomain(primary, domain);
    if (!MailboxTable(installDir, primary).FindMailbox(name, stored)) {
        return std::string();
    }
    return MailboxTable::Login(primary, name, domain);
}

// The address between the angle brackets of "FROM:<...>" or "TO:<...>".
std::optional<std::string_view> PathOf(std::string_view argument, std::string_view keyword)
{
    if (!StartsWithIgnoringAsciiCase(argument, keyword)) {
        return std::nullopt;
    }
    const std::string_view rest = TrimAsciiBlanks(argument.substr(keyword.size()));
    const std::size_t close = rest.find('>');
    if (!rest.starts_with('<') || close == std::string_view::npos) {
        return std::nullopt;
    }
    return rest.substr(1, close - 1);
}

// A message's text as POP3 sends it: dot stuffed, ended by a lone dot.
std::string Listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += (line.starts_with('.') ? "." : "") + line + "\r\n";
    }
    return text + ".\r\n";
}

std::vector<std::string> LinesOf(const std::string& message)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < message.size()) {
        const std::size_t end = message.find("\r\n", start);
        lines.push_back(message.substr(start, end - start));
        start = end == std::string::npos ? message.size() : end + 2;
    }
    return lines;
}

// The header lines and `bodyLines` lines of the body, as TOP gives them.
std::vector<std::string> Top(const std::string& message, std::size_t bodyLines)
{
    std::vector<std::string> lines = LinesOf(message);
    const auto blank = std::find(lines.begin(), lines.end(), std::string());
    const std::size_t body = blank == lines.end() ? 0 : static_cast<std::size_t>(lines.end() - blank - 1);
    lines.erase(lines.end() - static_cast<std::ptrdiff_t>(body - std::min(body, bodyLines)), lines.end());
    return lines;
}

// One signed-in POP3 session: the maildrop as it was at sign-in, and what
// DELE marked.
class Pop3Session {
public:
    Pop3Session(Maildrops& drops, std::string login)
        : drops_(drops), login_(std::move(login)), messages_(drops.Open(login_)), deleted_(messages_.size(), false)
    {
    }

    // The reply to a command after sign-in.
    std::string Answer(std::string_view verb, std::string_view argument)
    {
        if (EqualsIgnoringAsciiCase(verb, "STAT")) {
            return "+OK " + std::to_string(Count()) + " " + std::to_string(Size()) + "\r\n";
        }
        if (EqualsIgnoringAsciiCase(verb, "LIST")) {
            std::vector<std::string> lines;
            for (std::size_t i = 0; i < messages_.size(); ++i) {
                if (!deleted_[i]) {
                    lines.push_back(std::to_string(i + 1) + " " + std::to_string(messages_[i].size()));
                }
            }
            return "+OK " + std::to_string(Count()) + " messages\r\n" + Listed(lines);
        }
        if (EqualsIgnoringAsciiCase(verb, "NOOP")) {
            return "+OK\r\n";
        }
        if (EqualsIgnoringAsciiCase(verb, "RSET")) {
            deleted_.assign(messages_.size(), false);
            return "+OK\r\n";
        }
        const auto [which, more] = Split(argument);
        const std::optional<std::size_t> number = ParseDecimal<std::size_t>(which);
        if (!number || *number == 0 || *number > messages_.size() || deleted_[*number - 1]) {
            return "-ERR no such message\r\n";
        }
        const std::string& message = messages_[*number - 1];
        if (EqualsIgnoringAsciiCase(verb, "RETR")) {
            return "+OK " + std::to_string(message.size()) + " octets\r\n" + Listed(LinesOf(message));
        }
        if (EqualsIgnoringAsciiCase(verb, "TOP") && ParseDecimal<std::size_t>(more)) {
            return "+OK\r\n" + Listed(Top(message, *ParseDecimal<std::size_t>(more)));
        }
        if (EqualsIgnoringAsciiCase(verb, "DELE")) {
            deleted_[*number - 1] = true;
            return "+OK message deleted\r\n";
        }
        return "-ERR unknown command\r\n";
    }

    // QUIT's update: what DELE marked goes.
    void Update() { drops_.Remove(login_, messages_, deleted_); }

private:
    std::size_t Count() const { return static_cast<std::size_t>(std::count(deleted_.begin(), deleted_.end(), false)); }
    std::size_t Size() const
    {
        std::size_t size = 0;
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            size += deleted_[i] ? 0 : messages_[i].size();
        }
        return size;
    }

    Maildrops& drops_;
    std::string login_;
    std::vector<std::string> messages_;
    std::vector<bool> deleted_;
};

// The text of DATA up to its lone dot, dot stuffing undone; nothing when
// the client went or sent more than MessageLimit.
std::optional<std::string> MessageText(LoopbackConnection& connection)
{
    std::string text;
    while (const std::optional<std::string> line = connection.ReadLine(NoLimit)) {
        if (*line == ".\r\n") {
            return text;
        }
        text += line->starts_with('.') ? line->substr(1) : *line;
        if (text.size() > MessageLimit) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

LoopbackServer::Handler Pop3Service(std::string installDir, Maildrops& drops)
{
    return [installDir = std::move(installDir), &drops](LoopbackConnection& connection) {
        connection.Send("+OK Bellwick Server ready\r\n");
        std::optional<std::string> user;
        std::optional<Pop3Session> session;
        while (const std::optional<std::string> line = connection.ReadLine(NoLimit)) {
            const std::string command = Command(*line);
            const auto [verb, argument] = Split(command);
            if (EqualsIgnoringAsciiCase(verb, "QUIT")) {
                if (session) {
                    session->Update();
                }
                connection.Send("+OK Bye\r\n");
                return;
            }
            if (session) {
                connection.Send(session->Answer(verb, argument));
            } else if (EqualsIgnoringAsciiCase(verb, "USER") && !argument.empty()) {
                user = std::string(argument);
                connection.Send("+OK\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "PASS") && user) {
                if (SignsIn(installDir, *user, argument)) {
                    session.emplace(drops, *user);
                    connection.Send("+OK signed in\r\n");
                } else {
                    connection.Send("-ERR invalid user or password\r\n");
                }
                user.reset();
            } else {
                connection.Send("-ERR unknown command\r\n");
            }
        }
    };
}

LoopbackServer::Handler SmtpService(std::string installDir, std::string hostName, Maildrops& drops, bool relayOpen)
{
    return [installDir = std::move(installDir), hostName = std::move(hostName), &drops,
            relayOpen](LoopbackConnection& connection) {
        connection.Send("220 " + hostName + " ESMTP Bellwick Server ready\r\n");
        bool signedIn = false;
        bool mailFrom = false;
        // The logins of the local recipients; "" for each that is relayed.
        std::vector<std::string> recipients;
        const auto answer = [&connection, &signedIn](bool accepted) {
            signedIn = signedIn || accepted;
            connection.Send(accepted ? "235 2.7.0 Authentication successful\r\n"
                                     : "535 5.7.8 Authentication credentials invalid\r\n");
        };
        while (const std::optional<std::string> line = connection.ReadLine(NoLimit)) {
            const std::string command = Command(*line);
            const auto [verb, argument] = Split(command);
            const auto [mechanism, initial] = Split(argument);
            if (EqualsIgnoringAsciiCase(verb, "QUIT")) {
                connection.Send("221 2.0.0 Bye\r\n");
                return;
            }
            if (EqualsIgnoringAsciiCase(verb, "EHLO")) {
                connection.Send("250-" + hostName + "\r\n250-ENHANCEDSTATUSCODES\r\n250 AUTH PLAIN LOGIN\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "AUTH") && EqualsIgnoringAsciiCase(mechanism, "PLAIN")) {
                if (!initial.empty()) {
                    answer(PlainSignsIn(installDir, initial));
                } else if (connection.Send("334 \r\n"); const auto response = connection.ReadLine(NoLimit)) {
                    answer(PlainSignsIn(installDir, Command(*response)));
                }
            } else if (EqualsIgnoringAsciiCase(verb, "AUTH") && EqualsIgnoringAsciiCase(mechanism, "LOGIN")) {
                connection.Send("334 VXNlcm5hbWU6\r\n");
                const std::optional<std::string> login = DecodedLine(connection);
                connection.Send("334 UGFzc3dvcmQ6\r\n");
                const std::optional<std::string> password = DecodedLine(connection);
                answer(login && password && SignsIn(installDir, *login, *password));
            } else if (EqualsIgnoringAsciiCase(verb, "MAIL") && PathOf(argument, "FROM:")) {
                mailFrom = true;
                recipients.clear();
                connection.Send("250 2.1.0 Ok\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "RCPT") && mailFrom && PathOf(argument, "TO:")) {
                const std::optional<std::string> login = LocalLogin(installDir, *PathOf(argument, "TO:"));
                if (login && login->empty()) {
                    connection.Send("550 5.1.1 No such mailbox here\r\n");
                } else if (!login && !relayOpen && !signedIn) {
                    connection.Send("554 5.7.1 Relaying denied: sign in first\r\n");
                } else {
                    recipients.push_back(login.value_or(std::string()));
                    connection.Send("250 2.1.5 Ok\r\n");
                }
            } else if (EqualsIgnoringAsciiCase(verb, "DATA") && !recipients.empty()) {
                connection.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
                const std::optional<std::string> message = MessageText(connection);
                if (!message) {
                    return;
                }
                for (const std::string& login : recipients) {
                    if (!login.empty()) {
                        drops.Deliver(login, *message);
                    }
                }
                mailFrom = false;
                recipients.clear();
                connection.Send("250 2.0.0 Ok: queued\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "RSET")) {
                mailFrom = false;
                recipients.clear();
                connection.Send("250 2.0.0 Ok\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "NOOP")) {
                connection.Send("250 2.0.0 Ok\r\n");
            } else {
                connection.Send("502 5.5.1 Command not implemented\r\n");
            }
        }
    };
}

}  // namespace bootwell
