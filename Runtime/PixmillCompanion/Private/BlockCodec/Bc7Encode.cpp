// BC7 encoding: a search over modes, partitions, rotations and endpoints in which every candidate is
// judged by the decoder's own arithmetic (BptcArithmetic.h), so the error the search predicts is the
// error of the decode.
#include "BitWriter.h"
#include "BptcArithmetic.h"
#include "BptcEncode.h"
#include "BptcMaskedSums.h"
#include "BptcTables.h"

#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using namespace Bptc;

constexpr uint32 GRejected = 0xFFFFFFFFu;

enum class EPBits : uint8
{
    None,
    PerEndpoint,
    Shared, // one P-bit for both endpoints of a subset (mode 1)
    Ones,   // both 1: modes 6 and 7 on opaque blocks, whose alpha is then the largest code, 255
};

// What one endpoint pair holds: which source channels, with how many bits each (P-bit not counted),
// how its P-bits work, the bits of its indices, and which of its channels decodes as alpha (whose
// 0 and 255 must stay exact), or -1.
struct FPairLayout
{
    uint32 NumChannels;
    uint8 SourceChannel[4];
    uint8 Bits;
    EPBits PBits;
    uint8 IndexBits;
    int8 AlphaChannel;
};

// Stored codes of both endpoints in layout channel order, and their P-bits.
struct FPair
{
    uint8 Code[2][4];
    uint8 PBit[2];
};

// The source texels (R, G, B, A), the integer error weights and the texels that count.
struct FSource
{
    int32 Texel[16][4];
    uint32 Weight[4];
    uint32 Mask;
    bool bOpaque; // every counted alpha is 255
};

// The counted texels of one subset.
struct FSubset
{
    uint8 Texels[16];
    uint32 Num;
};

// How endpoints are refined after the first fit on the principal axis.
struct FRefinement
{
    uint8 LeastSquaresRounds;
    uint8 PerturbationPasses; // rounds of single-code steps of +-1
    bool bAllPBitChoices;     // every P-bit combination, not only the closest
};

// How hard one level searches (the table in BlockEncode.h states them). Every mode, partition,
// rotation and index selection the level tries is screened by its first fit; the best few screened
// are refined.
struct FSearch
{
    uint8 OpaqueModes;              // bit per mode tried on blocks whose counted alpha is all 255
    uint8 AlphaModes;               // bit per mode tried on other blocks
    uint8 NumTwoSubsetPartitions;   // best-ranked partitions screened, modes 1, 3 and 7
    uint8 NumThreeSubsetPartitions; // modes 0 and 2
    bool bAllRotations;             // modes 4 and 5: every rotation and index selection, not only the plain one
    uint8 NumRefined;
    FRefinement Refinement;
};

constexpr FSearch GSearches[4] = {
    /* Fastest */ {0x40, 0x60, 0, 0, false, 1, {1, 0, false}},
    /* Fast */ {0x42, 0x70, 2, 0, false, 1, {2, 0, true}},
    /* Normal */ {0x4B, 0xF0, 6, 3, true, 2, {2, 1, true}},
    /* Best */ {0x7F, 0xF0, 16, 8, true, 4, {3, 3, true}},
};

constexpr FRefinement GScreening{0, 0, false};

// One candidate block: its fields and the indices of every texel.
struct FCandidate
{
    uint8 Mode;
    uint8 Partition;
    uint8 Rotation;
    uint8 IndexSelection;
    FPair Pairs[3]; // per subset; modes 4 and 5: the colour pair
    FPair Scalar;   // modes 4 and 5: the pair of the channel indexed apart
    uint8 Indices[16];
    uint8 ScalarIndices[16];
    uint32 Error;
};

int32 ExpandedValue(const FPairLayout& Layout, const FPair& Pair, uint32 End, uint32 Channel)
{
    const uint32 Code = Pair.Code[End][Channel];
    if (Layout.PBits == EPBits::None)
    {
        return static_cast<int32>(Widen(Code, Layout.Bits));
    }
    return static_cast<int32>(Widen(Code << 1 | Pair.PBit[End], Layout.Bits + 1u));
}

// The error of the best index of every texel of Subset, the indices written to OutIndices; GRejected
// when it exceeds Limit or when a texel whose alpha is 0 or 255 finds no entry with exactly that alpha.
uint32 EvaluatePair(const FPairLayout& Layout, const FSource& Source, const FSubset& Subset, const FPair& Pair,
                    uint32 Limit, uint8* OutIndices)
{
    const uint8* Weights = GetWeights(Layout.IndexBits);
    const uint32 NumEntries = 1u << Layout.IndexBits;
    const uint32 NumChannels = Layout.NumChannels;
    int32 Palette[16][4];
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        const uint32 E0 = static_cast<uint32>(ExpandedValue(Layout, Pair, 0, Channel));
        const uint32 E1 = static_cast<uint32>(ExpandedValue(Layout, Pair, 1, Channel));
        for (uint32 Entry = 0; Entry < NumEntries; ++Entry)
        {
            Palette[Entry][Channel] = Interpolate(E0, E1, Weights[Entry]);
        }
    }
    uint32 ChannelWeight[4];
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        ChannelWeight[Channel] = Source.Weight[Layout.SourceChannel[Channel]];
    }
    // The entry nearest each texel's projection on the line from entry 0 to the last, and its two
    // neighbours, are tried: the entries lie on that line to within rounding, so the nearest entry is
    // among them. A texel whose alpha must stay exact tries every entry.
    int32 Direction[4];
    int32 Length2 = 0;
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        Direction[Channel] = Palette[NumEntries - 1][Channel] - Palette[0][Channel];
        Length2 += Direction[Channel] * Direction[Channel];
    }
    const int32 Last = static_cast<int32>(NumEntries) - 1;
    const float Scale = Length2 > 0 ? static_cast<float>(Last) / static_cast<float>(Length2) : 0.0f;
    uint32 Total = 0;
    for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
    {
        const uint32 Texel = Subset.Texels[Slot];
        int32 Value[4];
        int32 Dot = 0;
        for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
        {
            Value[Channel] = Source.Texel[Texel][Layout.SourceChannel[Channel]];
            Dot += (Value[Channel] - Palette[0][Channel]) * Direction[Channel];
        }
        int32 Required = -1;
        if (Layout.AlphaChannel >= 0)
        {
            const int32 Alpha = Value[Layout.AlphaChannel];
            Required = Alpha == 0 || Alpha == 255 ? Alpha : -1;
        }
        int32 First = 0;
        int32 End = Last;
        if (Required < 0 && Length2 > 0)
        {
            const int32 Nearest = Dot <= 0         ? 0
                                  : Dot >= Length2 ? Last
                                                   : static_cast<int32>(static_cast<float>(Dot) * Scale + 0.5f);
            First = Nearest > 0 ? Nearest - 1 : 0;
            End = Nearest < Last ? Nearest + 1 : Last;
        }
        uint32 Best = GRejected;
        uint32 BestEntry = 0;
        for (int32 Entry = First; Entry <= End; ++Entry)
        {
            if (Required >= 0 && Palette[Entry][Layout.AlphaChannel] != Required)
            {
                continue;
            }
            uint32 Error = 0;
            for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
            {
                const int32 Delta = Palette[Entry][Channel] - Value[Channel];
                Error += ChannelWeight[Channel] * static_cast<uint32>(Delta * Delta);
            }
            if (Error < Best)
            {
                Best = Error;
                BestEntry = static_cast<uint32>(Entry);
            }
        }
        if (Best == GRejected || Best > Limit - Total)
        {
            return GRejected;
        }
        Total += Best;
        OutIndices[Texel] = static_cast<uint8>(BestEntry);
    }
    return Total;
}

// For each value bits 4 to 8 and P-bit (none, 0, 1), the code whose widened value is nearest each value
// 0, 0.5, 1, ... 255 (ties to the lower code): the encoders' quantiser, one lookup.
struct FQuantizeTable
{
    uint8 Code[5][3][511];

    FQuantizeTable() : Code()
    {
        for (uint32 Bits = 4; Bits <= 8; ++Bits)
        {
            for (uint32 Kind = 0; Kind < 3; ++Kind)
            {
                const uint32 TotalBits = Bits + (Kind != 0 ? 1u : 0u);
                if (TotalBits > 8)
                {
                    continue;
                }
                const uint32 PBit = Kind == 2 ? 1u : 0u;
                for (uint32 Half = 0; Half < 511; ++Half)
                {
                    uint32 Best = 0;
                    uint32 BestDistance = ~0u;
                    for (uint32 Candidate = 0; Candidate < (1u << Bits); ++Candidate)
                    {
                        const uint32 Stored = Kind != 0 ? Candidate << 1 | PBit : Candidate;
                        const uint32 Value = 2 * Widen(Stored, TotalBits);
                        const uint32 Distance = Value > Half ? Value - Half : Half - Value;
                        if (Distance < BestDistance)
                        {
                            BestDistance = Distance;
                            Best = Candidate;
                        }
                    }
                    Code[Bits - 4][Kind][Half] = static_cast<uint8>(Best);
                }
            }
        }
    }
};

// The code of Bits bits (with P-bit PBit appended, or none when PBit < 0) whose widened value is
// nearest Value (0 to 255), at a resolution of half a step.
uint32 QuantizeChannel(float Value, uint32 Bits, int32 PBit)
{
    static const FQuantizeTable Table;
    const int32 Half = static_cast<int32>(Value * 2.0f + 0.5f);
    return Table.Code[Bits - 4][PBit < 0 ? 0 : PBit + 1][Half < 0 ? 0 : Half > 510 ? 510 : Half];
}

// Quantises one ideal endpoint with P-bit PBit (-1: none) into Pair.Code[End]; returns the weighted
// squared distance between the ideal and what the codes widen to.
float QuantizeEndpoint(const FPairLayout& Layout, const FSource& Source, const float* Ideal, int32 PBit, uint32 End,
                       FPair& Pair)
{
    float Distance = 0.0f;
    for (uint32 Channel = 0; Channel < Layout.NumChannels; ++Channel)
    {
        const uint32 Code = QuantizeChannel(Ideal[Channel], Layout.Bits, PBit);
        Pair.Code[End][Channel] = static_cast<uint8>(Code);
        const uint32 Stored = PBit >= 0 ? Code << 1 | static_cast<uint32>(PBit) : Code;
        const float Delta = static_cast<float>(Widen(Stored, Layout.Bits + (PBit >= 0 ? 1u : 0u))) - Ideal[Channel];
        float Term = static_cast<float>(Source.Weight[Layout.SourceChannel[Channel]]) * Delta * Delta;
        // An exact alpha of 0 or 255 that the codes miss makes every texel needing it fail.
        if (static_cast<int32>(Channel) == Layout.AlphaChannel && Delta != 0.0f &&
            (Ideal[Channel] == 0.0f || Ideal[Channel] == 255.0f))
        {
            Term += 1e12f;
        }
        Distance += Term;
    }
    Pair.PBit[End] = static_cast<uint8>(PBit >= 0 ? PBit : 0);
    return Distance;
}

// The pair nearest the ideal endpoints; with P-bits, the P-bits with the smallest distance (per
// endpoint, or shared), or the combination Choice (0 to 3: bit 0 end 0, bit 1 end 1) when >= 0.
FPair QuantizePair(const FPairLayout& Layout, const FSource& Source, const float Ideal[2][4], int32 Choice)
{
    FPair Pair{};
    if (Layout.PBits == EPBits::None)
    {
        QuantizeEndpoint(Layout, Source, Ideal[0], -1, 0, Pair);
        QuantizeEndpoint(Layout, Source, Ideal[1], -1, 1, Pair);
        return Pair;
    }
    if (Layout.PBits == EPBits::Ones)
    {
        QuantizeEndpoint(Layout, Source, Ideal[0], 1, 0, Pair);
        QuantizeEndpoint(Layout, Source, Ideal[1], 1, 1, Pair);
        return Pair;
    }
    if (Choice >= 0)
    {
        QuantizeEndpoint(Layout, Source, Ideal[0], Choice & 1, 0, Pair);
        QuantizeEndpoint(Layout, Source, Ideal[1], (Choice >> 1) & 1, 1, Pair);
        return Pair;
    }
    if (Layout.PBits == EPBits::PerEndpoint)
    {
        for (uint32 End = 0; End < 2; ++End)
        {
            FPair Zero{};
            FPair One{};
            const float DistanceZero = QuantizeEndpoint(Layout, Source, Ideal[End], 0, End, Zero);
            const float DistanceOne = QuantizeEndpoint(Layout, Source, Ideal[End], 1, End, One);
            const FPair& Chosen = DistanceOne < DistanceZero ? One : Zero;
            std::memcpy(Pair.Code[End], Chosen.Code[End], 4);
            Pair.PBit[End] = Chosen.PBit[End];
        }
        return Pair;
    }
    FPair Zero{};
    FPair One{};
    const float DistanceZero =
        QuantizeEndpoint(Layout, Source, Ideal[0], 0, 0, Zero) + QuantizeEndpoint(Layout, Source, Ideal[1], 0, 1, Zero);
    const float DistanceOne =
        QuantizeEndpoint(Layout, Source, Ideal[0], 1, 0, One) + QuantizeEndpoint(Layout, Source, Ideal[1], 1, 1, One);
    return DistanceOne < DistanceZero ? One : Zero;
}

float ClampValue(float Value)
{
    return Value < 0.0f ? 0.0f : Value > 255.0f ? 255.0f : Value;
}

// Alpha endpoints pinned to 0 and 255 where the subset has texels of exactly those alphas, so that
// their entries exist: the lower end to 0, the higher to 255.
void PinAlpha(const FPairLayout& Layout, const FSource& Source, const FSubset& Subset, float Ideal[2][4])
{
    if (Layout.AlphaChannel < 0)
    {
        return;
    }
    const uint32 Channel = static_cast<uint32>(Layout.AlphaChannel);
    const uint32 SourceChannel = Layout.SourceChannel[Channel];
    bool bHasZero = false;
    bool bHasFull = false;
    for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
    {
        const int32 Alpha = Source.Texel[Subset.Texels[Slot]][SourceChannel];
        bHasZero |= Alpha == 0;
        bHasFull |= Alpha == 255;
    }
    const uint32 Low = Ideal[0][Channel] <= Ideal[1][Channel] ? 0 : 1;
    if (bHasZero)
    {
        Ideal[Low][Channel] = 0.0f;
    }
    if (bHasFull)
    {
        Ideal[1 - Low][Channel] = 255.0f;
    }
}

// Ideal endpoints on the principal axis of the subset's values, at the extremes of their projections.
void FitPrincipalAxis(const FPairLayout& Layout, const FSource& Source, const FSubset& Subset, float Ideal[2][4])
{
    const uint32 NumChannels = Layout.NumChannels;
    float Mean[4] = {};
    for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
    {
        for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
        {
            Mean[Channel] += static_cast<float>(Source.Texel[Subset.Texels[Slot]][Layout.SourceChannel[Channel]]);
        }
    }
    const float InverseNum = 1.0f / static_cast<float>(Subset.Num);
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        Mean[Channel] *= InverseNum;
    }
    float Covariance[4][4] = {};
    for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
    {
        float Centred[4];
        for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
        {
            Centred[Channel] =
                static_cast<float>(Source.Texel[Subset.Texels[Slot]][Layout.SourceChannel[Channel]]) - Mean[Channel];
        }
        for (uint32 Row = 0; Row < NumChannels; ++Row)
        {
            for (uint32 Column = 0; Column < NumChannels; ++Column)
            {
                Covariance[Row][Column] += Centred[Row] * Centred[Column];
            }
        }
    }
    // Power iteration from the row of the largest variance; each step rescales by the largest component.
    uint32 Start = 0;
    for (uint32 Channel = 1; Channel < NumChannels; ++Channel)
    {
        if (Covariance[Channel][Channel] > Covariance[Start][Start])
        {
            Start = Channel;
        }
    }
    float Axis[4] = {};
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        Axis[Channel] = Covariance[Start][Channel];
    }
    for (uint32 Iteration = 0; Iteration < 4; ++Iteration)
    {
        float Next[4] = {};
        float Largest = 0.0f;
        for (uint32 Row = 0; Row < NumChannels; ++Row)
        {
            for (uint32 Column = 0; Column < NumChannels; ++Column)
            {
                Next[Row] += Covariance[Row][Column] * Axis[Column];
            }
            const float Magnitude = Next[Row] < 0.0f ? -Next[Row] : Next[Row];
            Largest = Magnitude > Largest ? Magnitude : Largest;
        }
        if (Largest == 0.0f)
        {
            break;
        }
        for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
        {
            Axis[Channel] = Next[Channel] / Largest;
        }
    }
    float Length2 = 0.0f;
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        Length2 += Axis[Channel] * Axis[Channel];
    }
    float Low = 0.0f;
    float High = 0.0f;
    if (Length2 > 0.0f)
    {
        Low = 1e30f;
        High = -1e30f;
        for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
        {
            float Projection = 0.0f;
            for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
            {
                Projection += (static_cast<float>(Source.Texel[Subset.Texels[Slot]][Layout.SourceChannel[Channel]]) -
                               Mean[Channel]) *
                              Axis[Channel];
            }
            Low = Projection < Low ? Projection : Low;
            High = Projection > High ? Projection : High;
        }
        Low /= Length2;
        High /= Length2;
    }
    for (uint32 Channel = 0; Channel < NumChannels; ++Channel)
    {
        Ideal[0][Channel] = ClampValue(Mean[Channel] + Low * Axis[Channel]);
        Ideal[1][Channel] = ClampValue(Mean[Channel] + High * Axis[Channel]);
    }
}

// Ideal endpoints by least squares for fixed indices; false when every texel has the same weight.
bool SolveLeastSquares(const FPairLayout& Layout, const FSource& Source, const FSubset& Subset, const uint8* Indices,
                       float Ideal[2][4])
{
    const uint8* Weights = GetWeights(Layout.IndexBits);
    float S00 = 0.0f;
    float S01 = 0.0f;
    float S11 = 0.0f;
    float R0[4] = {};
    float R1[4] = {};
    for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
    {
        const uint32 Texel = Subset.Texels[Slot];
        const float B = static_cast<float>(Weights[Indices[Texel]]) / 64.0f;
        const float A = 1.0f - B;
        S00 += A * A;
        S01 += A * B;
        S11 += B * B;
        for (uint32 Channel = 0; Channel < Layout.NumChannels; ++Channel)
        {
            const float Value = static_cast<float>(Source.Texel[Texel][Layout.SourceChannel[Channel]]);
            R0[Channel] += A * Value;
            R1[Channel] += B * Value;
        }
    }
    const float Determinant = S00 * S11 - S01 * S01;
    if (Determinant < 1e-4f)
    {
        return false;
    }
    const float Inverse = 1.0f / Determinant;
    for (uint32 Channel = 0; Channel < Layout.NumChannels; ++Channel)
    {
        Ideal[0][Channel] = ClampValue((S11 * R0[Channel] - S01 * R1[Channel]) * Inverse);
        Ideal[1][Channel] = ClampValue((S00 * R1[Channel] - S01 * R0[Channel]) * Inverse);
    }
    return true;
}

// The best pair the level finds for one subset; its error (GRejected above Limit), indices in
// OutIndices.
uint32 FitPair(const FPairLayout& Layout, const FSource& Source, const FSubset& Subset, const FRefinement& Search,
               uint32 Limit, FPair& OutPair, uint8* OutIndices)
{
    OutPair = FPair{};
    if (Subset.Num == 0)
    {
        return 0;
    }
    uint8 Indices[16] = {};
    float Ideal[2][4];
    FitPrincipalAxis(Layout, Source, Subset, Ideal);
    PinAlpha(Layout, Source, Subset, Ideal);

    uint32 BestError = GRejected;
    const auto Try = [&](const FPair& Pair) {
        const uint32 Error = EvaluatePair(Layout, Source, Subset, Pair, BestError < Limit ? BestError : Limit, Indices);
        if (Error < BestError)
        {
            BestError = Error;
            OutPair = Pair;
            for (uint32 Slot = 0; Slot < Subset.Num; ++Slot)
            {
                OutIndices[Subset.Texels[Slot]] = Indices[Subset.Texels[Slot]];
            }
            return true;
        }
        return false;
    };
    const auto TryAllPBits = [&](const float Ends[2][4]) {
        bool bImproved = Try(QuantizePair(Layout, Source, Ends, -1));
        if (Search.bAllPBitChoices && (Layout.PBits == EPBits::PerEndpoint || Layout.PBits == EPBits::Shared))
        {
            const int32 NumChoices = Layout.PBits == EPBits::Shared ? 2 : 4;
            for (int32 Choice = 0; Choice < NumChoices; ++Choice)
            {
                bImproved |=
                    Try(QuantizePair(Layout, Source, Ends, Layout.PBits == EPBits::Shared ? Choice * 3 : Choice));
            }
        }
        return bImproved;
    };
    TryAllPBits(Ideal);
    for (uint32 Round = 0; Round < Search.LeastSquaresRounds && BestError != 0 && BestError != GRejected; ++Round)
    {
        if (!SolveLeastSquares(Layout, Source, Subset, OutIndices, Ideal))
        {
            break;
        }
        PinAlpha(Layout, Source, Subset, Ideal);
        if (!TryAllPBits(Ideal))
        {
            break;
        }
    }
    // Single steps of one code of one endpoint, kept while they lower the error.
    const int32 MaxCode = (1 << Layout.Bits) - 1;
    for (uint32 Pass = 0; Pass < Search.PerturbationPasses && BestError != 0 && BestError != GRejected; ++Pass)
    {
        bool bImproved = false;
        for (uint32 End = 0; End < 2; ++End)
        {
            for (uint32 Channel = 0; Channel < Layout.NumChannels; ++Channel)
            {
                for (int32 Step = -1; Step <= 1; Step += 2)
                {
                    const int32 Code = OutPair.Code[End][Channel] + Step;
                    if (Code < 0 || Code > MaxCode)
                    {
                        continue;
                    }
                    FPair Pair = OutPair;
                    Pair.Code[End][Channel] = static_cast<uint8>(Code);
                    bImproved |= Try(Pair);
                }
            }
        }
        if (!bImproved)
        {
            break;
        }
    }
    return BestError;
}

FSubset SubsetOf(uint32 Partitions, uint32 Subset, uint32 Mask)
{
    FSubset Result{};
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        if (((Mask >> Texel) & 1) != 0 && ((Partitions >> (2 * Texel)) & 3) == Subset)
        {
            Result.Texels[Result.Num++] = static_cast<uint8>(Texel);
        }
    }
    return Result;
}

uint32 PartitionsOf(uint32 NumSubsets, uint32 Partition)
{
    return NumSubsets == 2 ? GPartitionsOfTwo[Partition] : NumSubsets == 3 ? GPartitionsOfThree[Partition] : 0;
}

EPBits PBitsOf(const FUnormMode& Mode)
{
    return Mode.EndpointPBits != 0 ? EPBits::PerEndpoint : Mode.SharedPBits != 0 ? EPBits::Shared : EPBits::None;
}

// Modes 0 to 3, 6 and 7: one pair per subset over R, G, B (and A in modes 6 and 7).
uint32 EncodeSubsets(const FSource& Source, const FRefinement& Search, uint32 ModeNumber, uint32 Partition,
                     uint32 Limit, FCandidate& Out)
{
    const FUnormMode& Mode = GUnormModes[ModeNumber];
    const bool bAlpha = Mode.AlphaBits != 0 && !Source.bOpaque;
    const bool bOnes = Mode.AlphaBits != 0 && Source.bOpaque;
    const FPairLayout Layout{bAlpha ? 4u : 3u, {0, 1, 2, 3},
                             Mode.ColorBits,   bOnes ? EPBits::Ones : PBitsOf(Mode),
                             Mode.IndexBits,   static_cast<int8>(bAlpha ? 3 : -1)};
    Out.Mode = static_cast<uint8>(ModeNumber);
    Out.Partition = static_cast<uint8>(Partition);
    Out.Rotation = 0;
    Out.IndexSelection = 0;
    std::memset(Out.Indices, 0, 16);
    const uint32 Partitions = PartitionsOf(Mode.NumSubsets, Partition);
    uint32 Total = 0;
    for (uint32 Subset = 0; Subset < Mode.NumSubsets; ++Subset)
    {
        const uint32 Error = FitPair(Layout, Source, SubsetOf(Partitions, Subset, Source.Mask), Search, Limit - Total,
                                     Out.Pairs[Subset], Out.Indices);
        if (Error == GRejected)
        {
            return GRejected;
        }
        Total += Error;
        if (bOnes)
        {
            Out.Pairs[Subset].Code[0][3] = static_cast<uint8>((1u << Mode.AlphaBits) - 1);
            Out.Pairs[Subset].Code[1][3] = static_cast<uint8>((1u << Mode.AlphaBits) - 1);
        }
    }
    Out.Error = Total;
    return Total;
}

// Modes 4 and 5: a colour pair over three channels and a scalar pair over the fourth, which the
// rotation swaps with alpha at decode; the index selection gives colour the wider indices (mode 4).
uint32 EncodeSeparateAlpha(const FSource& Source, const FRefinement& Search, uint32 ModeNumber, uint32 Rotation,
                           uint32 IndexSelection, uint32 Limit, FCandidate& Out)
{
    const FUnormMode& Mode = GUnormModes[ModeNumber];
    FPairLayout Color{3, {0, 1, 2, 0}, Mode.ColorBits, EPBits::None, 0, -1};
    FPairLayout Scalar{1, {3, 0, 0, 0}, Mode.AlphaBits, EPBits::None, 0, 0};
    if (Rotation != 0)
    {
        Color.SourceChannel[Rotation - 1] = 3;
        Color.AlphaChannel = static_cast<int8>(Rotation - 1);
        Scalar.SourceChannel[0] = static_cast<uint8>(Rotation - 1);
        Scalar.AlphaChannel = -1;
    }
    Color.IndexBits = IndexSelection != 0 ? Mode.SecondaryIndexBits : Mode.IndexBits;
    Scalar.IndexBits = IndexSelection != 0 ? Mode.IndexBits : Mode.SecondaryIndexBits;
    Out.Mode = static_cast<uint8>(ModeNumber);
    Out.Partition = 0;
    Out.Rotation = static_cast<uint8>(Rotation);
    Out.IndexSelection = static_cast<uint8>(IndexSelection);
    std::memset(Out.Indices, 0, 16);
    std::memset(Out.ScalarIndices, 0, 16);
    const FSubset All = SubsetOf(0, 0, Source.Mask);
    const uint32 ScalarError = FitPair(Scalar, Source, All, Search, Limit, Out.Scalar, Out.ScalarIndices);
    if (ScalarError == GRejected)
    {
        return GRejected;
    }
    const uint32 ColorError = FitPair(Color, Source, All, Search, Limit - ScalarError, Out.Pairs[0], Out.Indices);
    if (ColorError == GRejected)
    {
        return GRejected;
    }
    Out.Error = ScalarError + ColorError;
    return Out.Error;
}

// The texels of subset Subset of each partition as a 16-bit mask.
struct FSubsetMasks
{
    uint16 OfTwo[64];
    uint16 OfThree[2][64]; // subsets 1 and 2

    constexpr FSubsetMasks() : OfTwo(), OfThree()
    {
        for (uint32 Partition = 0; Partition < 64; ++Partition)
        {
            for (uint32 Texel = 0; Texel < 16; ++Texel)
            {
                const uint32 Two = (GPartitionsOfTwo[Partition] >> (2 * Texel)) & 3;
                const uint32 Three = (GPartitionsOfThree[Partition] >> (2 * Texel)) & 3;
                OfTwo[Partition] = static_cast<uint16>(OfTwo[Partition] | (Two == 1 ? 1u << Texel : 0u));
                for (uint32 Subset = 1; Subset <= 2; ++Subset)
                {
                    OfThree[Subset - 1][Partition] =
                        static_cast<uint16>(OfThree[Subset - 1][Partition] | (Three == Subset ? 1u << Texel : 0u));
                }
            }
        }
    }
};
constexpr FSubsetMasks GSubsetMasks;

// The partitions of one kind ranked by a cheap estimate of their error, the scatter of their subsets'
// values about their means, computed once per block and shared by the modes of that kind.
struct FPartitionRanking
{
    float Estimates[64];
    bool bRanked = false;

    void Rank(const FSource& Source, uint32 NumSubsets, uint32 NumChannels)
    {
        const TMaskedSums<int32> Sums(Source.Mask, NumChannels,
                                      [&Source](uint32 Texel, uint32 Channel) { return Source.Texel[Texel][Channel]; });
        for (uint32 Partition = 0; Partition < 64; ++Partition)
        {
            if (NumSubsets == 2)
            {
                const uint32 One = GSubsetMasks.OfTwo[Partition];
                Estimates[Partition] = Sums.Scatter(One) + Sums.Scatter(0xFFFFu & ~One);
            }
            else
            {
                const uint32 One = GSubsetMasks.OfThree[0][Partition];
                const uint32 Two = GSubsetMasks.OfThree[1][Partition];
                Estimates[Partition] = Sums.Scatter(One) + Sums.Scatter(Two) + Sums.Scatter(0xFFFFu & ~(One | Two));
            }
        }
        bRanked = true;
    }

    // The NumBest partitions below NumPartitions with the lowest estimates, best first, ties by number.
    uint32 Select(uint32 NumPartitions, uint32 NumBest, uint8* OutBest) const
    {
        NumBest = NumBest < NumPartitions ? NumBest : NumPartitions;
        uint64 Taken = 0;
        for (uint32 Rank = 0; Rank < NumBest; ++Rank)
        {
            uint32 Best = 0;
            float BestEstimate = 3.4e38f;
            for (uint32 Partition = 0; Partition < NumPartitions; ++Partition)
            {
                if (((Taken >> Partition) & 1) == 0 && Estimates[Partition] < BestEstimate)
                {
                    BestEstimate = Estimates[Partition];
                    Best = Partition;
                }
            }
            Taken |= uint64{1} << Best;
            OutBest[Rank] = static_cast<uint8>(Best);
        }
        return NumBest;
    }
};

// Swaps the ends of a pair and mirrors its indices over the texels of Subset (all texels when
// Partitions is 0 and Subset 0).
void SwapEnds(FPair& Pair, uint8* Indices, uint32 IndexBits, uint32 Partitions, uint32 Subset)
{
    uint8 Code[4];
    std::memcpy(Code, Pair.Code[0], 4);
    std::memcpy(Pair.Code[0], Pair.Code[1], 4);
    std::memcpy(Pair.Code[1], Code, 4);
    const uint8 PBit = Pair.PBit[0];
    Pair.PBit[0] = Pair.PBit[1];
    Pair.PBit[1] = PBit;
    const uint8 Top = static_cast<uint8>((1u << IndexBits) - 1);
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        if (((Partitions >> (2 * Texel)) & 3) == Subset)
        {
            Indices[Texel] = static_cast<uint8>(Top - Indices[Texel]);
        }
    }
}

void WriteIndices(FBitWriter& Writer, const uint8* Indices, uint32 Bits, uint32 AnchorMask)
{
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        Writer.Write(Indices[Texel], Bits - ((AnchorMask >> Texel) & 1));
    }
}

// The block of a candidate. Each subset's anchor texel must have an index whose top bit is 0: where it
// does not, the subset's ends are swapped and its indices mirrored, which decodes to the same texels.
void PackCandidate(FCandidate Candidate, uint8* OutBlock)
{
    const FUnormMode& Mode = GUnormModes[Candidate.Mode];
    const uint32 NumSubsets = Mode.NumSubsets;
    const uint32 Partitions = PartitionsOf(NumSubsets, Candidate.Partition);
    uint32 Anchors[3] = {0, 0, 0};
    if (NumSubsets == 2)
    {
        Anchors[1] = GAnchorsOfTwoSecond[Candidate.Partition];
    }
    else if (NumSubsets == 3)
    {
        Anchors[1] = GAnchorsOfThreeSecond[Candidate.Partition];
        Anchors[2] = GAnchorsOfThreeThird[Candidate.Partition];
    }
    const bool bSeparate = Mode.SecondaryIndexBits != 0;
    const uint32 ColorIndexBits =
        bSeparate && Candidate.IndexSelection != 0 ? Mode.SecondaryIndexBits : uint32{Mode.IndexBits};
    const uint32 ScalarIndexBits = Candidate.IndexSelection != 0 ? Mode.IndexBits : Mode.SecondaryIndexBits;
    for (uint32 Subset = 0; Subset < NumSubsets; ++Subset)
    {
        if ((Candidate.Indices[Anchors[Subset]] >> (ColorIndexBits - 1)) != 0)
        {
            SwapEnds(Candidate.Pairs[Subset], Candidate.Indices, ColorIndexBits, Partitions, Subset);
        }
    }
    if (bSeparate && (Candidate.ScalarIndices[0] >> (ScalarIndexBits - 1)) != 0)
    {
        SwapEnds(Candidate.Scalar, Candidate.ScalarIndices, ScalarIndexBits, 0, 0);
    }

    FBitWriter Writer;
    Writer.Write(uint64{1} << Candidate.Mode, Candidate.Mode + 1u);
    Writer.Write(Candidate.Partition, Mode.PartitionBits);
    Writer.Write(Candidate.Rotation, Mode.RotationBits);
    Writer.Write(Candidate.IndexSelection, Mode.IndexSelectionBits);
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        for (uint32 Subset = 0; Subset < NumSubsets; ++Subset)
        {
            Writer.Write(Candidate.Pairs[Subset].Code[0][Channel], Mode.ColorBits);
            Writer.Write(Candidate.Pairs[Subset].Code[1][Channel], Mode.ColorBits);
        }
    }
    if (Mode.AlphaBits != 0)
    {
        for (uint32 Subset = 0; Subset < NumSubsets; ++Subset)
        {
            const FPair& Pair = bSeparate ? Candidate.Scalar : Candidate.Pairs[Subset];
            const uint32 Channel = bSeparate ? 0 : 3;
            Writer.Write(Pair.Code[0][Channel], Mode.AlphaBits);
            Writer.Write(Pair.Code[1][Channel], Mode.AlphaBits);
        }
    }
    for (uint32 Subset = 0; Subset < NumSubsets; ++Subset)
    {
        if (Mode.EndpointPBits != 0)
        {
            Writer.Write(Candidate.Pairs[Subset].PBit[0], 1);
            Writer.Write(Candidate.Pairs[Subset].PBit[1], 1);
        }
        else if (Mode.SharedPBits != 0)
        {
            Writer.Write(Candidate.Pairs[Subset].PBit[0], 1);
        }
    }
    if (!bSeparate)
    {
        WriteIndices(Writer, Candidate.Indices, Mode.IndexBits, 1u | 1u << Anchors[1] | 1u << Anchors[2]);
    }
    else
    {
        const bool bColorSecondary = Candidate.IndexSelection != 0;
        WriteIndices(Writer, bColorSecondary ? Candidate.ScalarIndices : Candidate.Indices, Mode.IndexBits, 1);
        WriteIndices(Writer, bColorSecondary ? Candidate.Indices : Candidate.ScalarIndices, Mode.SecondaryIndexBits, 1);
    }
    Writer.CopyTo(OutBlock);
}

// For each 8-bit value, the 7-bit codes of two endpoints whose interpolation at weight 21 (index 1 of
// 2-bit indices) is exactly that value: every value has such a pair, so mode 5 holds any one colour
// and alpha exactly.
struct FSingleColorTable
{
    uint8 Code[256][2];

    FSingleColorTable()
    {
        bool bFound[256] = {};
        for (uint32 Low = 0; Low < 128; ++Low)
        {
            for (uint32 High = Low; High < 128; ++High)
            {
                const uint32 Value = Interpolate(Widen(Low, 7), Widen(High, 7), GWeights2[1]);
                if (!bFound[Value])
                {
                    bFound[Value] = true;
                    Code[Value][0] = static_cast<uint8>(Low);
                    Code[Value][1] = static_cast<uint8>(High);
                }
            }
        }
    }
};

// A block whose counted texels are all one colour, in mode 5 with every colour index 1.
bool EncodeSingleColor(const FSource& Source, FCandidate& Out)
{
    const uint32 First = static_cast<uint32>(__builtin_ctz(Source.Mask));
    for (uint32 Texel = First + 1; Texel < 16; ++Texel)
    {
        if (((Source.Mask >> Texel) & 1) != 0 && std::memcmp(Source.Texel[Texel], Source.Texel[First], 16) != 0)
        {
            return false;
        }
    }
    static const FSingleColorTable Table;
    Out = FCandidate{};
    Out.Mode = 5;
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        const uint32 Value = static_cast<uint32>(Source.Texel[First][Channel]);
        Out.Pairs[0].Code[0][Channel] = Table.Code[Value][0];
        Out.Pairs[0].Code[1][Channel] = Table.Code[Value][1];
    }
    Out.Scalar.Code[0][0] = static_cast<uint8>(Source.Texel[First][3]);
    Out.Scalar.Code[1][0] = static_cast<uint8>(Source.Texel[First][3]);
    std::memset(Out.Indices, 1, 16);
    Out.Error = 0;
    return true;
}

// One mode with its partition, rotation and index selection, and the error of its screening.
struct FChoice
{
    uint8 Mode;
    uint8 Partition;
    uint8 Rotation;
    uint8 IndexSelection;
    uint32 Error;
};

uint32 EncodeChoice(const FSource& Source, const FRefinement& Refinement, const FChoice& Choice, uint32 Limit,
                    FCandidate& Out)
{
    if (Choice.Mode == 4 || Choice.Mode == 5)
    {
        return EncodeSeparateAlpha(Source, Refinement, Choice.Mode, Choice.Rotation, Choice.IndexSelection, Limit, Out);
    }
    return EncodeSubsets(Source, Refinement, Choice.Mode, Choice.Partition, Limit, Out);
}

bool Allowed(int32 Restriction, uint32 Value)
{
    return Restriction < 0 || static_cast<uint32>(Restriction) == Value;
}
} // namespace

void Bptc::GetUnormErrorWeights(const FBlockEncodeOptions& Options, uint32 OutWeights[4])
{
    const FBlockChannelWeights& Given = Options.Weights;
    const bool bUniform = !(Given.R > 0.0f || Given.G > 0.0f || Given.B > 0.0f);
    const float Channels[4] = {bUniform ? 1.0f : Given.R, bUniform ? 1.0f : Given.G, bUniform ? 1.0f : Given.B, 1.0f};
    float Largest = 0.0f;
    for (const float Weight : Channels)
    {
        Largest = Weight > Largest ? Weight : Largest;
    }
    for (uint32 Channel = 0; Channel < 4; ++Channel)
    {
        const float Weight = Channels[Channel] >= 0.0f ? Channels[Channel] : 0.0f;
        OutWeights[Channel] = static_cast<uint32>(Weight / Largest * 256.0f + 0.5f);
    }
}

uint32 Bptc::EncodeUnormBlock(const FColor* Texels, const FBlockEncodeOptions& Options, uint32 TexelMask,
                              const FUnormRestriction& Restriction, uint8* OutBlock)
{
    FSource Source;
    GetUnormErrorWeights(Options, Source.Weight);
    Source.Mask = (TexelMask & 0xFFFFu) != 0 ? TexelMask & 0xFFFFu : 0xFFFFu;
    bool bOpaque = true;
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        Source.Texel[Texel][0] = Texels[Texel].R;
        Source.Texel[Texel][1] = Texels[Texel].G;
        Source.Texel[Texel][2] = Texels[Texel].B;
        Source.Texel[Texel][3] = Texels[Texel].A;
        bOpaque &= ((Source.Mask >> Texel) & 1) == 0 || Texels[Texel].A == 255;
    }
    Source.bOpaque = bOpaque;

    FCandidate Best{};
    const bool bFree =
        Restriction.Mode < 0 && Restriction.Partition < 0 && Restriction.Rotation < 0 && Restriction.IndexSelection < 0;
    if (bFree && EncodeSingleColor(Source, Best))
    {
        PackCandidate(Best, OutBlock);
        return 0;
    }

    const int32 LevelIndex = static_cast<int32>(Options.Level);
    const FSearch& Search = GSearches[LevelIndex < 0 ? 0 : LevelIndex > 3 ? 3 : LevelIndex];
    uint32 Modes = bOpaque ? Search.OpaqueModes : Search.AlphaModes;
    if (Restriction.Mode >= 0 && Restriction.Mode < 8)
    {
        // A restricted mode is searched whatever the level chose, except colour-only modes on a
        // block with alpha, which could not keep it.
        Modes = (bOpaque || GUnormModes[Restriction.Mode].AlphaBits != 0) ? 1u << Restriction.Mode : Modes;
    }
    Best.Error = GRejected;
    FCandidate Candidate{};
    // The screened choices kept for refinement, best first; ties keep the earlier.
    FChoice Kept[8];
    uint32 NumKept = 0;
    const uint32 NumRefined = Search.NumRefined < 1 ? 1 : Search.NumRefined > 8 ? 8 : Search.NumRefined;
    const auto Screen = [&](uint32 ModeNumber, uint32 Partition, uint32 Rotation, uint32 Selection) {
        const uint32 Limit = NumKept != 0 && NumKept == NumRefined ? Kept[NumKept - 1].Error : GRejected;
        const uint32 Error = EncodeChoice(Source, GScreening,
                                          {static_cast<uint8>(ModeNumber), static_cast<uint8>(Partition),
                                           static_cast<uint8>(Rotation), static_cast<uint8>(Selection), 0},
                                          Limit, Candidate);
        if (Error == GRejected || (NumKept == NumRefined && Error >= Limit))
        {
            return;
        }
        if (Error < Best.Error)
        {
            Best = Candidate;
        }
        uint32 Slot = NumKept < NumRefined ? NumKept++ : NumRefined - 1;
        while (Slot > 0 && Kept[Slot - 1].Error > Error)
        {
            Kept[Slot] = Kept[Slot - 1];
            --Slot;
        }
        Kept[Slot] = {static_cast<uint8>(ModeNumber), static_cast<uint8>(Partition), static_cast<uint8>(Rotation),
                      static_cast<uint8>(Selection), Error};
    };
    // Single-subset modes first: their errors bound the partitioned screening from the start.
    if ((Modes & 0x40) != 0)
    {
        Screen(6, 0, 0, 0);
    }
    for (uint32 ModeNumber = 4; ModeNumber <= 5; ++ModeNumber)
    {
        if ((Modes & (1u << ModeNumber)) == 0)
        {
            continue;
        }
        const bool bAll = Search.bAllRotations || Restriction.Rotation >= 0 || Restriction.IndexSelection >= 0;
        const uint32 NumRotations = bAll ? 4 : 1;
        const uint32 NumSelections = bAll && ModeNumber == 4 ? 2 : 1;
        for (uint32 Rotation = 0; Rotation < NumRotations; ++Rotation)
        {
            for (uint32 Selection = 0; Selection < NumSelections; ++Selection)
            {
                if (Allowed(Restriction.Rotation, Rotation) && Allowed(Restriction.IndexSelection, Selection))
                {
                    Screen(ModeNumber, 0, Rotation, Selection);
                }
            }
        }
    }
    // Partitioned modes: every partition ranked by its estimate, the best few screened.
    static constexpr uint8 GPartitionedModes[5] = {1, 3, 7, 0, 2};
    FPartitionRanking Rankings[4]; // two subsets RGB, RGBA; three subsets RGB, RGBA
    for (const uint8 ModeNumber : GPartitionedModes)
    {
        if ((Modes & (1u << ModeNumber)) == 0 || Best.Error == 0)
        {
            continue;
        }
        const FUnormMode& Mode = GUnormModes[ModeNumber];
        const uint32 NumPartitions = 1u << Mode.PartitionBits;
        uint8 Ranked[64];
        uint32 NumRanked = 0;
        if (Restriction.Partition >= 0 && static_cast<uint32>(Restriction.Partition) < NumPartitions)
        {
            Ranked[NumRanked++] = static_cast<uint8>(Restriction.Partition);
        }
        else
        {
            const uint32 NumToScreen =
                Mode.NumSubsets == 2 ? Search.NumTwoSubsetPartitions : Search.NumThreeSubsetPartitions;
            FPartitionRanking& Ranking = Rankings[(Mode.NumSubsets == 3 ? 2 : 0) + (Mode.AlphaBits != 0 ? 1 : 0)];
            if (!Ranking.bRanked)
            {
                Ranking.Rank(Source, Mode.NumSubsets, Mode.AlphaBits != 0 ? 4 : 3);
            }
            NumRanked = Ranking.Select(NumPartitions, NumToScreen == 0 ? 1 : NumToScreen, Ranked);
        }
        for (uint32 Rank = 0; Rank < NumRanked && Best.Error != 0; ++Rank)
        {
            Screen(ModeNumber, Ranked[Rank], 0, 0);
        }
    }
    for (uint32 Index = 0; Index < NumKept && Best.Error != 0; ++Index)
    {
        const uint32 Error = EncodeChoice(Source, Search.Refinement, Kept[Index], Best.Error, Candidate);
        if (Error < Best.Error)
        {
            Best = Candidate;
        }
    }
    if (Best.Error == GRejected)
    {
        // Only a restriction can leave nothing; mode 5's plain search always keeps alpha exact.
        EncodeSeparateAlpha(Source, GScreening, 5, 0, 0, GRejected, Best);
    }
    PackCandidate(Best, OutBlock);
    return Best.Error;
}

void EncodeBC7Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    Bptc::EncodeUnormBlock(Texels, Options, TexelMask, {}, OutBlock);
}

uint32 EncodeBC7BlockRestricted(const FColor* Texels, const FBlockEncodeOptions& Options,
                                const FBC7Restriction& Restriction, uint8* OutBlock, uint32 TexelMask)
{
    return Bptc::EncodeUnormBlock(Texels, Options, TexelMask, Restriction, OutBlock);
}
} // namespace Pixmill::Companion
