// The job-count rule and the pixel and row partitions built on it.
#include "ImageParallelFor.h"
#include "IntCast.h"
#include "ParallelFor.h"
#include "PixmillPrivate.h"

#include <limits>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

constexpr int64 SingleJobLimit = 18496;      // at most this many items: one job
constexpr int64 ItemsPerWorkerShare = 16384; // K = NumItems / 16384 bounds the job count
constexpr int32 LargeCountReduction = 17;    // a count of 17 or more loses one job
constexpr int64 PixelRunGranularity = 64;    // pixel jobs cover multiples of 64 pixels

// The ceiling of Total / Divisor for Total >= 0 and Divisor > 0, without the overflow of
// (Total + Divisor - 1) near the top of the 64-bit range.
int64 DivideRoundingUp(int64 Total, int64 Divisor)
{
    return Total / Divisor + (Total % Divisor != 0 ? 1 : 0);
}
} // namespace

int32 ImageParallelForComputeNumJobsForItems(int64& OutNumItemsPerJob, int64 NumItems)
{
    if (NumItems <= SingleJobLimit)
    {
        OutNumItemsPerJob = NumItems;
        return 1;
    }
    int32 NumWorkers = FTaskGraphInterface::Get().GetNumWorkerThreads();
    NumWorkers = NumWorkers < 1 ? 1 : NumWorkers;
    const int32 MaxJobsForSize = IntCastChecked<int32>(NumItems / ItemsPerWorkerShare);

    // The multiples are taken in 64 bits: a worker count above 2^31 / 3 must not wrap them.
    const int64 Workers64 = NumWorkers;
    int32 NumJobs;
    if (3 * Workers64 <= MaxJobsForSize)
    {
        NumJobs = 3 * NumWorkers - 1;
    }
    else if (2 * Workers64 <= MaxJobsForSize)
    {
        NumJobs = 2 * NumWorkers - 1;
    }
    else
    {
        const int32 Smaller = NumWorkers < MaxJobsForSize ? NumWorkers : MaxJobsForSize;
        NumJobs = Smaller > 1 ? Smaller : 1;
    }
    if (NumJobs >= LargeCountReduction)
    {
        --NumJobs;
    }
    OutNumItemsPerJob = DivideRoundingUp(NumItems, NumJobs);
    // A failed check reports its expression as written here, so the formatter leaves it alone.
    // clang-format off
    PIXMILL_CHECK(NumJobs*OutNumItemsPerJob >= NumItems);
    // clang-format on
    return NumJobs;
}

int32 ImageParallelForComputeNumJobsForPixels(int64& OutNumPixelsPerJob, int64 NumPixels)
{
    PIXMILL_CHECK(NumPixels > 0);
    int32 NumJobs = 1;
    if (NumPixels <= SingleJobLimit)
    {
        OutNumPixelsPerJob = NumPixels;
    }
    else
    {
        NumJobs = ImageParallelForComputeNumJobsForItems(OutNumPixelsPerJob, NumPixels);
        if (NumJobs >= 2)
        {
            OutNumPixelsPerJob = (OutNumPixelsPerJob + PixelRunGranularity - 1) & ~(PixelRunGranularity - 1);
            // (NumPixels - 1 + PerJob) / PerJob, which would overflow for counts near 2^63.
            NumJobs = static_cast<int32>((NumPixels - 1) / OutNumPixelsPerJob + 1);
        }
    }
    // A failed check reports its expression as written here, so the formatter leaves it alone.
    // clang-format off
    PIXMILL_CHECK(NumJobs*OutNumPixelsPerJob >= NumPixels);
    PIXMILL_CHECK((NumJobs-1)*OutNumPixelsPerJob < NumPixels);
    // clang-format on
    return NumJobs;
}

int32 ImageParallelForComputeNumJobsForRows(int32& OutNumItemsPerJob, int64 SizeX, int64 SizeY)
{
    PIXMILL_CHECK(SizeX > 0 && SizeY > 0);
    if (SizeY <= 0)
    {
        // No rows to split: one job of no rows, and no division by the height.
        OutNumItemsPerJob = 0;
        return 1;
    }
    int64 NumItemsPerJobForCheck = 0;
    // A product beyond 64 bits is taken as the largest count, whose K the narrowing then reports.
    int64 NumPixels = 0;
    if (SizeX > 0 && __builtin_mul_overflow(SizeX, SizeY, &NumPixels))
    {
        NumPixels = std::numeric_limits<int64>::max();
    }
    int64 NumJobs = ImageParallelForComputeNumJobsForItems(NumItemsPerJobForCheck, NumPixels);

    const int64 OutNumItemsPerJob64 = DivideRoundingUp(SizeY, NumJobs);
    NumJobs = (SizeY - 1) / OutNumItemsPerJob64 + 1; // drops trailing empty jobs
    // A failed check reports its expression as written here, so the formatter leaves it alone.
    // clang-format off
    PIXMILL_CHECK(OutNumItemsPerJob64*NumJobs >= SizeY);
    PIXMILL_CHECK(OutNumItemsPerJob64*(NumJobs-1) < SizeY);
    // clang-format on

    OutNumItemsPerJob = IntCastChecked<int32>(OutNumItemsPerJob64);
    return IntCastChecked<int32>(NumJobs);
}
