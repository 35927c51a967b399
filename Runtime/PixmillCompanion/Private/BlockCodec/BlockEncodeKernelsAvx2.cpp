// The AVX2 forms of the block-encoding kernels: the 16 texels of a block in one register of 16-bit lanes.
#include "BlockEncodeKernels.h"

#include <immintrin.h>

namespace Pixmill::Companion::Private::BlockEncode::Avx2
{
namespace
{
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
    const __m256i Units = _mm256_load_si256(reinterpret_cast<const __m256i*>(Targets.Units));
    const __m256i Keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(Targets.Keep));
    for (int32 PairIndex = 0; PairIndex < NumPairs; ++PairIndex)
    {
        int32 Palette[8];
        MakeValuePalette(Pairs[PairIndex], bSigned, Palette);
        __m256i Nearest = _mm256_set1_epi16(0x7FFF);
        for (int32 Entry = 0; Entry < 8; ++Entry)
        {
            const __m256i Distance = _mm256_sub_epi16(Units, _mm256_set1_epi16(static_cast<int16>(Palette[Entry])));
            Nearest = _mm256_min_epi16(Nearest, _mm256_abs_epi16(Distance));
        }
        Nearest = _mm256_and_si256(Nearest, Keep);
        OutErrors[PairIndex] = SumLanes(_mm256_madd_epi16(Nearest, Nearest));
    }
}

constexpr FBlockEncodeKernels GKernels{ValuePairErrors};
} // namespace

const FBlockEncodeKernels& GetKernels()
{
    return GKernels;
}
} // namespace Pixmill::Companion::Private::BlockEncode::Avx2
