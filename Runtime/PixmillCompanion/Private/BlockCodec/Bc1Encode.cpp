// BC1, BC2 and BC3 (S3TC) encoding: colour endpoints fitted along the principal axis, refined by least
// squares over the chosen indices and by searches around the quantised endpoints, every candidate judged
// by the decoder's own palette.
#include "BlockDecode.h"
#include "BlockEncodeKernels.h"
#include "ValueBlockEncode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using namespace Private::BlockEncode;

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

// A colour block as the searches see it: channel values and each texel's weight (0 for texels masked out
// or made transparent), the channel weights, and which texels must decode transparent.
struct FColorBlock
{
    FColorTexels Texels;
    FColorWeights Weights{1.0f, 1.0f, 1.0f};
    uint32 TransparentMask = 0;
    uint32 KeptMask = 0;
    bool bAllowThree = true; // BC1: the three-colour mode may be used
    const FBlockEncodeKernels* Kernels = nullptr;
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

// The palette of a pair (four-colour mode, or three-colour with entry 3 left out) as channel values.
void MakePalette(const FEndpoint& E0, const FEndpoint& E1, bool bThree, FColorPalette& OutPalette)
{
    const FColorTables& T = GetColorTables();
    const int32 C0[3] = {E0.R, E0.G, E0.B};
    const int32 C1[3] = {E1.R, E1.G, E1.B};
    float* Channels[3] = {OutPalette.R, OutPalette.G, OutPalette.B};
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        const int32 Wide = Channel == 1;
        float* Out = Channels[Channel];
        Out[0] = T.Expand[Wide][C0[Channel]];
        Out[1] = T.Expand[Wide][C1[Channel]];
        Out[2] = bThree ? T.Half[Wide][C0[Channel]][C1[Channel]] : T.Third[Wide][C0[Channel]][C1[Channel]];
        Out[3] = bThree ? 0.0f : T.Third[Wide][C1[Channel]][C0[Channel]];
    }
    OutPalette.NumEntries = bThree ? 3 : 4;
}

// Nearest entries (the first of equals) and the weighted error of the kept texels.
void Evaluate(const FColorBlock& Block, FColorFit& Fit)
{
    FColorPalette Palette;
    MakePalette(Fit.E0, Fit.E1, Fit.bThree, Palette);
    Fit.Error = Block.Kernels->ColorPaletteError(Block.Texels, Block.Weights, Palette, Fit.Indices);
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
        Sum += Block.Texels.W[Texel];
        Mean[0] += Block.Texels.W[Texel] * Block.Texels.R[Texel];
        Mean[1] += Block.Texels.W[Texel] * Block.Texels.G[Texel];
        Mean[2] += Block.Texels.W[Texel] * Block.Texels.B[Texel];
    }
    const float Inverse = Sum > 0.0f ? 1.0f / Sum : 0.0f;
    for (float& Channel : Mean)
    {
        Channel *= Inverse;
    }
    float Cov[6] = {};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const float D[3] = {Block.Texels.R[Texel] - Mean[0], Block.Texels.G[Texel] - Mean[1],
                            Block.Texels.B[Texel] - Mean[2]};
        const float W = Block.Texels.W[Texel];
        Cov[0] += W * D[0] * D[0];
        Cov[1] += W * D[0] * D[1];
        Cov[2] += W * D[0] * D[2];
        Cov[3] += W * D[1] * D[1];
        Cov[4] += W * D[1] * D[2];
        Cov[5] += W * D[2] * D[2];
    }
    // Power iteration from the covariance row of the widest channel, which is near the axis already.
    const int32 Widest = Cov[0] >= Cov[3] ? (Cov[0] >= Cov[5] ? 0 : 2) : (Cov[3] >= Cov[5] ? 1 : 2);
    static constexpr int32 GRows[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    float Axis[3] = {Cov[GRows[Widest][0]], Cov[GRows[Widest][1]], Cov[GRows[Widest][2]]};
    for (int32 Iteration = 0; Iteration < 3; ++Iteration)
    {
        const float Next[3] = {Cov[0] * Axis[0] + Cov[1] * Axis[1] + Cov[2] * Axis[2],
                               Cov[1] * Axis[0] + Cov[3] * Axis[1] + Cov[4] * Axis[2],
                               Cov[2] * Axis[0] + Cov[4] * Axis[1] + Cov[5] * Axis[2]};
        const float Largest = std::max({std::fabs(Next[0]), std::fabs(Next[1]), std::fabs(Next[2])});
        if (!(Largest > 0.0f))
        {
            break;
        }
        const float Scale = 1.0f / Largest;
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            Axis[Channel] = Next[Channel] * Scale;
        }
    }
    if (!(std::fabs(Axis[0]) + std::fabs(Axis[1]) + std::fabs(Axis[2]) > 0.0f))
    {
        Axis[0] = Axis[1] = Axis[2] = 1.0f;
    }
    const float Length = Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2];
    float Low = 0.0f, High = 0.0f;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        if (Block.Texels.W[Texel] > 0.0f)
        {
            const float T = (Block.Texels.R[Texel] - Mean[0]) * Axis[0] + (Block.Texels.G[Texel] - Mean[1]) * Axis[1] +
                            (Block.Texels.B[Texel] - Mean[2]) * Axis[2];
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
        const float W = Block.Texels.W[Texel];
        if (W == 0.0f)
        {
            continue;
        }
        const float Alpha = Weights[Fit.Indices[Texel]];
        const float Beta = 1.0f - Alpha;
        AA += W * Alpha * Alpha;
        AB += W * Alpha * Beta;
        BB += W * Beta * Beta;
        const float X[3] = {Block.Texels.R[Texel], Block.Texels.G[Texel], Block.Texels.B[Texel]};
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

// Least-squares rounds from a start while the error falls; the best fit seen is kept in Best.
void RefineFrom(const FColorBlock& Block, const float* Start0, const float* Start1, bool bThree, int32 NumRounds,
                FColorFit& Best)
{
    FColorFit Current;
    Current.bThree = bThree;
    Current.E0 = QuantiseEndpoint(Start0);
    Current.E1 = QuantiseEndpoint(Start1);
    Evaluate(Block, Current);
    if (Current.Error < Best.Error)
    {
        Best = Current;
    }
    for (int32 Round = 0; Round < NumRounds; ++Round)
    {
        FColorFit Next;
        if (!LeastSquares(Block, Current, Next) || (Next.E0 == Current.E0 && Next.E1 == Current.E1))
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

// The fits of one mode: the ends of the principal axis at every level; from normal on the same pulled in
// by a sixteenth of their distance (outliers stretch the axis); at best also the four diagonals of the
// colours' bounding box, which catch blocks whose colours lie on no one line.
void FitMode(const FColorBlock& Block, bool bThree, EBlockEncodeLevel Level, FColorFit& Best)
{
    const int32 Rounds = Level == EBlockEncodeLevel::Fastest ? 0 : (Level == EBlockEncodeLevel::Fast ? 2 : 4);
    float High[3], Low[3];
    PrincipalEndpoints(Block, High, Low);
    RefineFrom(Block, High, Low, bThree, Rounds, Best);
    if (Level < EBlockEncodeLevel::Normal)
    {
        return;
    }
    float InHigh[3], InLow[3];
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        const float Inset = (High[Channel] - Low[Channel]) * (1.0f / 16.0f);
        InHigh[Channel] = High[Channel] - Inset;
        InLow[Channel] = Low[Channel] + Inset;
    }
    RefineFrom(Block, InHigh, InLow, bThree, Rounds, Best);
    if (Level < EBlockEncodeLevel::Best)
    {
        return;
    }
    float Min[3] = {255.0f, 255.0f, 255.0f}, Max[3] = {0.0f, 0.0f, 0.0f};
    const float* Channels[3] = {Block.Texels.R, Block.Texels.G, Block.Texels.B};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        if (Block.Texels.W[Texel] > 0.0f)
        {
            for (int32 Channel = 0; Channel < 3; ++Channel)
            {
                Min[Channel] = std::min(Min[Channel], Channels[Channel][Texel]);
                Max[Channel] = std::max(Max[Channel], Channels[Channel][Texel]);
            }
        }
    }
    for (int32 Diagonal = 0; Diagonal < 4; ++Diagonal)
    {
        float Corner0[3], Corner1[3];
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            const bool bFlip = Diagonal == Channel + 1;
            Corner0[Channel] = bFlip ? Min[Channel] : Max[Channel];
            Corner1[Channel] = bFlip ? Max[Channel] : Min[Channel];
        }
        RefineFrom(Block, Corner0, Corner1, bThree, Rounds, Best);
    }
}

// Moves of the endpoint codes, per channel: either end by one, both together, both apart or together.
struct FMove
{
    int8 D0, D1;
};
constexpr FMove GMoves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

// Applies every move to every channel while the error falls, at most MaxPasses times over.
void RefineNeighbourhood(const FColorBlock& Block, int32 MaxPasses, FColorFit& Best)
{
    static constexpr int32 GMaxCode[3] = {31, 63, 31};
    for (int32 Pass = 0; Pass < MaxPasses; ++Pass)
    {
        bool bImproved = false;
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            for (const FMove Move : GMoves)
            {
                FColorFit Candidate = Best;
                int32* Codes0[3] = {&Candidate.E0.R, &Candidate.E0.G, &Candidate.E0.B};
                int32* Codes1[3] = {&Candidate.E1.R, &Candidate.E1.G, &Candidate.E1.B};
                int32& Code0 = *Codes0[Channel];
                int32& Code1 = *Codes1[Channel];
                Code0 += Move.D0;
                Code1 += Move.D1;
                if (Code0 < 0 || Code0 > GMaxCode[Channel] || Code1 < 0 || Code1 > GMaxCode[Channel])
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
    const int32 Value[3] = {static_cast<int32>(Block.Texels.R[Texel]), static_cast<int32>(Block.Texels.G[Texel]),
                            static_cast<int32>(Block.Texels.B[Texel])};
    const float ChannelWeights[3] = {Block.Weights.R, Block.Weights.G, Block.Weights.B};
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
        if (Block.Texels.W[Texel] == 0.0f)
        {
            continue;
        }
        if (OutTexel < 0)
        {
            OutTexel = Texel;
        }
        else if (Block.Texels.R[Texel] != Block.Texels.R[OutTexel] ||
                 Block.Texels.G[Texel] != Block.Texels.G[OutTexel] || Block.Texels.B[Texel] != Block.Texels.B[OutTexel])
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
    if (!bNeedThree)
    {
        FitMode(Block, false, Level, Best);
    }
    if (bNeedThree || (Block.bAllowThree && Level >= EBlockEncodeLevel::Normal))
    {
        FitMode(Block, true, Level, Best);
    }
    if (Level >= EBlockEncodeLevel::Normal)
    {
        RefineNeighbourhood(Block, Level == EBlockEncodeLevel::Best ? 6 : 1, Best);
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
    Block.Weights.R = bUniform ? 1.0f : Weights.R;
    Block.Weights.G = bUniform ? 1.0f : Weights.G;
    Block.Weights.B = bUniform ? 1.0f : Weights.B;
    Block.bAllowThree = bAllowThree;
    Block.KeptMask = TexelMask & 0xFFFFu;
    Block.Kernels = &GetBlockEncodeKernels();
    float AlphaSum = 0.0f;
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const FColor& Color = Texels[Texel];
        Block.Texels.R[Texel] = Color.R;
        Block.Texels.G[Texel] = Color.G;
        Block.Texels.B[Texel] = Color.B;
        const bool bKept = (TexelMask >> Texel & 1) != 0;
        const bool bTransparent = Color.A < AlphaThreshold;
        Block.TransparentMask |= bKept && bTransparent ? 1u << Texel : 0u;
        Block.Texels.W[Texel] = bKept && !bTransparent ? 1.0f : 0.0f;
        AlphaSum += Block.Texels.W[Texel] * Color.A;
    }
    if (Options.bAlphaWeightedColor && AlphaSum > 0.0f)
    {
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            Block.Texels.W[Texel] *= static_cast<float>(Texels[Texel].A) / 255.0f;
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
