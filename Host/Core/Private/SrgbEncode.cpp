// The exact sRGB encoder.
//
// Exactness: the encoded code is a non-decreasing function of the input, so it is fully described
// by the 255 inputs at which it steps up. Each step is found by a binary search over the float
// bit patterns of [0, 1] with the double-precision reference itself as the predicate, so for every
// float the count of thresholds at or below it is, by construction, the reference code. No pow
// runs per pixel: a channel costs eight comparisons (or one SIMD gather-free search).
#include "SrgbEncode.h"

#include "LinearColor.h"

#include <bit>
#include <cmath>

namespace Orv::Core::Private
{
double SrgbEncodeReference(double Linear)
{
    if (Linear <= 0.0031308)
    {
        return 12.92 * Linear;
    }
    return 1.055 * std::pow(Linear, 1.0 / 2.4) - 0.055;
}

namespace
{
uint32 ReferenceCode(float Value)
{
    return static_cast<uint32>(std::floor(255.0 * SrgbEncodeReference(static_cast<double>(Value)) + 0.5));
}

struct FThresholdTable
{
    float Values[256];

    FThresholdTable()
    {
        Values[0] = 0.0f;
        for (uint32 Code = 1; Code < 256; ++Code)
        {
            // Smallest bit pattern in [0, 1.0] whose reference code reaches Code.
            uint32 Low = 0;
            uint32 High = 0x3F800000u;
            while (Low < High)
            {
                const uint32 Mid = Low + (High - Low) / 2;
                if (ReferenceCode(std::bit_cast<float>(Mid)) >= Code)
                {
                    High = Mid;
                }
                else
                {
                    Low = Mid + 1;
                }
            }
            Values[Code] = std::bit_cast<float>(Low);
        }
    }
};
} // namespace

const float* GetSrgbEncodeThresholds()
{
    static const FThresholdTable Table;
    return Table.Values;
}

uint8 EncodeSrgbChannel(const float* Thresholds, float Value)
{
    // Ordered comparisons: a NaN passes no threshold and encodes to 0; values beyond [0, 1]
    // pass none or all of them, which is the clamp.
    uint32 Code = 0;
    for (uint32 Step = 128; Step != 0; Step >>= 1)
    {
        Code += (Value >= Thresholds[Code + Step]) ? Step : 0u;
    }
    return static_cast<uint8>(Code);
}
} // namespace Orv::Core::Private

void ConvertFLinearColorsToFColorSRGB(const FLinearColor* InColors, FColor* OutColors, int64 Count)
{
    for (int64 Index = 0; Index < Count; ++Index)
    {
        OutColors[Index] = InColors[Index].ToFColorSRGB();
    }
}
