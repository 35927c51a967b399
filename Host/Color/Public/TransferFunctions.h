// Decoders of the transfer functions named by EEncoding: encoded values to linear light.
#pragma once

#include "ColorTypes.h"
#include "LinearColor.h"

namespace Orv::Color
{
// Decodes R, G and B with one curve and returns alpha unchanged. A pure function: safe to call
// from any number of threads at once, and to copy freely.
using FColorDecodeFunction = FLinearColor (*)(const FLinearColor& Encoded);

// The decoder of Encoding: the identity for None and Linear, the published curve for every code
// from sRGB to VLog, and nullptr for Max and above. Decoders never turn a finite input into NaN
// (inputs outside a curve's domain follow the rule written beside that curve) and let a NaN pass.
ORV_COLOR_API FColorDecodeFunction GetColorDecodeFunction(EEncoding Encoding);

// Linear light that PQ (ST2084) code 1.0 decodes to when 1.0 means 100 cd/m2.
inline constexpr double PQPeakLinearValue = 100.0;
} // namespace Orv::Color
