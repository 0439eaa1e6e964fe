#include "bench/MachineLoad.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace bootwell::bench {

namespace {

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Seconds every processor spent busy since boot, from the first line of
// /proc/stat (in clock ticks: user nice system idle iowait irq softirq steal).
double BusySeconds()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    return (user + nice + system + irq + softirq + steal) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// This process's and its waited-for children's processor time.
double OurSeconds()
{
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return Seconds(self.ru_utime) + Seconds(self.ru_stime) + Seconds(children.ru_utime) + Seconds(children.ru_stime);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MachineLoad::MachineLoad() : startBusy_(BusySeconds()), startOurs_(OurSeconds()), startWall_(WallSeconds()) {}

double MachineLoad::OthersShare() const
{
    const double wall = WallSeconds() - startWall_;
    const double processors = static_cast<double>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    const double others = (BusySeconds() - startBusy_) - (OurSeconds() - startOurs_);
    return wall > 0 ? std::clamp(others / (wall * processors), 0.0, 1.0) : 0.0;
}

}  // namespace bootwell::bench
