// bootwell-standin INSTALL_DIR: the mail server's four services on
// loopback, until SIGINT or SIGTERM.
#include "tools/standin/StandIn.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bootwell-standin INSTALL_DIR\n");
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
