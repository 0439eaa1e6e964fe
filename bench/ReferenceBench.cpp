// The configuration store side by side with what it is measured against:
// pugixml's DOM parse of the same bytes, a plain read, write, flush and
// rename of the same file, and the size of the file itself. Ends with a
// short table of the ratios.

#include "bench/Ratio.h"
#include "bench/Rounds.h"
#include "bench/ServerFileText.h"
#include "bench/WholeRun.h"
#include "store/markup/MarkupDocument.h"
#include "store/tables/MailboxTable.h"
#include "store/tables/PrimaryDomain.h"
#include "tools/devkit/ScratchFolder.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef BOOTWELL_PROGRAM
#error "BOOTWELL_PROGRAM names the wizard's executable"
#endif

namespace bootwell::bench {
namespace {

constexpr int64_t Mailboxes = 100'000;
constexpr int64_t Domains = 10'000;
constexpr int64_t LinearityFrom = 1'000;
constexpr int Rounds = 7;
constexpr double MinRoundSeconds = 0.05;
constexpr double LinearityLimit = 1.5;
constexpr int FreshBufferSize = 128 * 1024;
constexpr std::string_view MailboxFile = "userauth.cfg";
constexpr std::string_view Password = "bench-password";

// Every check counts: a step that failed measures nothing.
void Require(bool condition, const std::string& what)
{
    if (!condition) {
        throw std::runtime_error(what);
    }
}

// What a Setup run does to userauth.cfg: load it, look the new name up as a
// user alias, a group and a mailbox, then add the mailbox and save.
void AddMailbox(const std::string& dir, int64_t serial)
{
    MailboxTable table(dir, PrimaryDomain(DomainName(0)));
    const std::string name = "newcomer" + std::to_string(serial);
    const std::string domain = DomainName(Domains / 2);
    MailboxRecord record{};
    record.name.Assign(name);
    record.domain.Assign(domain);
    record.password.Assign(Password);
    Require(table.AddMailbox(record, std::time(nullptr)).Outcome == AddMailboxOutcome::Added,
            "the mailbox was not added");
}

Ratio ParseSpeed(const std::string& text)
{
    const std::vector<double> medians =
        InterleavedMedians(Rounds, {
                                       [&] {
                                           MarkupDocument document;
                                           Require(document.Parse(text), "the mailbox file does not parse");
                                       },
                                       [&] {
                                           pugi::xml_document document;
                                           Require(static_cast<bool>(document.load_buffer(text.data(), text.size())),
                                                   "pugixml cannot parse the mailbox file");
                                       },
                                   });
    return {"1 Parse, " + Mebibytes(static_cast<double>(text.size())), Milliseconds(medians[0]),
            "pugixml load_buffer " + Milliseconds(medians[1]), medians[0] / medians[1], 1.0};
}

Ratio MailboxAdd(const std::string& text)
{
    const ScratchFolder folder;
    folder.WriteFile(MailboxFile, text);
    const std::string path = folder.Dir() + std::string(MailboxFile);
    int64_t serial = 0;
    const std::vector<double> medians = InterleavedMedians(Rounds, {
                                                                       [&] { AddMailbox(folder.Dir(), ++serial); },
                                                                       [&] { PlainRewrite(path); },
                                                                   });
    return {"2 mailbox add: load, lookups, add, save", Milliseconds(medians[0]),
            "read+write+fsync+rename " + Milliseconds(medians[1]), medians[0] / medians[1], 2.0};
}

// Per mailbox, at the largest size against the smallest. The file lies in
// memory where there is such a file system, so that flushing, a fixed cost
// that would flatter the small file, stays out of it. The small file fits
// the processor's caches and the large one does not, which costs a little;
// a step that grew with the square of the file would show a hundred.
std::vector<Ratio> Linearity()
{
    const std::string memory = "/dev/shm";
    if (std::filesystem::is_directory(memory)) {
        ::setenv("TMPDIR", memory.c_str(), 1);
    }
    std::vector<Ratio> ratios;
    std::vector<double> parse;
    std::vector<double> add;
    for (const int64_t mailboxes : {LinearityFrom, Mailboxes}) {
        const std::string text = MailboxFileText(mailboxes);
        const ScratchFolder folder;
        folder.WriteFile(MailboxFile, text);
        int64_t serial = 0;
        const std::vector<double> medians =
            InterleavedMedians(Rounds,
                               {
                                   [&] {
                                       MarkupDocument document;
                                       Require(document.Parse(text), "the mailbox file does not parse");
                                   },
                                   [&] { AddMailbox(folder.Dir(), ++serial); },
                               },
                               MinRoundSeconds);
        parse.push_back(medians[0] / static_cast<double>(mailboxes));
        add.push_back(medians[1] / static_cast<double>(mailboxes));
    }
    ::unsetenv("TMPDIR");
    const auto perMailbox = [](double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
        return std::string(text);
    };
    const std::string sizes = " at " + std::to_string(Mailboxes) + " / " + std::to_string(LinearityFrom);
    ratios.push_back({"4 Parse per mailbox," + sizes, perMailbox(parse[1]), perMailbox(parse[0]), parse[1] / parse[0],
                      LinearityLimit});
    ratios.push_back({"4 mailbox add per mailbox," + sizes, perMailbox(add[1]), perMailbox(add[0]), add[1] / add[0],
                      LinearityLimit});
    return ratios;
}

int Run()
{
    // The wizard runs once: every large buffer it makes is fresh memory, at
    // any size. Here the allocator would hand a small file's buffers back
    // from round to round while a large file's always come fresh, and the
    // large file would seem to cost more per mailbox than it does.
    mallopt(M_MMAP_THRESHOLD, FreshBufferSize);
    std::vector<Ratio> ratios;
    // The wizard's own processes first, while this one is still small.
    ratios = WholeRunRatios(BOOTWELL_PROGRAM);

    const std::string text = MailboxFileText(Mailboxes);
    std::printf("Parse against pugixml, %d rounds...\n", Rounds);
    std::fflush(stdout);
    ratios.push_back(ParseSpeed(text));
    std::printf("Mailbox add against a plain rewrite, %d rounds...\n", Rounds);
    std::fflush(stdout);
    ratios.push_back(MailboxAdd(text));
    std::printf("Linearity from %lld to %lld mailboxes...\n", static_cast<long long>(LinearityFrom),
                static_cast<long long>(Mailboxes));
    std::fflush(stdout);
    for (Ratio& r : Linearity()) {
        ratios.push_back(std::move(r));
    }
    PrintTable(std::move(ratios));
    return 0;
}

}  // namespace
}  // namespace bootwell::bench

int main()
{
    try {
        return bootwell::bench::Run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_reference: %s\n", failure.what());
        return 1;
    }
}
