// Row jobs over whole views: the split of a view's stacked slices and the band of one job.
#include "ImageParallelFor.h"
#include "PixmillPrivate.h"

namespace
{
constexpr const char* CheckSourcePath = PixmillSourcePath::ImageParallelFor;
}

int32 FPixmill::ImageParallelForComputeNumJobs(const FImageView& Image, int64* OutRowsPerJob)
{
    const int64 SizeY = static_cast<int64>(Image.SizeY) * Image.NumSlices;
    int32 RowsPerJob = 0;
    const int32 NumJobs = ImageParallelForComputeNumJobsForRows(RowsPerJob, Image.SizeX, SizeY);
    PIXMILL_CHECK_TEXT(static_cast<int64>(NumJobs) * RowsPerJob >= SizeY, "(int64)NumJobs * RowsPerJob >= SizeY");
    PIXMILL_CHECK_TEXT(static_cast<int64>(NumJobs - 1) * RowsPerJob < SizeY,
                       "(int64)(NumJobs-1) * RowsPerJob < SizeY");
    *OutRowsPerJob = RowsPerJob;
    return NumJobs;
}

void FPixmill::ImageParallelForMakePart(FImageView* OutPart, const FImageView& Image, int64 JobIndex, int64 RowsPerJob)
{
    const int64 SizeY = static_cast<int64>(Image.SizeY) * Image.NumSlices;
    int64 StartY = JobIndex * RowsPerJob;
    PIXMILL_CHECK(StartY < SizeY);
    // Past the last row the band is empty and starts at the end of the pixels, never beyond.
    StartY = StartY < SizeY ? StartY : SizeY;
    const int64 EndY = StartY + RowsPerJob < SizeY ? StartY + RowsPerJob : SizeY;

    *OutPart = Image;
    OutPart->SizeY = static_cast<int32>(EndY - StartY);
    OutPart->NumSlices = 1;
    OutPart->RawData = static_cast<uint8*>(Image.RawData) +
                       StartY * Image.SizeX * ERawImageFormat::GetBytesPerPixel(Image.Format);
}
