// The exact sRGB encoder shared by the scalar and SIMD conversion loops.
#pragma once

#include "CoreTypes.h"

namespace Orv::Core::Private
{
// Thresholds[k] for k in 1..255 is the smallest float x in [0, 1] whose reference encoding is at
// least k, where the reference is floor(255 * E(x) + 0.5) with E the IEC 61966-2-1 encode
// evaluated in double precision. Thresholds[0] is 0. Built once, on first use.
const float* GetSrgbEncodeThresholds();

// The reference code of one channel: NaN gives 0, values are clamped to [0, 1] first.
uint8 EncodeSrgbChannel(const float* Thresholds, float Value);

// The double-precision IEC 61966-2-1 encode that defines the thresholds.
double SrgbEncodeReference(double Linear);
} // namespace Orv::Core::Private
