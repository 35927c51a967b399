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

// The most candidates one search takes: two grids of at most 11 x 11 pairs and fourteen of 3 x 3.
constexpr int32 GMaxPairs = 400;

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
    // Each bound is clamped on its own, so that a range reaching past the codes keeps its last code.
    HighFirst = std::clamp(HighFirst, Block.CodeMin, Block.CodeMax);
    LowFirst = std::clamp(LowFirst, Block.CodeMin, Block.CodeMax);
    HighLast = std::clamp(HighLast, Block.CodeMin, Block.CodeMax);
    LowLast = std::clamp(LowLast, Block.CodeMin, Block.CodeMax);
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
        AddGrid(Block, true, bKeepExtremes, Max - 1, Max, Min, Min + 1, List);
        AddGrid(Block, false, bKeepExtremes, InnerMax - 1, InnerMax, InnerMin, InnerMin + 1, List);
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
    if (Level >= EBlockEncodeLevel::Normal)
    {
        // Evenly spread values fit all but one or two entries best, with one end beyond the range: the
        // range then spans 6 or 5 of the eight-value mode's 7 steps, or 4 of the six-value mode's 5.
        const int32 Range = Max - Min, InnerRange = InnerMax - InnerMin;
        for (const int32 Spanned : {6, 5})
        {
            const int32 Reach = (Range * 7 + Spanned / 2) / Spanned;
            AddGrid(Block, true, bKeepExtremes, Min + Reach - 1, Min + Reach + 1, Min - 1, Min + 1, List);
            AddGrid(Block, true, bKeepExtremes, Max - 1, Max + 1, Max - Reach - 1, Max - Reach + 1, List);
        }
        const int32 Reach = (InnerRange * 5 + 2) / 4;
        AddGrid(Block, false, bKeepExtremes, InnerMin + Reach - 1, InnerMin + Reach + 1, InnerMin - 1, InnerMin + 1,
                List);
        AddGrid(Block, false, bKeepExtremes, InnerMax - 1, InnerMax + 1, InnerMax - Reach - 1, InnerMax - Reach + 1,
                List);
    }
    if (Level == EBlockEncodeLevel::Best)
    {
        // The six-value mode may leave the lowest or highest values or two to its fixed 0 and 255 (or
        // -1 and 1): its interpolated entries then span the rest.
        int32 Codes[16], NumCodes = 0;
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            if (Block.Targets.Keep[Texel] != 0)
            {
                Codes[NumCodes++] = (Block.Targets.Units[Texel] + 35 * 128 + 17) / 35 - 128;
            }
        }
        std::sort(Codes, Codes + NumCodes);
        NumCodes = static_cast<int32>(std::unique(Codes, Codes + NumCodes) - Codes);
        for (int32 Lows = 0; Lows < 3 && Lows < NumCodes; ++Lows)
        {
            for (int32 Highs = 0; Highs < 3 && Lows + Highs + 1 < NumCodes; ++Highs)
            {
                if (Lows + Highs > 0)
                {
                    const int32 Low = Codes[Lows], High = Codes[NumCodes - 1 - Highs];
                    AddGrid(Block, false, bKeepExtremes, High - 1, High + 1, Low - 1, Low + 1, List);
                }
            }
        }
    }
    if (List.Num == 0)
    {
        // Only a block of one value at an end of the range can empty the eight-value grid.
        AddGrid(Block, false, bKeepExtremes, Max, Max, Min, Min, List);
    }
}

// The nearest palette entry of each texel, the first of equals.
void NearestEntries(const FValueBlock& Block, FValuePair Pair, uint8* OutEntries)
{
    int32 Palette[8];
    MakeValuePalette(Pair, Block.bSigned, Palette);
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
        OutEntries[Texel] = static_cast<uint8>(BestEntry);
    }
}

// The best of the list (the first of equal errors) and its error.
FValuePair BestOfList(const FValueBlock& Block, const FPairList& List, int32& OutError)
{
    int32 Errors[GMaxPairs];
    GetBlockEncodeKernels().ValuePairErrors(Block.Targets, Block.bSigned, List.Pairs, List.Num, Errors);
    int32 BestIndex = 0;
    for (int32 Index = 1; Index < List.Num; ++Index)
    {
        BestIndex = Errors[Index] < Errors[BestIndex] ? Index : BestIndex;
    }
    OutError = Errors[BestIndex];
    return List.Pairs[BestIndex];
}

// Least squares over the pair's indices: the real endpoints that fit the texels on interpolated or
// endpoint entries best (the six-value mode's fixed 0 and 255, or -1 and 1, do not depend on them), then
// the pairs around them in the same mode. Catches evenly spread values that the grid's reach misses: a
// ramp of seven values fits seven of eight entries with an end beyond the range.
bool RefineByLeastSquares(const FValueBlock& Block, bool bKeepExtremes, FValuePair& InOutPair, int32& InOutError)
{
    const bool bEight = InOutPair.R0 > InOutPair.R1;
    const int32 Steps = bEight ? 7 : 5;
    uint8 Entries[16];
    NearestEntries(Block, InOutPair, Entries);
    // Weight of R0 in entry e, in units of 1 / Steps.
    double AA = 0.0, AB = 0.0, BB = 0.0, AX = 0.0, BX = 0.0;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const int32 Entry = Entries[Texel];
        if (Block.Targets.Keep[Texel] == 0 || (!bEight && Entry >= 6))
        {
            continue;
        }
        const double W0 = Entry == 0 ? Steps : Entry == 1 ? 0 : Steps - (Entry - 1);
        const double W1 = Steps - W0;
        const double X = Steps * (Block.Targets.Units[Texel] / 35.0);
        AA += W0 * W0;
        AB += W0 * W1;
        BB += W1 * W1;
        AX += W0 * X;
        BX += W1 * X;
    }
    const double Determinant = AA * BB - AB * AB;
    if (!(Determinant > 1e-9))
    {
        return false;
    }
    const int32 R0 = static_cast<int32>(std::lround((AX * BB - BX * AB) / Determinant));
    const int32 R1 = static_cast<int32>(std::lround((BX * AA - AX * AB) / Determinant));
    FPairList List;
    // AddGrid takes the high end first for the eight-value mode (R0) and the low end first otherwise.
    if (bEight)
    {
        AddGrid(Block, true, bKeepExtremes, R0 - 1, R0 + 1, R1 - 1, R1 + 1, List);
    }
    else
    {
        AddGrid(Block, false, bKeepExtremes, R1 - 1, R1 + 1, R0 - 1, R0 + 1, List);
    }
    if (List.Num == 0)
    {
        return false;
    }
    int32 Error = 0;
    const FValuePair Pair = BestOfList(Block, List, Error);
    if (!(Error < InOutError))
    {
        return false;
    }
    InOutPair = Pair;
    InOutError = Error;
    return true;
}

// Moves the pair to the best of its eight neighbours in the same mode while that lowers the error.
void RefineByDescent(const FValueBlock& Block, bool bKeepExtremes, int32 MaxSteps, FValuePair& InOutPair,
                     int32& InOutError)
{
    for (int32 Step = 0; Step < MaxSteps; ++Step)
    {
        FPairList List;
        const int32 R0 = InOutPair.R0, R1 = InOutPair.R1;
        if (R0 > R1)
        {
            AddGrid(Block, true, bKeepExtremes, R0 - 1, R0 + 1, R1 - 1, R1 + 1, List);
        }
        else
        {
            AddGrid(Block, false, bKeepExtremes, R1 - 1, R1 + 1, R0 - 1, R0 + 1, List);
        }
        int32 Error = 0;
        const FValuePair Pair = BestOfList(Block, List, Error);
        if (!(Error < InOutError))
        {
            return;
        }
        InOutPair = Pair;
        InOutError = Error;
    }
}

// Searches the candidates and writes the winner (the first of equal errors) with nearest-entry indices.
// The searched pair; OutAlternatives gets up to two runners-up of the first candidates (for BC5's joint
// choice), OutNumAlternatives how many.
FValuePair SearchPair(const FValueBlock& Block, EBlockEncodeLevel Level, bool bKeepExtremes,
                      FValuePair* OutAlternatives, int32& OutNumAlternatives)
{
    OutNumAlternatives = 0;
    FValuePair Best{static_cast<int16>(Block.Min), static_cast<int16>(Block.Min)};
    if (!Block.bExactSingle)
    {
        FPairList List;
        MakeCandidates(Block, Level, bKeepExtremes, List);
        int32 Errors[GMaxPairs];
        GetBlockEncodeKernels().ValuePairErrors(Block.Targets, Block.bSigned, List.Pairs, List.Num, Errors);
        // The refinements start from the few best candidates (the first of equal errors first): a
        // local search from the very best one can stop short where the second leads on.
        int32 Starts[3] = {-1, -1, -1};
        for (int32 Start = 0; Start < 3; ++Start)
        {
            for (int32 Index = 0; Index < List.Num; ++Index)
            {
                const bool bTaken = Index == Starts[0] || Index == Starts[1];
                if (!bTaken && (Starts[Start] < 0 || Errors[Index] < Errors[Starts[Start]]))
                {
                    Starts[Start] = Index;
                }
            }
        }
        const int32 Rounds = Level == EBlockEncodeLevel::Best ? 4 : (Level == EBlockEncodeLevel::Normal ? 2 : 0);
        int32 BestError = INT32_MAX;
        const int32 NumStarts = Level == EBlockEncodeLevel::Best ? 2 : 1;
        for (int32 Start = 1; Start < 3; ++Start)
        {
            if (Starts[Start] >= 0)
            {
                OutAlternatives[OutNumAlternatives++] = List.Pairs[Starts[Start]];
            }
        }
        for (int32 StartIndex = 0; StartIndex < NumStarts; ++StartIndex)
        {
            const int32 Start = Starts[StartIndex];
            if (Start < 0)
            {
                continue;
            }
            FValuePair Pair = List.Pairs[Start];
            int32 Error = Errors[Start];
            for (int32 Round = 0; Round < Rounds && RefineByLeastSquares(Block, bKeepExtremes, Pair, Error); ++Round)
            {
            }
            if (Level == EBlockEncodeLevel::Best)
            {
                RefineByDescent(Block, bKeepExtremes, 8, Pair, Error);
            }
            if (Error < BestError)
            {
                BestError = Error;
                Best = Pair;
            }
        }
    }
    return Best;
}

// Writes the pair with nearest-entry indices; masked-out texels take entry 0.
void WritePair(const FValueBlock& Block, FValuePair Best, uint8* OutBlock)
{
    uint8 Entries[16];
    NearestEntries(Block, Best, Entries);
    uint64 Indices = 0;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Indices |= static_cast<uint64>(Block.Targets.Keep[Texel] != 0 ? Entries[Texel] : 0) << (3 * Texel);
    }
    OutBlock[0] = static_cast<uint8>(Best.R0);
    OutBlock[1] = static_cast<uint8>(Best.R1);
    for (int32 Byte = 0; Byte < 6; ++Byte)
    {
        OutBlock[2 + Byte] = static_cast<uint8>(Indices >> (8 * Byte));
    }
}

void EncodeValueBlock(const FValueBlock& Block, EBlockEncodeLevel Level, bool bKeepExtremes, uint8* OutBlock)
{
    FValuePair Alternatives[2];
    int32 NumAlternatives = 0;
    WritePair(Block, SearchPair(Block, Level, bKeepExtremes, Alternatives, NumAlternatives), OutBlock);
}

template <typename TValueOf>
FValueBlock MakeUnsignedBlock(TValueOf ValueOf, uint32 TexelMask)
{
    FValueBlock Block;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Block.Targets.Units[Texel] = static_cast<int16>(35 * ValueOf(Texel));
    }
    FinishRange(Block, TexelMask);
    return Block;
}

// NaN reads 0; values beyond [-1, 1] are clamped; then to the nearest unit, ties to even.
int16 SignedUnits(float Value)
{
    const float Clamped = std::isnan(Value) ? 0.0f : std::clamp(Value, -1.0f, 1.0f);
    return static_cast<int16>(std::nearbyint(Clamped * (35.0f * 127.0f)));
}

template <typename TValueOf>
FValueBlock MakeSignedBlock(TValueOf ValueOf, uint32 TexelMask)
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
    return Block;
}

// A unit normal from x and y (units of 1/(35 * 127) from -1 to 1), z = sqrt(1 - x^2 - y^2) where that is
// real; the texel's vector is normalised when x^2 + y^2 exceeds 1.
void NormalOf(double X, double Y, double* Out)
{
    const double Z2 = 1.0 - X * X - Y * Y;
    Out[0] = X;
    Out[1] = Y;
    Out[2] = Z2 > 0.0 ? std::sqrt(Z2) : 0.0;
    const double Length = std::sqrt(Out[0] * Out[0] + Out[1] * Out[1] + Out[2] * Out[2]);
    for (int32 Axis = 0; Axis < 3 && Length > 0.0; ++Axis)
    {
        Out[Axis] /= Length;
    }
}

// BC5 for normal maps: each channel's searched pair and two runners-up, and of the nine combinations the
// one whose rebuilt vectors lie nearest the source's (squared length of the difference of unit vectors).
void EncodeNormalPair(const FValueBlock& X, const FValueBlock& Y, EBlockEncodeLevel Level, uint8* OutBlock)
{
    FValuePair XPairs[3], YPairs[3];
    int32 NumX = 0, NumY = 0;
    XPairs[0] = SearchPair(X, Level, false, XPairs + 1, NumX);
    YPairs[0] = SearchPair(Y, Level, false, YPairs + 1, NumY);
    // Units to [-1, 1]: unsigned codes v as 2 v / 255 - 1, signed ones as v / 127.
    const double Scale = X.bSigned ? 1.0 / (35.0 * 127.0) : 2.0 / (35.0 * 255.0);
    const double Offset = X.bSigned ? 0.0 : -1.0;
    double Source[16][3];
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        NormalOf(X.Targets.Units[Texel] * Scale + Offset, Y.Targets.Units[Texel] * Scale + Offset, Source[Texel]);
    }
    double BestError = INFINITY;
    FValuePair BestX = XPairs[0], BestY = YPairs[0];
    for (int32 IX = 0; IX <= NumX; ++IX)
    {
        for (int32 IY = 0; IY <= NumY; ++IY)
        {
            int32 PaletteX[8], PaletteY[8];
            uint8 EntriesX[16], EntriesY[16];
            MakeValuePalette(XPairs[IX], X.bSigned, PaletteX);
            MakeValuePalette(YPairs[IY], Y.bSigned, PaletteY);
            NearestEntries(X, XPairs[IX], EntriesX);
            NearestEntries(Y, YPairs[IY], EntriesY);
            double Error = 0.0;
            for (int32 Texel = 0; Texel < 16; ++Texel)
            {
                if (X.Targets.Keep[Texel] == 0)
                {
                    continue;
                }
                double Decoded[3];
                NormalOf(PaletteX[EntriesX[Texel]] * Scale + Offset, PaletteY[EntriesY[Texel]] * Scale + Offset,
                         Decoded);
                for (int32 Axis = 0; Axis < 3; ++Axis)
                {
                    Error += (Decoded[Axis] - Source[Texel][Axis]) * (Decoded[Axis] - Source[Texel][Axis]);
                }
            }
            if (Error < BestError)
            {
                BestError = Error;
                BestX = XPairs[IX];
                BestY = YPairs[IY];
            }
        }
    }
    WritePair(X, BestX, OutBlock);
    WritePair(Y, BestY, OutBlock + 8);
}

void EncodeTwoChannels(const FValueBlock& X, const FValueBlock& Y, const FBlockEncodeOptions& Options, uint8* OutBlock)
{
    if (Options.bBC5NormalMapError)
    {
        EncodeNormalPair(X, Y, Options.Level, OutBlock);
        return;
    }
    EncodeValueBlock(X, Options.Level, false, OutBlock);
    EncodeValueBlock(Y, Options.Level, false, OutBlock + 8);
}
} // namespace

void Private::BlockEncode::EncodeUnsignedValues(const uint8* Values, EBlockEncodeLevel Level, uint32 TexelMask,
                                                bool bKeepExtremes, uint8* OutBlock)
{
    EncodeValueBlock(MakeUnsignedBlock([Values](int32 Texel) { return int32{Values[Texel]}; }, TexelMask), Level,
                     bKeepExtremes, OutBlock);
}

void EncodeBC4UnormBlock(const uint8* Values, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    Private::BlockEncode::EncodeUnsignedValues(Values, Options.Level, TexelMask, false, OutBlock);
}

void EncodeBC4SnormBlock(const float* Values, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeValueBlock(MakeSignedBlock([Values](int32 Texel) { return Values[Texel]; }, TexelMask), Options.Level, false,
                     OutBlock);
}

void EncodeBC5UnormBlock(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeTwoChannels(MakeUnsignedBlock([Texels](int32 Texel) { return int32{Texels[Texel].R}; }, TexelMask),
                      MakeUnsignedBlock([Texels](int32 Texel) { return int32{Texels[Texel].G}; }, TexelMask), Options,
                      OutBlock);
}

void EncodeBC5SnormBlock(const FLinearColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock,
                         uint32 TexelMask)
{
    EncodeTwoChannels(MakeSignedBlock([Texels](int32 Texel) { return Texels[Texel].R; }, TexelMask),
                      MakeSignedBlock([Texels](int32 Texel) { return Texels[Texel].G; }, TexelMask), Options, OutBlock);
}
} // namespace Pixmill::Companion
