// The exact sRGB encoder.
//
// Exactness: the encoded code is a non-decreasing function of the input, so it is fully described
// by the 255 inputs at which it steps up. Each step is found by a binary search over the float
// bit patterns of [0, 1] with the double-precision reference itself as the predicate, so for every
// float the count of thresholds at or below it is, by construction, the reference code. No pow
// runs per pixel: a scalar channel costs eight comparisons against the thresholds. The SIMD form
// looks the same code up by the float's bits in buckets derived from those thresholds (one
// threshold comparison per channel) and is used only when the bucket table was verified exact.
#include "SrgbEncode.h"

#include "HostTesting.h"
#include "LinearColor.h"

#include <atomic>
#if PIXMILL_WITH_SIMD
#include <cpuid.h>
#endif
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
            BaseCode[Bucket] = Base;
            NextThreshold[Bucket] = Base < 255 ? Thresholds[Base + 1] : INFINITY;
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

namespace
{
std::atomic<bool> GSrgbEncoderSimdAllowed{true};

#if PIXMILL_WITH_SIMD
// F16C and LZCNT from CPUID directly: not every compiler's __builtin_cpu_supports names them.
bool CpuHasF16CAndLzcnt()
{
    unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0 || (Ecx & (1u << 29)) == 0) // F16C
    {
        return false;
    }
    return __get_cpuid(0x80000001u, &Eax, &Ebx, &Ecx, &Edx) != 0 && (Ecx & (1u << 5)) != 0; // LZCNT
}

bool CpuHasAvx2()
{
    // The SIMD files may use every extension they are compiled for.
    static const bool bHas = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                             __builtin_cpu_supports("popcnt") && CpuHasF16CAndLzcnt();
    return bHas;
}
#endif
} // namespace

bool Orv::Testing::SetSrgbEncoderSimdAllowed(bool bAllowed)
{
    GSrgbEncoderSimdAllowed.store(bAllowed, std::memory_order_relaxed);
#if PIXMILL_WITH_SIMD
    return CpuHasAvx2() && Orv::Core::Private::GetSrgbEncodeBuckets().bExact;
#else
    return false;
#endif
}

void ConvertFLinearColorsToFColorSRGB(const FLinearColor* InColors, FColor* OutColors, int64 Count)
{
    int64 Start = 0;
#if PIXMILL_WITH_SIMD
    if (Count >= 8 && CpuHasAvx2() && GSrgbEncoderSimdAllowed.load(std::memory_order_relaxed))
    {
        const Orv::Core::Private::FSrgbEncodeBuckets& Buckets = Orv::Core::Private::GetSrgbEncodeBuckets();
        if (Buckets.bExact)
        {
            Start = Orv::Core::Private::Avx2::EncodeSrgbColors(reinterpret_cast<const float*>(InColors),
                                                               reinterpret_cast<uint8*>(OutColors), Count, Buckets);
        }
    }
#endif
    for (int64 Index = Start; Index < Count; ++Index)
    {
        OutColors[Index] = InColors[Index].ToFColorSRGB();
    }
}
