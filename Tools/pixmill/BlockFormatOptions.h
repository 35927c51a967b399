// The block-compressed output formats of --format (BC1 to BC7 and their full DXGI names) and the
// encoders' options: --quality fastest|fast|normal|best, --bc-weights, and --normal-map for BC5.
#pragma once

#include "Commands.h"

#include <string>

namespace Pixmill::Tool
{
// Help lines of --quality and --bc-weights.
inline constexpr const char* BlockQualityHelp =
    "block formats: fastest, fast, normal (default) or best; JPEG: a quality from 1 to 100 (default 90)";
inline constexpr const char* BlockWeightsHelp =
    "block formats: weights of the red, green and blue error, as r,g,b or 'perceptual' (default: uniform)";

// True when Name is a block-compressed format; then OutRequest.DXGIFormat is set (the _SRGB twin with
// --gamma sRGB), or the problem is reported and OutbOk is false: no sRGB twin, a format decoded but not
// yet encoded.
bool ParseBlockFormat(const char* Command, const std::string& Name, FOutputRequest& OutRequest, bool& OutbOk);

// True when Text names an encoding level (so that --quality is not a JPEG quality).
bool IsBlockQuality(const std::string& Text);

// --quality (a level), --bc-weights and --normal-map, installed as the texture writer's encoder options.
// Reports and returns false for a bad value.
bool ParseBlockEncodeOptions(const char* Command, const FParsedArguments& Arguments);
} // namespace Pixmill::Tool
