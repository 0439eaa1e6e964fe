// Takes the picture of the main dialog after a Setup run for the
// documentation: a temporary installation, the four services answering on
// 127.0.0.1 (the mail services taking the new mailbox's sign-in), a sample
// form, one press of Setup.
//
//   app_qt_DialogScreenshot OUTPUT.png

#include "probe/MailboxSignIn.h"
#include "probe/ServiceProbe.h"
#include "tests/support/ServerFiles.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/standin/MailServices.h"
#include "tools/standin/Maildrops.h"
#include "ui/qt/SetupDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace bootwell;
using namespace bootwell::test;

constexpr int ProbeTimeoutSeconds = 5;
constexpr int RunLimitMilliseconds = 60000;

// The ports a fresh server would show, where they are free; any free port
// otherwise.
std::unique_ptr<LoopbackServer> Listen(LoopbackServer::Handler handler, uint16_t port, bool tls = false)
{
    ServerOptions options;
    options.Port = port;
    options.Concurrent = true;
    options.Tls = tls;
    auto server = std::make_unique<LoopbackServer>(handler, options);
    if (!server->Listening()) {
        options.Port = 0;
        server = std::make_unique<LoopbackServer>(handler, options);
    }
    return server;
}

void Type(SetupDialog& dialog, const char* name, const char* text)
{
    dialog.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);

    // The installation's folder first: the mail services sign the new
    // mailbox in against its files, as the stand-in's do.
    const ScratchFolder install;
    Maildrops drops;
    const auto smtp = Listen(SmtpService(install.Dir(), "mail.example.com", drops, false), 2525);
    const auto pop3 = Listen(Pop3Service(install.Dir(), drops), 1110);
    const auto admin = Listen(LoopbackHandlers::Silent(), 6000, true);
    const auto http = Listen(LoopbackHandlers::HttpPage("Bellwick webmail"), 6080);
    if (!smtp->Listening() || !pop3->Listening() || !admin->Listening() || !http->Listening()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    install.WriteFile("domain.cfg", EmptyDomainFile());
    install.WriteFile("userauth.cfg", EmptyUserFile());
    install.WriteFile("system.cfg", SystemFile({{"smtp", std::to_string(smtp->Port()), "0.0.0.0"},
                                                {"pop3", std::to_string(pop3->Port()), "0.0.0.0"},
                                                {"admin", std::to_string(admin->Port()), "0.0.0.0"},
                                                {"http", std::to_string(http->Port()), "0.0.0.0"}}));

    SetupDialog dialog(
        InstallContext{install.Dir(), "localhost", "127.0.0.1", "english", PrimaryDomain{}, InstallFound::Executable},
        DnsChoice::None());
    // Only dotted addresses: nothing here may ask a name server.
    const ServiceProbe::Resolver noNameServer = [](std::string_view) { return std::nullopt; };
    dialog.SetProbe(SetupEnvironment::ProbeWith(ServiceProbe(ProbeTimeoutSeconds, noNameServer)));
    dialog.SetSignIn(SetupEnvironment::SignInWith(MailboxSignIn(ProbeTimeoutSeconds, noNameServer)));
    dialog.SetRelay(SetupEnvironment::RelayWith(RelayProbe(ProbeTimeoutSeconds, noNameServer)));
    Type(dialog, "mailboxName", "admin");
    Type(dialog, "domainName", "example.com");
    Type(dialog, "password", "secret");
    Type(dialog, "confirmPassword", "secret");

    int status = 1;
    QObject::connect(&dialog, &SetupDialog::RunFinished, &dialog, [&] {
        // Let the last lines and the scrolling reach the screen first.
        QTimer::singleShot(200, &dialog, [&] {
            status = dialog.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
            dialog.done(QDialog::Accepted);
        });
    });
    QTimer::singleShot(RunLimitMilliseconds, &dialog, [] {
        std::fprintf(stderr, "the run did not end\n");
        QApplication::exit(1);
    });
    QTimer::singleShot(200, &dialog, [&dialog] {
        auto* setup = dialog.findChild<QPushButton*>(QStringLiteral("setupButton"));
        setup->setFocus();
        setup->click();
    });
    dialog.exec();
    return status;
}
