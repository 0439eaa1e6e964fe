#pragma once

#include "app/check/CheckCommand.h"
#include "app/texts/DisplayTexts.h"
#include "tests/probe/SocketSteps.h"
#include "tests/support/PluginFormat.h"
#include "tests/support/ServerFiles.h"
#include "tests/support/TableResolver.h"
#include "tests/support/TemporaryStream.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bootwell::test {

// A command a mail service answers, and its reply; an empty reply keeps
// the service silent from then on.
struct CommandReply {
    std::string Command;
    std::string Reply;
};

// A mail service on loopback: greets (after a pause, for a slow one), then
// answers each line with the reply of the first command it begins with, in
// any letter case, "500 unknown" to any other; after QUIT's reply it
// closes.
inline LoopbackServer::Handler MailService(std::string greeting, std::vector<CommandReply> replies,
                                           std::chrono::milliseconds pause = {})
{
    return [greeting = std::move(greeting), replies = std::move(replies), pause](LoopbackConnection& connection) {
        if ((pause.count() > 0 && !connection.Pause(pause)) || !connection.Send(greeting)) {
            return;
        }
        while (const std::optional<std::string> line = connection.ReadLine()) {
            std::string reply = "500 unknown\r\n";
            bool quit = false;
            for (const CommandReply& known : replies) {
                if (line->size() >= known.Command.size() &&
                    std::equal(known.Command.begin(), known.Command.end(), line->begin(),
                               [](char a, char b) { return std::toupper(a) == std::toupper(b); })) {
                    reply = known.Reply;
                    quit = known.Command == "QUIT";
                    break;
                }
            }
            if (reply.empty()) {
                connection.ReadUntilClosed();
                return;
            }
            if (!connection.Send(reply) || quit) {
                return;
            }
        }
    };
}

inline constexpr std::string_view CheckPassword = "Tr0ub4dor&3";

inline LoopbackServer::Handler Pop3Service(std::string passReply = "+OK signed in\r\n",
                                           std::chrono::milliseconds pause = {})
{
    return MailService("+OK Bellwick Server POP3 ready\r\n",
                       {{"USER", "+OK\r\n"}, {"PASS", std::move(passReply)}, {"QUIT", "+OK bye\r\n"}}, pause);
}

inline LoopbackServer::Handler SmtpService(std::string authReply = "235 2.7.0 accepted\r\n")
{
    return MailService("220 mail.example.com Bellwick Server ESMTP\r\n",
                       {{"EHLO", "250-mail.example.com\r\n250 AUTH PLAIN LOGIN\r\n"},
                        {"AUTH", std::move(authReply)},
                        // A closed relay, to a client that did not sign in.
                        {"MAIL", "250 2.1.0 Ok\r\n"},
                        {"RCPT", "554 5.7.1 Relay access denied\r\n"},
                        {"RSET", "250 2.0.0 Ok\r\n"},
                        {"QUIT", "221 bye\r\n"}});
}

// The four services on loopback, each with its handler (the admin service
// over TLS), and an installation whose system.cfg names their ports.
class CheckFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds Day{24 * 60 * 60};
    // The whole check within two seconds, so that a silent peer costs no more.
    static constexpr int CheckTimeout = 3;

    // What each service does; each setter returns the whole, so that a
    // test names only what differs.
    struct Services {
        LoopbackServer::Handler SmtpHandler = SmtpService();
        LoopbackServer::Handler Pop3Handler = Pop3Service();
        ServerOptions AdminOptions = ServerOptions::UsingTls();
        LoopbackServer::Handler HttpHandler = LoopbackHandlers::HttpPage("<html></html>");
        // Whether system.cfg requires SMTP authentication.
        bool SmtpAuthentication = true;
        // A service that is not served: nothing listens at its port.
        std::string_view Missing;

        Services& Smtp(LoopbackServer::Handler handler)
        {
            SmtpHandler = std::move(handler);
            return *this;
        }
        Services& Pop3(LoopbackServer::Handler handler)
        {
            Pop3Handler = std::move(handler);
            return *this;
        }
        Services& Http(LoopbackServer::Handler handler)
        {
            HttpHandler = std::move(handler);
            return *this;
        }
        Services& AdminCertificateEndsIn(std::chrono::seconds endsIn)
        {
            AdminOptions.CertificateExpiresIn = endsIn;
            return *this;
        }
        Services& AdminCertificateStartsIn(std::chrono::seconds startsIn)
        {
            AdminOptions.CertificateStartsIn = startsIn;
            return *this;
        }
        Services& WithoutSmtpAuthentication()
        {
            SmtpAuthentication = false;
            return *this;
        }
        Services& Without(std::string_view name)
        {
            Missing = name;
            return *this;
        }
    };

    struct Checked {
        int ExitCode = -1;
        std::string Out;
        std::string Err;
        PluginReading Reading;
    };

    void SetUp() override
    {
        install.WriteFile("domain.cfg",
                          DomainFile("  <domain>\r\n" + DomainItem("example.com", "1", "1") + "</domain>\r\n"));
        install.WriteFile("userauth.cfg", EmptyUserFile());
        environment.InstallDir = install.Dir();
        environment.HostAddress = std::string(Loopback);
        environment.LanguageFile = DisplayTexts::LanguageFilePath({install.Dir(), {}, {}, "english", {}, {}});
        environment.Machine = MachineAt({"192.0.2.2"}, "mail.example.com");
        environment.Resolver = NoResolver();
        options.TimeoutSeconds = CheckTimeout;
    }

    void Serve() { Serve(Services()); }

    void Serve(const Services& services)
    {
        servers.clear();
        ports.clear();
        std::vector<ServiceSettings> settings;
        const auto add = [&](std::string_view name, LoopbackServer::Handler handler, ServerOptions serverOptions) {
            serverOptions.Concurrent = true;
            servers.push_back(std::make_unique<LoopbackServer>(std::move(handler), serverOptions));
            ASSERT_TRUE(servers.back()->Listening()) << servers.back()->Error();
            const uint16_t port = name == services.Missing ? UnusedLoopbackPort() : servers.back()->Port();
            ports.push_back(port);
            settings.push_back({std::string(name), std::to_string(port), std::string(Loopback)});
        };
        add("smtp", services.SmtpHandler, {});
        add("pop3", services.Pop3Handler, {});
        add("admin", LoopbackHandlers::Silent(), services.AdminOptions);
        add("http", services.HttpHandler, {});
        install.WriteFile("system.cfg", SystemFile(settings, services.SmtpAuthentication ? "1" : "0"));
    }

    // Where system.cfg says the service listens.
    uint16_t PortOf(std::string_view name) const
    {
        const std::size_t index = name == "smtp" ? 0 : name == "pop3" ? 1 : name == "admin" ? 2 : 3;
        return ports.at(index);
    }

    // Whether a connection to the service, once two have ended (the probe's
    // and the sign-in's, in either order), received this.
    bool Received(std::string_view name, std::string_view text) const
    {
        const LoopbackServer& server = *servers.at(name == "smtp" ? 0 : 1);
        EXPECT_TRUE(server.WaitForRecords(2));
        const std::vector<ConnectionRecord> records = server.Records();
        return std::any_of(records.begin(), records.end(), [text](const ConnectionRecord& record) {
            return record.Received.find(text) != std::string::npos;
        });
    }

    std::string Where(std::string_view label, std::string_view name) const
    {
        return std::string(label) + " 127.0.0.1:" + std::to_string(PortOf(name));
    }

    Checked Check(std::string_view input = {})
    {
        TemporaryStream in(input);
        TemporaryStream out;
        TemporaryStream err;
        Checked checked;
        checked.ExitCode = RunCheck(options, environment, in.Get(), out.Get(), err.Get());
        checked.Out = out.Contents();
        checked.Err = err.Contents();
        // With --output, standard output says only why the file could not
        // be written.
        const bool printed = !options.Output || !checked.Out.empty();
        if (options.Format == CheckFormat::Plugin && printed) {
            checked.Reading = ReadPluginOutput(checked.Out);
            EXPECT_EQ(checked.Reading.Error, "") << checked.Out;
        }
        // Whatever the outcome, the password appears nowhere.
        EXPECT_EQ(checked.Out.find(CheckPassword), std::string::npos) << checked.Out;
        EXPECT_EQ(checked.Err.find(CheckPassword), std::string::npos) << checked.Err;
        return checked;
    }

    // Signs in with admin@example.com, the primary domain's mailbox.
    void WithMailbox()
    {
        options.Mailbox = "admin";
        options.Domain = "example.com";
        options.NoDns = true;
    }

    ScratchFolder install;
    CheckOptions options;
    CheckEnvironment environment;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<uint16_t> ports;
};

}  // namespace bootwell::test
