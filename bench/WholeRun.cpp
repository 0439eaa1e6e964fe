#include "bench/WholeRun.h"

#include "bench/ServerFileText.h"
#include "bench/UnattendedRun.h"
#include "tools/devkit/ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace bootwell::bench {

namespace {

constexpr int64_t LargeMailboxes = 100'000;
constexpr int64_t SmallMailboxes = 1'000;
constexpr int64_t Domains = 10'000;
constexpr int Rounds = 5;
// What the program itself may take beside the file it works on.
constexpr double ProgramAllowance = 16.0 * 1024 * 1024;
constexpr double RunLimit = 1.5;
constexpr double DryRunLimit = 1.0;
constexpr double MemoryLimit = 1.3;
constexpr double LinearityLimit = 1.5;
constexpr std::string_view Password = "bench-password";
constexpr int ClosedServicesExit = 1;

using Clock = std::chrono::steady_clock;

void Require(bool condition, const std::string& what)
{
    if (!condition) {
        throw std::runtime_error(what);
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

void PlainRewrite(const std::string& path)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Require(in >= 0, "cannot open " + path);
    std::string text(static_cast<std::size_t>(::lseek(in, 0, SEEK_END)), '\0');
    const bool read = ::pread(in, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    ::close(in);
    Require(read, "cannot read " + path);
    const std::string temporary = path + ".plain.tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(out >= 0, "cannot create " + temporary);
    const bool written =
        ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(out) == 0;
    Require(::close(out) == 0 && written && ::rename(temporary.c_str(), path.c_str()) == 0, "cannot rewrite " + path);
}

namespace {

struct Measured {
    double Seconds = 0;
    int64_t PeakBytes = 0;
};

Measured Timed(const std::string& program, const std::vector<std::string>& arguments, int expectedExit,
               const std::string& what)
{
    const std::string input = std::string(Password) + "\n";
    const Clock::time_point start = Clock::now();
    const ProcessPeak run = RunAndMeasure(program, arguments, input);
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    Require(run.ExitCode == expectedExit, what + " ended with " + std::to_string(run.ExitCode));
    return {elapsed.count(), run.PeakBytes};
}

// The medians of each step over the rounds, interleaved so that a machine
// that slows down meanwhile slows all of them alike.
struct Figures {
    double FileBytes = 0;
    double Baseline = 0;
    Measured Add;
    Measured Undo;
    Measured DryRun;
    // The same add and its undo where the run keeps a copy of userauth.cfg:
    // another process holds the file open.
    Measured AddCopy;
    Measured UndoCopy;
};

Figures Measure(const std::string& wizard, int64_t mailboxes)
{
    const ScratchFolder install;
    const std::string program = install.Dir() + "bootwell";
    std::filesystem::copy_file(wizard, program);
    const std::vector<int> ports = ClosedLoopbackPorts(4);
    const int portArray[4] = {ports[0], ports[1], ports[2], ports[3]};
    install.WriteFile("system.cfg", SystemFileText(portArray));
    const std::string mailboxFile = install.WriteFile("userauth.cfg", MailboxFileText(mailboxes));
    const std::string domainFile = install.WriteFile("domain.cfg", DomainFileText(Domains));

    std::vector<double> baseline;
    std::vector<Measured> add;
    std::vector<Measured> undo;
    std::vector<Measured> dryRun;
    std::vector<Measured> addCopy;
    std::vector<Measured> undoCopy;
    const std::string domain = DomainName(Domains / 2);
    for (int round = 0; round < Rounds; ++round) {
        const std::vector<std::string> arguments = {"--unattended", "--mailbox", "newcomer" + std::to_string(round),
                                                    "--domain",     domain,      "--no-dns"};
        const Clock::time_point start = Clock::now();
        PlainRewrite(mailboxFile);
        PlainRewrite(domainFile);
        baseline.push_back(std::chrono::duration<double>(Clock::now() - start).count());

        std::vector<std::string> dry = arguments;
        dry.push_back("--dry-run");
        dryRun.push_back(Timed(program, dry, 0, "the dry run"));
        const auto size = std::filesystem::file_size(mailboxFile);
        // Every service refuses, so the run reports a failure.
        add.push_back(Timed(program, arguments, ClosedServicesExit, "the unattended add"));
        Require(std::filesystem::file_size(mailboxFile) > size, "the unattended run did not add the mailbox");
        undo.push_back(Timed(program, {"--undo"}, 0, "the undo"));
        Require(std::filesystem::file_size(mailboxFile) == size, "the undo did not take the mailbox back");

        // As a server that keeps its file open: the run may not keep the
        // very file, and copies it.
        const int held = ::open(mailboxFile.c_str(), O_RDONLY | O_CLOEXEC);
        Require(held >= 0, "cannot hold " + mailboxFile + " open");
        addCopy.push_back(Timed(program, arguments, ClosedServicesExit, "the unattended add beside a reader"));
        ::close(held);
        undoCopy.push_back(Timed(program, {"--undo"}, 0, "the undo of a copy"));
        Require(std::filesystem::file_size(mailboxFile) == size, "the undo did not take the copied mailbox back");
    }
    const auto seconds = [](const std::vector<Measured>& all) {
        std::vector<double> values;
        for (const Measured& m : all) {
            values.push_back(m.Seconds);
        }
        return Median(values);
    };
    const auto peak = [](const std::vector<Measured>& all) {
        int64_t lowest = all.front().PeakBytes;
        for (const Measured& m : all) {
            lowest = std::min(lowest, m.PeakBytes);
        }
        return lowest;
    };
    return {static_cast<double>(std::filesystem::file_size(mailboxFile)),
            Median(baseline),
            {seconds(add), peak(add)},
            {seconds(undo), peak(undo)},
            {seconds(dryRun), peak(dryRun)},
            {seconds(addCopy), peak(addCopy)},
            {seconds(undoCopy), peak(undoCopy)}};
}

// Beyond what the program itself takes, against the file's size.
double MemoryRatio(const Measured& run, double fileBytes)
{
    return (static_cast<double>(run.PeakBytes) - ProgramAllowance) / fileBytes;
}

}  // namespace

std::vector<Ratio> WholeRunRatios(const std::string& program)
{
    std::printf("The whole unattended run, --undo and --dry-run (%lld and %lld mailboxes), %d rounds...\n",
                static_cast<long long>(LargeMailboxes), static_cast<long long>(SmallMailboxes), Rounds);
    std::fflush(stdout);
    const Figures large = Measure(program, LargeMailboxes);
    const Figures small = Measure(program, SmallMailboxes);

    const std::string baseline = "read+write+fsync+rename of both " + Milliseconds(large.Baseline);
    const std::string file = "userauth.cfg " + Mebibytes(large.FileBytes) + " + 16 MiB";
    std::vector<Ratio> ratios = {
        {"5 whole add (backup, manifest)", Milliseconds(large.Add.Seconds), baseline,
         large.Add.Seconds / large.Baseline, RunLimit},
        {"5 whole --undo", Milliseconds(large.Undo.Seconds), baseline, large.Undo.Seconds / large.Baseline, RunLimit},
        {"5 whole --dry-run", Milliseconds(large.DryRun.Seconds), baseline, large.DryRun.Seconds / large.Baseline,
         DryRunLimit},
        // Given beside them: a server that keeps the file open costs a copy.
        {"5 whole add, the file held open (a copy kept)", Milliseconds(large.AddCopy.Seconds), baseline,
         large.AddCopy.Seconds / large.Baseline, std::nullopt},
        {"5 whole --undo of that copy", Milliseconds(large.UndoCopy.Seconds), baseline,
         large.UndoCopy.Seconds / large.Baseline, std::nullopt},
        {"6 peak memory, whole add, a copy kept", Mebibytes(static_cast<double>(large.AddCopy.PeakBytes)), file,
         MemoryRatio(large.AddCopy, large.FileBytes), std::nullopt},
        {"6 peak memory, whole add", Mebibytes(static_cast<double>(large.Add.PeakBytes)), file,
         MemoryRatio(large.Add, large.FileBytes), MemoryLimit},
        {"6 peak memory, whole --undo", Mebibytes(static_cast<double>(large.Undo.PeakBytes)), file,
         MemoryRatio(large.Undo, large.FileBytes), MemoryLimit},
        {"6 peak memory, whole --dry-run", Mebibytes(static_cast<double>(large.DryRun.PeakBytes)), file,
         MemoryRatio(large.DryRun, large.FileBytes), MemoryLimit},
    };
    // Per byte of userauth.cfg, the large installation against the small.
    const auto perMegabyte = [](double value, double bytes) { return value / (bytes / (1024.0 * 1024.0)); };
    const double timeLarge = perMegabyte(large.Add.Seconds, large.FileBytes);
    const double timeSmall = perMegabyte(small.Add.Seconds, small.FileBytes);
    char ours[32];
    char reference[64];
    std::snprintf(ours, sizeof ours, "%.1f ms/MiB", timeLarge * 1000);
    std::snprintf(reference, sizeof reference, "%.1f ms/MiB at %lld mailboxes", timeSmall * 1000,
                  static_cast<long long>(SmallMailboxes));
    ratios.push_back({"7 whole add per MiB, large / small", ours, reference, timeLarge / timeSmall, LinearityLimit});
    // The memory the larger file takes beyond the smaller one's, per byte it has more.
    const double growth =
        static_cast<double>(large.Add.PeakBytes - small.Add.PeakBytes) / (large.FileBytes - small.FileBytes);
    std::snprintf(ours, sizeof ours, "%s", Mebibytes(static_cast<double>(large.Add.PeakBytes)).c_str());
    std::snprintf(reference, sizeof reference, "%s at %lld mailboxes",
                  Mebibytes(static_cast<double>(small.Add.PeakBytes)).c_str(), static_cast<long long>(SmallMailboxes));
    ratios.push_back({"7 whole add peak growth per byte of file", ours, reference, growth, MemoryLimit});
    return ratios;
}

}  // namespace bootwell::bench
