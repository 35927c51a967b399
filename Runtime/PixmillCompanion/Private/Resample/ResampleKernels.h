// The two inner loops of the separable resample, in a scalar form and SIMD forms that give the
// same bits: every output float is Weight[0] * X[0], then + Weight[t] * X[t] for t = 1, 2, ...
// in single precision, one rounding per operation, never fused.
#pragma once

#include "CoreTypes.h"
#include "LinearColor.h"

namespace Pixmill::Companion::Private
{
struct FResampleKernels
{
    // Out[i] = sum over t < NumTaps of Weights[t] * Rows[t][i], for Begin <= i < End. NumTaps >= 1.
    void (*SumRows)(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End);
    // For every output pixel x < NumOut (four floats each), the sum over its taps
    // t in [Start[x], Start[x + 1]) of Weight[t] times source pixel Index[t] of Source.
    void (*SumPixels)(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
                      float* Out);
    // Count BGRA8 sRGB pixels to linear R, G, B, A floats: the host's table for colour, alpha
    // times 1/255 in single precision (the library's decode).
    void (*DecodeSrgb8)(const FColor* Pixels, int64 Count, float* Out);
    // Out pixel x < NumOut = the 2 x 2 box of pixels 2x and 2x + 1 of rows Top and Bottom, as
    // SumRows then SumPixels give it with two taps of 1/2: column = 1/2 Top + 1/2 Bottom, then
    // 1/2 left column + 1/2 right column.
    void (*HalveRows)(const float* Top, const float* Bottom, int64 NumOut, float* Out);
    // The same from BGRA8 sRGB rows, decoded as DecodeSrgb8 decodes them.
    void (*HalveRowsSrgb8)(const FColor* Top, const FColor* Bottom, int64 NumOut, float* Out);
};

namespace Scalar
{
void SumRows(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End);
void SumPixels(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
               float* Out);
void DecodeSrgb8(const FColor* Pixels, int64 Count, float* Out);
void HalveRows(const float* Top, const float* Bottom, int64 NumOut, float* Out);
void HalveRowsSrgb8(const FColor* Top, const FColor* Bottom, int64 NumOut, float* Out);
} // namespace Scalar

#if PIXMILL_WITH_SIMD
namespace Avx2
{
void SumRows(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End);
void SumPixels(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
               float* Out);
void DecodeSrgb8(const FColor* Pixels, int64 Count, float* Out);
void HalveRows(const float* Top, const float* Bottom, int64 NumOut, float* Out);
void HalveRowsSrgb8(const FColor* Top, const FColor* Bottom, int64 NumOut, float* Out);
} // namespace Avx2
#endif

// The fastest form the CPU supports, or the one tests asked for.
const FResampleKernels& GetResampleKernels();
} // namespace Pixmill::Companion::Private
