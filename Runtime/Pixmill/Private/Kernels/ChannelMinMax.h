// The scan behind the channel minimum and maximum: its scalar reference, its SIMD form and the
// choice between them by the host's SIMD form.
//
// Per channel, the running minimum keeps its value only when it is less than the pixel's, and
// otherwise takes the pixel's value (the maximum likewise with greater): a NaN pixel replaces the
// running value, the next pixel replaces a NaN, and of equal values (-0 and +0) the later wins.
// Included by the SIMD file too, so it only declares.
#pragma once

#include "CoreTypes.h"
#include "CpuFeatures.h"
#include "Pixmill.h"

namespace Pixmill::Private::Kernels
{
// The running values after a run's last pixel, and the channels where one of its pixels was NaN
// (bit 0 R, 1 G, 2 B, 3 A).
struct FChannelMinMaxRun
{
    FLinearColor Min;
    FLinearColor Max;
    uint32 NaNChannels;
};

// Pixels: NumPixels >= 1 linear RGBA32F pixels. Both running values start at pixel 0.
using FChannelMinMaxScan = FChannelMinMaxRun (*)(const FLinearColor* Pixels, int64 NumPixels);

namespace Scalar
{
FChannelMinMaxRun ScanChannelMinMax(const FLinearColor* Pixels, int64 NumPixels);
}

namespace Avx2
{
FChannelMinMaxRun ScanChannelMinMax(const FLinearColor* Pixels, int64 NumPixels);
}

// Running becomes the scan of its pixels followed by those of Later, by the rule above.
void JoinChannelMinMax(FChannelMinMaxRun& Running, const FChannelMinMaxRun& Later);

// The widest form at or below Form.
FChannelMinMaxScan GetChannelMinMaxScan(Orv::Core::ESimdForm Form);
} // namespace Pixmill::Private::Kernels
