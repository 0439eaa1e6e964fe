#include "tools/standin/SignInServices.h"

#include "install/SystemConfig.h"
#include "store/tables/MailboxTable.h"
#include "text/AsciiText.h"
#include "text/Base64.h"
#include "tools/loopback/LoopbackConnection.h"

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

bool RequiresAuthentication(const std::string& installDir)
{
    return SystemConfig(installDir).ReadSmtpAuthentication().value_or(false);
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

}  // namespace

LoopbackServer::Handler Pop3SignIn(std::string installDir)
{
    return [installDir = std::move(installDir)](LoopbackConnection& connection) {
        connection.Send("+OK Bellwick Server ready\r\n");
        std::optional<std::string> user;
        while (const std::optional<std::string> line = connection.ReadLine(NoLimit)) {
            const std::string command = Command(*line);
            const auto [verb, argument] = Split(command);
            if (EqualsIgnoringAsciiCase(verb, "QUIT")) {
                connection.Send("+OK Bye\r\n");
                return;
            }
            if (EqualsIgnoringAsciiCase(verb, "USER") && !argument.empty()) {
                user = std::string(argument);
                connection.Send("+OK\r\n");
            } else if (EqualsIgnoringAsciiCase(verb, "PASS") && user) {
                connection.Send(SignsIn(installDir, *user, argument) ? "+OK signed in\r\n"
                                                                     : "-ERR invalid user or password\r\n");
                user.reset();
            } else {
                connection.Send("-ERR unknown command\r\n");
            }
        }
    };
}

LoopbackServer::Handler SmtpSignIn(std::string installDir, std::string hostName)
{
    return [installDir = std::move(installDir), hostName = std::move(hostName)](LoopbackConnection& connection) {
        connection.Send("220 " + hostName + " ESMTP Bellwick Server ready\r\n");
        const auto answer = [&connection](bool accepted) {
            connection.Send(accepted ? "235 2.7.0 Authentication successful\r\n"
                                     : "535 5.7.8 Authentication credentials invalid\r\n");
        };
        while (const std::optional<std::string> line = connection.ReadLine(NoLimit)) {
            const std::string command = Command(*line);
            const auto [verb, argument] = Split(command);
            const auto [mechanism, initial] = Split(argument);
            const bool auth = EqualsIgnoringAsciiCase(verb, "AUTH") && RequiresAuthentication(installDir);
            if (EqualsIgnoringAsciiCase(verb, "QUIT")) {
                connection.Send("221 Bye\r\n");
                return;
            }
            if (EqualsIgnoringAsciiCase(verb, "EHLO")) {
                connection.Send(RequiresAuthentication(installDir) ? "250-" + hostName + "\r\n250 AUTH PLAIN LOGIN\r\n"
                                                                   : "250 " + hostName + "\r\n");
            } else if (auth && EqualsIgnoringAsciiCase(mechanism, "PLAIN")) {
                if (!initial.empty()) {
                    answer(PlainSignsIn(installDir, initial));
                } else if (connection.Send("334 \r\n"); const auto response = connection.ReadLine(NoLimit)) {
                    answer(PlainSignsIn(installDir, Command(*response)));
                }
            } else if (auth && EqualsIgnoringAsciiCase(mechanism, "LOGIN")) {
                connection.Send("334 VXNlcm5hbWU6\r\n");
                const std::optional<std::string> login = DecodedLine(connection);
                connection.Send("334 UGFzc3dvcmQ6\r\n");
                const std::optional<std::string> password = DecodedLine(connection);
                answer(login && password && SignsIn(installDir, *login, *password));
            } else {
                connection.Send("502 5.5.1 Command not implemented\r\n");
            }
        }
    };
}

}  // namespace bootwell
