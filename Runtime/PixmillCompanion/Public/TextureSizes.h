// The level-0 size a texture is fitted to before its mips are made: a longest side, powers of two,
// multiples of four (what block compression stores whole). Pure arithmetic, safe from any thread.
#pragma once

#include "CompanionApi.h"
#include "Pixmill.h"

namespace Pixmill::Companion
{
struct FTextureSizeRules
{
    // The longest side at most this many pixels (0: no limit), the aspect kept.
    int32 MaxSize = 0;
    // Each side the power of two nearest to it (a side halfway between two takes the larger).
    bool bPowerOfTwo = false;
    // Each side the multiple of four nearest to it, at least 4 (halfway: the larger).
    bool bMultipleOf4 = false;

    bool Any() const { return MaxSize > 0 || bPowerOfTwo || bMultipleOf4; }
};

// Fits Width x Height (each at least 1) to the rules, in this order:
// 1. MaxSize: when the longest side exceeds it, that side becomes MaxSize and the other
//    max(1, round(side * MaxSize / longest)), halves up;
// 2. bPowerOfTwo: each side to the nearest power of two, but never above MaxSize (the power of
//    two below it then);
// 3. bMultipleOf4: each side to the nearest multiple of four, never above MaxSize unless MaxSize
//    is below 4 (a multiple of four below it then, or 4).
// Sizes below 1 are taken as 1.
PIXMILL_COMPANION_API void FitTextureSize(int32 Width, int32 Height, const FTextureSizeRules& Rules, int32& OutWidth,
                                          int32& OutHeight);
} // namespace Pixmill::Companion
