// Scalar float-to-integer quantisers shared by the reference kernels and the special copies.
// Baseline code only: SIMD files must not include inline helpers (see PixelKernels.h).
#pragma once

#include "CoreTypes.h"

namespace Pixmill::Private::Kernels
{
// max(x, 0) with NaN giving 0, then min(., 1), then trunc(y * 255 + 0.5): NaN and -inf give 0.
inline uint8 Quantize8(float Value)
{
    float Clamped = Value > 0.0f ? Value : 0.0f;
    Clamped = Clamped < 1.0f ? Clamped : 1.0f;
    return static_cast<uint8>(Clamped * 255.0f + 0.5f);
}

// min(x, 1) with NaN giving 1, then max(., 0), then trunc(y * 65535 + 0.5): the opposite clamp
// order to Quantize8, so NaN gives 65535.
inline uint16 Quantize16(float Value)
{
    float Clamped = Value < 1.0f ? Value : 1.0f;
    Clamped = Clamped > 0.0f ? Clamped : 0.0f;
    return static_cast<uint16>(Clamped * 65535.0f + 0.5f);
}
} // namespace Pixmill::Private::Kernels
