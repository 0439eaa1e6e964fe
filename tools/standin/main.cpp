// bootwell-standin INSTALL_DIR: the mail server's four services and the
// demo domain's DNS on loopback, until SIGINT or SIGTERM. bootwell-standin
// --help says so.
#include "tools/standin/StandIn.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Usage = "usage: bootwell-standin INSTALL_DIR\n";
constexpr std::string_view Description =
    "Answers as the Bellwick server's four services would (SMTP, POP3, the admin\n"
    "service over TLS, web mail), on 127.0.0.1 at the ports INSTALL_DIR/system.cfg\n"
    "names, until Ctrl-C or SIGTERM, and serves DNS for example.com on a port of\n"
    "127.0.0.1 it names (\"dns: ... --dns-server 127.0.0.1:PORT\"). Prints \"ready\"\n"
    "once every service listens.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
        std::fwrite(Description.data(), 1, Description.size(), stdout);
        return 0;
    }
    if (argc != 2) {
        std::fwrite(Usage.data(), 1, Usage.size(), stderr);
        return 2;
    }
    std::string installDir = argv[1];
    if (!installDir.empty() && installDir.back() != '/') {
        installDir += '/';
    }

    // Blocked before any listener thread starts, so that every thread
    // inherits the mask and only sigwait below receives the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    const auto standIn = bootwell::StandIn::Start(installDir, stdout, error);
    if (!standIn) {
        std::fprintf(stderr, "bootwell-standin: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    standIn->Stop();
    std::printf("stopped\n");
    return 0;
}
