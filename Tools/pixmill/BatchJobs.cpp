// Lanes of a batch: plain threads, so that an input waiting for memory never holds a worker of
// the pool that the inputs in flight need to finish.
#include "BatchJobs.h"

#include "BatchReport.h"
#include "LibraryLog.h"
#include "MemoryBudget.h"
#include "Progress.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pixmill::Tool
{
namespace
{
// The memory reserved by the inputs in flight; active only while lanes run.
struct FBatchMemory
{
    // Guards every other field here; Released waits on it too.
    std::mutex Mutex;
    std::condition_variable Released;
    bool bActive = false;
    // Sum of GHeldByThisInput over the running lanes, so whatever is added here must also be added
    // there, or the release takes off the wrong amount.
    uint64_t Reserved = 0;
    uint64_t Budget = 0;
};

FBatchMemory GBatchMemory;
// What this lane's current input holds.
thread_local uint64_t GHeldByThisInput = 0;

// Gives back what the finished input held, which is 0 if it reserved nothing. All waiters are
// woken because each needs a different amount: a small input may fit where a larger one still does
// not.
void ReleaseThisInput()
{
    std::lock_guard Lock(GBatchMemory.Mutex);
    GBatchMemory.Reserved -= GHeldByThisInput;
    GHeldByThisInput = 0;
    GBatchMemory.Released.notify_all();
}

EExitCode RunLanes(const std::vector<FInputOutput>& Pairs, const char* Verb, int NumJobs,
                   const std::function<bool(const FInputOutput& Pair)>& Make)
{
    const int NumLanes = std::min<int>(NumJobs, static_cast<int>(Pairs.size()));
    // One job, one pair or no pairs at all takes the plain loop, which leaves bActive false, so
    // ReserveBatchMemory returns at once.
    if (NumLanes <= 1)
    {
        return MakeEveryOutput(Pairs, Verb, Make);
    }
    const bool bCapture = Companion::GetCaptureLibraryLog();
    Companion::SetCaptureLibraryLog(false);
    {
        std::lock_guard Lock(GBatchMemory.Mutex);
        GBatchMemory.bActive = true;
        GBatchMemory.Reserved = 0;
        GBatchMemory.Budget = Companion::GetMemoryBudget();
    }
    FProgress Progress(static_cast<int>(Pairs.size()), Verb);
    std::mutex ProgressMutex;
    std::atomic<size_t> Next{0};
    std::atomic<int> NumFailed{0};
    int NumDone = 0;
    auto Lane = [&] {
        // fetch_add hands each index to one lane. With 3 pairs and 2 lanes the indices 0, 1 and 2
        // are worked on, and 3 and 4 end the lanes.
        for (size_t Index = Next.fetch_add(1); Index < Pairs.size(); Index = Next.fetch_add(1))
        {
            const bool bOk = Make(Pairs[Index]);
            // Runs whether or not Make succeeded; a failed input that kept its share would leave
            // others waiting.
            ReleaseThisInput();
            NumFailed += bOk ? 0 : 1;
            std::lock_guard Lock(ProgressMutex);
            Progress.Begin(NumDone++, Pairs[Index].Input);
        }
    };
    std::vector<std::thread> Lanes;
    // Counts from 1 because the calling thread is a lane too: four lanes start three threads.
    for (int Index = 1; Index < NumLanes; ++Index)
    {
        Lanes.emplace_back(Lane);
    }
    Lane();
    for (std::thread& Each : Lanes)
    {
        // The lanes use this function's locals by reference, so all must have ended before
        // anything below runs.
        Each.join();
    }
    Progress.Clear();
    {
        std::lock_guard Lock(GBatchMemory.Mutex);
        GBatchMemory.bActive = false;
    }
    Companion::SetCaptureLibraryLog(bCapture);
    return NumFailed.load() > 0 ? EExitCode::InputProblem : EExitCode::Success;
}
} // namespace

bool ParseBatchOptions(const char* Command, const FParsedArguments& Arguments, FBatchOptions& OutOptions)
{
    OutOptions = FBatchOptions();
    OutOptions.ReportPath = Arguments.Get("--report");
    if (Arguments.Has("--report") && OutOptions.ReportPath.empty())
    {
        ReportProblem(Command, "--report needs a file name");
        return false;
    }
    if (!Arguments.Has("-j"))
    {
        return true;
    }
    uint32_t Jobs = 0;
    // The limit of 256 is passed to ParseNumber, while 0 needs its own test.
    if (!ParseNumber(Arguments.Get("-j"), 256, Jobs) || Jobs == 0)
    {
        ReportProblem(Command, "invalid job count '" + Arguments.Get("-j") + "'; give a number from 1 to 256");
        return false;
    }
    OutOptions.NumJobs = static_cast<int>(Jobs);
    return true;
}

// With a budget of 8 GiB and 5 reserved, a new input of 4 waits until the others hold 4 or less.
// If it later asks for 6, it adds 2 at once, which may take the total past the budget for a while.
void ReserveBatchMemory(uint64_t Bytes)
{
    std::unique_lock Lock(GBatchMemory.Mutex);
    if (!GBatchMemory.bActive || Bytes <= GHeldByThisInput)
    {
        return;
    }
    const uint64_t More = Bytes - GHeldByThisInput;
    if (GHeldByThisInput == 0)
    {
        // Only an input that holds nothing waits: two holders waiting for each other would never
        // finish.
        const auto Fits = [&] {
            // The first test lets an input larger than the whole budget run alone instead of
            // waiting forever.
            return GBatchMemory.Reserved == 0 || GBatchMemory.Reserved + More <= GBatchMemory.Budget;
        };
        if (!Fits() && IsVerbose())
        {
            ReportNote("batch", "an input waits for " + Companion::FormatMemorySize(More) +
                                    " of the budget, which the inputs in flight hold");
        }
        // Waiting gives up the mutex, so other lanes can release, and Fits is tested again under
        // it after each wake.
        GBatchMemory.Released.wait(Lock, Fits);
    }
    GBatchMemory.Reserved += More;
    GHeldByThisInput = Bytes;
}

EExitCode MakeOutputsInParallel(const std::vector<FInputOutput>& Pairs, const char* Verb, const FBatchOptions& Options,
                                const std::function<bool(const FInputOutput& Pair)>& Make)
{
    if (Options.ReportPath.empty())
    {
        return RunLanes(Pairs, Verb, Options.NumJobs, Make);
    }
    FBatchReport Report;
    const EExitCode Result =
        RunLanes(Pairs, Verb, Options.NumJobs, [&](const FInputOutput& Pair) { return Report.Time(Pair, Make); });
    return Report.Write(Options.ReportPath) ? Result : EExitCode::InputProblem;
}
} // namespace Pixmill::Tool
