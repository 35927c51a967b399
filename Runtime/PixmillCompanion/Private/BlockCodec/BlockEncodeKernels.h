// The inner loops of the block encoders: the error of many candidate endpoint pairs against one block.
// One scalar reference and SIMD forms beside it that give the same bits; GetBlockEncodeKernels picks the
// widest form at or below Orv::Core::GetSimdForm(). Every search decision is taken by shared code on the
// errors these return, so equal errors mean equal bytes.
#pragma once

#include "CoreTypes.h"
#include "CpuFeatures.h"

namespace Pixmill::Companion::Private::BlockEncode
{
// A BC4 block's targets in units of 1/35 of a code (35 = 5 * 7: every palette entry of both modes is then
// an integer): unsigned values v as 35 v, signed values as round(35 * 127 v). Masked-out texels have Keep
// 0 and cost nothing.
struct alignas(32) FValueTargets
{
    int16 Units[16];
    int16 Keep[16]; // -1 for a texel that counts, 0 otherwise
};

// A stored endpoint pair: codes 0..255 for unsigned blocks, -127..127 for signed ones.
struct FValuePair
{
    int16 R0;
    int16 R1;
};

// The palette of a pair in units, entry k as the decoder indexes it: unsigned entries are the decoder's
// rounded codes times 35; signed entries are exact multiples of 1/(35 * 127), which the decoder rounds once
// to binary32 (a difference far below any code step).
void MakeValuePalette(FValuePair Pair, bool bSigned, int32* OutPalette);

// A colour block's texels as channel values 0..255 and each texel's weight (0: takes no part), in lanes.
struct alignas(32) FColorTexels
{
    float R[16];
    float G[16];
    float B[16];
    float W[16];
};

// The decoded palette of a colour block; entries past NumEntries (3 or 4) are never chosen.
struct FColorPalette
{
    float R[4];
    float G[4];
    float B[4];
    int32 NumEntries;
};

struct FColorWeights
{
    float R;
    float G;
    float B;
};

struct FBlockEncodeKernels
{
    // The weighted error of the palette: for each texel the smallest ((dR^2 wR + dG^2 wG) + dB^2 wB) over
    // the entries (the first of equals is its index), times the texel's weight, summed over lanes i and
    // i + 8, then i + 4, then (0 + 2) + (1 + 3): the order a vector reduction takes, fixed so that every
    // form gives the same float. OutIndices (16 bytes) may be null.
    float (*ColorPaletteError)(const FColorTexels& Texels, const FColorWeights& Weights, const FColorPalette& Palette,
                               uint8* OutIndices);

    // OutErrors[p] = sum over kept texels of the smallest (target - entry)^2 over the 8 entries of
    // Pairs[p]'s palette. Exact integers: the largest possible sum is below 2^31.
    void (*ValuePairErrors)(const FValueTargets& Targets, bool bSigned, const FValuePair* Pairs, int32 NumPairs,
                            int32* OutErrors);
};

namespace Scalar
{
const FBlockEncodeKernels& GetKernels();
}
#if PIXMILL_WITH_SIMD
namespace Avx2
{
const FBlockEncodeKernels& GetKernels();
}
#endif

// The kernels of exactly Form's width or the next narrower one built.
const FBlockEncodeKernels& GetBlockEncodeKernelsForForm(Orv::Core::ESimdForm Form);
// The kernels of the form in force (GetSimdForm()).
const FBlockEncodeKernels& GetBlockEncodeKernels();
} // namespace Pixmill::Companion::Private::BlockEncode
