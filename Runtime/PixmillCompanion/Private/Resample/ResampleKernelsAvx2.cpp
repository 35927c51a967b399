// The AVX2 forms of the resample loops: the scalar arithmetic, eight floats (or one pixel) a lane
// group at a time, multiply and add kept apart so each lane rounds as the scalar form does.
#include "ResampleKernels.h"

#include <immintrin.h>

namespace Pixmill::Companion::Private::Avx2
{
namespace
{
// Two output pixels from the columns of source pixels 0-1 and 2-3: the halves regrouped into
// (column 0, column 2) and (column 1, column 3) and averaged.
__m256 AverageColumnPairs(__m256 Column01, __m256 Column23)
{
    const __m256 Half = _mm256_set1_ps(0.5f);
    const __m256 Left = _mm256_permute2f128_ps(Column01, Column23, 0x20);
    const __m256 Right = _mm256_permute2f128_ps(Column01, Column23, 0x31);
    return _mm256_add_ps(_mm256_mul_ps(Half, Left), _mm256_mul_ps(Half, Right));
}

__m256 AverageRows(__m256 Top, __m256 Bottom)
{
    const __m256 Half = _mm256_set1_ps(0.5f);
    return _mm256_add_ps(_mm256_mul_ps(Half, Top), _mm256_mul_ps(Half, Bottom));
}

// A column's colour for every pair of codes, index Top + 256 Bottom: 1/2 decode(Top) + 1/2
// decode(Bottom), the arithmetic of the rows' average, so one load stands in for two.
struct FColumnTable
{
    float Values[256 * 256];

    FColumnTable()
    {
        const float* Decode = FLinearColor::sRGBToLinearTable;
        for (int32 Bottom = 0; Bottom < 256; ++Bottom)
        {
            for (int32 Top = 0; Top < 256; ++Top)
            {
                Values[Bottom * 256 + Top] = 0.5f * Decode[Top] + 0.5f * Decode[Bottom];
            }
        }
    }
};

// One pixel's column colour (R, G, B, then 0) from the table, by plain loads: on the CPUs
// measured, six loads per output pixel beat gathers of eight lanes.
__m128 ColumnColour(const float* Table, const uint8* Top, const uint8* Bottom)
{
    const auto Column = [&](int32 Byte) { return Table[Top[Byte] | (int32(Bottom[Byte]) << 8)]; };
    return _mm_setr_ps(Column(2), Column(1), Column(0), 0.0f);
}

// Pixels 0 and 1 of Top and Bottom (BGRA8) as one column each: the colour from the table, alpha
// times 1/255 per row, then averaged.
__m256 DecodeColumns(const float* Table, const FColor* Top, const FColor* Bottom)
{
    const uint8* TopBytes = reinterpret_cast<const uint8*>(Top);
    const uint8* BottomBytes = reinterpret_cast<const uint8*>(Bottom);
    const __m256 Colour = _mm256_setr_m128(ColumnColour(Table, TopBytes, BottomBytes),
                                           ColumnColour(Table, TopBytes + 4, BottomBytes + 4));
    const __m256 Inv255 = _mm256_set1_ps(1.0f / 255.0f);
    const __m256i TopCodes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Top)));
    const __m256i BottomCodes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bottom)));
    const __m256 Alpha = AverageRows(_mm256_mul_ps(_mm256_cvtepi32_ps(TopCodes), Inv255),
                                     _mm256_mul_ps(_mm256_cvtepi32_ps(BottomCodes), Inv255));
    return _mm256_blend_ps(Colour, Alpha, 0x88);
}
} // namespace
} // namespace Pixmill::Companion::Private::Avx2

namespace Pixmill::Companion::Private::Avx2
{
void SumRows(const float* const* Rows, const float* Weights, int32 NumTaps, float* Out, int64 Begin, int64 End)
{
    // Four registers of sums per step keep the loads of one tap row sequential.
    constexpr int64 Step = 32;
    int64 Index = Begin;
    for (; Index + Step <= End; Index += Step)
    {
        const __m256 W0 = _mm256_set1_ps(Weights[0]);
        const float* Row = Rows[0] + Index;
        __m256 S0 = _mm256_mul_ps(W0, _mm256_loadu_ps(Row));
        __m256 S1 = _mm256_mul_ps(W0, _mm256_loadu_ps(Row + 8));
        __m256 S2 = _mm256_mul_ps(W0, _mm256_loadu_ps(Row + 16));
        __m256 S3 = _mm256_mul_ps(W0, _mm256_loadu_ps(Row + 24));
        for (int32 Tap = 1; Tap < NumTaps; ++Tap)
        {
            const __m256 W = _mm256_set1_ps(Weights[Tap]);
            Row = Rows[Tap] + Index;
            S0 = _mm256_add_ps(S0, _mm256_mul_ps(W, _mm256_loadu_ps(Row)));
            S1 = _mm256_add_ps(S1, _mm256_mul_ps(W, _mm256_loadu_ps(Row + 8)));
            S2 = _mm256_add_ps(S2, _mm256_mul_ps(W, _mm256_loadu_ps(Row + 16)));
            S3 = _mm256_add_ps(S3, _mm256_mul_ps(W, _mm256_loadu_ps(Row + 24)));
        }
        _mm256_storeu_ps(Out + Index, S0);
        _mm256_storeu_ps(Out + Index + 8, S1);
        _mm256_storeu_ps(Out + Index + 16, S2);
        _mm256_storeu_ps(Out + Index + 24, S3);
    }
    for (; Index + 8 <= End; Index += 8)
    {
        __m256 Sum = _mm256_mul_ps(_mm256_set1_ps(Weights[0]), _mm256_loadu_ps(Rows[0] + Index));
        for (int32 Tap = 1; Tap < NumTaps; ++Tap)
        {
            Sum = _mm256_add_ps(Sum, _mm256_mul_ps(_mm256_set1_ps(Weights[Tap]), _mm256_loadu_ps(Rows[Tap] + Index)));
        }
        _mm256_storeu_ps(Out + Index, Sum);
    }
    Scalar::SumRows(Rows, Weights, NumTaps, Out, Index, End);
}

void SumPixels(const float* Source, const int32* Start, const int32* Index, const float* Weight, int32 NumOut,
               float* Out)
{
    // Two output pixels side by side, one per 128-bit half; each half takes its own taps. The
    // shorter tap list is padded with nothing: its half stops adding when its taps end.
    int32 X = 0;
    for (; X + 2 <= NumOut; X += 2)
    {
        const int32 FirstA = Start[X];
        const int32 EndA = Start[X + 1];
        const int32 FirstB = EndA;
        const int32 EndB = Start[X + 2];
        const int32 Common = (EndA - FirstA) < (EndB - FirstB) ? (EndA - FirstA) : (EndB - FirstB);
        __m256 Sum = _mm256_mul_ps(_mm256_setr_m128(_mm_set1_ps(Weight[FirstA]), _mm_set1_ps(Weight[FirstB])),
                                   _mm256_setr_m128(_mm_loadu_ps(Source + int64(Index[FirstA]) * 4),
                                                    _mm_loadu_ps(Source + int64(Index[FirstB]) * 4)));
        for (int32 Tap = 1; Tap < Common; ++Tap)
        {
            const int32 TapA = FirstA + Tap;
            const int32 TapB = FirstB + Tap;
            const __m256 W = _mm256_setr_m128(_mm_set1_ps(Weight[TapA]), _mm_set1_ps(Weight[TapB]));
            const __m256 P = _mm256_setr_m128(_mm_loadu_ps(Source + int64(Index[TapA]) * 4),
                                              _mm_loadu_ps(Source + int64(Index[TapB]) * 4));
            Sum = _mm256_add_ps(Sum, _mm256_mul_ps(W, P));
        }
        __m128 SumA = _mm256_castps256_ps128(Sum);
        __m128 SumB = _mm256_extractf128_ps(Sum, 1);
        for (int32 Tap = FirstA + Common; Tap < EndA; ++Tap)
        {
            SumA = _mm_add_ps(SumA, _mm_mul_ps(_mm_set1_ps(Weight[Tap]), _mm_loadu_ps(Source + int64(Index[Tap]) * 4)));
        }
        for (int32 Tap = FirstB + Common; Tap < EndB; ++Tap)
        {
            SumB = _mm_add_ps(SumB, _mm_mul_ps(_mm_set1_ps(Weight[Tap]), _mm_loadu_ps(Source + int64(Index[Tap]) * 4)));
        }
        _mm_storeu_ps(Out + int64(X) * 4, SumA);
        _mm_storeu_ps(Out + int64(X) * 4 + 4, SumB);
    }
    if (X < NumOut)
    {
        const int32 First = Start[X];
        const int32 End = Start[X + 1];
        __m128 Sum = _mm_mul_ps(_mm_set1_ps(Weight[First]), _mm_loadu_ps(Source + int64(Index[First]) * 4));
        for (int32 Tap = First + 1; Tap < End; ++Tap)
        {
            Sum = _mm_add_ps(Sum, _mm_mul_ps(_mm_set1_ps(Weight[Tap]), _mm_loadu_ps(Source + int64(Index[Tap]) * 4)));
        }
        _mm_storeu_ps(Out + int64(X) * 4, Sum);
    }
}

void DecodeSrgb8(const FColor* Pixels, int64 Count, float* Out)
{
    // Two pixels per register: bytes B G R A widened to lanes, put in R G B A order, colour looked
    // up in the table by gather, alpha converted and scaled in its lanes.
    const float* Table = FLinearColor::sRGBToLinearTable;
    const __m256 Inv255 = _mm256_set1_ps(1.0f / 255.0f);
    int64 X = 0;
    for (; X + 2 <= Count; X += 2)
    {
        const __m128i Bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Pixels + X));
        const __m256i Codes = _mm256_shuffle_epi32(_mm256_cvtepu8_epi32(Bytes), _MM_SHUFFLE(3, 0, 1, 2));
        const __m256 Colour = _mm256_i32gather_ps(Table, Codes, 4);
        const __m256 Alpha = _mm256_mul_ps(_mm256_cvtepi32_ps(Codes), Inv255);
        _mm256_storeu_ps(Out + X * 4, _mm256_blend_ps(Colour, Alpha, 0x88));
    }
    Scalar::DecodeSrgb8(Pixels + X, Count - X, Out + X * 4);
}

void HalveRows(const float* Top, const float* Bottom, int64 NumOut, float* Out)
{
    int64 X = 0;
    for (; X + 2 <= NumOut; X += 2)
    {
        const float* T = Top + X * 8;
        const float* B = Bottom + X * 8;
        _mm256_storeu_ps(Out + X * 4, AverageColumnPairs(AverageRows(_mm256_loadu_ps(T), _mm256_loadu_ps(B)),
                                                         AverageRows(_mm256_loadu_ps(T + 8), _mm256_loadu_ps(B + 8))));
    }
    Scalar::HalveRows(Top + X * 8, Bottom + X * 8, NumOut - X, Out + X * 4);
}

void HalveRowsSrgb8(const FColor* Top, const FColor* Bottom, int64 NumOut, float* Out)
{
    static const FColumnTable Columns;
    const float* Table = Columns.Values;
    int64 X = 0;
    for (; X + 2 <= NumOut; X += 2)
    {
        const FColor* T = Top + X * 2;
        const FColor* B = Bottom + X * 2;
        _mm256_storeu_ps(Out + X * 4,
                         AverageColumnPairs(DecodeColumns(Table, T, B), DecodeColumns(Table, T + 2, B + 2)));
    }
    Scalar::HalveRowsSrgb8(Top + X * 2, Bottom + X * 2, NumOut - X, Out + X * 4);
}
} // namespace Pixmill::Companion::Private::Avx2
