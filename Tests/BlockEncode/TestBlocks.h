// Seeded blocks of the kinds encoders get wrong: noise, one colour, two colours, smooth ramps, and alpha
// at the edges of its range.
#pragma once

#include "Pixmill.h"

#include <array>
#include <random>
#include <vector>

namespace PixmillTest
{
using FTestBlock = std::array<FColor, 16>;

enum class EBlockKind
{
    Random,
    Constant,
    TwoColors,
    Ramp,
    AlphaEdges, // alpha 0, 255 and a few values near them beside smooth colour
};

inline FTestBlock MakeTestBlock(EBlockKind Kind, std::mt19937& Random)
{
    std::uniform_int_distribution<int> Byte(0, 255);
    const auto RandomColor = [&] {
        return FColor(static_cast<uint8>(Byte(Random)), static_cast<uint8>(Byte(Random)),
                      static_cast<uint8>(Byte(Random)), static_cast<uint8>(Byte(Random)));
    };
    FTestBlock Block;
    const FColor A = RandomColor(), B = RandomColor();
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        switch (Kind)
        {
        case EBlockKind::Random:
            Block[Texel] = RandomColor();
            break;
        case EBlockKind::Constant:
            Block[Texel] = A;
            break;
        case EBlockKind::TwoColors:
            Block[Texel] = (Random() & 1) != 0 ? A : B;
            break;
        case EBlockKind::Ramp:
        case EBlockKind::AlphaEdges:
        {
            const int T = (Texel & 3) + (Texel >> 2);
            const auto Mix = [T](int X, int Y) { return static_cast<uint8>((X * (6 - T) + Y * T + 3) / 6); };
            Block[Texel] = FColor(Mix(A.R, B.R), Mix(A.G, B.G), Mix(A.B, B.B), Mix(A.A, B.A));
            if (Kind == EBlockKind::AlphaEdges)
            {
                static constexpr uint8 GAlphas[] = {0, 255, 1, 254, 0, 255, 128, 3};
                Block[Texel].A = GAlphas[Random() % 8];
            }
            break;
        }
        }
    }
    return Block;
}

// Count blocks of each kind, kinds interleaved.
inline std::vector<FTestBlock> MakeTestBlocks(int Count, unsigned Seed)
{
    std::mt19937 Random(Seed);
    std::vector<FTestBlock> Blocks;
    for (int Index = 0; Index < Count; ++Index)
    {
        Blocks.push_back(MakeTestBlock(static_cast<EBlockKind>(Index % 5), Random));
    }
    return Blocks;
}
} // namespace PixmillTest
