#pragma once

#include <condition_variable>
#include <mutex>

namespace bootwell::test {

// Holds every probe until it is opened, so that a dialog's run can be
// caught in the middle.
class ProbeGate {
public:
    bool Pass()
    {
        std::unique_lock lock(mutex_);
        reached_ = true;
        opened_.wait(lock, [this] { return open_; });
        return true;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    bool Reached()
    {
        std::lock_guard lock(mutex_);
        return reached_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool reached_ = false;
};

// Opens the gate however the test ends, before the dialog waits for its run.
struct GateOpener {
    ProbeGate& Gate;
    ~GateOpener() { Gate.Open(); }
};

}  // namespace bootwell::test
