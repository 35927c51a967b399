// The AVX2 form of the exact sRGB encoder: bucket lookup by the float's bits, one threshold
// comparison per channel; bytes identical to the scalar threshold search.
//
// Intrinsics and internal-linkage helpers only: no inline function of a shared header may be
// compiled with these flags.
#include "SrgbEncode.h"

#include <immintrin.h>

namespace Orv::Core::Private::Avx2
{
namespace
{
// The codes of two colours (eight channels, R, G, B, A order) as int32; alpha quantised linearly
// as trunc(clamp(A) * 255 + 0.5) with NaN giving 0.
// Inlined: as a call it re-materialises every constant per two colours.
[[gnu::always_inline]] inline __m256i EncodeTwoColors(__m256 Values, const FSrgbEncodeBuckets& Buckets)
{
    const __m256i Bits = _mm256_castps_si256(Values);
    // Signed comparisons: negative floats (sign bit set) and NaNs of either sign fall outside.
    const __m256i InBuckets = _mm256_and_si256(
        _mm256_cmpgt_epi32(Bits, _mm256_set1_epi32(static_cast<int>(FSrgbEncodeBuckets::FirstBits - 1))),
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(FSrgbEncodeBuckets::EndBits)), Bits));
    const __m256i AtLeastOne =
        _mm256_and_si256(_mm256_cmpgt_epi32(Bits, _mm256_set1_epi32(static_cast<int>(FSrgbEncodeBuckets::EndBits - 1))),
                         _mm256_cmpgt_epi32(_mm256_set1_epi32(0x7F800001), Bits));
    const __m256i Bucket = _mm256_and_si256(
        _mm256_srli_epi32(_mm256_sub_epi32(Bits, _mm256_set1_epi32(static_cast<int>(FSrgbEncodeBuckets::FirstBits))),
                          FSrgbEncodeBuckets::BucketShift),
        InBuckets);
    // Plain 8-byte loads of (threshold, base) for the six colour channels rather than gather
    // instructions, which are slower than plain loads on CPUs with the gather-data-sampling
    // mitigation. The alpha lanes take entry 0; their result is replaced below.
    alignas(32) int32 Index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(Index), Bucket);
    const auto LoadEntry = [&Buckets](int32 EntryIndex) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&Buckets.Entries[EntryIndex]));
    };
    const auto Split = [&LoadEntry, &Index](int First, __m128& OutNext, __m128i& OutBase) {
        const __m128 Entries01 =
            _mm_castsi128_ps(_mm_unpacklo_epi64(LoadEntry(Index[First]), LoadEntry(Index[First + 1])));
        const __m128 Entries2 = _mm_castsi128_ps(LoadEntry(Index[First + 2]));
        OutNext = _mm_shuffle_ps(Entries01, Entries2, _MM_SHUFFLE(2, 0, 2, 0));
        OutBase = _mm_castps_si128(_mm_shuffle_ps(Entries01, Entries2, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    __m128 NextLow, NextHigh;
    __m128i BaseLow, BaseHigh;
    Split(0, NextLow, BaseLow);
    Split(4, NextHigh, BaseHigh);
    const __m256i Base = _mm256_setr_m128i(BaseLow, BaseHigh);
    const __m256 Next = _mm256_setr_m128(NextLow, NextHigh);
    const __m256i Reached = _mm256_castps_si256(_mm256_cmp_ps(Values, Next, _CMP_GE_OQ));
    const __m256i InBucketCode = _mm256_sub_epi32(Base, Reached);
    const __m256i Colour = _mm256_or_si256(_mm256_and_si256(InBucketCode, InBuckets),
                                           _mm256_and_si256(_mm256_set1_epi32(255), AtLeastOne));

    __m256 Alpha = _mm256_max_ps(Values, _mm256_setzero_ps()); // NaN gives 0 (second operand)
    Alpha = _mm256_min_ps(Alpha, _mm256_set1_ps(1.0f));
    const __m256i AlphaCode =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(Alpha, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
    return _mm256_blend_epi32(Colour, AlphaCode, 0x88);
}
} // namespace

void EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count, const FSrgbEncodeBuckets& Buckets)
{
    const __m256i Uninterleave = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i RgbaToBgra = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5,
                                                4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const float* Colors = InColors + Index * 4;
        const __m256i Codes01 = _mm256_packs_epi32(EncodeTwoColors(_mm256_loadu_ps(Colors), Buckets),
                                                   EncodeTwoColors(_mm256_loadu_ps(Colors + 8), Buckets));
        const __m256i Codes23 = _mm256_packs_epi32(EncodeTwoColors(_mm256_loadu_ps(Colors + 16), Buckets),
                                                   EncodeTwoColors(_mm256_loadu_ps(Colors + 24), Buckets));
        // In-lane packs leave the colours as (0, 2, 4, 6 | 1, 3, 5, 7).
        const __m256i Rgba = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(Codes01, Codes23), Uninterleave);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(OutColors + Index * 4), _mm256_shuffle_epi8(Rgba, RgbaToBgra));
    }
    Scalar::EncodeSrgbColors(InColors + Index * 4, OutColors + Index * 4, Count - Index);
}
} // namespace Orv::Core::Private::Avx2
