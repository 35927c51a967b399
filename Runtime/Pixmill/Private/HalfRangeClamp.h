// The clamp that colour processing applies to decoded and transformed colours, so that every
// result stays encodable as a half float.
#pragma once

#include "LinearColor.h"

namespace Pixmill::Private::HalfRange
{
inline constexpr float MaxHalf = 65504.0f;

// The smaller of Value and 65504, then the larger of that and -65504: a NaN fails the first
// comparison and leaves as 65504 (std::min would let it through).
inline float ClampChannel(float Value)
{
    const float Smaller = Value < MaxHalf ? Value : MaxHalf;
    return Smaller > -MaxHalf ? Smaller : -MaxHalf;
}

// R, G and B clamped; alpha kept as it is.
inline FLinearColor ClampColor(const FLinearColor& Color)
{
    return FLinearColor(ClampChannel(Color.R), ClampChannel(Color.G), ClampChannel(Color.B), Color.A);
}
} // namespace Pixmill::Private::HalfRange
