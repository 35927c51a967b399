// The scalar forms of the resample loops: the reference that the SIMD forms match bit for bit.
#include "ResampleKernels.h"

namespace Pixmill::Companion::Private::Scalar
{
namespace
{
// One output pixel from the two pixels (eight floats) of Top and of Bottom it covers.
void HalvePixel(const float* Top, const float* Bottom, float* Out)
{
    constexpr float Half = 0.5f;
    for (int32 Channel = 0; Channel < 4; ++Channel)
    {
        // The rows are averaged before the columns, the same order as AverageRows and
        // AverageColumnPairs in the AVX2 form; another order of additions could round differently.
        // With 1 and 3 in Top and 5 and 7 in Bottom, Left is 3, Right is 5 and the output is 4.
        const float Left = Half * Top[Channel] + Half * Bottom[Channel];
        const float Right = Half * Top[Channel + 4] + Half * Bottom[Channel + 4];
        Out[Channel] = Half * Left + Half * Right;
    }
}
} // namespace
} // namespace Pixmill::Companion::Private::Scalar

namespace Pixmill::Companion::Private::Scalar
{
// Begin and End count floats, not pixels, and index the rows and Out alike. An empty range writes
// nothing, so the AVX2 form can hand over its tail even when none is left.
void SumRows(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End)
{
    for (int64 Index = Begin; Index < End; ++Index)
    {
        // The sum starts from the first product, so NumTaps must be at least 1.
        float Sum = Weights[0] * Rows[0][Index];
        for (int32 Tap = 1; Tap < NumTaps; ++Tap)
        {
            Sum = Sum + Weights[Tap] * Rows[Tap][Index];
        }
        Out[Index] = Sum;
    }
}

// Start holds NumOut + 1 offsets: output X owns taps Start[X] up to Start[X + 1]. Index counts
// source pixels, hence the factor 4.
void SumPixels(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
               float* Out)
{
    for (int32 X = 0; X < NumOut; ++X)
    {
        const int32 First = Start[X];
        const int32 End = Start[X + 1];
        float* Pixel = Out + int64(X) * 4;
        // The first tap is read unconditionally, so each output needs one tap or more.
        const float* Tapped = Source + int64(Index[First]) * 4;
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            Pixel[Channel] = Weight[First] * Tapped[Channel];
        }
        for (int32 Tap = First + 1; Tap < End; ++Tap)
        {
            Tapped = Source + int64(Index[Tap]) * 4;
            for (int32 Channel = 0; Channel < 4; ++Channel)
            {
                Pixel[Channel] = Pixel[Channel] + Weight[Tap] * Tapped[Channel];
            }
        }
    }
}

void DecodeSrgb8(const FColor* Pixels, int64 Count, float* Out)
{
    const float* Table = FLinearColor::sRGBToLinearTable;
    constexpr float Inv255 = 1.0f / 255.0f;
    for (int64 X = 0; X < Count; ++X)
    {
        Out[X * 4 + 0] = Table[Pixels[X].R];
        Out[X * 4 + 1] = Table[Pixels[X].G];
        Out[X * 4 + 2] = Table[Pixels[X].B];
        // Alpha is stored linearly, so it is scaled and skips the sRGB table.
        Out[X * 4 + 3] = static_cast<float>(Pixels[X].A) * Inv255;
    }
}

void HalveRows(const float* Top, const float* Bottom, int64 NumOut, float* Out)
{
    for (int64 X = 0; X < NumOut; ++X)
    {
        HalvePixel(Top + X * 8, Bottom + X * 8, Out + X * 4);
    }
}

void HalveRowsSrgb8(const FColor* Top, const FColor* Bottom, int64 NumOut, float* Out)
{
    for (int64 X = 0; X < NumOut; ++X)
    {
        float TopFloats[8];
        float BottomFloats[8];
        // Decoding comes before averaging so that colours are mixed in linear light.
        DecodeSrgb8(Top + X * 2, 2, TopFloats);
        DecodeSrgb8(Bottom + X * 2, 2, BottomFloats);
        HalvePixel(TopFloats, BottomFloats, Out + X * 4);
    }
}
} // namespace Pixmill::Companion::Private::Scalar
