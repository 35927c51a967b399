// The AVX2 forms of the block-encoding kernels: the 16 texels of a block in one register of 16-bit lanes.
#include "BlockEncodeKernels.h"

#include <cmath>
#include <immintrin.h>

namespace Pixmill::Companion::Private::BlockEncode::Avx2
{
namespace
{
// Folds the register in half three times, adding as it goes: eight 32-bit lanes become four, then
// two, then one.
int32 SumLanes(__m256i Values)
{
    const __m128i Half = _mm_add_epi32(_mm256_castsi256_si128(Values), _mm256_extracti128_si256(Values, 1));
    const __m128i Quarter = _mm_add_epi32(Half, _mm_shuffle_epi32(Half, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtsi128_si32(_mm_add_epi32(Quarter, _mm_shuffle_epi32(Quarter, _MM_SHUFFLE(2, 3, 0, 1))));
}

// Integer sums: any order gives the scalar reference's value.
void ValuePairErrors(const FValueTargets& Targets, bool bSigned, const FValuePair* Pairs, int32 NumPairs,
                     int32* OutErrors)
{
    // The aligned loads rely on the struct's alignas(32); Units fills exactly 32 bytes, so Keep
    // starts on a boundary as well.
    const __m256i Units = _mm256_load_si256(reinterpret_cast<const __m256i*>(Targets.Units));
    const __m256i Keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(Targets.Keep));
    for (int32 PairIndex = 0; PairIndex < NumPairs; ++PairIndex)
    {
        int32 Palette[8];
        MakeValuePalette(Pairs[PairIndex], bSigned, Palette);
        __m256i Nearest = _mm256_set1_epi16(0x7FFF);
        for (int32 Entry = 0; Entry < 8; ++Entry)
        {
            // 16 bits are enough: unsigned units span 0 to 35 * 255 = 8925 and signed ones -4445
            // to 4445, so a difference stays within 8925 either way and cannot wrap.
            const __m256i Distance = _mm256_sub_epi16(Units, _mm256_set1_epi16(static_cast<int16>(Palette[Entry])));
            Nearest = _mm256_min_epi16(Nearest, _mm256_abs_epi16(Distance));
        }
        // Keep is all ones or zero, so the AND leaves a distance whole or clears it before it is
        // squared.
        Nearest = _mm256_and_si256(Nearest, Keep);
        // The multiply-add squares each 16-bit distance and sums neighbours into 32-bit lanes. The
        // worst case is 16 * 8925 * 8925 = 1274490000, which still fits a signed 32-bit total.
        OutErrors[PairIndex] = SumLanes(_mm256_madd_epi16(Nearest, Nearest));
    }
}

// Eight texels of one half of the block: the nearest entry's error and index.
void NearestOfHalf(const FColorTexels& Texels, int32 Half, const FColorWeights& Weights, const FColorPalette& Palette,
                   __m256& OutNearest, __m256i& OutIndex)
{
    const __m256 R = _mm256_load_ps(Texels.R + 8 * Half);
    const __m256 G = _mm256_load_ps(Texels.G + 8 * Half);
    const __m256 B = _mm256_load_ps(Texels.B + 8 * Half);
    const __m256 WR = _mm256_set1_ps(Weights.R), WG = _mm256_set1_ps(Weights.G), WB = _mm256_set1_ps(Weights.B);
    __m256 Nearest = _mm256_set1_ps(INFINITY);
    __m256i Index = _mm256_setzero_si256();
    // NumEntries must be at least 1: with no entry Nearest stays infinite, and infinity times a
    // zero weight is NaN.
    for (int32 Entry = 0; Entry < Palette.NumEntries; ++Entry)
    {
        const __m256 DR = _mm256_sub_ps(R, _mm256_set1_ps(Palette.R[Entry]));
        const __m256 DG = _mm256_sub_ps(G, _mm256_set1_ps(Palette.G[Entry]));
        const __m256 DB = _mm256_sub_ps(B, _mm256_set1_ps(Palette.B[Entry]));
        // The grouping (R + G) + B must match the scalar code, because float addition is not
        // associative. Separate multiplies and adds round at each step; a fused form would round
        // once and could change the last bit.
        const __m256 Error = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(DR, DR), WR), _mm256_mul_ps(_mm256_mul_ps(DG, DG), WG)),
            _mm256_mul_ps(_mm256_mul_ps(DB, DB), WB));
        // Strictly less keeps the earlier of two equal entries, as the scalar comparison does.
        const __m256 Less = _mm256_cmp_ps(Error, Nearest, _CMP_LT_OQ);
        Nearest = _mm256_blendv_ps(Nearest, Error, Less);
        Index = _mm256_blendv_epi8(Index, _mm256_set1_epi32(Entry), _mm256_castps_si256(Less));
    }
    // The texel weight is applied after the search, so a texel of weight 0 adds nothing to the sum
    // yet still gets the index of its nearest entry.
    OutNearest = _mm256_mul_ps(Nearest, _mm256_load_ps(Texels.W + 8 * Half));
    OutIndex = Index;
}

// The scalar reference's sum order: lanes i + (i + 8), then + (i + 4), then (0 + 2) + (1 + 3).
float ColorPaletteError(const FColorTexels& Texels, const FColorWeights& Weights, const FColorPalette& Palette,
                        uint8* OutIndices)
{
    __m256 Low, High;
    __m256i LowIndex, HighIndex;
    NearestOfHalf(Texels, 0, Weights, Palette, Low, LowIndex);
    NearestOfHalf(Texels, 1, Weights, Palette, High, HighIndex);
    const __m256 Eight = _mm256_add_ps(Low, High);
    const __m128 Four = _mm_add_ps(_mm256_castps256_ps128(Eight), _mm256_extractf128_ps(Eight, 1));
    // Moves lanes 2 and 3 down onto 0 and 1, giving 0 + 2 and 1 + 3 in the low two lanes, which
    // the next line adds.
    const __m128 Two = _mm_add_ps(Four, _mm_movehl_ps(Four, Four));
    const float Sum = _mm_cvtss_f32(_mm_add_ss(Two, _mm_shuffle_ps(Two, Two, 1)));
    if (OutIndices != nullptr)
    {
        // 32-bit lanes to bytes: pack to 16 bits, then to 8, and undo the packs' lane interleave.
        const __m256i Words = _mm256_permute4x64_epi64(_mm256_packs_epi32(LowIndex, HighIndex), 0xD8);
        // Words holds texels 0 to 15 in order by now, so packing its two halves keeps that order.
        // Indices are at most 3, so neither saturating pack alters one.
        const __m128i Bytes = _mm_packus_epi16(_mm256_castsi256_si128(Words), _mm256_extracti128_si256(Words, 1));
        // Stored unaligned, since the caller passes a plain byte pointer.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(OutIndices), Bytes);
    }
    return Sum;
}

constexpr FBlockEncodeKernels GKernels{ColorPaletteError, ValuePairErrors};
} // namespace

const FBlockEncodeKernels& GetKernels()
{
    return GKernels;
}
} // namespace Pixmill::Companion::Private::BlockEncode::Avx2
