// The AVX2 forms of the BC1 to BC5 unsigned decoders, bit for bit the scalar forms: each palette
// computed in the lanes of one vector (exact integer quotients through binary32 division), texels
// by index in vectors (one permute picks eight texels' palette entries). Intrinsics and this
// file's own helpers only: no inline code is shared with a build for other instructions.
#include "BlockDecodeForms.h"

#include <immintrin.h>

#include <cstring>

namespace Pixmill::Companion::StridedBlockDecode::Avx2
{
namespace
{
uint32 LoadWord(const uint8* Bytes)
{
    uint32 Value;
    std::memcpy(&Value, Bytes, 4);
    return Value;
}

uint64 LoadIndices48(const uint8* Bytes)
{
    uint64 Value = 0;
    std::memcpy(&Value, Bytes, 6);
    return Value;
}

// The 2-bit fields of texels 8 Half to 8 Half + 7 of a colour block's index word, one a lane.
__m256i TwoBitIndices(uint32 Indices, int32 Half)
{
    const __m256i Shifts = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    return _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32>(Indices >> (16 * Half))), Shifts),
                            _mm256_set1_epi32(3));
}

// The 3-bit fields of texels 8 Half to 8 Half + 7 of a BC4 block's 48 index bits, one a lane.
__m256i ThreeBitIndices(uint64 Indices, int32 Half)
{
    const __m256i Shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    const int32 Bits = static_cast<int32>(static_cast<uint32>(Indices >> (24 * Half)) & 0xFFFFFFu);
    return _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(Bits), Shifts), _mm256_set1_epi32(7));
}

// Texel rows Row and Row + 1 (four words each, the first in the low half).
void StoreRowPair(uint8* Out, int64 RowStride, int64 Row, __m256i Words)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + Row * RowStride), _mm256_castsi256_si128(Words));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + (Row + 1) * RowStride), _mm256_extracti128_si256(Words, 1));
}

// floor(Numerators / Divisors) per lane, for exact integers below 2^24. The quotient rounded to
// binary32 lands on an integer only when the exact one is that integer, since an exact quotient
// short of one falls short by at least 1 / Divisor, far beyond a rounding step here; truncation
// then gives the floor.
__m256i DivideExact(__m256 Numerators, __m256 Divisors)
{
    return _mm256_cvttps_epi32(_mm256_div_ps(Numerators, Divisors));
}

// The weights of the BC1 palette entries for one mode: entry e blends W0[e] c0 + W1[e] c1 over
// Sum[e]; lanes 0-3 are red's four entries, lanes 4-7 blue's (both 5 bits), green (6 bits) uses
// the same weights.
struct FColorWeights
{
    float W0[8];
    float W1[8];
    float Sum[8];
};
constexpr FColorWeights GFourColorWeights = {
    {1, 0, 2, 1, 1, 0, 2, 1}, {0, 1, 1, 2, 0, 1, 1, 2}, {1, 1, 3, 3, 1, 1, 3, 3}};
// Entry 3 of the three-colour mode is transparent black, its word cleared below.
constexpr FColorWeights GThreeColorWeights = {
    {1, 0, 1, 0, 1, 0, 1, 0}, {0, 1, 1, 0, 0, 1, 1, 0}, {1, 1, 2, 1, 1, 1, 2, 1}};

// The scalar form's BlendTo8 in every lane: round(255 N / ((2^Bits - 1) Sum)), half up, as
// floor((510 N + D) / (2 D)) with D = (2^Bits - 1) Sum, all exact in binary32.
__m256i BlendTo8(__m256 V0, __m256 V1, const FColorWeights& Weights, __m256 Maxima)
{
    const __m256 Numerators =
        _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(Weights.W0), V0), _mm256_mul_ps(_mm256_loadu_ps(Weights.W1), V1));
    const __m256 Denominators = _mm256_mul_ps(Maxima, _mm256_loadu_ps(Weights.Sum));
    return DivideExact(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(510.0f), Numerators), Denominators),
                       _mm256_add_ps(Denominators, Denominators));
}

// The four colour words of a BC1 palette in the low lanes, as the scalar form's; lanes 4 to 7 are
// never picked.
__m256i ColorPalette(const uint8* Block, bool bAllowThreeColor)
{
    const uint32 C0 = static_cast<uint32>(Block[0]) | static_cast<uint32>(Block[1]) << 8;
    const uint32 C1 = static_cast<uint32>(Block[2]) | static_cast<uint32>(Block[3]) << 8;
    const bool bFourColors = C0 > C1 || !bAllowThreeColor;
    const FColorWeights& Weights = bFourColors ? GFourColorWeights : GThreeColorWeights;
    // Red in lanes 0-3 and blue in 4-7; green in every lane.
    const __m256 RedBlue0 =
        _mm256_setr_m128(_mm_set1_ps(static_cast<float>(C0 >> 11)), _mm_set1_ps(static_cast<float>(C0 & 31)));
    const __m256 RedBlue1 =
        _mm256_setr_m128(_mm_set1_ps(static_cast<float>(C1 >> 11)), _mm_set1_ps(static_cast<float>(C1 & 31)));
    const __m256i RedBlue = BlendTo8(RedBlue0, RedBlue1, Weights, _mm256_set1_ps(31.0f));
    const __m256i Green = BlendTo8(_mm256_set1_ps(static_cast<float>((C0 >> 5) & 63)),
                                   _mm256_set1_ps(static_cast<float>((C1 >> 5) & 63)), Weights, _mm256_set1_ps(63.0f));
    const __m128i Red = _mm256_castsi256_si128(RedBlue);
    const __m128i Blue = _mm256_extracti128_si256(RedBlue, 1);
    __m128i Words =
        _mm_or_si128(_mm_or_si128(Blue, _mm_slli_epi32(_mm256_castsi256_si128(Green), 8)),
                     _mm_or_si128(_mm_slli_epi32(Red, 16), _mm_set1_epi32(static_cast<int32>(0xFF000000u))));
    if (!bFourColors)
    {
        Words = _mm_insert_epi32(Words, 0, 3);
    }
    return _mm256_castsi128_si256(Words);
}

// The weights of the BC4 unsigned palette entries for one mode: entry e is
// floor((W0[e] r0 + W1[e] r1 + Bias[e]) / Divisor[e]); the endpoints are themselves over 1, the
// six-value mode's 0 and 255 are 0 and 255 over 1.
struct FUnormWeights
{
    float W0[8];
    float W1[8];
    float Bias[8];
    float Divisor[8];
};
constexpr FUnormWeights GEightValueWeights = {
    {1, 0, 6, 5, 4, 3, 2, 1}, {0, 1, 1, 2, 3, 4, 5, 6}, {0, 0, 3, 3, 3, 3, 3, 3}, {1, 1, 7, 7, 7, 7, 7, 7}};
constexpr FUnormWeights GSixValueWeights = {
    {1, 0, 4, 3, 2, 1, 0, 0}, {0, 1, 1, 2, 3, 4, 0, 0}, {0, 0, 2, 2, 2, 2, 0, 255}, {1, 1, 5, 5, 5, 5, 1, 1}};

// The eight values of a BC4 unsigned palette, as the scalar form's, one a lane, shifted into place.
__m256i UnormPalette(const uint8* Block, int32 Shift)
{
    const FUnormWeights& Weights = Block[0] > Block[1] ? GEightValueWeights : GSixValueWeights;
    const __m256 Numerators = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(Weights.W0), _mm256_set1_ps(static_cast<float>(Block[0]))),
                      _mm256_mul_ps(_mm256_loadu_ps(Weights.W1), _mm256_set1_ps(static_cast<float>(Block[1])))),
        _mm256_loadu_ps(Weights.Bias));
    return _mm256_slli_epi32(DivideExact(Numerators, _mm256_loadu_ps(Weights.Divisor)), Shift);
}

__m256i ColorMask()
{
    return _mm256_set1_epi32(0x00FFFFFF);
}

// The colour block at ColorBlock with the alpha words of texels 0-7 (Alphas[0]) and 8-15.
void StoreColorWithAlpha(const uint8* ColorBlock, const __m256i Alphas[2], uint8* Out, int64 RowStride)
{
    const __m256i Colors = ColorPalette(ColorBlock, false);
    const uint32 Indices = LoadWord(ColorBlock + 4);
    for (int32 Half = 0; Half < 2; ++Half)
    {
        const __m256i Texels = _mm256_permutevar8x32_epi32(Colors, TwoBitIndices(Indices, Half));
        StoreRowPair(Out, RowStride, 2 * Half, _mm256_or_si256(_mm256_and_si256(Texels, ColorMask()), Alphas[Half]));
    }
}
} // namespace

void BC1(const uint8* Block, uint8* Out, int64 RowStride)
{
    const __m256i Colors = ColorPalette(Block, true);
    const uint32 Indices = LoadWord(Block + 4);
    StoreRowPair(Out, RowStride, 0, _mm256_permutevar8x32_epi32(Colors, TwoBitIndices(Indices, 0)));
    StoreRowPair(Out, RowStride, 2, _mm256_permutevar8x32_epi32(Colors, TwoBitIndices(Indices, 1)));
}

void BC2(const uint8* Block, uint8* Out, int64 RowStride)
{
    // Alpha a of 4 bits is a * 17, in the top byte.
    const __m256i Shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    __m256i Alphas[2];
    for (int32 Half = 0; Half < 2; ++Half)
    {
        const __m256i Nibbles = _mm256_and_si256(
            _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int32>(LoadWord(Block + 4 * Half))), Shifts),
            _mm256_set1_epi32(15));
        Alphas[Half] = _mm256_slli_epi32(_mm256_mullo_epi32(Nibbles, _mm256_set1_epi32(17)), 24);
    }
    StoreColorWithAlpha(Block + 8, Alphas, Out, RowStride);
}

void BC3(const uint8* Block, uint8* Out, int64 RowStride)
{
    const __m256i Palette = UnormPalette(Block, 24);
    const uint64 Indices = LoadIndices48(Block + 2);
    const __m256i Alphas[2] = {_mm256_permutevar8x32_epi32(Palette, ThreeBitIndices(Indices, 0)),
                               _mm256_permutevar8x32_epi32(Palette, ThreeBitIndices(Indices, 1))};
    StoreColorWithAlpha(Block + 8, Alphas, Out, RowStride);
}

void BC4Unorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    const __m256i Palette = UnormPalette(Block, 0);
    const uint64 Indices = LoadIndices48(Block + 2);
    const __m256i Low = _mm256_permutevar8x32_epi32(Palette, ThreeBitIndices(Indices, 0));
    const __m256i High = _mm256_permutevar8x32_epi32(Palette, ThreeBitIndices(Indices, 1));
    // Words to bytes within each half: the low half then holds texels 0-3 and 8-11, the high half
    // texels 4-7 and 12-15, each run of four one row.
    const __m256i Words = _mm256_packus_epi32(Low, High);
    const __m256i Bytes = _mm256_packus_epi16(Words, Words);
    const __m128i LowRows = _mm256_castsi256_si128(Bytes);
    const __m128i HighRows = _mm256_extracti128_si256(Bytes, 1);
    const uint32 Rows[4] = {
        static_cast<uint32>(_mm_cvtsi128_si32(LowRows)), static_cast<uint32>(_mm_cvtsi128_si32(HighRows)),
        static_cast<uint32>(_mm_extract_epi32(LowRows, 1)), static_cast<uint32>(_mm_extract_epi32(HighRows, 1))};
    for (int64 Row = 0; Row < 4; ++Row)
    {
        std::memcpy(Out + Row * RowStride, &Rows[Row], 4);
    }
}

void BC5Unorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    // Red in the third byte with alpha 255, green in the second, blue 0.
    const __m256i Red = _mm256_or_si256(UnormPalette(Block, 16), _mm256_set1_epi32(static_cast<int32>(0xFF000000u)));
    const __m256i Green = UnormPalette(Block + 8, 8);
    const uint64 RedIndices = LoadIndices48(Block + 2);
    const uint64 GreenIndices = LoadIndices48(Block + 10);
    for (int32 Half = 0; Half < 2; ++Half)
    {
        StoreRowPair(Out, RowStride, 2 * Half,
                     _mm256_or_si256(_mm256_permutevar8x32_epi32(Red, ThreeBitIndices(RedIndices, Half)),
                                     _mm256_permutevar8x32_epi32(Green, ThreeBitIndices(GreenIndices, Half))));
    }
}
} // namespace Pixmill::Companion::StridedBlockDecode::Avx2
