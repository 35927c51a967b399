// The host scheduler keeps its promises: every index once, the caller waits, nesting works.
#include "HostFixture.h"
#include "ParallelFor.h"

#include <sched.h>

#include <algorithm>
#include <mutex>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Checks ParallelFor and the worker counts reported by FTaskGraphInterface. Jobs count, add or
// note their thread, and the test inspects the results as soon as the call returns, which is valid
// only because ParallelFor waits for its jobs. Where threads may run side by side, the shared
// state is atomic or locked; plain vectors appear where the test expects one thread. The cap and
// the override are process-wide settings, so a test that changes them resets them.
class ParallelForTest : public PixmillTest::FHostTest
{
};

TEST_F(ParallelForTest, RunsEveryIndexOnceAndWaits)
{
    // Includes the empty range, which must return without running a job, and a single index.
    for (int32 Num : {0, 1, 2, 7, 1000})
    {
        // Sized at construction, because atomics cannot be moved as a growing vector would
        // require.
        std::vector<std::atomic<int32>> Counts(static_cast<size_t>(Num));
        ParallelFor(
            u"Test.PF", Num, 1, [&](int32 Index) { Counts[static_cast<size_t>(Index)].fetch_add(1); },
            EParallelForFlags::Unbalanced);
        for (auto& Count : Counts)
        {
            EXPECT_EQ(1, Count.load());
        }
    }
}

TEST_F(ParallelForTest, SingleThreadRunsInOrder)
{
    // With threading off the jobs run on the caller in index order, which makes the unlocked
    // push_back below valid.
    Orv::Testing::SetThreadingEnabled(false);
    std::vector<int32> Order;
    ParallelFor(
        u"Test.PF", 50, 1, [&](int32 Index) { Order.push_back(Index); }, EParallelForFlags::Unbalanced);
    ASSERT_EQ(50u, Order.size());
    for (int32 Index = 0; Index < 50; ++Index)
    {
        EXPECT_EQ(Index, Order[static_cast<size_t>(Index)]);
    }
    const auto Records = Recorder().GetParallelFors();
    ASSERT_EQ(1u, Records.size());
    EXPECT_EQ("Test.PF", Records[0].DebugName);
    EXPECT_EQ(50, Records[0].Num);
    // The flags are recorded as a plain number; Unbalanced arrives as 2.
    EXPECT_EQ(2, Records[0].Flags);
}

TEST_F(ParallelForTest, NestedCallsComplete)
{
    std::atomic<int64> Total{0};
    ParallelFor(
        u"Outer", 16, 1,
        [&](int32) {
            // Outer jobs wait here while occupying their threads. If waiting threads did not help
            // with the work, the inner calls could stall with no worker free.
            ParallelFor(
                u"Inner", 64, 1, [&](int32 Index) { Total.fetch_add(Index); }, EParallelForFlags::Unbalanced);
        },
        EParallelForFlags::Unbalanced);
    // Each inner call adds 0 to 63, which is 2016, and 16 of them make 32256.
    EXPECT_EQ(16 * (63 * 64 / 2), Total.load());
}

TEST_F(ParallelForTest, CallingThreadTakesPart)
{
    const std::thread::id Caller = std::this_thread::get_id();
    for (int32 Round = 0; Round < 20; ++Round)
    {
        std::atomic<bool> bCallerRan{false};
        ParallelFor(
            u"Test.PF", 64, 1,
            [&](int32) {
                if (std::this_thread::get_id() == Caller)
                {
                    bCallerRan.store(true);
                }
            },
            EParallelForFlags::Unbalanced);
        EXPECT_TRUE(bCallerRan.load()) << Round;
    }
}

// The default worker count is what the scheduler can run besides the caller: the CPUs the process
// may use, less one. One job per worker and one for the caller can then all run at the same time.
TEST_F(ParallelForTest, DefaultWorkerCountRunsBesideTheCaller)
{
    cpu_set_t Cpus;
    CPU_ZERO(&Cpus);
    // Asks for the CPUs this process may use, which can be fewer than the machine has when its
    // affinity is restricted.
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(Cpus), &Cpus));
    const int32 NumCpus = CPU_COUNT(&Cpus);
    const int32 NumWorkers = FTaskGraphInterface::Get().GetNumWorkerThreads();
    EXPECT_EQ(NumCpus > 1 ? NumCpus - 1 : 0, NumWorkers);

    const int32 NumJobs = NumWorkers + 1;
    std::atomic<int32> Arrived{0};
    std::atomic<int32> TimedOut{0};
    // Turns a scheduler that cannot run the jobs together into a failed test instead of a hang.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ParallelFor(
        u"Test.PF", NumJobs, 1,
        [&](int32) {
            Arrived.fetch_add(1);
            // Each job holds its thread until all have arrived, so no thread can take a second job
            // and the jobs need NumJobs threads at once. With a single CPU there is one job, which
            // passes straight through.
            while (Arrived.load() < NumJobs)
            {
                if (std::chrono::steady_clock::now() > Deadline)
                {
                    TimedOut.fetch_add(1);
                    return;
                }
                std::this_thread::yield();
            }
        },
        EParallelForFlags::Unbalanced);
    EXPECT_EQ(0, TimedOut.load()) << NumJobs << " jobs did not all run at once";
}

TEST_F(ParallelForTest, WorkerCountOverride)
{
    Orv::Testing::SetWorkerCountOverride(3);
    EXPECT_EQ(3, FTaskGraphInterface::Get().GetNumWorkerThreads());
    // -1 removes the override and brings the default count back.
    Orv::Testing::SetWorkerCountOverride(-1);
    EXPECT_GE(FTaskGraphInterface::Get().GetNumWorkerThreads(), 0);
}
} // namespace

// The process's thread cap: no more distinct threads than the cap ever run the jobs of one call.
namespace
{
class ThreadCapTest : public PixmillTest::FHostTest
{
protected:
    // Lifts the process-wide cap even when a test stops early, before the fixture's own cleanup.
    void TearDown() override
    {
        FTaskGraphInterface::Get().SetMaxThreads(0);
        FHostTest::TearDown();
    }

    // The distinct threads that ran the jobs of one call whose jobs wait for each other a little.
    static size_t ThreadsOfOneCall()
    {
        std::mutex Mutex;
        std::vector<std::thread::id> Seen;
        ParallelFor(
            u"Test.Cap", 64, 1,
            [&](int32) {
                // Without the pause one thread might finish all 64 jobs before another joins, and
                // the cap would not be tested. It comes before the lock so that the pauses can
                // overlap.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                std::lock_guard Lock(Mutex);
                if (std::find(Seen.begin(), Seen.end(), std::this_thread::get_id()) == Seen.end())
                {
                    Seen.push_back(std::this_thread::get_id());
                }
            },
            EParallelForFlags::Unbalanced);
        return Seen.size();
    }
};

TEST_F(ThreadCapTest, NoMoreThreadsThanTheCap)
{
    // Also skips when the library cannot tell the number of cores, since it then returns 0.
    if (std::thread::hardware_concurrency() < 3)
    {
        GTEST_SKIP() << "needs three cores";
    }
    FTaskGraphInterface& Tasks = FTaskGraphInterface::Get();
    const int32 Uncapped = Tasks.GetNumWorkerThreads();
    for (int32 Cap : {1, 2, 3})
    {
        Tasks.SetMaxThreads(Cap);
        EXPECT_EQ(Cap, Tasks.GetMaxThreads());
        // The cap counts the calling thread, so a cap of 3 leaves 2 workers.
        EXPECT_EQ(Cap - 1, Tasks.GetNumWorkerThreads()) << Cap;
        // An upper bound, because the scheduler may use fewer threads than it is allowed.
        EXPECT_LE(ThreadsOfOneCall(), static_cast<size_t>(Cap)) << Cap;
    }
    // 0 means no cap, so the earlier worker count must return.
    Tasks.SetMaxThreads(0);
    EXPECT_EQ(0, Tasks.GetMaxThreads());
    EXPECT_EQ(Uncapped, Tasks.GetNumWorkerThreads());
}

TEST_F(ThreadCapTest, CapOfOneRunsInOrderOnTheCaller)
{
    // A cap of 1 leaves the caller alone with the jobs, so Order needs no lock.
    FTaskGraphInterface::Get().SetMaxThreads(1);
    std::vector<int32> Order;
    ParallelFor(
        u"Test.Cap", 20, 1, [&](int32 Index) { Order.push_back(Index); }, EParallelForFlags::Unbalanced);
    ASSERT_EQ(20u, Order.size());
    for (int32 Index = 0; Index < 20; ++Index)
    {
        EXPECT_EQ(Index, Order[static_cast<size_t>(Index)]);
    }
}
} // namespace
