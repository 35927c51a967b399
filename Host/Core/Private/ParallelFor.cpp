// The worker count and the parallel-for, on oneTBB's work-stealing scheduler.
#include "ParallelFor.h"

#include "HostTestingHooks.h"
#include "LogCapture.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// ThreadSanitizer cannot see inside the prebuilt scheduler library, so it would take the
// scheduler's own hand-offs for races and hide the real ones behind suppressions. Sanitized
// builds therefore run the jobs of a call on plain threads of their own, which it sees whole.
#if defined(__SANITIZE_THREAD__)
#define ORV_PARALLEL_FOR_OWN_THREADS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_PARALLEL_FOR_OWN_THREADS 1
#endif
#endif
#ifndef ORV_PARALLEL_FOR_OWN_THREADS
#define ORV_PARALLEL_FOR_OWN_THREADS 0
#endif

namespace
{
// The host's cap, 0 for none. The scheduler's own control enforces it; the copy here answers the
// worker-count query, since a task arena's concurrency does not reflect the control.
std::atomic<int32> GMaxThreads{0};

struct FThreadCap
{
    std::mutex Mutex;
    std::optional<tbb::global_control> Control;
};

FThreadCap& GetThreadCap()
{
    static FThreadCap* const Cap = new FThreadCap; // outlives every static that runs jobs at exit
    return *Cap;
}

// Threads that may take part in one parallel-for, the caller included.
int32 GetConcurrency()
{
    const int32 Concurrency = tbb::this_task_arena::max_concurrency();
    const int32 Cap = GMaxThreads.load(std::memory_order_relaxed);
    return Cap > 0 && Cap < Concurrency ? Cap : Concurrency;
}

#if ORV_PARALLEL_FOR_OWN_THREADS
void RunOnOwnThreads(int32 Num, TFunctionRef<void(int32)> Body)
{
    std::atomic<int32> NextIndex{0};
    Orv::Logging::FScopedLogCapture* const Capture = Orv::Logging::Private::GetThreadLogCapture();
    auto Worker = [&] {
        const Orv::Logging::Private::FInheritedLogCapture Inherited(Capture);
        // Relaxed: the counter must not order one job after another, or a race between jobs
        // would go unseen.
        for (int32 Index = NextIndex.fetch_add(1, std::memory_order_relaxed); Index < Num;
             Index = NextIndex.fetch_add(1, std::memory_order_relaxed))
        {
            Body(Index);
        }
    };
    // The caller claims the first index before any helper exists, so that it always takes part.
    const int32 CallerIndex = NextIndex.fetch_add(1, std::memory_order_relaxed);
    const int32 Concurrency = GetConcurrency();
    const int32 NumHelpers = (Num < Concurrency ? Num : Concurrency) - 1;
    std::vector<std::thread> Helpers;
    for (int32 Helper = 0; Helper < NumHelpers; ++Helper)
    {
        Helpers.emplace_back(Worker);
    }
    Body(CallerIndex);
    Worker();
    for (std::thread& Helper : Helpers)
    {
        Helper.join();
    }
}
#endif
} // namespace

FTaskGraphInterface& FTaskGraphInterface::Get()
{
    static FTaskGraphInterface Instance;
    return Instance;
}

int32 FTaskGraphInterface::GetNumWorkerThreads() const
{
    const int32 Override = Orv::Testing::Private::GWorkerCountOverride.load(std::memory_order_relaxed);
    if (Override >= 0)
    {
        return Override;
    }
    // Threads the scheduler can run besides the caller.
    const int32 Concurrency = GetConcurrency();
    return Concurrency > 1 ? Concurrency - 1 : 0;
}

void FTaskGraphInterface::SetMaxThreads(int32 MaxThreads)
{
    FThreadCap& Cap = GetThreadCap();
    std::lock_guard Lock(Cap.Mutex);
    Cap.Control.reset();
    if (MaxThreads > 0)
    {
        Cap.Control.emplace(tbb::global_control::max_allowed_parallelism, static_cast<size_t>(MaxThreads));
    }
    GMaxThreads.store(MaxThreads > 0 ? MaxThreads : 0, std::memory_order_relaxed);
}

int32 FTaskGraphInterface::GetMaxThreads() const
{
    return GMaxThreads.load(std::memory_order_relaxed);
}

void ParallelFor(const char16_t* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body,
                 EParallelForFlags Flags)
{
    if (Orv::Testing::Private::GRecorderActive.load(std::memory_order_relaxed))
    {
        Orv::Testing::Private::RecordParallelFor(DebugName, Num, MinBatchSize, static_cast<int32>(Flags));
    }
    const bool bSingleThread =
        Num < 2 || (static_cast<int32>(Flags) & static_cast<int32>(EParallelForFlags::ForceSingleThread)) != 0 ||
        !Orv::Testing::Private::GThreadingEnabled.load(std::memory_order_relaxed) || GetConcurrency() < 2;
    if (bSingleThread)
    {
        for (int32 Index = 0; Index < Num; ++Index)
        {
            Body(Index);
        }
        return;
    }

#if ORV_PARALLEL_FOR_OWN_THREADS
    RunOnOwnThreads(Num, Body);
    return;
#endif

    // Unbalanced work gets one index per task; otherwise the batch size is a floor for the grain.
    const bool bOneIndexPerTask = (static_cast<int32>(Flags) & static_cast<int32>(EParallelForFlags::Unbalanced)) != 0;
    const int32 Grain = bOneIndexPerTask || MinBatchSize < 1 ? 1 : MinBatchSize;

    // The release before and the acquire after publish the caller's writes to the jobs and the
    // jobs' writes to the caller through atomics that race detectors see, whatever the scheduler
    // does inside its own (uninstrumented) library.
    std::atomic<int32> Published{0};
    std::atomic<int32> Finished{0};
    Orv::Logging::FScopedLogCapture* const Capture = Orv::Logging::Private::GetThreadLogCapture();
    Published.store(1, std::memory_order_release);
    tbb::parallel_for(
        tbb::blocked_range<int32>(0, Num, static_cast<size_t>(Grain)),
        [&](const tbb::blocked_range<int32>& Range) {
            (void)Published.load(std::memory_order_acquire);
            const Orv::Logging::Private::FInheritedLogCapture Inherited(Capture);
            for (int32 Index = Range.begin(); Index != Range.end(); ++Index)
            {
                Body(Index);
            }
            Finished.fetch_add(Range.end() - Range.begin(), std::memory_order_acq_rel);
        },
        tbb::simple_partitioner());
    (void)Finished.load(std::memory_order_acquire);
}
