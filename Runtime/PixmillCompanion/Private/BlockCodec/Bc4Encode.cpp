// BC4 and BC5 (RGTC) encoding, and BC3's alpha block: endpoint pairs searched around the block's range in
// both palette modes, every candidate judged by the decoder's palette, indices by nearest entry.
#include "BlockEncodeKernels.h"
#include "ValueBlockEncode.h"

#include <algorithm>
#include <cmath>

namespace Pixmill::Companion
{
namespace
{
using namespace Private::BlockEncode;

// The most candidates one search takes: two grids of at most 11 x 11 pairs.
constexpr int32 GMaxPairs = 256;

struct FValueBlock
{
    FValueTargets Targets;
    bool bSigned = false;
    int32 CodeMin = 0; // the stored code range: 0..255 or -127..127
    int32 CodeMax = 255;
    // The codes around the kept texels: all of them, and those strictly inside the code range (the
    // six-value mode holds both ends of the range as fixed entries).
    int32 Min = 0;
    int32 Max = 0;
    int32 InnerMin = 0;
    int32 InnerMax = 0;
    bool bHasInner = false;
    bool bHasLow = false; // a kept texel at exactly CodeMin (or CodeMax)
    bool bHasHigh = false;
    bool bExactSingle = false; // every kept texel holds the same code
};

void FinishRange(FValueBlock& Block, uint32 TexelMask)
{
    int32 MinUnits = INT32_MAX, MaxUnits = INT32_MIN, InnerMinUnits = INT32_MAX, InnerMaxUnits = INT32_MIN;
    const int32 LowUnits = 35 * Block.CodeMin;
    const int32 HighUnits = 35 * Block.CodeMax;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const bool bKeep = (TexelMask >> Texel & 1) != 0;
        Block.Targets.Keep[Texel] = bKeep ? -1 : 0;
        if (!bKeep)
        {
            continue;
        }
        const int32 Units = Block.Targets.Units[Texel];
        MinUnits = std::min(MinUnits, Units);
        MaxUnits = std::max(MaxUnits, Units);
        Block.bHasLow |= Units == LowUnits;
        Block.bHasHigh |= Units == HighUnits;
        if (Units != LowUnits && Units != HighUnits)
        {
            InnerMinUnits = std::min(InnerMinUnits, Units);
            InnerMaxUnits = std::max(InnerMaxUnits, Units);
        }
    }
    if (MinUnits > MaxUnits)
    {
        MinUnits = MaxUnits = 0; // nothing kept: any block will do
    }
    // Codes around the range: floor and ceiling in units of 35 (exact for unsigned values).
    const auto FloorCode = [](int32 Units) { return Units >= 0 ? Units / 35 : -((-Units + 34) / 35); };
    const auto CeilCode = [](int32 Units) { return Units >= 0 ? (Units + 34) / 35 : -(-Units / 35); };
    Block.Min = FloorCode(MinUnits);
    Block.Max = CeilCode(MaxUnits);
    Block.bExactSingle = MinUnits == MaxUnits && MinUnits % 35 == 0;
    Block.bHasInner = InnerMinUnits <= InnerMaxUnits;
    Block.InnerMin = Block.bHasInner ? FloorCode(InnerMinUnits) : Block.Min;
    Block.InnerMax = Block.bHasInner ? CeilCode(InnerMaxUnits) : Block.Max;
}

struct FPairList
{
    FValuePair Pairs[GMaxPairs];
    int32 Num = 0;
};

// Adds every pair with its high end in [HighFirst, HighLast] and its low end in [LowFirst, LowLast],
// clamped to the code range: stored high first for the eight-value mode (which needs R0 > R1), low first
// for the six-value mode (R0 <= R1). With bKeepExtremes eight-value pairs must hold a texel at either end
// of the code range as an endpoint, the only entries of that mode that reach it.
void AddGrid(const FValueBlock& Block, bool bEight, bool bKeepExtremes, int32 HighFirst, int32 HighLast, int32 LowFirst,
             int32 LowLast, FPairList& List)
{
    HighFirst = std::max(HighFirst, Block.CodeMin);
    LowFirst = std::max(LowFirst, Block.CodeMin);
    HighLast = std::min(HighLast, Block.CodeMax);
    LowLast = std::min(LowLast, Block.CodeMax);
    if (bEight && bKeepExtremes)
    {
        if (Block.bHasHigh)
        {
            HighFirst = HighLast = Block.CodeMax;
        }
        if (Block.bHasLow)
        {
            LowFirst = LowLast = Block.CodeMin;
        }
    }
    for (int32 High = HighFirst; High <= HighLast; ++High)
    {
        for (int32 Low = LowFirst; Low <= LowLast && List.Num < GMaxPairs; ++Low)
        {
            if (bEight && High > Low)
            {
                List.Pairs[List.Num++] = {static_cast<int16>(High), static_cast<int16>(Low)};
            }
            else if (!bEight && Low <= High)
            {
                List.Pairs[List.Num++] = {static_cast<int16>(Low), static_cast<int16>(High)};
            }
        }
    }
}

// The candidates of a level: the eight-value mode around the whole range, the six-value mode around the
// texels it does not hold exactly, wider and further inward at higher levels (outliers pull the ends in).
void MakeCandidates(const FValueBlock& Block, EBlockEncodeLevel Level, bool bKeepExtremes, FPairList& List)
{
    const int32 Min = Block.Min, Max = Block.Max, InnerMin = Block.InnerMin, InnerMax = Block.InnerMax;
    switch (Level)
    {
    case EBlockEncodeLevel::Fastest:
        AddGrid(Block, true, bKeepExtremes, Max, Max, Min, Min, List);
        break;
    case EBlockEncodeLevel::Fast:
        AddGrid(Block, true, bKeepExtremes, Max, Max, Min, Min, List);
        AddGrid(Block, false, bKeepExtremes, InnerMax, InnerMax, InnerMin, InnerMin, List);
        break;
    case EBlockEncodeLevel::Normal:
        AddGrid(Block, true, bKeepExtremes, Max - 2, Max + 1, Min - 1, Min + 2, List);
        AddGrid(Block, false, bKeepExtremes, InnerMax - 1, InnerMax + 1, InnerMin - 1, InnerMin + 1, List);
        break;
    case EBlockEncodeLevel::Best:
    {
        const int32 Inward = std::clamp((Max - Min) / 6 + 2, 2, 8);
        AddGrid(Block, true, bKeepExtremes, Max - Inward, Max + 2, Min - 2, Min + Inward, List);
        const int32 InnerInward = std::clamp((InnerMax - InnerMin) / 6 + 2, 2, 8);
        AddGrid(Block, false, bKeepExtremes, InnerMax - InnerInward, InnerMax + 2, InnerMin - 2, InnerMin + InnerInward,
                List);
        break;
    }
    }
    if (List.Num == 0)
    {
        // Only a block of one value at an end of the range can empty the eight-value grid.
        AddGrid(Block, false, bKeepExtremes, Max, Max, Min, Min, List);
    }
}

// Searches the candidates and writes the winner (the first of equal errors) with nearest-entry indices.
void EncodeValueBlock(const FValueBlock& Block, EBlockEncodeLevel Level, bool bKeepExtremes, uint8* OutBlock)
{
    FValuePair Best{static_cast<int16>(Block.Min), static_cast<int16>(Block.Min)};
    if (!Block.bExactSingle)
    {
        FPairList List;
        MakeCandidates(Block, Level, bKeepExtremes, List);
        int32 Errors[GMaxPairs];
        GetBlockEncodeKernels().ValuePairErrors(Block.Targets, Block.bSigned, List.Pairs, List.Num, Errors);
        int32 BestIndex = 0;
        for (int32 Index = 1; Index < List.Num; ++Index)
        {
            BestIndex = Errors[Index] < Errors[BestIndex] ? Index : BestIndex;
        }
        Best = List.Pairs[BestIndex];
    }
    int32 Palette[8];
    MakeValuePalette(Best, Block.bSigned, Palette);
    uint64 Indices = 0;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        int32 BestEntry = 0;
        int32 BestDistance = INT32_MAX;
        for (int32 Entry = 0; Entry < 8; ++Entry)
        {
            const int32 Distance = std::abs(Block.Targets.Units[Texel] - Palette[Entry]);
            if (Distance < BestDistance)
            {
                BestDistance = Distance;
                BestEntry = Entry;
            }
        }
        Indices |= static_cast<uint64>(Block.Targets.Keep[Texel] != 0 ? BestEntry : 0) << (3 * Texel);
    }
    OutBlock[0] = static_cast<uint8>(Best.R0);
    OutBlock[1] = static_cast<uint8>(Best.R1);
    for (int32 Byte = 0; Byte < 6; ++Byte)
    {
        OutBlock[2 + Byte] = static_cast<uint8>(Indices >> (8 * Byte));
    }
}

template <typename TValueOf>
void EncodeUnsigned(TValueOf ValueOf, EBlockEncodeLevel Level, uint32 TexelMask, bool bKeepExtremes, uint8* OutBlock)
{
    FValueBlock Block;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Block.Targets.Units[Texel] = static_cast<int16>(35 * ValueOf(Texel));
    }
    FinishRange(Block, TexelMask);
    EncodeValueBlock(Block, Level, bKeepExtremes, OutBlock);
}

// NaN reads 0; values beyond [-1, 1] are clamped; then to the nearest unit, ties to even.
int16 SignedUnits(float Value)
{
    const float Clamped = std::isnan(Value) ? 0.0f : std::clamp(Value, -1.0f, 1.0f);
    return static_cast<int16>(std::nearbyint(Clamped * (35.0f * 127.0f)));
}

template <typename TValueOf>
void EncodeSigned(TValueOf ValueOf, EBlockEncodeLevel Level, uint32 TexelMask, uint8* OutBlock)
{
    FValueBlock Block;
    Block.bSigned = true;
    Block.CodeMin = -127;
    Block.CodeMax = 127;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Block.Targets.Units[Texel] = SignedUnits(ValueOf(Texel));
    }
    FinishRange(Block, TexelMask);
    EncodeValueBlock(Block, Level, false, OutBlock);
}
} // namespace

void Private::BlockEncode::EncodeUnsignedValues(const uint8* Values, EBlockEncodeLevel Level, uint32 TexelMask,
                                                bool bKeepExtremes, uint8* OutBlock)
{
    EncodeUnsigned([Values](int32 Texel) { return int32{Values[Texel]}; }, Level, TexelMask, bKeepExtremes, OutBlock);
}

void EncodeBC4UnormBlock(const uint8* Values, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    Private::BlockEncode::EncodeUnsignedValues(Values, Options.Level, TexelMask, false, OutBlock);
}

void EncodeBC4SnormBlock(const float* Values, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeSigned([Values](int32 Texel) { return Values[Texel]; }, Options.Level, TexelMask, OutBlock);
}

void EncodeBC5UnormBlock(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeUnsigned([Texels](int32 Texel) { return int32{Texels[Texel].R}; }, Options.Level, TexelMask, false, OutBlock);
    EncodeUnsigned([Texels](int32 Texel) { return int32{Texels[Texel].G}; }, Options.Level, TexelMask, false,
                   OutBlock + 8);
}

void EncodeBC5SnormBlock(const FLinearColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                         uint32 TexelMask)
{
    EncodeSigned([Texels](int32 Texel) { return Texels[Texel].R; }, Options.Level, TexelMask, OutBlock);
    EncodeSigned([Texels](int32 Texel) { return Texels[Texel].G; }, Options.Level, TexelMask, OutBlock + 8);
}
} // namespace Pixmill::Companion
