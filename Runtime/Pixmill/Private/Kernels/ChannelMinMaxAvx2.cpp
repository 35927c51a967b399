// The channel minimum and maximum scan on vectors of one pixel's four channels, bit for bit the
// scalar reference.
//
// vminps(a, b) is exactly "a < b ? a : b" per lane (b when either is NaN or they are equal), and
// vmaxps(a, b) "a > b ? a : b": with the running value as a and the pixel as b, one instruction is
// one step of the reference. One running value per image would make every step wait for the last,
// so the image is cut into contiguous parts, each scanned from its first pixel by its own running
// values and recording per channel whether it held a NaN, and the parts' results are joined in
// order by the rule of ChannelMinMax.h, four lanes at a time.
//
// Internal linkage and intrinsics only: no inline helper of a shared header is compiled here.
#include "Kernels/ChannelMinMax.h"

#include <immintrin.h>

namespace Pixmill::Private::Kernels::Avx2
{
namespace
{
// Two parts to a register (lanes 0-3 one part, 4-7 the next), two registers: enough independent
// chains to keep up with memory, and few enough streams for the prefetchers (eight parts measured
// slower).
constexpr int64 NumParts = 4;
// Below this the parts would be too short to be worth their joining.
constexpr int64 MinPixelsPerPart = 64;

__m128 LoadPixel(const FLinearColor* Pixel)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(Pixel));
}

// Pixel Index of two parts, the first in the low lanes.
__m256 LoadPixelPair(const FLinearColor* Low, const FLinearColor* High, int64 Index)
{
    return _mm256_loadu2_m128(reinterpret_cast<const float*>(High + Index),
                              reinterpret_cast<const float*>(Low + Index));
}

struct FRunning
{
    __m256 Min;
    __m256 Max;
    __m256 HasNaN; // all ones in a channel that held a NaN
};

FRunning StartAt(__m256 Pixels)
{
    return {Pixels, Pixels, _mm256_cmp_ps(Pixels, Pixels, _CMP_UNORD_Q)};
}

void Step(FRunning& Running, __m256 Pixels)
{
    Running.Min = _mm256_min_ps(Running.Min, Pixels);
    Running.Max = _mm256_max_ps(Running.Max, Pixels);
    Running.HasNaN = _mm256_or_ps(Running.HasNaN, _mm256_cmp_ps(Pixels, Pixels, _CMP_UNORD_Q));
}

struct FPartResult
{
    __m128 Min;
    __m128 Max;
    __m128 HasNaN;
};

FPartResult LowPart(const FRunning& Running)
{
    return {_mm256_castps256_ps128(Running.Min), _mm256_castps256_ps128(Running.Max),
            _mm256_castps256_ps128(Running.HasNaN)};
}

FPartResult HighPart(const FRunning& Running)
{
    return {_mm256_extractf128_ps(Running.Min, 1), _mm256_extractf128_ps(Running.Max, 1),
            _mm256_extractf128_ps(Running.HasNaN, 1)};
}
} // namespace

FChannelMinMaxRun ScanChannelMinMax(const FLinearColor* Pixels, int64 NumPixels)
{
    if (NumPixels < NumParts * MinPixelsPerPart)
    {
        return Scalar::ScanChannelMinMax(Pixels, NumPixels);
    }
    const int64 PixelsPerPart = NumPixels / NumParts;
    const FLinearColor* const P0 = Pixels;
    const FLinearColor* const P1 = P0 + PixelsPerPart;
    const FLinearColor* const P2 = P1 + PixelsPerPart;
    const FLinearColor* const P3 = P2 + PixelsPerPart;
    // Each part's scan starts at its first pixel (the reference's first step compares pixel 0
    // with itself, which changes nothing).
    FRunning R01 = StartAt(LoadPixelPair(P0, P1, 0));
    FRunning R23 = StartAt(LoadPixelPair(P2, P3, 0));
    for (int64 Index = 1; Index < PixelsPerPart; ++Index)
    {
        Step(R01, LoadPixelPair(P0, P1, Index));
        Step(R23, LoadPixelPair(P2, P3, Index));
    }
    const FPartResult Results[NumParts] = {LowPart(R01), HighPart(R01), LowPart(R23), HighPart(R23)};
    // The last part also takes the pixels that did not divide evenly.
    FPartResult Last = Results[NumParts - 1];
    for (int64 Index = PixelsPerPart; Index < NumPixels - (NumParts - 1) * PixelsPerPart; ++Index)
    {
        const __m128 Pixel = LoadPixel(P3 + Index);
        Last.Min = _mm_min_ps(Last.Min, Pixel);
        Last.Max = _mm_max_ps(Last.Max, Pixel);
        Last.HasNaN = _mm_or_ps(Last.HasNaN, _mm_cmpunord_ps(Pixel, Pixel));
    }

    __m128 Min = Results[0].Min;
    __m128 Max = Results[0].Max;
    __m128 HasNaN = Results[0].HasNaN;
    for (int64 Part = 1; Part < NumParts; ++Part)
    {
        const FPartResult& Result = Part == NumParts - 1 ? Last : Results[Part];
        Min = _mm_blendv_ps(_mm_min_ps(Min, Result.Min), Result.Min, Result.HasNaN);
        Max = _mm_blendv_ps(_mm_max_ps(Max, Result.Max), Result.Max, Result.HasNaN);
        HasNaN = _mm_or_ps(HasNaN, Result.HasNaN);
    }
    FChannelMinMaxRun Run;
    _mm_storeu_ps(reinterpret_cast<float*>(&Run.Min), Min);
    _mm_storeu_ps(reinterpret_cast<float*>(&Run.Max), Max);
    Run.NaNChannels = static_cast<uint32>(_mm_movemask_ps(HasNaN));
    return Run;
}
} // namespace Pixmill::Private::Kernels::Avx2
