#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace bootwell {

// How many works this process left to end on their own: a process that
// left any must not meet the destructors that end a process as usual
// (EndIfInterrupted, Unattended.h).
inline std::atomic<unsigned>& WorksLeftBehind()
{
    static std::atomic<unsigned> count{0};
    return count;
}

// Work on a thread of its own, whose future says when it is done. Work that
// is done when this goes is joined; work still under way is left to end on
// its own, as a probe or sign-in must be that an interrupted run no longer
// waits for (a future of std::async would wait for it). Where no thread
// can be started, the work is done here and now.
template <typename Result>
class BackgroundWork {
public:
    template <typename Work>
    explicit BackgroundWork(Work work)
    {
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        done_ = task->get_future();
        try {
            thread_ = std::thread([task] { (*task)(); });
        } catch (const std::system_error&) {
            (*task)();
        }
    }
    ~BackgroundWork()
    {
        if (!thread_.joinable()) {
            return;
        }
        // A future that was read is of work that is done.
        if (!done_.valid() || done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            thread_.join();
        } else {
            thread_.detach();
            ++WorksLeftBehind();
        }
    }

    BackgroundWork(BackgroundWork&&) noexcept = default;
    BackgroundWork& operator=(BackgroundWork&&) = delete;
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    std::future<Result>& Done() { return done_; }

private:
    std::future<Result> done_;
    std::thread thread_;
};

}  // namespace bootwell
