// Row jobs over whole views: the split of a view's stacked slices and the band of one job.
#include "ImageParallelFor.h"
#include "PixmillPrivate.h"

#include <cstdint>
#include <limits>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::ImageParallelFor;
}

int32 FPixmill::ImageParallelForComputeNumJobs(const FImageView& Image, int64* OutRowsPerJob)
{
    const int64 SizeY = static_cast<int64>(Image.SizeY) * Image.NumSlices;
    int32 RowsPerJob = 0;
    const int32 NumJobs = ImageParallelForComputeNumJobsForRows(RowsPerJob, Image.SizeX, SizeY);
    PIXMILL_CHECK_TEXT(static_cast<int64>(NumJobs) * RowsPerJob >= SizeY, "(int64)NumJobs * RowsPerJob >= SizeY");
    PIXMILL_CHECK_TEXT(static_cast<int64>(NumJobs - 1) * RowsPerJob < SizeY, "(int64)(NumJobs-1) * RowsPerJob < SizeY");
    *OutRowsPerJob = RowsPerJob;
    return NumJobs;
}

void FPixmill::ImageParallelForMakePart(FImageView* OutPart, const FImageView& Image, int64 JobIndex, int64 RowsPerJob)
{
    const int64 SizeY = static_cast<int64>(Image.SizeY) * Image.NumSlices;
    // A product beyond 64 bits lies past every row; it must not wrap into the image.
    int64 StartY = 0;
    if (__builtin_mul_overflow(JobIndex, RowsPerJob, &StartY))
    {
        StartY = std::numeric_limits<int64>::max();
    }
    PIXMILL_CHECK(StartY < SizeY);
    // Past the last row the band is empty and starts at the end of the pixels, never beyond.
    StartY = StartY < SizeY ? StartY : SizeY;
    const int64 EndY = RowsPerJob < SizeY - StartY ? StartY + RowsPerJob : SizeY;

    *OutPart = Image;
    OutPart->SizeY = static_cast<int32>(EndY - StartY);
    OutPart->NumSlices = 1;
    // Unsigned: for a view that promises more bytes than 64 bits count, the address is
    // meaningless but its computation must not overflow.
    const uint64 Offset = static_cast<uint64>(StartY) * static_cast<uint64>(static_cast<int64>(Image.SizeX)) *
                          static_cast<uint64>(ERawImageFormat::GetBytesPerPixel(Image.Format));
    OutPart->RawData = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(Image.RawData) + Offset);
}
