/*
 * Carries the settings for encoding one block: how hard to search, and how much an error in each
 * colour channel counts.
 */
#pragma once
#include "CoreTypes.h"
namespace Pixmill::Companion
{
enum class EBlockEncodeLevel : int32
{
    Fastest = 0,
    Fast = 1,
    Normal = 2,
    Best = 3,
};
struct FBlockChannelWeights
{
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};
struct FBlockEncodeOptions
{
    EBlockEncodeLevel Level = EBlockEncodeLevel::Normal;
    FBlockChannelWeights Weights;
};
// One bit for each of the 16 texels, all set, so the whole block counts.
inline constexpr uint32 GAllBlockTexels = 0xFFFFu;
} // namespace Pixmill::Companion
