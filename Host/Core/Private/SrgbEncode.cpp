// The exact sRGB encoder.
//
// Exactness: the encoded code is a non-decreasing function of the input, so it is fully described
// by the 255 inputs at which it steps up. Each step is found by a binary search over the float
// bit patterns of [0, 1] with the double-precision reference itself as the predicate, so for every
// float the count of thresholds at or below it is, by construction, the reference code. No pow
// runs per pixel: a scalar channel costs eight comparisons against the thresholds. The AVX-512
// form runs the same search with the thresholds held in registers. The AVX2 form looks the code up
// by the float's bits in buckets derived from those thresholds (one threshold comparison per
// channel) and is used only when the bucket table was verified exact.
#include "SrgbEncode.h"

#include "CpuFeatures.h"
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

namespace
{
struct FSearchTree
{
    alignas(64) float Nodes[256];

    FSearchTree()
    {
        const float* Thresholds = GetSrgbEncodeThresholds();
        Nodes[0] = 0.0f;
        for (uint32 Level = 0; Level < 8; ++Level)
        {
            for (uint32 Index = 0; Index < (1u << Level); ++Index)
            {
                Nodes[(1u << Level) + Index] = Thresholds[(2 * Index + 1) << (7 - Level)];
            }
        }
    }
};
} // namespace

const float* GetSrgbEncodeSearchTree()
{
    static const FSearchTree Tree;
    return Tree.Nodes;
}

namespace
{
struct FBucketTableBuilder : FSrgbEncodeBuckets
{
    FBucketTableBuilder()
    {
        const float* Thresholds = GetSrgbEncodeThresholds();
        bExact = EncodeSrgbChannel(Thresholds, std::bit_cast<float>(FirstBits - 1)) == 0;
        for (int32 Bucket = 0; Bucket < NumBuckets; ++Bucket)
        {
            const uint32 FirstInBucket = FirstBits + (static_cast<uint32>(Bucket) << BucketShift);
            const uint32 LastInBucket = FirstInBucket + ((1u << BucketShift) - 1);
            const uint8 Base = EncodeSrgbChannel(Thresholds, std::bit_cast<float>(FirstInBucket));
            const uint8 Last = EncodeSrgbChannel(Thresholds, std::bit_cast<float>(LastInBucket));
            Entries[Bucket].BaseCode = Base;
            Entries[Bucket].NextThreshold = Base < 255 ? Thresholds[Base + 1] : INFINITY;
            bExact = bExact && Last <= Base + 1;
        }
    }
};
} // namespace

const FSrgbEncodeBuckets& GetSrgbEncodeBuckets()
{
    static const FBucketTableBuilder Buckets;
    return Buckets;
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

void Orv::Core::Private::Scalar::EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count)
{
    const FLinearColor* Colors = reinterpret_cast<const FLinearColor*>(InColors);
    FColor* Out = reinterpret_cast<FColor*>(OutColors);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = Colors[Index].ToFColorSRGB();
    }
}

void ConvertFLinearColorsToFColorSRGB(const FLinearColor* InColors, FColor* OutColors, int64 Count)
{
    namespace Private = Orv::Core::Private;
    const float* InFloats = reinterpret_cast<const float*>(InColors);
    uint8* OutBytes = reinterpret_cast<uint8*>(OutColors);
#if PIXMILL_WITH_SIMD
    const Orv::Core::ESimdForm Form = Orv::Core::GetSimdForm();
    if (Form >= Orv::Core::ESimdForm::Avx512)
    {
        Private::Avx512::EncodeSrgbColors(InFloats, OutBytes, Count, Private::GetSrgbEncodeSearchTree());
        return;
    }
    // The bucket lookup is exact only if no bucket holds two thresholds; it is checked when built.
    if (Form >= Orv::Core::ESimdForm::Avx2 && Private::GetSrgbEncodeBuckets().bExact)
    {
        Private::Avx2::EncodeSrgbColors(InFloats, OutBytes, Count, Private::GetSrgbEncodeBuckets());
        return;
    }
#endif
    Private::Scalar::EncodeSrgbColors(InFloats, OutBytes, Count);
}
