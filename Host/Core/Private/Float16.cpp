// Exact conversions between binary16 and binary32.
#include "Float16.h"

#include <bit>

float FFloat16::GetFloat() const
{
    const uint32 Sign = static_cast<uint32>(Encoded & 0x8000u) << 16;
    const uint32 Exponent = (Encoded >> 10) & 0x1Fu;
    const uint32 Mantissa = Encoded & 0x3FFu;
    if (Exponent == 0x1F)
    {
        return std::bit_cast<float>(Sign | 0x7F800000u | (Mantissa << 13) | (Mantissa != 0 ? 0x00400000u : 0u));
    }
    if (Exponent == 0)
    {
        // Subnormal or zero: Mantissa * 2^-24 is exact in binary32.
        const float Magnitude = static_cast<float>(Mantissa) * 5.9604644775390625e-8f;
        return std::bit_cast<float>(Sign | std::bit_cast<uint32>(Magnitude));
    }
    return std::bit_cast<float>(Sign | ((Exponent + 112u) << 23) | (Mantissa << 13));
}

FFloat16 FFloat16::FromFloat(float Value)
{
    const uint32 Bits = std::bit_cast<uint32>(Value);
    const uint32 Sign = (Bits >> 16) & 0x8000u;
    const uint32 Abs = Bits & 0x7FFFFFFFu;
    uint32 Half;
    if (Abs > 0x7F800000u)
    {
        Half = 0x7E00u;
    }
    else if (Abs >= 0x477FF000u)
    {
        Half = 0x7C00u; // 65520 and above round to infinity
    }
    else if (Abs < 0x38800000u)
    {
        // Below the smallest normal half: the float addition rounds to nearest even at 2^-24.
        const float Sum = std::bit_cast<float>(Abs) + 0.5f;
        Half = std::bit_cast<uint32>(Sum) - 0x3F000000u;
    }
    else
    {
        Half = (Abs + 0xFFFu + ((Abs >> 13) & 1u) - 0x38000000u) >> 13;
    }
    return FFloat16(static_cast<uint16>(Sign | Half));
}
