// How long hostile documents take to be refused: each should end well within
// a second, however deep or long.

#include "store/markup/MarkupDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bootwell {
namespace {

std::string Repeated(std::string_view piece, int64_t times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int64_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

void Refuse(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        MarkupDocument document;
        if (document.Parse(text)) {
            state.SkipWithError("a hostile document parsed");
            break;
        }
        benchmark::DoNotOptimize(document.Records().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void ParseDeepNesting(benchmark::State& state)
{
    const int64_t depth = state.range(0);
    Refuse(state, Repeated("<e>", depth) + Repeated("</e>", depth));
}

void ParseDeepNestingNeverClosed(benchmark::State& state) { Refuse(state, Repeated("<e>", state.range(0))); }

void ParseWithoutMarkup(benchmark::State& state)
{
    Refuse(state, std::string(static_cast<std::size_t>(state.range(0)) << 20, 'x'));
}

BENCHMARK(ParseDeepNesting)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseDeepNestingNeverClosed)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseWithoutMarkup)->Arg(100)->ArgName("MiB")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bootwell
