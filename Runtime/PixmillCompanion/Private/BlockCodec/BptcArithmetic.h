// The integer arithmetic of the BPTC decoders (BC7 and BC6H), shared with the encoders, which
// predict what a decoder returns with exactly these functions.
#pragma once

#include "BptcTables.h"
#include "CoreTypes.h"

namespace Pixmill::Companion::Bptc
{
inline const uint8* GetWeights(uint32 IndexBits)
{
    return IndexBits == 2 ? GWeights2 : IndexBits == 3 ? GWeights3 : GWeights4;
}

// BC7: a value of Bits bits (P-bit included) widened to 8 by repeating its top bits below it.
inline uint32 Widen(uint32 Value, uint32 Bits)
{
    Value <<= 8 - Bits;
    return Value | (Value >> Bits);
}

// BC7: ((64 - w) e0 + w e1 + 32) >> 6, computed as e0 + ((w (e1 - e0) + 32) >> 6): the same integer,
// as 64 e0 is a multiple of 64 and the shift rounds toward minus infinity.
inline uint8 Interpolate(uint32 E0, uint32 E1, uint32 Weight)
{
    const int32 Delta = static_cast<int32>(E1) - static_cast<int32>(E0);
    return static_cast<uint8>(static_cast<int32>(E0) + ((static_cast<int32>(Weight) * Delta + 32) >> 6));
}

// BC6H: the low Bits bits of Value read as a two's complement number.
inline int32 SignExtend(int32 Value, uint32 Bits)
{
    const int32 Shift = 32 - static_cast<int32>(Bits);
    return static_cast<int32>(static_cast<uint32>(Value) << Shift) >> Shift;
}

// BC6H: endpoint value x of Bits bits into the 16-bit interpolation range.
inline int32 Unquantize(int32 Value, uint32 Bits, bool bSigned)
{
    if (!bSigned)
    {
        if (Bits >= 15 || Value == 0)
        {
            return Value;
        }
        if (Value == (1 << Bits) - 1)
        {
            return 0xFFFF;
        }
        return ((Value << 15) + 0x4000) >> (Bits - 1);
    }
    if (Bits >= 16)
    {
        return Value;
    }
    const bool bNegative = Value < 0;
    const int32 Magnitude = bNegative ? -Value : Value;
    int32 Result;
    if (Magnitude == 0)
    {
        Result = 0;
    }
    else if (Magnitude >= (1 << (Bits - 1)) - 1)
    {
        Result = 0x7FFF;
    }
    else
    {
        Result = ((Magnitude << 15) + 0x4000) >> (Bits - 1);
    }
    return bNegative ? -Result : Result;
}

// BC6H: the interpolation of two unquantised endpoint values with a weight in 64ths.
inline int32 BlendFloat(int32 E0, int32 E1, int32 Weight)
{
    return ((64 - Weight) * E0 + Weight * E1 + 32) >> 6;
}

// BC6H: the interpolated value scaled into half-float bits: by 31/64 unsigned; signed, the magnitude
// by 31/32 with the sign bit set for negative values.
inline uint16 FinishUnquantize(int32 Value, bool bSigned)
{
    if (!bSigned)
    {
        return static_cast<uint16>((Value * 31) >> 6);
    }
    if (Value < 0)
    {
        return static_cast<uint16>(0x8000 | (((-Value) * 31) >> 5));
    }
    return static_cast<uint16>((Value * 31) >> 5);
}
} // namespace Pixmill::Companion::Bptc
