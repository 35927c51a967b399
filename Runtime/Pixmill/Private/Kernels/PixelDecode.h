// Scalar channel conversions shared by the format queries and the reference kernels. Every
// function is exact as documented; the SIMD kernels reproduce these bits.
#pragma once

#include "CoreTypes.h"

#include <bit>

namespace Pixmill::Private::Decode
{
// 1/255 and 1/65535 rounded to binary32.
inline constexpr float Inv255 = std::bit_cast<float>(0x3B808081u);
inline constexpr float Inv65535 = std::bit_cast<float>(0x37800080u);

// v / 255 and v * (1/255) differ in the last bit for 126 of the 256 byte values; callers pick
// the one their format's definition names.
inline float DivideBy255(uint32 Value)
{
    return static_cast<float>(Value) / 255.0f;
}
inline float MultiplyByInv255(uint32 Value)
{
    return static_cast<float>(Value) * Inv255;
}
inline float DivideBy65535(uint32 Value)
{
    return static_cast<float>(Value) / 65535.0f;
}
inline float MultiplyByInv65535(uint32 Value)
{
    return static_cast<float>(Value) * Inv65535;
}

// Exact binary16 widening. Quiet: a NaN gets its top mantissa bit set (0x7C01 -> 0x7FC02000);
// KeepNaN: the payload moves up unchanged (0x7C01 -> 0x7F802000).
inline uint32 HalfToFloatBits(uint16 Half, bool bQuietNaN)
{
    const uint32 Sign = static_cast<uint32>(Half & 0x8000u) << 16;
    const uint32 Exponent = (Half >> 10) & 0x1Fu;
    const uint32 Mantissa = Half & 0x3FFu;
    if (Exponent == 0x1F)
    {
        const uint32 Quiet = (bQuietNaN && Mantissa != 0) ? 0x00400000u : 0u;
        return Sign | 0x7F800000u | (Mantissa << 13) | Quiet;
    }
    if (Exponent == 0)
    {
        if (Mantissa == 0)
        {
            return Sign;
        }
        // Normalise the subnormal: shift the leading one into the implicit position.
        const int LeadingShift = std::countl_zero(static_cast<uint32>(Mantissa)) - 21;
        const uint32 Normalised = (Mantissa << LeadingShift) & 0x3FFu;
        return Sign | (static_cast<uint32>(113 - LeadingShift) << 23) | (Normalised << 13);
    }
    return Sign | ((Exponent + 112u) << 23) | (Mantissa << 13);
}

inline float HalfToFloatQuiet(uint16 Half)
{
    return std::bit_cast<float>(HalfToFloatBits(Half, true));
}
inline float HalfToFloatKeepNaN(uint16 Half)
{
    return std::bit_cast<float>(HalfToFloatBits(Half, false));
}
} // namespace Pixmill::Private::Decode
