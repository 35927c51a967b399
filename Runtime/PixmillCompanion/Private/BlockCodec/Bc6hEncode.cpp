// BC6H encoding: endpoints fitted once per region in the decoder's 16-bit interpolation range, then
// quantised for every mode of that many regions (deltas checked against their widths), the best
// few refined; every candidate is judged by the decoder's own arithmetic (BptcArithmetic.h).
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

constexpr uint64 GRejected = ~uint64{0};
// Added for each channel of a texel whose decoded sign differs from its source's: more than any
// block's error of magnitudes (16 x 3 x 0xF7FE^2 < 2^38), so a block keeps every sign it can.
constexpr uint64 GSignFlipCost = uint64{1} << 40;

// The modes by region count, most precise ends first (the untransformed modes 3 and 30 last).
constexpr uint8 GOneRegionModes[4] = {15, 11, 7, 3};
constexpr uint8 GTwoRegionModes[10] = {2, 6, 10, 0, 14, 18, 22, 26, 1, 30};

// The source texels as the error sees them, and as the fit sees them.
struct FFloatSource
{
    // Half bits read as numbers: the magnitude, negated for a negative value; NaN 0, infinities the
    // largest finite magnitude; unsigned, negatives 0. Successive halves differ by one, so the squared
    // difference is a piecewise-linear log2 error (1024 steps a stop) that counts a relative error
    // alike at every brightness, as a viewer of HDR images does, and stays finite at 0.
    int32 Value[16][3];
    // The interpolation-range value that finishes to Value (x 64 / 31 unsigned, x 32 / 31 signed).
    float Target[16][3];
    uint32 Mask;
    bool bSigned;
};

struct FRegion
{
    uint8 Texels[16];
    uint32 Num;
};

// Endpoint codes of a region (two ends, R, G, B), in the mode's endpoint bits, signed for SF16.
struct FEnds
{
    int32 Code[2][3];
};

// How a level searches (BlockEncode.h states it).
struct FFloatSearch
{
    uint8 NumPartitions; // best-ranked partitions screened
    uint8 NumModes;      // of each region count, the most precise modes whose deltas can hold the ends
    uint8 NumRefined;
    uint8 LeastSquaresRounds;
    uint8 PerturbationPasses;
};

constexpr FFloatSearch GFloatSearches[4] = {
    /* Fastest */ {1, 1, 1, 0, 0},
    /* Fast */ {2, 2, 1, 1, 0},
    /* Normal */ {8, 2, 2, 2, 1},
    /* Best */ {32, 4, 4, 3, 2},
};

struct FFloatCandidate
{
    uint8 Mode;
    uint8 Partition;
    FEnds Ends[2];
    uint8 Indices[16];
    uint64 Error;
};

int32 SourceValue(uint16 Half, bool bSigned)
{
    const uint32 Magnitude = Half & 0x7FFFu;
    const bool bNegative = (Half & 0x8000u) != 0;
    int32 Value;
    if (Magnitude > 0x7C00u)
    {
        return 0; // NaN
    }
    Value = Magnitude == 0x7C00u ? 0x7BFF : static_cast<int32>(Magnitude);
    if (bNegative)
    {
        return bSigned ? -Value : 0;
    }
    return Value;
}

// What a decoded half finishes as, in the source's number form.
int32 FinishedValue(int32 Blended, bool bSigned)
{
    const uint16 Half = FinishUnquantize(Blended, bSigned);
    const int32 Magnitude = static_cast<int32>(Half & 0x7FFFu);
    return (Half & 0x8000u) != 0 ? -Magnitude : Magnitude;
}

uint32 IndexBitsOf(const FFloatMode& Mode)
{
    return Mode.NumSubsets == 2 ? 3 : 4;
}

// The error of the best index of every texel of Region for these codes; indices to OutIndices;
// GRejected above Limit.
uint64 EvaluateRegion(const FFloatSource& Source, const FRegion& Region, const FEnds& Ends, uint32 EndpointBits,
                      uint32 IndexBits, uint64 Limit, uint8* OutIndices)
{
    const uint8* Weights = GetWeights(IndexBits);
    const int32 NumEntries = 1 << IndexBits;
    int32 Blended[16][3];
    int32 Finished[16][3];
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        const int32 E0 = Unquantize(Ends.Code[0][Channel], EndpointBits, Source.bSigned);
        const int32 E1 = Unquantize(Ends.Code[1][Channel], EndpointBits, Source.bSigned);
        for (int32 Entry = 0; Entry < NumEntries; ++Entry)
        {
            Blended[Entry][Channel] = BlendFloat(E0, E1, Weights[Entry]);
            Finished[Entry][Channel] = FinishedValue(Blended[Entry][Channel], Source.bSigned);
        }
    }
    // Nearest entry by projection on the line of the blended values, then its neighbours (as BC7's).
    float Direction[3];
    float Length2 = 0.0f;
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        Direction[Channel] = static_cast<float>(Blended[NumEntries - 1][Channel] - Blended[0][Channel]);
        Length2 += Direction[Channel] * Direction[Channel];
    }
    const float Scale = Length2 > 0.0f ? static_cast<float>(NumEntries - 1) / Length2 : 0.0f;
    uint64 Total = 0;
    for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
    {
        const uint32 Texel = Region.Texels[Slot];
        float Dot = 0.0f;
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Dot += (Source.Target[Texel][Channel] - static_cast<float>(Blended[0][Channel])) * Direction[Channel];
        }
        const float Position = Dot * Scale + 0.5f;
        const int32 Nearest = Position <= 0.0f                                 ? 0
                              : Position >= static_cast<float>(NumEntries - 1) ? NumEntries - 1
                                                                               : static_cast<int32>(Position);
        const int32 First = Nearest > 0 ? Nearest - 1 : 0;
        const int32 Last = Nearest < NumEntries - 1 ? Nearest + 1 : NumEntries - 1;
        uint64 Best = GRejected;
        int32 BestEntry = 0;
        const auto Search = [&](int32 From, int32 To) {
            for (int32 Entry = From; Entry <= To; ++Entry)
            {
                uint64 Error = 0;
                for (uint32 Channel = 0; Channel < 3; ++Channel)
                {
                    const int32 Wanted = Source.Value[Texel][Channel];
                    const int64 Delta = Finished[Entry][Channel] - Wanted;
                    Error += static_cast<uint64>(Delta * Delta);
                    if (Source.bSigned && Wanted != 0 && (Wanted < 0) != (Blended[Entry][Channel] < 0))
                    {
                        Error += GSignFlipCost;
                    }
                }
                if (Error < Best)
                {
                    Best = Error;
                    BestEntry = Entry;
                }
            }
        };
        Search(First, Last);
        if (Best >= GSignFlipCost)
        {
            // A sign the neighbours would flip: any entry that keeps it wins.
            Best = GRejected;
            Search(0, NumEntries - 1);
        }
        if (Best > Limit - Total)
        {
            return GRejected;
        }
        Total += Best;
        OutIndices[Texel] = static_cast<uint8>(BestEntry);
    }
    return Total;
}

// The code of EndpointBits bits whose unquantised value is nearest Target.
int32 QuantizeEndpoint(float Target, uint32 EndpointBits, bool bSigned)
{
    int32 Low;
    int32 High;
    float Scaled;
    if (bSigned)
    {
        High = (1 << (EndpointBits - 1)) - 1;
        Low = -High;
        Scaled = Target * static_cast<float>(1 << (EndpointBits - 1)) / 32768.0f;
    }
    else
    {
        Low = 0;
        High = (1 << EndpointBits) - 1;
        Scaled = Target * static_cast<float>(1 << EndpointBits) / 65536.0f;
    }
    const int32 Guess = static_cast<int32>(Scaled);
    int32 Best = Low;
    float BestDistance = 3.4e38f;
    for (int32 Code = Guess - 1; Code <= Guess + 1; ++Code)
    {
        if (Code < Low || Code > High)
        {
            continue;
        }
        const float Distance = static_cast<float>(Unquantize(Code, EndpointBits, bSigned)) - Target;
        if (Distance * Distance < BestDistance)
        {
            BestDistance = Distance * Distance;
            Best = Code;
        }
    }
    // A negative target keeps a negative code, whose value finishes with the sign set.
    return bSigned && Target < 0.0f && Best >= 0 ? -1 : Best;
}

FEnds QuantizeEnds(const float Ideal[2][3], uint32 EndpointBits, bool bSigned)
{
    FEnds Ends;
    for (uint32 End = 0; End < 2; ++End)
    {
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Ends.Code[End][Channel] = QuantizeEndpoint(Ideal[End][Channel], EndpointBits, bSigned);
        }
    }
    return Ends;
}

float ClampTarget(float Value, bool bSigned)
{
    const float Low = bSigned ? -32767.0f : 0.0f;
    const float High = bSigned ? 32767.0f : 65535.0f;
    return Value < Low ? Low : Value > High ? High : Value;
}

// Ideal ends on the principal axis of the region's targets, at the extremes of their projections.
void FitRegion(const FFloatSource& Source, const FRegion& Region, float Ideal[2][3])
{
    float Mean[3] = {};
    for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
    {
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Mean[Channel] += Source.Target[Region.Texels[Slot]][Channel];
        }
    }
    const float InverseNum = Region.Num > 0 ? 1.0f / static_cast<float>(Region.Num) : 0.0f;
    for (float& Value : Mean)
    {
        Value *= InverseNum;
    }
    float Covariance[3][3] = {};
    for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
    {
        float Centred[3];
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Centred[Channel] = Source.Target[Region.Texels[Slot]][Channel] - Mean[Channel];
        }
        for (uint32 Row = 0; Row < 3; ++Row)
        {
            for (uint32 Column = 0; Column < 3; ++Column)
            {
                Covariance[Row][Column] += Centred[Row] * Centred[Column];
            }
        }
    }
    uint32 Start = 0;
    for (uint32 Channel = 1; Channel < 3; ++Channel)
    {
        Start = Covariance[Channel][Channel] > Covariance[Start][Start] ? Channel : Start;
    }
    float Axis[3] = {Covariance[Start][0], Covariance[Start][1], Covariance[Start][2]};
    for (uint32 Iteration = 0; Iteration < 4; ++Iteration)
    {
        float Next[3] = {};
        float Largest = 0.0f;
        for (uint32 Row = 0; Row < 3; ++Row)
        {
            for (uint32 Column = 0; Column < 3; ++Column)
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
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Axis[Channel] = Next[Channel] / Largest;
        }
    }
    const float Length2 = Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2];
    float Low = 0.0f;
    float High = 0.0f;
    if (Length2 > 0.0f)
    {
        Low = 3.4e38f;
        High = -3.4e38f;
        for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
        {
            float Projection = 0.0f;
            for (uint32 Channel = 0; Channel < 3; ++Channel)
            {
                Projection += (Source.Target[Region.Texels[Slot]][Channel] - Mean[Channel]) * Axis[Channel];
            }
            Low = Projection < Low ? Projection : Low;
            High = Projection > High ? Projection : High;
        }
        Low /= Length2;
        High /= Length2;
    }
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        Ideal[0][Channel] = ClampTarget(Mean[Channel] + Low * Axis[Channel], Source.bSigned);
        Ideal[1][Channel] = ClampTarget(Mean[Channel] + High * Axis[Channel], Source.bSigned);
    }
}

// Signed: an end never crosses zero in a channel whose region values all lie on one side of it, so
// every entry keeps their sign; with bReach, in a channel with values on both sides, the ends reach the
// most negative and the most positive target, so that entries of both signs exist (tried when the
// plain fit flips a sign: it costs the magnitudes some precision).
void KeepSigns(const FFloatSource& Source, const FRegion& Region, bool bReach, float Ideal[2][3])
{
    if (!Source.bSigned)
    {
        return;
    }
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        float Lowest = 0.0f;
        float Highest = 0.0f;
        for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
        {
            const float Target = Source.Target[Region.Texels[Slot]][Channel];
            Lowest = Target < Lowest ? Target : Lowest;
            Highest = Target > Highest ? Target : Highest;
        }
        const uint32 Low = Ideal[0][Channel] <= Ideal[1][Channel] ? 0 : 1;
        float& LowEnd = Ideal[Low][Channel];
        float& HighEnd = Ideal[1 - Low][Channel];
        LowEnd = Lowest == 0.0f && LowEnd < 0.0f ? 0.0f : bReach && Lowest < 0.0f && LowEnd > Lowest ? Lowest : LowEnd;
        HighEnd = Highest == 0.0f && HighEnd > 0.0f               ? 0.0f
                  : bReach && Highest > 0.0f && HighEnd < Highest ? Highest
                                                                  : HighEnd;
        LowEnd = Highest == 0.0f && LowEnd > 0.0f ? 0.0f : LowEnd;
        HighEnd = Lowest == 0.0f && HighEnd < 0.0f ? 0.0f : HighEnd;
    }
}

bool SolveLeastSquares(const FFloatSource& Source, const FRegion& Region, const uint8* Indices, uint32 IndexBits,
                       float Ideal[2][3])
{
    const uint8* Weights = GetWeights(IndexBits);
    float S00 = 0.0f;
    float S01 = 0.0f;
    float S11 = 0.0f;
    float R0[3] = {};
    float R1[3] = {};
    for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
    {
        const uint32 Texel = Region.Texels[Slot];
        const float B = static_cast<float>(Weights[Indices[Texel]]) / 64.0f;
        const float A = 1.0f - B;
        S00 += A * A;
        S01 += A * B;
        S11 += B * B;
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            R0[Channel] += A * Source.Target[Texel][Channel];
            R1[Channel] += B * Source.Target[Texel][Channel];
        }
    }
    const float Determinant = S00 * S11 - S01 * S01;
    if (Determinant < 1e-4f)
    {
        return false;
    }
    const float Inverse = 1.0f / Determinant;
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        Ideal[0][Channel] = ClampTarget((S11 * R0[Channel] - S01 * R1[Channel]) * Inverse, Source.bSigned);
        Ideal[1][Channel] = ClampTarget((S00 * R1[Channel] - S01 * R0[Channel]) * Inverse, Source.bSigned);
    }
    return true;
}

FRegion RegionOf(uint32 Partitions, uint32 Subset, uint32 Mask)
{
    FRegion Region{};
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        if (((Mask >> Texel) & 1) != 0 && ((Partitions >> (2 * Texel)) & 3) == Subset)
        {
            Region.Texels[Region.Num++] = static_cast<uint8>(Texel);
        }
    }
    return Region;
}

// The stored form of an end relative to the mode's first end: the delta that the decoder adds back
// modulo 2^EndpointBits, when it fits DeltaBits; false otherwise.
bool DeltaFits(int32 Value, int32 Base, uint32 EndpointBits, uint32 DeltaBits, int32& OutDelta)
{
    const int32 Low = -(1 << (DeltaBits - 1));
    const int32 High = (1 << (DeltaBits - 1)) - 1;
    const int32 Delta = Value - Base;
    for (const int32 Wrapped : {Delta, Delta - (1 << EndpointBits), Delta + (1 << EndpointBits)})
    {
        if (Wrapped >= Low && Wrapped <= High)
        {
            OutDelta = Wrapped;
            return true;
        }
    }
    return false;
}

// Swaps a region's ends and mirrors its indices where its anchor's index has its top bit set.
void FixAnchor(FEnds& Ends, uint8* Indices, uint32 IndexBits, uint32 Partitions, uint32 Subset, uint32 Anchor)
{
    if ((Indices[Anchor] >> (IndexBits - 1)) == 0)
    {
        return;
    }
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        const int32 Code = Ends.Code[0][Channel];
        Ends.Code[0][Channel] = Ends.Code[1][Channel];
        Ends.Code[1][Channel] = Code;
    }
    const uint8 Top = static_cast<uint8>((1u << IndexBits) - 1);
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        if (((Partitions >> (2 * Texel)) & 3) == Subset)
        {
            Indices[Texel] = static_cast<uint8>(Top - Indices[Texel]);
        }
    }
}

// The stored values r0, g0, b0, r1, ... of a candidate (deltas for transformed modes, each masked to
// its width); false when a delta does not fit.
bool StoredValues(const FFloatCandidate& Candidate, int32 OutValues[12])
{
    const FFloatMode& Mode = GFloatModes[Candidate.Mode];
    const uint32 NumEnds = 2u * Mode.NumSubsets;
    for (uint32 End = 0; End < NumEnds; ++End)
    {
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            const int32 Code = Candidate.Ends[End / 2].Code[End % 2][Channel];
            uint32 Bits = Mode.EndpointBits;
            int32 Stored = Code;
            if (End != 0 && Mode.Transformed != 0)
            {
                Bits = Mode.DeltaBits[Channel];
                if (!DeltaFits(Code, Candidate.Ends[0].Code[0][Channel], Mode.EndpointBits, Bits, Stored))
                {
                    return false;
                }
            }
            OutValues[End * 3 + Channel] = static_cast<int32>(static_cast<uint32>(Stored) & ((1u << Bits) - 1));
        }
    }
    return true;
}

// Encodes one mode and partition: ideal ends per region (refined when Refinement > 0), quantised to
// the mode's endpoint bits, indices by the decoder's palette, anchors fixed, deltas checked (a
// delta that does not fit moves its end toward the first end once; the block is rejected if the
// indices then break an anchor).
uint64 EncodeMode(const FFloatSource& Source, const FFloatSearch* Refinement, uint32 ModeNumber, uint32 Partition,
                  const float (*Fitted)[2][3], uint64 Limit, FFloatCandidate& Out)
{
    const FFloatMode& Mode = GFloatModes[ModeNumber];
    const uint32 IndexBits = IndexBitsOf(Mode);
    const uint32 Partitions = Mode.NumSubsets == 2 ? GPartitionsOfTwo[Partition] : 0;
    const uint32 Anchors[2] = {0, Mode.NumSubsets == 2 ? GAnchorsOfTwoSecond[Partition] : 0u};
    Out.Mode = static_cast<uint8>(ModeNumber);
    Out.Partition = static_cast<uint8>(Mode.NumSubsets == 2 ? Partition : 0);
    std::memset(Out.Indices, 0, 16);
    FRegion Regions[2];
    uint64 Errors[2] = {0, 0};
    uint64 Total = 0;
    for (uint32 Subset = 0; Subset < Mode.NumSubsets; ++Subset)
    {
        Regions[Subset] = RegionOf(Partitions, Subset, Source.Mask);
        const FRegion& Region = Regions[Subset];
        Out.Ends[Subset] = FEnds{};
        if (Region.Num == 0)
        {
            continue;
        }
        float Ideal[2][3];
        if (Fitted != nullptr)
        {
            std::memcpy(Ideal, Fitted[Subset], sizeof(Ideal));
        }
        else
        {
            FitRegion(Source, Region, Ideal);
            KeepSigns(Source, Region, false, Ideal);
        }
        uint8 Indices[16];
        FEnds Ends = QuantizeEnds(Ideal, Mode.EndpointBits, Source.bSigned);
        uint64 Best = EvaluateRegion(Source, Region, Ends, Mode.EndpointBits, IndexBits, Limit - Total, Indices);
        if (Best == GRejected)
        {
            return GRejected;
        }
        Out.Ends[Subset] = Ends;
        for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
        {
            Out.Indices[Region.Texels[Slot]] = Indices[Region.Texels[Slot]];
        }
        const auto Try = [&](const FEnds& Candidate) {
            const uint64 Error = EvaluateRegion(Source, Region, Candidate, Mode.EndpointBits, IndexBits, Best, Indices);
            if (Error >= Best)
            {
                return false;
            }
            Best = Error;
            Out.Ends[Subset] = Candidate;
            for (uint32 Slot = 0; Slot < Region.Num; ++Slot)
            {
                Out.Indices[Region.Texels[Slot]] = Indices[Region.Texels[Slot]];
            }
            return true;
        };
        if (Best >= GSignFlipCost)
        {
            float Reaching[2][3];
            std::memcpy(Reaching, Ideal, sizeof(Reaching));
            KeepSigns(Source, Region, true, Reaching);
            Try(QuantizeEnds(Reaching, Mode.EndpointBits, Source.bSigned));
        }
        if (Refinement != nullptr)
        {
            for (uint32 Round = 0; Round < Refinement->LeastSquaresRounds && Best != 0; ++Round)
            {
                if (!SolveLeastSquares(Source, Region, Out.Indices, IndexBits, Ideal))
                {
                    break;
                }
                KeepSigns(Source, Region, false, Ideal);
                if (!Try(QuantizeEnds(Ideal, Mode.EndpointBits, Source.bSigned)))
                {
                    break;
                }
            }
            const int32 High = Source.bSigned ? (1 << (Mode.EndpointBits - 1)) - 1 : (1 << Mode.EndpointBits) - 1;
            const int32 Low = Source.bSigned ? -High : 0;
            for (uint32 Pass = 0; Pass < Refinement->PerturbationPasses && Best != 0; ++Pass)
            {
                bool bImproved = false;
                for (uint32 End = 0; End < 2; ++End)
                {
                    for (uint32 Channel = 0; Channel < 3; ++Channel)
                    {
                        for (const int32 Step : {-1, 1})
                        {
                            FEnds Candidate = Out.Ends[Subset];
                            Candidate.Code[End][Channel] += Step;
                            if (Candidate.Code[End][Channel] >= Low && Candidate.Code[End][Channel] <= High)
                            {
                                bImproved |= Try(Candidate);
                            }
                        }
                    }
                }
                if (!bImproved)
                {
                    break;
                }
            }
        }
        Errors[Subset] = Best;
        Total += Best;
        if (Total >= Limit)
        {
            return GRejected;
        }
    }
    for (uint32 Subset = 0; Subset < Mode.NumSubsets; ++Subset)
    {
        FixAnchor(Out.Ends[Subset], Out.Indices, IndexBits, Partitions, Subset, Anchors[Subset]);
    }
    int32 Stored[12];
    if (Mode.Transformed != 0 && !StoredValues(Out, Stored))
    {
        // Clamp each end that does not fit into the delta range, then index again with those ends.
        const int32 MaxCode = Source.bSigned ? (1 << (Mode.EndpointBits - 1)) - 1 : (1 << Mode.EndpointBits) - 1;
        const int32 MinCode = Source.bSigned ? -MaxCode : 0;
        for (uint32 End = 1; End < 2u * Mode.NumSubsets; ++End)
        {
            for (uint32 Channel = 0; Channel < 3; ++Channel)
            {
                int32& Code = Out.Ends[End / 2].Code[End % 2][Channel];
                const int32 Base = Out.Ends[0].Code[0][Channel];
                const int32 Reach = (1 << (Mode.DeltaBits[Channel] - 1)) - 1;
                int32 Delta;
                if (!DeltaFits(Code, Base, Mode.EndpointBits, Mode.DeltaBits[Channel], Delta))
                {
                    Code = Code > Base ? Base + Reach : Base - Reach;
                    Code = Code < MinCode ? MinCode : Code > MaxCode ? MaxCode : Code;
                }
            }
        }
        Total = 0;
        for (uint32 Subset = 0; Subset < Mode.NumSubsets; ++Subset)
        {
            Errors[Subset] = Regions[Subset].Num == 0
                                 ? 0
                                 : EvaluateRegion(Source, Regions[Subset], Out.Ends[Subset], Mode.EndpointBits,
                                                  IndexBits, GRejected, Out.Indices);
            Total += Errors[Subset];
            if ((Out.Indices[Anchors[Subset]] >> (IndexBits - 1)) != 0)
            {
                return GRejected;
            }
        }
        if (!StoredValues(Out, Stored) || Total >= Limit)
        {
            return GRejected;
        }
    }
    Out.Error = Total;
    return Total;
}

void PackFloatCandidate(const FFloatCandidate& Candidate, uint8* OutBlock)
{
    const FFloatMode& Mode = GFloatModes[Candidate.Mode];
    int32 Stored[12] = {};
    if (Mode.Transformed == 0)
    {
        for (uint32 End = 0; End < 2u * Mode.NumSubsets; ++End)
        {
            for (uint32 Channel = 0; Channel < 3; ++Channel)
            {
                Stored[End * 3 + Channel] =
                    static_cast<int32>(static_cast<uint32>(Candidate.Ends[End / 2].Code[End % 2][Channel]) &
                                       ((1u << Mode.EndpointBits) - 1));
            }
        }
    }
    else
    {
        StoredValues(Candidate, Stored);
    }
    FBitWriter Writer;
    Writer.Write(Candidate.Mode, Mode.ModeBits);
    for (uint32 Run = 0; Run < Mode.NumRuns; ++Run)
    {
        const FHeaderRun& Header = Mode.Runs[Run];
        const uint32 Value = static_cast<uint32>(Stored[Header.Value]);
        if (Header.Reversed == 0)
        {
            Writer.Write(Value >> Header.LowBit, Header.Count);
            continue;
        }
        for (uint32 Bit = 0; Bit < Header.Count; ++Bit)
        {
            Writer.Write(Value >> (uint32{Header.LowBit} + Header.Count - 1 - Bit), 1);
        }
    }
    const uint32 IndexBits = IndexBitsOf(Mode);
    uint32 SecondAnchor = 16;
    if (Mode.NumSubsets == 2)
    {
        Writer.Write(Candidate.Partition, 5);
        SecondAnchor = GAnchorsOfTwoSecond[Candidate.Partition];
    }
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        Writer.Write(Candidate.Indices[Texel], Texel == 0 || Texel == SecondAnchor ? IndexBits - 1 : IndexBits);
    }
    Writer.CopyTo(OutBlock);
}

// Whether the mode's deltas can hold the fitted ends quantised to its endpoint bits, whichever end
// becomes the first: every end within a delta's reach of every other (untransformed modes always).
bool CanHold(const FFloatSource& Source, const FFloatMode& Mode, const float (*Fitted)[2][3])
{
    if (Mode.Transformed == 0)
    {
        return true;
    }
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        int32 Low = 1 << 30;
        int32 High = -(1 << 30);
        for (uint32 End = 0; End < 2u * Mode.NumSubsets; ++End)
        {
            const int32 Code = QuantizeEndpoint(Fitted[End / 2][End % 2][Channel], Mode.EndpointBits, Source.bSigned);
            Low = Code < Low ? Code : Low;
            High = Code > High ? Code : High;
        }
        if (High - Low > (1 << (Mode.DeltaBits[Channel] - 1)) - 1)
        {
            return false;
        }
    }
    return true;
}

struct FFloatChoice
{
    uint8 Mode;
    uint8 Partition;
    uint64 Error;
};
} // namespace

uint64 Bptc::EncodeFloatBlock(const FFloat16Color* Texels, bool bSigned, const FBlockEncodeOptions& Options,
                              uint32 TexelMask, int32 OnlyMode, int32 OnlyPartition, uint8* OutBlock)
{
    FFloatSource Source;
    Source.bSigned = bSigned;
    Source.Mask = (TexelMask & 0xFFFFu) != 0 ? TexelMask & 0xFFFFu : 0xFFFFu;
    const float Stretch = bSigned ? 32.0f / 31.0f : 64.0f / 31.0f;
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        const uint16 Halves[3] = {Texels[Texel].R.Encoded, Texels[Texel].G.Encoded, Texels[Texel].B.Encoded};
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Source.Value[Texel][Channel] = SourceValue(Halves[Channel], bSigned);
            Source.Target[Texel][Channel] =
                ClampTarget(static_cast<float>(Source.Value[Texel][Channel]) * Stretch, bSigned);
        }
    }
    const int32 LevelIndex = static_cast<int32>(Options.Level);
    const FFloatSearch& Search = GFloatSearches[LevelIndex < 0 ? 0 : LevelIndex > 3 ? 3 : LevelIndex];

    FFloatCandidate Best{};
    Best.Error = GRejected;
    FFloatCandidate Candidate{};
    FFloatChoice Kept[8];
    uint32 NumKept = 0;
    const uint32 NumRefined = Search.NumRefined < 1 ? 1 : Search.NumRefined > 8 ? 8 : Search.NumRefined;
    const auto Screen = [&](uint32 ModeNumber, uint32 Partition, const float(*Fitted)[2][3]) {
        const uint64 Limit = NumKept != 0 && NumKept == NumRefined ? Kept[NumKept - 1].Error : GRejected;
        const uint64 Error = EncodeMode(Source, nullptr, ModeNumber, Partition, Fitted, Limit, Candidate);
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
        Kept[Slot] = {static_cast<uint8>(ModeNumber), static_cast<uint8>(Partition), Error};
    };
    // The region's ends fitted once, then quantised for the most precise modes that can hold them.
    const auto ScreenModes = [&](const uint8* Modes, uint32 NumModes, uint32 Partition) {
        const FFloatMode& First = GFloatModes[Modes[0]];
        const uint32 Partitions = First.NumSubsets == 2 ? GPartitionsOfTwo[Partition] : 0;
        float Fitted[2][2][3] = {};
        for (uint32 Subset = 0; Subset < First.NumSubsets; ++Subset)
        {
            const FRegion Region = RegionOf(Partitions, Subset, Source.Mask);
            if (Region.Num != 0)
            {
                FitRegion(Source, Region, Fitted[Subset]);
                KeepSigns(Source, Region, false, Fitted[Subset]);
            }
        }
        uint32 NumScreened = 0;
        for (uint32 Index = 0; Index < NumModes; ++Index)
        {
            const uint32 ModeNumber = Modes[Index];
            if (OnlyMode >= 0 && static_cast<uint32>(OnlyMode) != ModeNumber)
            {
                continue;
            }
            if (OnlyMode < 0 && (NumScreened == Search.NumModes || !CanHold(Source, GFloatModes[ModeNumber], Fitted)))
            {
                continue;
            }
            ++NumScreened;
            Screen(ModeNumber, Partition, Fitted);
        }
    };
    ScreenModes(GOneRegionModes, 4, 0);
    // Two-region modes on the best-ranked partitions (of the 32 the format has), ties by number.
    // The scatter of each partition's regions about their means ranks them.
    float Estimates[32];
    const TMaskedSums<int64> Sums(Source.Mask, 3,
                                  [&Source](uint32 Texel, uint32 Channel) { return Source.Value[Texel][Channel]; });
    for (uint32 Partition = 0; Partition < 32; ++Partition)
    {
        uint32 One = 0;
        for (uint32 Texel = 0; Texel < 16; ++Texel)
        {
            One |= ((GPartitionsOfTwo[Partition] >> (2 * Texel)) & 1) << Texel;
        }
        Estimates[Partition] = Sums.Scatter(One) + Sums.Scatter(0xFFFFu & ~One);
    }
    uint32 Taken = 0;
    const uint32 NumPartitions = OnlyPartition >= 0 ? 1u : Search.NumPartitions;
    for (uint32 Rank = 0; Rank < NumPartitions && Best.Error != 0; ++Rank)
    {
        uint32 Partition = 32;
        if (OnlyPartition >= 0)
        {
            Partition = static_cast<uint32>(OnlyPartition) & 31;
        }
        else
        {
            for (uint32 Other = 0; Other < 32; ++Other)
            {
                if (((Taken >> Other) & 1) == 0 && (Partition == 32 || Estimates[Other] < Estimates[Partition]))
                {
                    Partition = Other;
                }
            }
            Taken |= 1u << Partition;
        }
        ScreenModes(GTwoRegionModes, 10, Partition);
    }
    for (uint32 Index = 0; Index < NumKept && Best.Error != 0; ++Index)
    {
        const uint64 Error =
            EncodeMode(Source, &Search, Kept[Index].Mode, Kept[Index].Partition, nullptr, Best.Error, Candidate);
        if (Error < Best.Error)
        {
            Best = Candidate;
        }
    }
    if (Best.Error == GRejected)
    {
        // Mode 3 stores its ends whole, so it takes any block (reached only under a restriction).
        EncodeMode(Source, nullptr, 3, 0, nullptr, GRejected, Best);
    }
    PackFloatCandidate(Best, OutBlock);
    return Best.Error;
}

void EncodeBC6HBlock(const FFloat16Color* Texels, bool bSigned, const FBlockEncodeOptions& Options, uint8* OutBlock,
                     uint32 TexelMask)
{
    Bptc::EncodeFloatBlock(Texels, bSigned, Options, TexelMask, -1, -1, OutBlock);
}

uint64 EncodeBC6HBlockRestricted(const FFloat16Color* Texels, bool bSigned, const FBlockEncodeOptions& Options,
                                 int32 Mode, int32 Partition, uint8* OutBlock, uint32 TexelMask)
{
    return Bptc::EncodeFloatBlock(Texels, bSigned, Options, TexelMask, Mode, Partition, OutBlock);
}
} // namespace Pixmill::Companion
