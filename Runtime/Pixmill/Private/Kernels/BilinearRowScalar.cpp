// The scalar reference of the bilinear row, and the choice of form.
#include "Kernels/BilinearRow.h"

#if PIXMILL_WITH_SIMD
#include <emmintrin.h>
#endif

// Computes one destination row in plain float arithmetic and hands callers either this form or the
// vector one as a function pointer. Each column's prepared entry supplies two source indices and
// the horizontal weights, which are combined with the row's vertical fraction. The order of
// products and additions must stay as written: the vector form repeats it, and regrouping would
// change the rounding.
void Pixmill::Private::Kernels::Scalar::ResampleBilinearRow(const FLinearColor* Row0, const FLinearColor* Row1,
                                                            const FBilinearColumn* Columns, int64 NumColumns, float Fy,
                                                            FLinearColor* DestRow, bool /*bStream*/)
{
    const float OneMinusFy = 1.0f - Fy;
    for (int64 Column = 0; Column < NumColumns; ++Column)
    {
        const FBilinearColumn& Tap = Columns[Column];
        const float OneMinusFx = Tap.Weights[0];
        const float Fx = Tap.Weights[2];
        const float W00 = OneMinusFy * OneMinusFx;
        const float W01 = Fy * OneMinusFx;
        const float W10 = OneMinusFy * Fx;
        const float W11 = Fy * Fx;
        const FLinearColor& P00 = Row0[Tap.Lower];
        const FLinearColor& P01 = Row1[Tap.Lower];
        const FLinearColor& P10 = Row0[Tap.Upper];
        const FLinearColor& P11 = Row1[Tap.Upper];
        // With Fx = 0.25 and Fy = 0.5 the weights are 0.375, 0.375, 0.125 and 0.125. A zero weight
        // still multiplies its pixel, so a NaN or infinity there turns the result into NaN.
        DestRow[Column] = FLinearColor(((P00.R * W00 + P01.R * W01) + P10.R * W10) + P11.R * W11,
                                       ((P00.G * W00 + P01.G * W01) + P10.G * W10) + P11.G * W11,
                                       ((P00.B * W00 + P01.B * W01) + P10.B * W10) + P11.B * W11,
                                       ((P00.A * W00 + P01.A * W01) + P10.A * W10) + P11.A * W11);
    }
}

Pixmill::Private::Kernels::FBilinearRow Pixmill::Private::Kernels::GetBilinearRow(Orv::Core::ESimdForm Form)
{
#if PIXMILL_WITH_SIMD
    if (Form >= Orv::Core::ESimdForm::Avx2)
    {
        return &Avx2::ResampleBilinearRow;
    }
#else
    (void)Form;
#endif
    return &Scalar::ResampleBilinearRow;
}

void Pixmill::Private::Kernels::FenceStreamingStores()
{
#if PIXMILL_WITH_SIMD
    _mm_sfence();
#endif
}
