// Half floats (IEEE 754 binary16) as stored bits, and a colour of four of them.
#pragma once

#include "CoreTypes.h"

struct FFloat16
{
    uint16 Encoded = 0;

    FFloat16() = default;
    constexpr explicit FFloat16(uint16 Bits) : Encoded(Bits) {}
    bool operator==(const FFloat16& Other) const { return Encoded == Other.Encoded; }

    // Exact widening; NaNs keep their sign and payload and are quieted.
    ORV_CORE_API float GetFloat() const;
    // Round to nearest even; NaN becomes the quiet NaN 0x7E00 with the input's sign.
    ORV_CORE_API static FFloat16 FromFloat(float Value);
};

struct FFloat16Color
{
    FFloat16 R;
    FFloat16 G;
    FFloat16 B;
    FFloat16 A;
};

static_assert(sizeof(FFloat16) == 2 && sizeof(FFloat16Color) == 8);
