#include "app/host/BackgroundWork.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace bootwell {
namespace {

TEST(BackgroundWork, WorkThatIsDoneIsJoined)
{
    const unsigned leftBefore = WorksLeftBehind();
    {
        BackgroundWork<int> work([] { return 7; });
        EXPECT_EQ(work.Done().get(), 7);
    }
    {
        // Done, but its answer never read.
        BackgroundWork<int> work([] { return 8; });
        work.Done().wait();
    }
    {
        BackgroundWork<int> work([] { return 9; });
        BackgroundWork<int> moved(std::move(work));
        EXPECT_EQ(moved.Done().get(), 9);
    }
    EXPECT_EQ(WorksLeftBehind(), leftBefore);
}

// An interrupted run no longer waits for a probe that hangs: its handle
// goes while the work is still under way, and the work is left to end on
// its own, counted so that the process ends without the destructors that
// would meet it.
TEST(BackgroundWork, WorkStillUnderWayIsLeftToEndOnItsOwn)
{
    const unsigned leftBefore = WorksLeftBehind();
    std::promise<void> release;
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedFuture = ended->get_future();
    {
        BackgroundWork<int> work([go = release.get_future().share(), ended] {
            go.wait();
            ended->set_value();
            return 1;
        });
    }
    EXPECT_EQ(WorksLeftBehind(), leftBefore + 1);

    release.set_value();
    endedFuture.wait();
}

}  // namespace
}  // namespace bootwell
