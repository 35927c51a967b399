// The bilinear row on vectors: two destination pixels to a register, each lane group one pixel's
// four channels. Every channel goes through the scalar reference's products and additions in its
// order, so the bits are the same; the weights (1 - fy)(1 - fx), fy(1 - fx), (1 - fy) fx, fy fx
// come from one multiplication of (1 - fy, fy, 1 - fy, fy) by the column's (1 - fx, 1 - fx, fx, fx).
//
// Internal linkage and intrinsics only: no inline helper of a shared header is compiled here.
#include "Kernels/BilinearRow.h"

#include <immintrin.h>

namespace Pixmill::Private::Kernels::Avx2
{
namespace
{
const float* Pixel(const FLinearColor* Row, int64 Index)
{
    return reinterpret_cast<const float*>(Row + Index);
}

// The pixel at Index of Row for the low lanes and at HighIndex for the high lanes.
__m256 LoadPair(const FLinearColor* Row, int64 Index, int64 HighIndex)
{
    return _mm256_loadu2_m128(Pixel(Row, HighIndex), Pixel(Row, Index));
}

template <typename FVector, typename FMul, typename FAdd>
FVector Blend(FVector P00, FVector P01, FVector P10, FVector P11, FVector W00, FVector W01, FVector W10, FVector W11,
              FMul Mul, FAdd Add)
{
    return Add(Add(Add(Mul(P00, W00), Mul(P01, W01)), Mul(P10, W10)), Mul(P11, W11));
}

template <bool bStream>
void Row(const FLinearColor* Row0, const FLinearColor* Row1, const FBilinearColumn* Columns, int64 NumColumns, float Fy,
         FLinearColor* DestRow)
{
    const float OneMinusFy = 1.0f - Fy;
    const __m256 RowWeights = _mm256_setr_ps(OneMinusFy, Fy, OneMinusFy, Fy, OneMinusFy, Fy, OneMinusFy, Fy);
    float* const Out = reinterpret_cast<float*>(DestRow);
    int64 Column = 0;
    for (; Column + 2 <= NumColumns; Column += 2)
    {
        const FBilinearColumn& Tap0 = Columns[Column];
        const FBilinearColumn& Tap1 = Columns[Column + 1];
        const __m256 ColumnWeights = _mm256_loadu2_m128(Tap1.Weights, Tap0.Weights);
        const __m256 Weights = _mm256_mul_ps(RowWeights, ColumnWeights);
        const __m256 Sum = Blend(
            LoadPair(Row0, Tap0.Lower, Tap1.Lower), LoadPair(Row1, Tap0.Lower, Tap1.Lower),
            LoadPair(Row0, Tap0.Upper, Tap1.Upper), LoadPair(Row1, Tap0.Upper, Tap1.Upper),
            _mm256_permute_ps(Weights, 0x00), _mm256_permute_ps(Weights, 0x55), _mm256_permute_ps(Weights, 0xAA),
            _mm256_permute_ps(Weights, 0xFF), [](__m256 A, __m256 B) { return _mm256_mul_ps(A, B); },
            [](__m256 A, __m256 B) { return _mm256_add_ps(A, B); });
        if constexpr (bStream)
        {
            _mm256_stream_ps(Out + 4 * Column, Sum);
        }
        else
        {
            _mm256_storeu_ps(Out + 4 * Column, Sum);
        }
    }
    if (Column < NumColumns)
    {
        const FBilinearColumn& Tap = Columns[Column];
        const __m128 Weights = _mm_mul_ps(_mm256_castps256_ps128(RowWeights), _mm_load_ps(Tap.Weights));
        const __m128 Sum = Blend(
            _mm_loadu_ps(Pixel(Row0, Tap.Lower)), _mm_loadu_ps(Pixel(Row1, Tap.Lower)),
            _mm_loadu_ps(Pixel(Row0, Tap.Upper)), _mm_loadu_ps(Pixel(Row1, Tap.Upper)), _mm_permute_ps(Weights, 0x00),
            _mm_permute_ps(Weights, 0x55), _mm_permute_ps(Weights, 0xAA), _mm_permute_ps(Weights, 0xFF),
            [](__m128 A, __m128 B) { return _mm_mul_ps(A, B); }, [](__m128 A, __m128 B) { return _mm_add_ps(A, B); });
        if constexpr (bStream)
        {
            _mm_stream_ps(Out + 4 * Column, Sum);
        }
        else
        {
            _mm_storeu_ps(Out + 4 * Column, Sum);
        }
    }
}
} // namespace

void ResampleBilinearRow(const FLinearColor* Row0, const FLinearColor* Row1, const FBilinearColumn* Columns,
                         int64 NumColumns, float Fy, FLinearColor* DestRow, bool bStream)
{
    if (bStream)
    {
        Row<true>(Row0, Row1, Columns, NumColumns, Fy, DestRow);
    }
    else
    {
        Row<false>(Row0, Row1, Columns, NumColumns, Fy, DestRow);
    }
}
} // namespace Pixmill::Private::Kernels::Avx2
