// The scalar forms of the resample loops: the reference that the SIMD forms match bit for bit.
#include "ResampleKernels.h"

namespace Pixmill::Companion::Private::Scalar
{
void SumRows(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End)
{
    for (int64 Index = Begin; Index < End; ++Index)
    {
        float Sum = Weights[0] * Rows[0][Index];
        for (int32 Tap = 1; Tap < NumTaps; ++Tap)
        {
            Sum = Sum + Weights[Tap] * Rows[Tap][Index];
        }
        Out[Index] = Sum;
    }
}

void SumPixels(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
               float* Out)
{
    for (int32 X = 0; X < NumOut; ++X)
    {
        const int32 First = Start[X];
        const int32 End = Start[X + 1];
        float* Pixel = Out + int64(X) * 4;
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
        Out[X * 4 + 3] = static_cast<float>(Pixels[X].A) * Inv255;
    }
}
} // namespace Pixmill::Companion::Private::Scalar
