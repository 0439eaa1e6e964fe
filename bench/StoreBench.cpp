// How loading, appending one record to and saving a large record file grow
// with the number of records: every step must stay linear.

#include "store/files/TextFile.h"
#include "store/markup/MarkupDocument.h"
#include "store/tables/ConfigFile.h"
#include "tools/devkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>

namespace bootwell {
namespace {

// Every benchmark below writes and reloads this one file name inside its own scratch folder.
constexpr const char* FileName = "domain.cfg";

// About 600 bytes a record, as a busy server's domain file has them.
std::string DomainFileText(int64_t records)
{
    // Unlike the bench library's version, this text is indented with tabs and declares ISO-8859-1.
    // Each description holds an &amp; entity, so every record also needs one entity decoded.
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n\t<domain>\r\n";
    text.reserve(static_cast<std::size_t>(records) * 620 + 200);
    for (int64_t i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        text +=
            "\t\t<item>\r\n"
            "\t\t\t<name>domain" +
            n +
            ".example.test</name>\r\n"
            "\t\t\t<type>0</type>\r\n"
            "\t\t\t<description>Domain number " +
            n +
            " &amp; its mailboxes</description>\r\n"
            "\t\t\t<maxmailbox>1000</maxmailbox>\r\n"
            "\t\t\t<maxalias>1000</maxalias>\r\n"
            "\t\t\t<maxgroup>100</maxgroup>\r\n"
            "\t\t\t<maxmailboxsize>102400</maxmailboxsize>\r\n"
            "\t\t\t<maxmailboxmessages>0</maxmailboxmessages>\r\n"
            "\t\t\t<mailboxtotalsize>10240000</mailboxtotalsize>\r\n"
            "\t\t\t<usedmailboxtotal>" +
            n +
            "</usedmailboxtotal>\r\n"
            "\t\t\t<usedaliastotal>0</usedaliastotal>\r\n"
            "\t\t\t<usedgrouptotal>0</usedgrouptotal>\r\n"
            "\t\t\t<enabled>1</enabled>\r\n"
            "\t\t</item>\r\n";
    }
    text += "\t</domain>\r\n\t<domainalias/>\r\n</database>\r\n";
    return text;
}

// Builds each size once per process and shares it across all five benchmarks. The reference stays
// valid because inserting into a std::map never moves existing entries.
const std::string& CachedText(int64_t records)
{
    static std::map<int64_t, std::string> texts;
    auto found = texts.find(records);
    if (found == texts.end()) {
        found = texts.emplace(records, DomainFileText(records)).first;
    }
    return found->second;
}

void AppendDomain(ConfigFile& file)
{
    // The domain container must open before a record can be appended to it.
    if (!file.OpenContainer("domain")) {
        throw std::runtime_error("no domain container");
    }
    // The five children are then added through the document, in order, after the append.
    file.AppendRecord("item");
    MarkupDocument& document = file.Document();
    document.AddChild("name", "appended.example.test");
    document.AddChild("type", "0");
    document.AddChild("description", "");
    document.AddChild("maxmailbox", "1000");
    document.AddChild("usedmailboxtotal", "0");
}

// Bytes per second, and seconds per record: a step that stays linear keeps
// the latter flat as the file grows (apart from falling out of the caches).
void SetBytes(benchmark::State& state, std::size_t perIteration)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(perIteration));
    state.SetComplexityN(state.range(0));
    // The record count, made a rate over time and inverted, reports seconds per record.
    // SetComplexityN feeds the O(N) fit set up in RecordCounts.
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Parse(benchmark::State& state)
{
    const std::string& text = CachedText(state.range(0));
    for (auto _ : state) {
        // Parses straight from the cached string, with no file involved.
        MarkupDocument document(text);
        benchmark::DoNotOptimize(document.RecordCapacity());
    }
    SetBytes(state, text.size());
}

void Load(benchmark::State& state)
{
    const std::string& text = CachedText(state.range(0));
    const ScratchFolder folder;
    // The file is written once, outside the timed loop. Each iteration then times constructing a
    // ConfigFile from it.
    WriteTextFile(folder.Dir() + FileName, text).Replaced();
    for (auto _ : state) {
        ConfigFile file(folder.Dir(), FileName);
        benchmark::DoNotOptimize(file.Document().RecordCapacity());
    }
    SetBytes(state, text.size());
}

void AppendRecord(benchmark::State& state)
{
    const std::string& text = CachedText(state.range(0));
    const ScratchFolder folder;
    WriteTextFile(folder.Dir() + FileName, text).Replaced();
    // Loaded once, so only the appends are timed, and the document keeps growing across
    // iterations.
    ConfigFile file(folder.Dir(), FileName);
    // Each round adds one more record to the same document; a few hundred
    // barely change its size.
    for (auto _ : state) {
        AppendDomain(file);
    }
    SetBytes(state, text.size());
}

void Save(benchmark::State& state)
{
    const std::string& text = CachedText(state.range(0));
    const ScratchFolder folder;
    WriteTextFile(folder.Dir() + FileName, text).Replaced();
    ConfigFile file(folder.Dir(), FileName);
    for (auto _ : state) {
        // A save only replaces the file it loaded: after our own save, the
        // file is loaded again, untimed.
        state.PauseTiming();
        // Reloading and appending happen with the timer paused, so only the save is measured.
        file.Load();
        AppendDomain(file);
        state.ResumeTiming();
        if (!file.Save().Saved) {
            state.SkipWithError("save failed");
            // The break stops the loop once the benchmark has been marked as failed.
            break;
        }
    }
    SetBytes(state, text.size());
}

void LoadAppendSave(benchmark::State& state)
{
    const std::string& text = CachedText(state.range(0));
    const ScratchFolder folder;
    WriteTextFile(folder.Dir() + FileName, text).Replaced();
    for (auto _ : state) {
        // The whole cycle is timed. Each successful save leaves the file one record longer for the
        // next iteration.
        ConfigFile file(folder.Dir(), FileName);
        AppendDomain(file);
        if (!file.Save().Saved) {
            state.SkipWithError("save failed");
            break;
        }
    }
    SetBytes(state, text.size());
}

void RecordCounts(benchmark::internal::Benchmark* benchmark)
{
    // 10,000, 30,000 and 100,000 records, reported in milliseconds and fitted against a linear
    // curve.
    benchmark->Arg(10'000)->Arg(30'000)->Arg(100'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Parse)->Apply(RecordCounts);
BENCHMARK(Load)->Apply(RecordCounts);
BENCHMARK(AppendRecord)->Apply(RecordCounts);
BENCHMARK(Save)->Apply(RecordCounts);
BENCHMARK(LoadAppendSave)->Apply(RecordCounts);

}  // namespace
}  // namespace bootwell

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
