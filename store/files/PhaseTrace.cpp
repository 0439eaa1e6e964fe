/*
 * Writes the phase trace: the first call to Trace reads BOOTWELL_PHASE_TRACE and makes its file
 * once, and each PhaseTrace times itself from construction to destruction, adding one line under a
 * mutex so that phases ending on different threads never mix their lines.
 */
#include "store/files/PhaseTrace.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace bootwell {

namespace {

constexpr const char* TraceVariable = "BOOTWELL_PHASE_TRACE";

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

double Milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

}  // namespace

// The trace's file and the time its phases are counted from, opened by the
// first phase; a phase may end on a digest's thread.
struct PhaseTrace::TraceFile {
    std::unique_ptr<std::FILE, FileClose> File;
    Clock::time_point Origin = Clock::now();
    std::mutex Lock;
};

PhaseTrace::TraceFile* PhaseTrace::Trace()
{
    // Initialised once, safely across threads; a failed CreateNew keeps the trace off for the rest
    // of the process.
    static TraceFile* const trace = []() -> TraceFile* {
        const char* path = std::getenv(TraceVariable);
        if (path == nullptr || *path == '\0') {
            return nullptr;
        }
        static TraceFile file;
        file.File.reset(CreateNew(path));
        return file.File ? &file : nullptr;
    }();
    return trace;
}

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
    // For example, a phase begun 12.3 ms after Origin that lasted 4.56 ms writes 12.3 and 4.6.
    std::fprintf(trace->File.get(), "%.*s %.*s\t%.1f\t%.1f\n", static_cast<int>(name_.size()), name_.data(),
                 static_cast<int>(detail_.size()), detail_.data(), Milliseconds(start_ - trace->Origin),
                 Milliseconds(end - start_));
    std::fflush(trace->File.get());
}

}  // namespace bootwell
