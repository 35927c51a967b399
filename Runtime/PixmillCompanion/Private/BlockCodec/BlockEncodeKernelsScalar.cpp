// The scalar reference of the block-encoding kernels, and the palettes they share with the SIMD forms.
#include "BlockEncodeKernels.h"

namespace Pixmill::Companion::Private::BlockEncode
{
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
            OutPalette[K + 1] = bSigned ? 5 * Sum : 35 * ((Sum + 3) / 7);
        }
        return;
    }
    for (int32 K = 1; K <= 4; ++K)
    {
        const int32 Sum = (5 - K) * R0 + K * R1;
        OutPalette[K + 1] = bSigned ? 7 * Sum : 35 * ((Sum + 2) / 5);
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
            int32 Nearest = 0x7FFF;
            for (int32 Entry = 0; Entry < 8; ++Entry)
            {
                const int32 Distance = Targets.Units[Texel] - Palette[Entry];
                const int32 Magnitude = Distance < 0 ? -Distance : Distance;
                Nearest = Magnitude < Nearest ? Magnitude : Nearest;
            }
            Nearest &= Targets.Keep[Texel];
            Error += Nearest * Nearest;
        }
        OutErrors[PairIndex] = Error;
    }
}

constexpr FBlockEncodeKernels GKernels{ValuePairErrors};
} // namespace

const FBlockEncodeKernels& GetKernels()
{
    return GKernels;
}
} // namespace Scalar
} // namespace Pixmill::Companion::Private::BlockEncode
