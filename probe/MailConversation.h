#pragma once

#include "probe/ClientSocket.h"
#include "probe/MailboxSignIn.h"
#include "probe/ReplyReader.h"

#include "SocketApi.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootwell {

// A command, and the code its reply gives when the conversation may go on.
struct MailStep {
    std::string Command;
    std::string_view Code;
};

// One conversation with a mail service (POP3 or SMTP), bounded as a whole
// by its deadline: it says commands, reads the reply to each, and knows the
// secret it must never hand back. Every step throws the socket's
// SocketFailure; the callers turn it into their result.
class MailConversation {
public:
    static constexpr std::string_view Pop3Ok = "+OK";

    MailConversation(Dialect dialect, int timeoutSeconds, SocketClock::time_point deadline, std::string_view login = {},
                     std::string_view password = {});
    ~MailConversation();

    MailConversation(const MailConversation&) = delete;
    MailConversation& operator=(const MailConversation&) = delete;

    // From `source` where one is given, else from the address the system
    // picks.
    void Connect(const sockaddr_in& address, const std::optional<sockaddr_in>& source = std::nullopt);
    Turn Greeting();

    // Said only once every earlier word is taken, so that nothing the server
    // said before it is read as its reply. A closing SMTP server's 421 is
    // the reply to whatever comes next, so it stands for this command's,
    // which is then not said.
    Turn Ask(std::string_view command);
    // A POP3 reply of many lines (LIST, TOP, RETR): its status line, and
    // after a "+OK" the lines that follow in `lines`, dot stuffing undone,
    // the first `keep` of them kept and the rest read past.
    Turn AskListing(std::string_view command, std::size_t keep, std::vector<std::string>& lines);
    // Text sent as it stands, its reply not read (DATA's message).
    void Send(std::string_view text);
    Turn Reply();
    // TLS from here on, after STARTTLS or STLS was accepted.
    void StartTls();

    // Each step's command once the one before it got its code: the turn
    // that did not, or nothing when every one did.
    std::optional<Turn> Steps(const std::vector<MailStep>& steps);
    // The steps, then the goodbye: signed in when the last step got its code.
    SignInResult Run(const std::vector<MailStep>& steps);
    // How a turn that does not let the conversation go on ends it.
    SignInResult Stop(const Turn& turn);
    // Said whatever the outcome, so that no server logs a dropped session;
    // a goodbye that fails changes nothing of it. Words that came after the
    // last reply show that the replies were not in turn either.
    SignInResult Leave(SignInResult result);
    // QUIT's own reply, for a POP3 session whose deletions take effect
    // only there; nothing when none came.
    std::optional<Turn> Quit();

    // With the server's answer, unless it holds the password as typed or in
    // either Base64 form that authentication sends it in.
    SignInResult Refused(const std::string& answer) const;

private:
    void Say(std::string_view line);

    Dialect dialect_;
    ClientSocket socket_;
    ReplyReader replies_;
    std::string_view login_;
    std::string_view password_;
};

SignInResult SignInOutcomeOnly(SignInOutcome outcome);
SignInResult ClosedSignIn();

// The mechanisms an EHLO answer offers: "AUTH PLAIN LOGIN" or the older
// "AUTH=PLAIN LOGIN", in any letter case; or any other keyword
// ("STARTTLS") with no mechanism given.
bool EhloOffers(const std::vector<std::string>& ehlo, std::string_view keyword, std::string_view mechanism = {});
// EHLO's argument: an address is greeted as an address literal.
std::string HelloName(std::string_view host);
// The steps of AUTH PLAIN, or else AUTH LOGIN, as the EHLO answer offers
// them; nothing where it offers neither.
std::optional<std::vector<MailStep>> SmtpAuthSteps(const std::vector<std::string>& ehlo, std::string_view login,
                                                   std::string_view password);

}  // namespace bootwell
