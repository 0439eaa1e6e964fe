#include "store/files/PhaseTrace.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace bootwell {

namespace {

constexpr const char* TraceVariable = "BOOTWELL_PHASE_TRACE";

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The trace's file and the time its phases are counted from, opened by the
// first phase; a phase may end on a digest's thread.
struct TraceFile {
    std::unique_ptr<std::FILE, FileClose> File;
    std::chrono::steady_clock::time_point Origin = std::chrono::steady_clock::now();
    std::mutex Lock;
};

TraceFile* OpenTrace()
{
    const char* path = std::getenv(TraceVariable);
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    static TraceFile trace;
    // Made new, never opened where the name stands already.
    trace.File.reset(std::fopen(path, "wx"));
    return trace.File ? &trace : nullptr;
}

TraceFile* Trace()
{
    static TraceFile* const trace = OpenTrace();
    return trace;
}

double Milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

bool PhaseTrace::On() { return Trace() != nullptr; }

PhaseTrace::PhaseTrace(std::string_view name, std::string_view detail) : name_(name), detail_(detail)
{
    if (On()) {
        start_ = Clock::now();
    }
}

PhaseTrace::~PhaseTrace()
{
    TraceFile* trace = Trace();
    if (trace == nullptr) {
        return;
    }
    const Clock::time_point end = Clock::now();
    const std::lock_guard<std::mutex> held(trace->Lock);
    std::fprintf(trace->File.get(), "%.*s %.*s\t%.1f\t%.1f\n", static_cast<int>(name_.size()), name_.data(),
                 static_cast<int>(detail_.size()), detail_.data(), Milliseconds(start_ - trace->Origin),
                 Milliseconds(end - start_));
    std::fflush(trace->File.get());
}

}  // namespace bootwell
