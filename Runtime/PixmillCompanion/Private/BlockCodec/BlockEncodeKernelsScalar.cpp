// The scalar reference of the block-encoding kernels, and the palettes they share with the SIMD forms.
#include "BlockEncodeKernels.h"

#include <cmath>

namespace Pixmill::Companion::Private::BlockEncode
{
namespace
{
// floor((Sum + Bias) / Divisor) for every sum of an unsigned palette entry, looked up instead of divided.
template <uint32 Divisor, uint32 Bias>
struct TQuotients
{
    // Indexed by the weighted sum itself. The two weights add up to Divisor and codes end at 255,
    // so the last index is Divisor * 255: 1785 for sevenths, 1275 for fifths.
    uint8 Values[Divisor * 255 + 1] = {};

    constexpr TQuotients()
    {
        for (uint32 Sum = 0; Sum <= Divisor * 255; ++Sum)
        {
            // A bias of half the divisor, rounded down, turns the floor into rounding to nearest:
            // in sevenths a sum of 10 gives 13 / 7 = 1 and a sum of 11 gives 14 / 7 = 2. The
            // largest quotient is 255, so the cast loses nothing.
            Values[Sum] = static_cast<uint8>((Sum + Bias) / Divisor);
        }
    }
};

constexpr TQuotients<7, 3> GSevenths;
constexpr TQuotients<5, 2> GFifths;
} // namespace

// The order of the endpoints selects the mode: R0 above R1 gives six blends between them,
// otherwise four blends and two fixed extremes. Swapping a pair therefore changes its palette.
void MakeValuePalette(FValuePair Pair, bool bSigned, int32* OutPalette)
{
    const int32 R0 = Pair.R0;
    const int32 R1 = Pair.R1;
    OutPalette[0] = 35 * R0;
    OutPalette[1] = 35 * R1;
    if (R0 > R1)
    {
        for (int32 K = 1; K <= 6; ++K)
        {
            const int32 Sum = (7 - K) * R0 + K * R1;
            // Signed entries skip the rounding, as 35 * Sum / 7 is exactly 5 * Sum. Unsigned ones
            // round to a code first: 100 and 50 at K = 1 give Sum 650, code 93 and 3255 units. The
            // lookup needs codes of 0 to 255, since a negative sum would index outside the table.
            OutPalette[K + 1] = bSigned ? 5 * Sum : 35 * GSevenths.Values[Sum];
        }
        return;
    }
    // Equal endpoints come here too.
    for (int32 K = 1; K <= 4; ++K)
    {
        const int32 Sum = (5 - K) * R0 + K * R1;
        OutPalette[K + 1] = bSigned ? 7 * Sum : 35 * GFifths.Values[Sum];
    }
    OutPalette[6] = bSigned ? -35 * 127 : 0;
    OutPalette[7] = bSigned ? 35 * 127 : 35 * 255;
}

namespace Scalar
{
namespace
{
void ValuePairErrors(const FValueTargets& Targets, bool bSigned, const FValuePair* Pairs, int32 NumPairs,
                     int32* OutErrors)
{
    for (int32 PairIndex = 0; PairIndex < NumPairs; ++PairIndex)
    {
        int32 Palette[8];
        MakeValuePalette(Pairs[PairIndex], bSigned, Palette);
        int32 Error = 0;
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            // Above the largest possible distance of 8925, so the first entry always replaces it.
            int32 Nearest = 0x7FFF;
            for (int32 Entry = 0; Entry < 8; ++Entry)
            {
                const int32 Distance = Targets.Units[Texel] - Palette[Entry];
                const int32 Magnitude = Distance < 0 ? -Distance : Distance;
                Nearest = Magnitude < Nearest ? Magnitude : Nearest;
            }
            // A Keep of -1 widens to 32 one bits and leaves the distance alone; 0 clears it.
            Nearest &= Targets.Keep[Texel];
            Error += Nearest * Nearest;
        }
        OutErrors[PairIndex] = Error;
    }
}

float ColorPaletteError(const FColorTexels& Texels, const FColorWeights& Weights, const FColorPalette& Palette,
                        uint8* OutIndices)
{
    float Errors[16];
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        float Nearest = INFINITY;
        int32 NearestEntry = 0;
        for (int32 Entry = 0; Entry < Palette.NumEntries; ++Entry)
        {
            const float DR = Texels.R[Texel] - Palette.R[Entry];
            const float DG = Texels.G[Texel] - Palette.G[Entry];
            const float DB = Texels.B[Texel] - Palette.B[Entry];
            // Keep this grouping in step with the vector form: another order of additions may
            // round differently and change which entry wins.
            const float Error = (DR * DR * Weights.R + DG * DG * Weights.G) + DB * DB * Weights.B;
            const bool bLess = Error < Nearest;
            Nearest = bLess ? Error : Nearest;
            NearestEntry = bLess ? Entry : NearestEntry;
        }
        Errors[Texel] = Nearest * Texels.W[Texel];
        if (OutIndices != nullptr)
        {
            OutIndices[Texel] = static_cast<uint8>(NearestEntry);
        }
    }
    // Adds in the pairs a register folded in half would give. A plain running sum over the 16
    // errors could round to another float and break equality with the SIMD result.
    float Eight[8], Four[4];
    for (int32 Lane = 0; Lane < 8; ++Lane)
    {
        Eight[Lane] = Errors[Lane] + Errors[Lane + 8];
    }
    for (int32 Lane = 0; Lane < 4; ++Lane)
    {
        Four[Lane] = Eight[Lane] + Eight[Lane + 4];
    }
    return (Four[0] + Four[2]) + (Four[1] + Four[3]);
}

constexpr FBlockEncodeKernels GKernels{ColorPaletteError, ValuePairErrors};
} // namespace

const FBlockEncodeKernels& GetKernels()
{
    return GKernels;
}
} // namespace Scalar
} // namespace Pixmill::Companion::Private::BlockEncode
