#pragma once

#include <chrono>
#include <cstdio>
#include <string_view>

namespace bootwell {

// How long each phase of a run takes, wall time, for whoever looks for
// where a slow run spends it. Off unless BOOTWELL_PHASE_TRACE names a file
// that does not exist yet: the process makes it, and each phase, as it
// ends, adds one line there:
//
//     <phase> <detail>\t<start ms>\t<ms taken>
//
// the start counted from the first phase the process traced. A name that
// exists already, a link among them, is never written through: the trace
// stays off, so that a run as root appends to no file another account
// laid in its way. Off, a phase costs one test of a flag; on or off,
// nothing the program reports or stores changes.
//
//     {
//         const PhaseTrace phase("parse", path);
//         ... the work ...
//     }
//
// Both texts must outlive the phase. Phases that follow one another end
// each other in a std::optional<PhaseTrace> given the next with emplace.
class PhaseTrace {
public:
    explicit PhaseTrace(std::string_view name, std::string_view detail = {});
    ~PhaseTrace();

    PhaseTrace(const PhaseTrace&) = delete;
    PhaseTrace& operator=(const PhaseTrace&) = delete;

    static bool On();

private:
    using Clock = std::chrono::steady_clock;
    struct TraceFile;

    // The trace's file, made at the first phase; nothing while off.
    static TraceFile* Trace();
    // The file at that path, made new for writing; nothing where the name
    // stands already or the file cannot be made (PhaseTraceLinux.cpp,
    // PhaseTraceWin32.cpp).
    static std::FILE* CreateNew(const char* path);

    std::string_view name_;
    std::string_view detail_;
    Clock::time_point start_;
};

}  // namespace bootwell
