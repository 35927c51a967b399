// BC1, BC2 and BC3 (S3TC) encoding: colour endpoints fitted along the principal axis, refined by least
// squares over the chosen indices and by searches around the quantised endpoints, every candidate judged
// by the decoder's own palette.
#include "BlockDecode.h"
#include "ValueBlockEncode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using Private::BlockEncode::EncodeUnsignedValues;

// The best endpoint pair for one 8-bit value of one channel width and palette entry.
struct FSingleFit
{
    uint8 A = 0; // the endpoint weighted 2 (thirds) or either one (halves)
    uint8 B = 0;
    uint16 Error = 0xFFFF; // squared difference of the decoded value
};

// Every palette value of a 5-bit and a 6-bit channel as the decoder computes it, read back from decoded
// blocks at start-up so that the encoder cannot disagree with the judge.
struct FColorTables
{
    uint8 Expand[2][64];    // [0] 5-bit, [1] 6-bit endpoint values
    uint8 Third[2][64][64]; // (2 a + b) / 3
    uint8 Half[2][64][64];  // (a + b) / 2
    FSingleFit SingleThird[2][256];
    FSingleFit SingleHalf[2][256];

    FColorTables()
    {
        for (int32 Wide = 0; Wide < 2; ++Wide)
        {
            const int32 NumCodes = Wide ? 64 : 32;
            const int32 Shift = Wide ? 5 : 11;
            for (int32 A = 0; A < NumCodes; ++A)
            {
                for (int32 B = 0; B < NumCodes; ++B)
                {
                    uint8 Block[16] = {};
                    // BC2's colour block is read in four-colour mode whatever the endpoint order.
                    const uint32 C0 = static_cast<uint32>(A) << Shift;
                    const uint32 C1 = static_cast<uint32>(B) << Shift;
                    Block[8] = static_cast<uint8>(C0);
                    Block[9] = static_cast<uint8>(C0 >> 8);
                    Block[10] = static_cast<uint8>(C1);
                    Block[11] = static_cast<uint8>(C1 >> 8);
                    Block[12] = 2; // texel 0 takes entry 2
                    FColor Texels[16];
                    DecodeBC2Block(Block, Texels);
                    Third[Wide][A][B] = Wide ? Texels[0].G : Texels[0].R;
                    Expand[Wide][A] = Wide ? Texels[1].G : Texels[1].R; // texel 1 takes entry 0
                    // BC1 with c0 <= c1 gives (c0 + c1) / 2 at entry 2.
                    const uint32 Low = static_cast<uint32>(std::min(A, B)) << Shift;
                    const uint32 High = static_cast<uint32>(std::max(A, B)) << Shift;
                    uint8 Bc1[8] = {static_cast<uint8>(Low),
                                    static_cast<uint8>(Low >> 8),
                                    static_cast<uint8>(High),
                                    static_cast<uint8>(High >> 8),
                                    2,
                                    0,
                                    0,
                                    0};
                    DecodeBC1Block(Bc1, Texels);
                    Half[Wide][A][B] = Wide ? Texels[0].G : Texels[0].R;
                }
            }
            for (int32 Value = 0; Value < 256; ++Value)
            {
                for (int32 A = 0; A < NumCodes; ++A)
                {
                    for (int32 B = 0; B < NumCodes; ++B)
                    {
                        const int32 ThirdDiff = Third[Wide][A][B] - Value;
                        const int32 HalfDiff = Half[Wide][A][B] - Value;
                        // The first pair of least error, and among those the closest endpoints: a
                        // smaller spread keeps the other entries near the colour too.
                        Keep(SingleThird[Wide][Value], A, B, ThirdDiff * ThirdDiff);
                        Keep(SingleHalf[Wide][Value], A, B, HalfDiff * HalfDiff);
                    }
                }
            }
        }
    }

    static void Keep(FSingleFit& Fit, int32 A, int32 B, int32 Error)
    {
        const int32 Spread = std::abs(A - B);
        if (Error < Fit.Error || (Error == Fit.Error && Spread < std::abs(Fit.A - Fit.B)))
        {
            Fit = {static_cast<uint8>(A), static_cast<uint8>(B), static_cast<uint16>(Error)};
        }
    }
};

const FColorTables& GetColorTables()
{
    static const FColorTables Tables;
    return Tables;
}

// A colour block as the searches see it: channel values, each texel's weight (0 for texels masked out or
// made transparent), the channel weights, and which texels must decode transparent.
struct FColorBlock
{
    float R[16], G[16], B[16], W[16];
    float WeightR = 1.0f, WeightG = 1.0f, WeightB = 1.0f;
    uint32 TransparentMask = 0;
    uint32 KeptMask = 0;
    bool bAllowThree = true; // BC1: the three-colour mode may be used
};

// An endpoint in 5:6:5 codes.
struct FEndpoint
{
    int32 R = 0, G = 0, B = 0;

    uint32 Packed() const { return static_cast<uint32>(R << 11 | G << 5 | B); }
    bool operator==(const FEndpoint& Other) const { return R == Other.R && G == Other.G && B == Other.B; }
};

// A candidate: endpoints in the order they will be stored, the mode, its error and its indices.
struct FColorFit
{
    FEndpoint E0, E1;
    bool bThree = false;
    float Error = INFINITY;
    uint8 Indices[16] = {};
};

// Sums 16 values in the order of a vector reduction: lanes i and i + 8, then i + 4, i + 2, i + 1.
float SumSixteen(const float* Values)
{
    float Eight[8], Four[4];
    for (int32 Index = 0; Index < 8; ++Index)
    {
        Eight[Index] = Values[Index] + Values[Index + 8];
    }
    for (int32 Index = 0; Index < 4; ++Index)
    {
        Four[Index] = Eight[Index] + Eight[Index + 4];
    }
    return (Four[0] + Four[2]) + (Four[1] + Four[3]);
}

// The palette of a pair (four-colour mode, or three-colour with entry 3 left out) as channel values.
void MakePalette(const FEndpoint& E0, const FEndpoint& E1, bool bThree, float (*OutPalette)[4])
{
    const FColorTables& T = GetColorTables();
    const int32 C0[3] = {E0.R, E0.G, E0.B};
    const int32 C1[3] = {E1.R, E1.G, E1.B};
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        const int32 Wide = Channel == 1;
        OutPalette[Channel][0] = T.Expand[Wide][C0[Channel]];
        OutPalette[Channel][1] = T.Expand[Wide][C1[Channel]];
        OutPalette[Channel][2] =
            bThree ? T.Half[Wide][C0[Channel]][C1[Channel]] : T.Third[Wide][C0[Channel]][C1[Channel]];
        OutPalette[Channel][3] = bThree ? 0.0f : T.Third[Wide][C1[Channel]][C0[Channel]];
    }
}

// Nearest entries (the first of equals) and the weighted error of the kept texels.
void Evaluate(const FColorBlock& Block, FColorFit& Fit)
{
    float Palette[3][4];
    MakePalette(Fit.E0, Fit.E1, Fit.bThree, Palette);
    const int32 NumEntries = Fit.bThree ? 3 : 4;
    float Errors[16];
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        float Nearest = INFINITY;
        int32 NearestEntry = 0;
        for (int32 Entry = 0; Entry < NumEntries; ++Entry)
        {
            const float DR = Block.R[Texel] - Palette[0][Entry];
            const float DG = Block.G[Texel] - Palette[1][Entry];
            const float DB = Block.B[Texel] - Palette[2][Entry];
            const float Error = (DR * DR * Block.WeightR + DG * DG * Block.WeightG) + DB * DB * Block.WeightB;
            if (Error < Nearest)
            {
                Nearest = Error;
                NearestEntry = Entry;
            }
        }
        Errors[Texel] = Nearest * Block.W[Texel];
        Fit.Indices[Texel] = static_cast<uint8>(NearestEntry);
    }
    Fit.Error = SumSixteen(Errors);
}

int32 Quantise(float Value, int32 MaxCode)
{
    const float Scaled = std::clamp(Value, 0.0f, 255.0f) * static_cast<float>(MaxCode) / 255.0f;
    return static_cast<int32>(Scaled + 0.5f);
}

FEndpoint QuantiseEndpoint(const float* Color)
{
    return {Quantise(Color[0], 31), Quantise(Color[1], 63), Quantise(Color[2], 31)};
}

// Keeps Candidate when it is better than Best.
void TryFit(const FColorBlock& Block, FColorFit Candidate, FColorFit& Best)
{
    Evaluate(Block, Candidate);
    if (Candidate.Error < Best.Error)
    {
        Best = Candidate;
    }
}

// Endpoints at the ends of the principal axis of the kept texels' colours (power iteration on the
// weighted covariance), or the single colour.
void PrincipalEndpoints(const FColorBlock& Block, float* OutHigh, float* OutLow)
{
    float Sum = 0.0f, Mean[3] = {0.0f, 0.0f, 0.0f};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Sum += Block.W[Texel];
        Mean[0] += Block.W[Texel] * Block.R[Texel];
        Mean[1] += Block.W[Texel] * Block.G[Texel];
        Mean[2] += Block.W[Texel] * Block.B[Texel];
    }
    const float Inverse = Sum > 0.0f ? 1.0f / Sum : 0.0f;
    for (float& Channel : Mean)
    {
        Channel *= Inverse;
    }
    float Cov[6] = {};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const float D[3] = {Block.R[Texel] - Mean[0], Block.G[Texel] - Mean[1], Block.B[Texel] - Mean[2]};
        const float W = Block.W[Texel];
        Cov[0] += W * D[0] * D[0];
        Cov[1] += W * D[0] * D[1];
        Cov[2] += W * D[0] * D[2];
        Cov[3] += W * D[1] * D[1];
        Cov[4] += W * D[1] * D[2];
        Cov[5] += W * D[2] * D[2];
    }
    float Axis[3] = {1.0f, 1.0f, 1.0f};
    for (int32 Iteration = 0; Iteration < 6; ++Iteration)
    {
        const float Next[3] = {Cov[0] * Axis[0] + Cov[1] * Axis[1] + Cov[2] * Axis[2],
                               Cov[1] * Axis[0] + Cov[3] * Axis[1] + Cov[4] * Axis[2],
                               Cov[2] * Axis[0] + Cov[4] * Axis[1] + Cov[5] * Axis[2]};
        const float Largest = std::max({std::fabs(Next[0]), std::fabs(Next[1]), std::fabs(Next[2])});
        if (!(Largest > 0.0f))
        {
            break;
        }
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            Axis[Channel] = Next[Channel] / Largest;
        }
    }
    const float Length = Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2];
    float Low = 0.0f, High = 0.0f;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        if (Block.W[Texel] > 0.0f)
        {
            const float T = (Block.R[Texel] - Mean[0]) * Axis[0] + (Block.G[Texel] - Mean[1]) * Axis[1] +
                            (Block.B[Texel] - Mean[2]) * Axis[2];
            Low = std::min(Low, T);
            High = std::max(High, T);
        }
    }
    const float Scale = Length > 0.0f ? 1.0f / Length : 0.0f;
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        OutHigh[Channel] = Mean[Channel] + Axis[Channel] * High * Scale;
        OutLow[Channel] = Mean[Channel] + Axis[Channel] * Low * Scale;
    }
}

// The endpoints that minimise the squared error for the fit's indices (each channel on its own, since
// the channel weights scale a channel's whole error), quantised to the nearest codes.
bool LeastSquares(const FColorBlock& Block, const FColorFit& Fit, FColorFit& OutFit)
{
    static constexpr float GFourWeights[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    static constexpr float GThreeWeights[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    const float* Weights = Fit.bThree ? GThreeWeights : GFourWeights;
    float AA = 0.0f, AB = 0.0f, BB = 0.0f, AX[3] = {}, BX[3] = {};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const float W = Block.W[Texel];
        if (W == 0.0f)
        {
            continue;
        }
        const float Alpha = Weights[Fit.Indices[Texel]];
        const float Beta = 1.0f - Alpha;
        AA += W * Alpha * Alpha;
        AB += W * Alpha * Beta;
        BB += W * Beta * Beta;
        const float X[3] = {Block.R[Texel], Block.G[Texel], Block.B[Texel]};
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            AX[Channel] += W * Alpha * X[Channel];
            BX[Channel] += W * Beta * X[Channel];
        }
    }
    const float Determinant = AA * BB - AB * AB;
    if (!(std::fabs(Determinant) > 1e-6f))
    {
        return false;
    }
    const float Inverse = 1.0f / Determinant;
    float E0[3], E1[3];
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        E0[Channel] = (AX[Channel] * BB - BX[Channel] * AB) * Inverse;
        E1[Channel] = (BX[Channel] * AA - AX[Channel] * AB) * Inverse;
    }
    OutFit = Fit;
    OutFit.E0 = QuantiseEndpoint(E0);
    OutFit.E1 = QuantiseEndpoint(E1);
    return true;
}

// Principal-axis fit and least-squares rounds in one mode.
void FitMode(const FColorBlock& Block, bool bThree, int32 NumRounds, FColorFit& Best)
{
    float High[3], Low[3];
    PrincipalEndpoints(Block, High, Low);
    FColorFit Fit;
    Fit.bThree = bThree;
    Fit.E0 = QuantiseEndpoint(High);
    Fit.E1 = QuantiseEndpoint(Low);
    Evaluate(Block, Fit);
    FColorFit Current = Fit;
    if (Fit.Error < Best.Error)
    {
        Best = Fit;
    }
    for (int32 Round = 0; Round < NumRounds; ++Round)
    {
        FColorFit Next;
        if (!LeastSquares(Block, Current, Next))
        {
            break;
        }
        Evaluate(Block, Next);
        if (!(Next.Error < Current.Error))
        {
            break;
        }
        Current = Next;
        if (Current.Error < Best.Error)
        {
            Best = Current;
        }
    }
}

// Steps each of the six endpoint codes by up to Reach while the error falls.
void RefineNeighbourhood(const FColorBlock& Block, int32 Reach, int32 MaxPasses, FColorFit& Best)
{
    static constexpr int32 GMaxCode[3] = {31, 63, 31};
    for (int32 Pass = 0; Pass < MaxPasses; ++Pass)
    {
        bool bImproved = false;
        for (int32 Coordinate = 0; Coordinate < 6; ++Coordinate)
        {
            for (int32 Step = -Reach; Step <= Reach; ++Step)
            {
                if (Step == 0)
                {
                    continue;
                }
                FColorFit Candidate = Best;
                FEndpoint& E = Coordinate < 3 ? Candidate.E0 : Candidate.E1;
                int32* Codes[3] = {&E.R, &E.G, &E.B};
                int32& Code = *Codes[Coordinate % 3];
                Code += Step;
                if (Code < 0 || Code > GMaxCode[Coordinate % 3])
                {
                    continue;
                }
                const float Before = Best.Error;
                TryFit(Block, Candidate, Best);
                bImproved |= Best.Error < Before;
            }
        }
        if (!bImproved)
        {
            break;
        }
    }
}

// The nearest colour any block holds to one colour: every entry type (endpoint, third, half) with each
// channel's best pair from the tables; a tie keeps the four-colour fit.
void FitSingleColor(const FColorBlock& Block, int32 Texel, bool bNeedThree, FColorFit& OutFit)
{
    const FColorTables& T = GetColorTables();
    const int32 Value[3] = {static_cast<int32>(Block.R[Texel]), static_cast<int32>(Block.G[Texel]),
                            static_cast<int32>(Block.B[Texel])};
    const float ChannelWeights[3] = {Block.WeightR, Block.WeightG, Block.WeightB};
    float ThirdError = 0.0f, HalfError = 0.0f;
    FSingleFit Third[3], Half[3];
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        Third[Channel] = T.SingleThird[Channel == 1][Value[Channel]];
        Half[Channel] = T.SingleHalf[Channel == 1][Value[Channel]];
        ThirdError += ChannelWeights[Channel] * static_cast<float>(Third[Channel].Error);
        HalfError += ChannelWeights[Channel] * static_cast<float>(Half[Channel].Error);
    }
    const bool bHalf = bNeedThree || (Block.bAllowThree && HalfError < ThirdError);
    const FSingleFit* Fits = bHalf ? Half : Third;
    OutFit.bThree = bHalf;
    OutFit.E0 = {Fits[0].A, Fits[1].A, Fits[2].A};
    OutFit.E1 = {Fits[0].B, Fits[1].B, Fits[2].B};
    std::memset(OutFit.Indices, 2, sizeof(OutFit.Indices));
}

bool IsSingleColor(const FColorBlock& Block, int32& OutTexel)
{
    OutTexel = -1;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        if (Block.W[Texel] == 0.0f)
        {
            continue;
        }
        if (OutTexel < 0)
        {
            OutTexel = Texel;
        }
        else if (Block.R[Texel] != Block.R[OutTexel] || Block.G[Texel] != Block.G[OutTexel] ||
                 Block.B[Texel] != Block.B[OutTexel])
        {
            return false;
        }
    }
    return true;
}

// Writes the fit in stored form: a four-colour fit with c0 > c1 (swapping endpoints and indices when the
// codes come the other way), a three-colour fit with c0 <= c1, transparent texels at index 3.
void WriteColorBlock(const FColorBlock& Block, FColorFit Fit, uint8* OutBlock)
{
    uint32 C0 = Fit.E0.Packed();
    uint32 C1 = Fit.E1.Packed();
    static constexpr uint8 GSwapFour[4] = {1, 0, 3, 2};
    static constexpr uint8 GSwapThree[4] = {1, 0, 2, 3};
    if ((!Fit.bThree && C0 < C1) || (Fit.bThree && C0 > C1))
    {
        std::swap(C0, C1);
        for (uint8& Index : Fit.Indices)
        {
            Index = Fit.bThree ? GSwapThree[Index] : GSwapFour[Index];
        }
    }
    if (!Fit.bThree && C0 == C1)
    {
        // One colour in every entry but the last of the three-colour mode: entry 0 for every texel.
        std::memset(Fit.Indices, 0, sizeof(Fit.Indices));
    }
    uint32 Indices = 0;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // Masked-out texels take entry 0, so that what the padding holds never shows in the bytes.
        const bool bKept = (Block.KeptMask >> Texel & 1) != 0;
        const uint32 Index = (Block.TransparentMask >> Texel & 1) != 0 ? 3u : (bKept ? Fit.Indices[Texel] : 0u);
        Indices |= Index << (2 * Texel);
    }
    const uint8 Bytes[8] = {static_cast<uint8>(C0),
                            static_cast<uint8>(C0 >> 8),
                            static_cast<uint8>(C1),
                            static_cast<uint8>(C1 >> 8),
                            static_cast<uint8>(Indices),
                            static_cast<uint8>(Indices >> 8),
                            static_cast<uint8>(Indices >> 16),
                            static_cast<uint8>(Indices >> 24)};
    std::memcpy(OutBlock, Bytes, 8);
}

void EncodeColor(const FColorBlock& Block, EBlockEncodeLevel Level, uint8* OutBlock)
{
    FColorFit Best;
    int32 SingleTexel = -1;
    const bool bNeedThree = Block.TransparentMask != 0;
    if (IsSingleColor(Block, SingleTexel))
    {
        if (SingleTexel < 0)
        {
            Best.bThree = bNeedThree; // nothing but transparent or masked texels
        }
        else
        {
            // Transparent texels force the three-colour mode, whose half table holds the endpoints too.
            FitSingleColor(Block, SingleTexel, bNeedThree, Best);
        }
        WriteColorBlock(Block, Best, OutBlock);
        return;
    }
    const int32 Rounds = Level == EBlockEncodeLevel::Fastest ? 0 : (Level == EBlockEncodeLevel::Fast ? 2 : 4);
    if (!bNeedThree)
    {
        FitMode(Block, false, Rounds, Best);
    }
    if (bNeedThree || (Block.bAllowThree && Level >= EBlockEncodeLevel::Normal))
    {
        FitMode(Block, true, Rounds, Best);
    }
    if (Level >= EBlockEncodeLevel::Normal)
    {
        RefineNeighbourhood(Block, Level == EBlockEncodeLevel::Best ? 2 : 1, Level == EBlockEncodeLevel::Best ? 8 : 2,
                            Best);
    }
    WriteColorBlock(Block, Best, OutBlock);
}

// The colour block of texels: weights from the options, transparent texels (BC1 below the threshold)
// and masked-out texels at weight 0; alpha weighting unless every kept texel is transparent to it.
FColorBlock MakeColorBlock(const FColor* Texels, const FBlockEncodeOptions& Options, uint32 TexelMask,
                           int32 AlphaThreshold, bool bAllowThree)
{
    FColorBlock Block;
    const FBlockChannelWeights& Weights = Options.Weights;
    const bool bUniform = !(Weights.R > 0.0f || Weights.G > 0.0f || Weights.B > 0.0f);
    Block.WeightR = bUniform ? 1.0f : Weights.R;
    Block.WeightG = bUniform ? 1.0f : Weights.G;
    Block.WeightB = bUniform ? 1.0f : Weights.B;
    Block.bAllowThree = bAllowThree;
    Block.KeptMask = TexelMask & 0xFFFFu;
    float AlphaSum = 0.0f;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const FColor& Color = Texels[Texel];
        Block.R[Texel] = Color.R;
        Block.G[Texel] = Color.G;
        Block.B[Texel] = Color.B;
        const bool bKept = (TexelMask >> Texel & 1) != 0;
        const bool bTransparent = Color.A < AlphaThreshold;
        Block.TransparentMask |= bKept && bTransparent ? 1u << Texel : 0u;
        Block.W[Texel] = bKept && !bTransparent ? 1.0f : 0.0f;
        AlphaSum += Block.W[Texel] * Color.A;
    }
    if (Options.bAlphaWeightedColor && AlphaSum > 0.0f)
    {
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            Block.W[Texel] *= static_cast<float>(Texels[Texel].A) / 255.0f;
        }
    }
    return Block;
}
} // namespace

void EncodeBC1Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeColor(MakeColorBlock(Texels, Options, TexelMask, Options.BC1AlphaThreshold, true), Options.Level, OutBlock);
}

void EncodeBC2Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    uint64 Alphas = 0;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const uint64 Code = (TexelMask >> Texel & 1) != 0 ? (uint64{Texels[Texel].A} * 15 + 127) / 255 : 0;
        Alphas |= Code << (4 * Texel);
    }
    for (int32 Byte = 0; Byte < 8; ++Byte)
    {
        OutBlock[Byte] = static_cast<uint8>(Alphas >> (8 * Byte));
    }
    EncodeColor(MakeColorBlock(Texels, Options, TexelMask, 0, false), Options.Level, OutBlock + 8);
}

void EncodeBC3Block(const FColor* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    uint8 Alphas[16];
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Alphas[Texel] = Texels[Texel].A;
    }
    EncodeUnsignedValues(Alphas, Options.Level, TexelMask, true, OutBlock);
    EncodeColor(MakeColorBlock(Texels, Options, TexelMask, 0, false), Options.Level, OutBlock + 8);
}
} // namespace Pixmill::Companion
