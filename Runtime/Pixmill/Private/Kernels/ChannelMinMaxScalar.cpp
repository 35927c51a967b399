// The scalar reference of the channel minimum and maximum scan, and the choice of form.
#include "Kernels/ChannelMinMax.h"

namespace
{
float KeepIfLess(float Running, float Value)
{
    return Running < Value ? Running : Value;
}
float KeepIfGreater(float Running, float Value)
{
    return Running > Value ? Running : Value;
}
} // namespace

void Pixmill::Private::Kernels::Scalar::ScanChannelMinMax(const FLinearColor* Pixels, int64 NumPixels,
                                                          FLinearColor& OutMin, FLinearColor& OutMax)
{
    FLinearColor Min = Pixels[0];
    FLinearColor Max = Pixels[0];
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        const FLinearColor& Pixel = Pixels[Index];
        Min = FLinearColor(KeepIfLess(Min.R, Pixel.R), KeepIfLess(Min.G, Pixel.G), KeepIfLess(Min.B, Pixel.B),
                           KeepIfLess(Min.A, Pixel.A));
        Max = FLinearColor(KeepIfGreater(Max.R, Pixel.R), KeepIfGreater(Max.G, Pixel.G), KeepIfGreater(Max.B, Pixel.B),
                           KeepIfGreater(Max.A, Pixel.A));
    }
    OutMin = Min;
    OutMax = Max;
}

Pixmill::Private::Kernels::FChannelMinMaxScan Pixmill::Private::Kernels::GetChannelMinMaxScan(Orv::Core::ESimdForm Form)
{
#if PIXMILL_WITH_SIMD
    if (Form >= Orv::Core::ESimdForm::Avx2)
    {
        return &Avx2::ScanChannelMinMax;
    }
#else
    (void)Form;
#endif
    return &Scalar::ScanChannelMinMax;
}
