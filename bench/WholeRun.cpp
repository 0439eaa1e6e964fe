#include "bench/WholeRun.h"

#include "bench/MachineLoad.h"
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
// An installation whose files are next to nothing: what the program takes
// there, its code and libraries among it, is what it takes of its own.
constexpr int64_t BareMailboxes = 10;
constexpr int64_t BareDomains = 10;
constexpr int Rounds = 7;
// The slowest baseline against the fastest, past which the rounds are too
// unlike to judge a goal by.
constexpr double MaxBaselineSpread = 2.0;
// The share of the processors other processes may take meanwhile: beyond
// it, they slowed the wizard's side of each ratio more than the baseline's.
constexpr double MaxOthersShare = 0.15;
constexpr double RunLimit = 1.5;
constexpr double UndoLimit = 1.2;
constexpr double DryRunLimit = 1.0;
constexpr double MemoryLimit = 1.1;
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

// One step of the wizard over the rounds: its seconds and its ratio to the
// baseline of the same round, so that a machine that slowed down in one
// round slows both sides of that round's ratio.
// Its memory likewise: each round's peak beyond the same step's at a bare
// installation in that round, against the size of userauth.cfg.
struct Step {
    std::vector<double> Seconds;
    std::vector<double> Ratios;
    std::vector<double> MemoryRatios;
    int64_t PeakBytes = 0;      // the lowest over the rounds
    int64_t BarePeakBytes = 0;  // the same step's at the bare installation, the lowest

    void Add(const Measured& run, double baseline)
    {
        PeakBytes = Seconds.empty() ? run.PeakBytes : std::min(PeakBytes, run.PeakBytes);
        Seconds.push_back(run.Seconds);
        Ratios.push_back(run.Seconds / baseline);
    }
    void AddMemory(const Measured& run, const Measured& bare, double fileBytes)
    {
        BarePeakBytes = MemoryRatios.empty() ? bare.PeakBytes : std::min(BarePeakBytes, bare.PeakBytes);
        MemoryRatios.push_back(static_cast<double>(run.PeakBytes - bare.PeakBytes) / fileBytes);
    }
    double MedianSeconds() const { return Median(Seconds); }
    double MedianRatio() const { return Median(Ratios); }
    double MedianMemoryRatio() const { return Median(MemoryRatios); }
};

struct Figures {
    double FileBytes = 0;
    // What other processes took of the processors over the rounds.
    double OthersShare = 0;
    // Every baseline taken, one between each two rounds.
    std::vector<double> Baselines;
    Step Add;
    Step Undo;
    Step DryRun;
    // The same add and its undo where the run keeps a copy of userauth.cfg:
    // another process holds the file open.
    Step AddCopy;
    Step UndoCopy;

    double FastestBaseline() const { return *std::min_element(Baselines.begin(), Baselines.end()); }
    double SlowestBaseline() const { return *std::max_element(Baselines.begin(), Baselines.end()); }
    // Past either, the rounds saw machines too unlike, or too busy, for a
    // ratio to judge by.
    bool SpreadTooWide() const { return SlowestBaseline() > MaxBaselineSpread * FastestBaseline(); }
    bool MachineTooBusy() const { return OthersShare > MaxOthersShare; }
};

double Baseline(const std::string& mailboxFile, const std::string& domainFile)
{
    const Clock::time_point start = Clock::now();
    PlainRewrite(mailboxFile);
    PlainRewrite(domainFile);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An installation of the wizard and the server's three files.
struct Installation {
    ScratchFolder Folder;
    std::string Program;
    std::string MailboxFile;
    std::string DomainFile;

    Installation(const std::string& wizard, const int (&ports)[4], int64_t mailboxes, int64_t domains)
        : Program(Folder.Dir() + "bootwell")
    {
        std::filesystem::copy_file(wizard, Program);
        Folder.WriteFile("system.cfg", SystemFileText(ports));
        MailboxFile = Folder.WriteFile("userauth.cfg", MailboxFileText(mailboxes));
        DomainFile = Folder.WriteFile("domain.cfg", DomainFileText(domains));
    }
};

// The dry run, the add and its undo, as the rounds run them.
struct RunSteps {
    Measured DryRun;
    Measured Add;
    Measured Undo;
};

RunSteps RunAddAndUndo(const std::string& program, const std::string& mailboxFile,
                       const std::vector<std::string>& arguments)
{
    std::vector<std::string> dry = arguments;
    dry.push_back("--dry-run");
    RunSteps steps;
    steps.DryRun = Timed(program, dry, 0, "the dry run");
    const auto size = std::filesystem::file_size(mailboxFile);
    // Every service refuses, so the run reports a failure.
    steps.Add = Timed(program, arguments, ClosedServicesExit, "the unattended add");
    Require(std::filesystem::file_size(mailboxFile) > size, "the unattended run did not add the mailbox");
    steps.Undo = Timed(program, {"--undo"}, 0, "the undo");
    Require(std::filesystem::file_size(mailboxFile) == size, "the undo did not take the mailbox back");
    return steps;
}

Figures Measure(const std::string& wizard, int64_t mailboxes)
{
    const std::vector<int> ports = ClosedLoopbackPorts(4);
    const int portArray[4] = {ports[0], ports[1], ports[2], ports[3]};
    const Installation install(wizard, portArray, mailboxes, Domains);
    const Installation bare(wizard, portArray, BareMailboxes, BareDomains);
    const std::string& program = install.Program;
    const std::string& mailboxFile = install.MailboxFile;
    const std::string& domainFile = install.DomainFile;

    Figures figures;
    const MachineLoad load;
    const std::string domain = DomainName(Domains / 2);
    figures.Baselines.push_back(Baseline(mailboxFile, domainFile));
    for (int round = 0; round < Rounds; ++round) {
        const std::string mailbox = "newcomer" + std::to_string(round);
        const std::vector<std::string> arguments = {"--unattended", "--mailbox", mailbox,
                                                    "--domain",     domain,      "--no-dns"};
        const auto size = std::filesystem::file_size(mailboxFile);
        const RunSteps run = RunAddAndUndo(program, mailboxFile, arguments);
        const RunSteps bareRun =
            RunAddAndUndo(bare.Program, bare.MailboxFile,
                          {"--unattended", "--mailbox", mailbox, "--domain", DomainName(BareDomains / 2), "--no-dns"});

        // As a server that keeps its file open: the run may not keep the
        // very file, and copies it.
        const int held = ::open(mailboxFile.c_str(), O_RDONLY | O_CLOEXEC);
        Require(held >= 0, "cannot hold " + mailboxFile + " open");
        const Measured addCopy = Timed(program, arguments, ClosedServicesExit, "the unattended add beside a reader");
        ::close(held);
        const Measured undoCopy = Timed(program, {"--undo"}, 0, "the undo of a copy");
        Require(std::filesystem::file_size(mailboxFile) == size, "the undo did not take the copied mailbox back");

        // The round's baseline brackets it: taken before and after it.
        figures.Baselines.push_back(Baseline(mailboxFile, domainFile));
        const double baseline = (figures.Baselines[round] + figures.Baselines[round + 1]) / 2;
        figures.DryRun.Add(run.DryRun, baseline);
        figures.Add.Add(run.Add, baseline);
        figures.Undo.Add(run.Undo, baseline);
        figures.DryRun.AddMemory(run.DryRun, bareRun.DryRun, static_cast<double>(size));
        figures.Add.AddMemory(run.Add, bareRun.Add, static_cast<double>(size));
        figures.Undo.AddMemory(run.Undo, bareRun.Undo, static_cast<double>(size));
        figures.AddCopy.Add(addCopy, baseline);
        figures.AddCopy.AddMemory(addCopy, bareRun.Add, static_cast<double>(size));
        figures.UndoCopy.Add(undoCopy, baseline);
    }
    figures.FileBytes = static_cast<double>(std::filesystem::file_size(mailboxFile));
    figures.OthersShare = load.OthersShare();
    return figures;
}

// Each round's ratio, for a reader who wants to see how far they wander.
void PrintRounds(const std::string& what, const Step& step)
{
    std::printf("  %-34s", what.c_str());
    for (const double ratio : step.Ratios) {
        std::printf(" %5.2f", ratio);
    }
    std::printf("   median %.2f\n", step.MedianRatio());
}

// Each round's peak, beyond what the program takes of its own, against the
// file's size: the median of the rounds, as the times are judged.
Ratio MemoryRatio(const std::string& goal, const Step& step, double fileBytes, std::optional<double> limit)
{
    const std::string file =
        "userauth.cfg " + Mebibytes(fileBytes) + " beyond bare " + Mebibytes(static_cast<double>(step.BarePeakBytes));
    return {goal, Mebibytes(static_cast<double>(step.PeakBytes)), file, step.MedianMemoryRatio(), limit};
}

}  // namespace

std::vector<Ratio> WholeRunRatios(const std::string& program)
{
    std::printf("The whole unattended run, --undo and --dry-run (%lld and %lld mailboxes), %d rounds...\n",
                static_cast<long long>(LargeMailboxes), static_cast<long long>(SmallMailboxes), Rounds);
    std::fflush(stdout);
    const Figures large = Measure(program, LargeMailboxes);
    const Figures small = Measure(program, SmallMailboxes);

    std::printf("Each round against its own baseline (%lld mailboxes):\n", static_cast<long long>(LargeMailboxes));
    PrintRounds("whole add", large.Add);
    PrintRounds("whole --undo", large.Undo);
    PrintRounds("whole --dry-run", large.DryRun);
    PrintRounds("whole add, the file held open", large.AddCopy);
    PrintRounds("whole --undo of that copy", large.UndoCopy);
    std::printf("  baseline %s to %s%s\n", Milliseconds(large.FastestBaseline()).c_str(),
                Milliseconds(large.SlowestBaseline()).c_str(),
                large.SpreadTooWide() ? ": the spread is too wide to judge the goals" : "");
    std::printf("  other processes took %.0f%% of the processors meanwhile%s\n", large.OthersShare * 100,
                large.MachineTooBusy() ? ": too busy a machine to judge the goals" : "");
    const bool judged = !large.SpreadTooWide() && !large.MachineTooBusy();
    if (!judged) {
        std::printf("  measure on a quieter machine\n");
    }

    // The fastest and the slowest baseline: how far the machine wandered.
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.0f-%.0f ms", large.FastestBaseline() * 1000,
                  large.SlowestBaseline() * 1000);
    const std::string baseline = std::string("read+write+fsync+rename both ") + spread;
    const auto timed = [&](const std::string& goal, const Step& step, std::optional<double> limit) {
        return Ratio{goal, Milliseconds(step.MedianSeconds()), baseline, step.MedianRatio(), limit, judged};
    };
    std::vector<Ratio> ratios = {
        timed("5 whole add (backup, manifest)", large.Add, RunLimit),
        timed("5 whole --undo", large.Undo, UndoLimit),
        timed("5 whole --dry-run", large.DryRun, DryRunLimit),
        // Given beside them: a server that keeps the file open costs a copy.
        timed("5 whole add, the file held open (a copy kept)", large.AddCopy, std::nullopt),
        timed("5 whole --undo of that copy", large.UndoCopy, std::nullopt),
        MemoryRatio("6 peak memory, whole add, a copy kept", large.AddCopy, large.FileBytes, std::nullopt),
        MemoryRatio("6 peak memory, whole add", large.Add, large.FileBytes, MemoryLimit),
        MemoryRatio("6 peak memory, whole --undo", large.Undo, large.FileBytes, MemoryLimit),
        MemoryRatio("6 peak memory, whole --dry-run", large.DryRun, large.FileBytes, MemoryLimit),
    };
    // Per byte of userauth.cfg, the large installation against the small.
    const auto perMegabyte = [](double value, double bytes) { return value / (bytes / (1024.0 * 1024.0)); };
    const double timeLarge = perMegabyte(large.Add.MedianSeconds(), large.FileBytes);
    const double timeSmall = perMegabyte(small.Add.MedianSeconds(), small.FileBytes);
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
