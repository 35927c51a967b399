// How the library splits an image into parallel jobs: pixel runs or bands of rows.
#pragma once

#include "Pixmill.h"

// The number of pixel jobs for NumPixels pixels; every job but the last covers
// OutNumPixelsPerJob pixels, a multiple of 64 whenever there is more than one job.
PIXMILL_API int32 ImageParallelForComputeNumJobsForPixels(int64& OutNumPixelsPerJob, int64 NumPixels);

// The number of row jobs for a SizeX x SizeY image, with the rows per job.
PIXMILL_API int32 ImageParallelForComputeNumJobsForRows(int32& OutNumItemsPerJob, int64 SizeX, int64 SizeY);

namespace FPixmill
{
// The row rule applied to a whole view, its slices stacked as one tall image.
PIXMILL_API int32 ImageParallelForComputeNumJobs(const FImageView& Image, int64* OutRowsPerJob);

// The band of rows of job JobIndex, as a one-slice view into Image's pixels.
PIXMILL_API void ImageParallelForMakePart(FImageView* OutPart, const FImageView& Image, int64 JobIndex,
                                          int64 RowsPerJob);
} // namespace FPixmill
