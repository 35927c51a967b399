// The scalar reference of the channel minimum and maximum scan, the join of runs, and the choice
// of form.
#include "Kernels/ChannelMinMax.h"

namespace
{
using Pixmill::Private::Kernels::FChannelMinMaxRun;

// Scans a run of pixels for each channel's minimum, maximum and NaN flag, and joins the results of
// consecutive runs into what one scan over all their pixels would give. Both paths go through the
// same two comparisons, so they agree on NaN and on signed zeros.
float KeepIfLess(float Running, float Value)
{
    // Any comparison with a NaN is false, which selects Value; swapping the operands would keep a
    // NaN in Running for good.
    return Running < Value ? Running : Value;
}
float KeepIfGreater(float Running, float Value)
{
    return Running > Value ? Running : Value;
}

uint32 NaNChannelsOf(const FLinearColor& Pixel)
{
    // Only a NaN differs from itself, so this test relies on strict IEEE comparisons.
    return (Pixel.R != Pixel.R ? 1u : 0u) | (Pixel.G != Pixel.G ? 2u : 0u) | (Pixel.B != Pixel.B ? 4u : 0u) |
           (Pixel.A != Pixel.A ? 8u : 0u);
}

// The earlier run's value continued by the later run's, in one channel.
float JoinChannel(float Earlier, float Later, bool bLaterHadNaN, float (*Keep)(float, float))
{
    // A NaN in the later run cut off everything before it. For a minimum of 1 followed by pixels
    // 5, NaN, 3, one scan ends at 3, and so does Later, whereas Keep would wrongly return 1.
    return bLaterHadNaN ? Later : Keep(Earlier, Later);
}
} // namespace

FChannelMinMaxRun Pixmill::Private::Kernels::Scalar::ScanChannelMinMax(const FLinearColor* Pixels, int64 NumPixels)
{
    FLinearColor Min = Pixels[0];
    FLinearColor Max = Pixels[0];
    uint32 NaNChannels = 0;
    // Starting at 0 leaves both running values unchanged but is needed to record a NaN in the
    // first pixel.
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        const FLinearColor& Pixel = Pixels[Index];
        Min = FLinearColor(KeepIfLess(Min.R, Pixel.R), KeepIfLess(Min.G, Pixel.G), KeepIfLess(Min.B, Pixel.B),
                           KeepIfLess(Min.A, Pixel.A));
        Max = FLinearColor(KeepIfGreater(Max.R, Pixel.R), KeepIfGreater(Max.G, Pixel.G), KeepIfGreater(Max.B, Pixel.B),
                           KeepIfGreater(Max.A, Pixel.A));
        NaNChannels |= NaNChannelsOf(Pixel);
    }
    return {Min, Max, NaNChannels};
}

void Pixmill::Private::Kernels::JoinChannelMinMax(FChannelMinMaxRun& Running, const FChannelMinMaxRun& Later)
{
    // Only the later run's flags matter here, since the earlier run's NaNs have already shaped its
    // running values. The join is therefore not symmetric, and runs must be joined in pixel order.
    const uint32 NaNs = Later.NaNChannels;
    Running.Min = FLinearColor(JoinChannel(Running.Min.R, Later.Min.R, (NaNs & 1) != 0, KeepIfLess),
                               JoinChannel(Running.Min.G, Later.Min.G, (NaNs & 2) != 0, KeepIfLess),
                               JoinChannel(Running.Min.B, Later.Min.B, (NaNs & 4) != 0, KeepIfLess),
                               JoinChannel(Running.Min.A, Later.Min.A, (NaNs & 8) != 0, KeepIfLess));
    Running.Max = FLinearColor(JoinChannel(Running.Max.R, Later.Max.R, (NaNs & 1) != 0, KeepIfGreater),
                               JoinChannel(Running.Max.G, Later.Max.G, (NaNs & 2) != 0, KeepIfGreater),
                               JoinChannel(Running.Max.B, Later.Max.B, (NaNs & 4) != 0, KeepIfGreater),
                               JoinChannel(Running.Max.A, Later.Max.A, (NaNs & 8) != 0, KeepIfGreater));
    Running.NaNChannels |= NaNs;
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
