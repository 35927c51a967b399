// What only tests use: replacing the decoder that GetColorDecodeFunction hands out for a code.
#pragma once

#include "TransferFunctions.h"

namespace Orv::Color::Testing
{
// From now on GetColorDecodeFunction(Encoding) returns Function, nullptr included.
ORV_COLOR_API void SetDecodeFunctionOverride(EEncoding Encoding, FColorDecodeFunction Function);

// Every code returns its own decoder again.
ORV_COLOR_API void ClearDecodeFunctionOverrides();
} // namespace Orv::Color::Testing
