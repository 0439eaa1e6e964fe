// bench_check: how long bootwell --check takes, from its start to its exit,
// against the stand-in with every service answering: the four services
// alone, and with the sign-ins at POP3 and SMTP; and, with every service
// and the DNS server silent, how long its default time-out lets it wait as
// a whole, which must stay below the 10 seconds after which NRPE gives up.
// Not a test: the figures are this machine's, to be read.
#include "bench/UnattendedRun.h"
#include "tools/devkit/ScratchFolder.h"
#include "tools/loopback/DnsStub.h"
#include "tools/loopback/LoopbackHandlers.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/standin/StandIn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace bootwell;
using Clock = std::chrono::steady_clock;

constexpr int Rounds = 25;
constexpr int Ok = 0;
constexpr std::string_view Password = "bench-password";

std::string SystemFile(const std::vector<int>& ports)
{
    const char* names[] = {"smtp", "pop3", "admin", "http"};
    std::string text = "<?xml version=\"1.0\"?>\r\n<database>\r\n  <service>\r\n";
    for (std::size_t i = 0; i < 4; ++i) {
        text += "    <" + std::string(names[i]) + ">\r\n      <port>" + std::to_string(ports[i]) +
                "</port>\r\n      <bindip>127.0.0.1</bindip>\r\n    </" + names[i] + ">\r\n";
    }
    return text +
           "  </service>\r\n  <smtpoption>\r\n    <option>\r\n      <sendauth>0</sendauth>\r\n"
           "      <bouncemailaddress/>\r\n    </option>\r\n  </smtpoption>\r\n</database>\r\n";
}

// The seconds of each round, from the program's start to its exit.
std::vector<double> Time(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input)
{
    std::vector<double> seconds;
    for (int round = 0; round <= Rounds; ++round) {
        const auto started = Clock::now();
        const bench::ProcessPeak run = bench::RunAndMeasure(program, arguments, input);
        const std::chrono::duration<double> took = Clock::now() - started;
        if (run.ExitCode != Ok) {
            throw std::runtime_error("bootwell --check did not find every check passed (exit " +
                                     std::to_string(run.ExitCode) + ")");
        }
        // The first round fills the caches; it is not counted.
        if (round > 0) {
            seconds.push_back(took.count());
        }
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds;
}

// The default time-out less the second the check keeps for its scheduler.
constexpr double SilentLimitSeconds = 9.0;
constexpr int Critical = 2;

// Every service and the DNS server silent: the check waits as long as its
// default time-out lets it, once.
void TimeSilent(const std::string& program, ScratchFolder& install)
{
    ServerOptions everyConnection;
    everyConnection.Concurrent = true;
    LoopbackServer silent(LoopbackHandlers::Silent(), everyConnection);
    DnsStub dns{DnsZone()};
    if (!silent.Listening() || !dns.Listening()) {
        throw std::runtime_error("no silent listener: " + silent.Error() + dns.Error());
    }
    dns.SetBehaviour(DnsStub::Behaviour::Silent);
    const std::string kept = install.ReadFile("system.cfg");
    install.WriteFile("system.cfg", SystemFile(std::vector<int>(4, silent.Port())));
    const std::string line = std::string(Password) + "\n";
    const std::string server = dns.Address();
    const auto started = Clock::now();
    const bench::ProcessPeak run = bench::RunAndMeasure(
        program, {"--check", "--mailbox", "admin", "--domain", "example.com", "--dns-server", server}, line);
    const std::chrono::duration<double> took = Clock::now() - started;
    install.WriteFile("system.cfg", kept);
    std::printf("  %-34s %6.2f s (exit %d), %s %.0f s\n", "every service and DNS silent", took.count(), run.ExitCode,
                took.count() < SilentLimitSeconds && run.ExitCode == Critical ? "within" : "NOT within",
                SilentLimitSeconds);
}

void Print(const char* what, const std::vector<double>& seconds)
{
    std::printf("  %-34s median %6.1f ms, fastest %6.1f ms, slowest %6.1f ms\n", what,
                seconds[seconds.size() / 2] * 1000, seconds.front() * 1000, seconds.back() * 1000);
}

}  // namespace

int main()
{
    try {
        ScratchFolder install;
        install.WriteFile("system.cfg", SystemFile(bench::ClosedLoopbackPorts(4)));
        install.WriteFile("domain.cfg",
                          "<?xml version=\"1.0\"?>\r\n<database>\r\n  <domain/>\r\n  <domainalias/>\r\n"
                          "</database>\r\n");
        install.WriteFile("userauth.cfg",
                          "<?xml version=\"1.0\"?>\r\n<database>\r\n  <user/>\r\n  <useralias/>\r\n"
                          "  <group/>\r\n</database>\r\n");
        const std::string program = install.PathOf("bootwell");
        std::filesystem::copy_file(BOOTWELL_PROGRAM, program);
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen("/dev/null", "w"), &std::fclose);
        std::string error;
        const std::unique_ptr<StandIn> standIn = StandIn::Start(install.Dir(), log.get(), error);
        if (!standIn) {
            throw std::runtime_error("the stand-in did not start: " + error);
        }
        // The mailbox to sign in with, as a run adds it; SMTP then requires
        // authentication.
        const std::string line = std::string(Password) + "\n";
        if (bench::RunAndMeasure(program, {"--unattended", "--mailbox", "admin", "--domain", "example.com", "--no-dns"},
                                 line)
                .ExitCode != Ok) {
            throw std::runtime_error("the run that adds the mailbox failed");
        }

        std::printf("bootwell --check against the stand-in, every service answering (%d runs each, start to exit):\n",
                    Rounds);
        Print("the four services", Time(program, {"--check"}, ""));
        Print("and the POP3 and SMTP sign-ins",
              Time(program, {"--check", "--mailbox", "admin", "--domain", "example.com", "--no-dns"}, line));
        std::printf("bootwell --check at its default time-out (10 s), start to exit:\n");
        TimeSilent(program, install);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_check: %s\n", failure.what());
        return 1;
    }
}
