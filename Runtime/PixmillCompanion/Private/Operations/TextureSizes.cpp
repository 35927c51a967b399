// Level-0 sizes fitted to a longest side, to powers of two and to multiples of four.
#include "TextureSizes.h"

#include <algorithm>

namespace Pixmill::Companion
{
namespace
{
// Expects Side of at least 1. A tie goes up: 96 lies 32 from both 64 and 128 and gives 128, or 64
// when Limit is 100.
int64 NearestPowerOfTwo(int64 Side, int64 Limit)
{
    int64 Below = 1;
    while (Below * 2 <= Side)
    {
        Below *= 2;
    }
    const int64 Above = Below == Side ? Side : Below * 2;
    const int64 Nearest = Side - Below < Above - Side ? Below : Above;
    if (Limit > 0 && Nearest > Limit)
    {
        return Nearest / 2; // Nearest is Above, and Below fits the limit: Side <= Limit
    }
    return Nearest;
}

// Ties go up, so 6 gives 8 while 5 gives 4. With Side and Limit both 10, 12 is too large and 8 is
// taken. The minimum of 4 wins over a smaller Limit.
int64 NearestMultipleOf4(int64 Side, int64 Limit)
{
    int64 Nearest = std::max<int64>(4, (Side + 2) / 4 * 4);
    if (Limit > 0 && Nearest > Limit)
    {
        Nearest = std::max<int64>(4, Limit / 4 * 4);
    }
    return Nearest;
}
} // namespace

void FitTextureSize(int32 Width, int32 Height, const FTextureSizeRules& Rules, int32& OutWidth, int32& OutHeight)
{
    int64 SizeX = std::max(1, Width);
    int64 SizeY = std::max(1, Height);
    // Zero or a negative MaxSize means no limit.
    const int64 Limit = std::max(0, Rules.MaxSize);
    const int64 Longest = std::max(SizeX, SizeY);
    if (Limit > 0 && Longest > Limit)
    {
        // Rounds Side * Limit / Longest to nearest in integers: 1000 x 300 under 256 gives 256 x
        // 77, from 76.8.
        auto Scale = [&](int64 Side) { return std::max<int64>(1, (2 * Side * Limit + Longest) / (2 * Longest)); };
        SizeX = SizeX == Longest ? Limit : Scale(SizeX);
        SizeY = SizeY == Longest ? Limit : Scale(SizeY);
    }
    if (Rules.bPowerOfTwo)
    {
        SizeX = NearestPowerOfTwo(SizeX, Limit);
        SizeY = NearestPowerOfTwo(SizeY, Limit);
    }
    // After the power-of-two step only sides of 1 and 2 still change, both to 4.
    if (Rules.bMultipleOf4)
    {
        SizeX = NearestMultipleOf4(SizeX, Limit);
        SizeY = NearestMultipleOf4(SizeY, Limit);
    }
    OutWidth = static_cast<int32>(SizeX);
    OutHeight = static_cast<int32>(SizeY);
}
} // namespace Pixmill::Companion
