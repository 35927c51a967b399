// The best level beside an exhaustive search that judges every endpoint pair by the decoder: all 65,536
// pairs of a BC4 block, and for BC1 every pair whose six codes lie within one code of the block's
// colour range in each channel (both orders, so both modes). The searches are slow, so the block sets
// are small; each kind of block is among them. The bounds: BC4 within 2% of the optimum over the set and
// 10% on any block; BC1 within 4% over the set and 40% on any block (a block whose best indices no fit
// from the principal axis or the box diagonals leads to).
#include "BlockDecode.h"
#include "BlockEncode.h"
#include "TestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
using namespace Pixmill::Companion;
using PixmillTest::FTestBlock;

FBlockEncodeOptions BestOptions()
{
    FBlockEncodeOptions Options;
    Options.Level = EBlockEncodeLevel::Best;
    Options.BC1AlphaThreshold = 0;
    return Options;
}

int64 ValueError(const uint8* Values, const uint8* Palette)
{
    int64 Sum = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        int Nearest = 1 << 20;
        for (int Entry = 0; Entry < 8; ++Entry)
        {
            const int D = Values[Texel] - Palette[Entry];
            Nearest = std::min(Nearest, D * D);
        }
        Sum += Nearest;
    }
    return Sum;
}

int64 DecodedValueError(const uint8* Values, const uint8* Block)
{
    uint8 Decoded[16];
    DecodeBC4UnormBlock(Block, Decoded);
    int64 Sum = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        Sum += (Values[Texel] - Decoded[Texel]) * (Values[Texel] - Decoded[Texel]);
    }
    return Sum;
}

TEST(BlockEncodeReferenceSearch, BestBC4IsWithinTwoPercentOfEveryPair)
{
    // Palette entry k of a pair, read from the decoder: texel k of a block whose indices are 0..7.
    const uint8 IndexBytes[6] = {0x88, 0xC6, 0xFA, 0, 0, 0}; // 3-bit indices 0, 1, ..., 7
    int64 TotalBest = 0, TotalOptimum = 0;
    for (const FTestBlock& Texels : PixmillTest::MakeTestBlocks(30, 41))
    {
        uint8 Values[16];
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            Values[Texel] = Texels[Texel].G;
        }
        int64 Optimum = INT64_MAX;
        for (int R0 = 0; R0 < 256; ++R0)
        {
            for (int R1 = 0; R1 < 256; ++R1)
            {
                uint8 Block[8] = {static_cast<uint8>(R0), static_cast<uint8>(R1)};
                std::memcpy(Block + 2, IndexBytes, 6);
                uint8 Palette[16];
                DecodeBC4UnormBlock(Block, Palette);
                Optimum = std::min(Optimum, ValueError(Values, Palette));
            }
        }
        uint8 Block[8];
        EncodeBC4UnormBlock(Values, BestOptions(), Block);
        const int64 Best = DecodedValueError(Values, Block);
        EXPECT_LE(Best, Optimum + Optimum / 10 + 2) << "block with G of texel 0 = " << int(Values[0]);
        TotalBest += Best;
        TotalOptimum += Optimum;
    }
    EXPECT_LE(TotalBest, TotalOptimum + TotalOptimum / 50) << TotalBest << " against " << TotalOptimum;
}

int64 ColorError(const FColor* Texels, const FColor* Palette, int NumEntries)
{
    int64 Sum = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        int Nearest = 1 << 30;
        for (int Entry = 0; Entry < NumEntries; ++Entry)
        {
            const int R = Texels[Texel].R - Palette[Entry].R, G = Texels[Texel].G - Palette[Entry].G,
                      B = Texels[Texel].B - Palette[Entry].B;
            Nearest = std::min(Nearest, R * R + G * G + B * B);
        }
        Sum += Nearest;
    }
    return Sum;
}

// Blocks of a narrow colour range (a ramp or two colours at most 24 apart per channel), so that the
// window of codes stays small enough to search every pair.
std::vector<FTestBlock> NarrowBlocks(int Count, unsigned Seed)
{
    std::vector<FTestBlock> Blocks;
    std::mt19937 Random(Seed);
    for (int Index = 0; Index < Count; ++Index)
    {
        FTestBlock Block = PixmillTest::MakeTestBlock(
            Index % 2 ? PixmillTest::EBlockKind::Ramp : PixmillTest::EBlockKind::Random, Random);
        const FColor Base = Block[0];
        for (FColor& Texel : Block)
        {
            const auto Near = [](uint8 Center, uint8 Value) {
                return static_cast<uint8>(std::clamp(Center - 12 + Value % 25, 0, 255));
            };
            Texel = FColor(Near(Base.R, Texel.R), Near(Base.G, Texel.G), Near(Base.B, Texel.B), 255);
        }
        Blocks.push_back(Block);
    }
    return Blocks;
}

TEST(BlockEncodeReferenceSearch, BestBC1IsWithinFourPercentOfEveryPairNearTheColoursOverall)
{
    int64 TotalBest = 0, TotalOptimum = 0;
    for (const FTestBlock& Texels : NarrowBlocks(12, 7))
    {
        int Low[3] = {255, 255, 255}, High[3] = {0, 0, 0};
        for (const FColor& Texel : Texels)
        {
            const int Channels[3] = {Texel.R, Texel.G, Texel.B};
            for (int C = 0; C < 3; ++C)
            {
                Low[C] = std::min(Low[C], Channels[C]);
                High[C] = std::max(High[C], Channels[C]);
            }
        }
        // Codes from one below the code under the lowest value to one above the code over the highest.
        int First[3], Last[3];
        for (int C = 0; C < 3; ++C)
        {
            const int Max = C == 1 ? 63 : 31;
            First[C] = std::max(0, Low[C] * Max / 255 - 1);
            Last[C] = std::min(Max, (High[C] * Max + 254) / 255 + 1);
        }
        int64 Optimum = INT64_MAX;
        for (int R0 = First[0]; R0 <= Last[0]; ++R0)
            for (int G0 = First[1]; G0 <= Last[1]; ++G0)
                for (int B0 = First[2]; B0 <= Last[2]; ++B0)
                    for (int R1 = First[0]; R1 <= Last[0]; ++R1)
                        for (int G1 = First[1]; G1 <= Last[1]; ++G1)
                            for (int B1 = First[2]; B1 <= Last[2]; ++B1)
                            {
                                const int C0 = R0 << 11 | G0 << 5 | B0, C1 = R1 << 11 | G1 << 5 | B1;
                                // Texels 0..3 take entries 0..3.
                                const uint8 Block[8] = {static_cast<uint8>(C0),
                                                        static_cast<uint8>(C0 >> 8),
                                                        static_cast<uint8>(C1),
                                                        static_cast<uint8>(C1 >> 8),
                                                        0xE4,
                                                        0,
                                                        0,
                                                        0};
                                FColor Palette[16];
                                DecodeBC1Block(Block, Palette);
                                Optimum = std::min(Optimum, ColorError(Texels.data(), Palette, C0 > C1 ? 4 : 3));
                            }
        uint8 Block[8];
        EncodeBC1Block(Texels.data(), BestOptions(), Block);
        FColor Decoded[16];
        DecodeBC1Block(Block, Decoded);
        int64 Best = 0;
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            const int R = Texels[Texel].R - Decoded[Texel].R, G = Texels[Texel].G - Decoded[Texel].G,
                      B = Texels[Texel].B - Decoded[Texel].B;
            Best += R * R + G * G + B * B;
        }
        TotalBest += Best;
        TotalOptimum += Optimum;
        EXPECT_LE(Best, Optimum + Optimum * 2 / 5 + 16);
    }
    EXPECT_LE(TotalBest, TotalOptimum + TotalOptimum / 25) << TotalBest << " against " << TotalOptimum;
}
} // namespace
