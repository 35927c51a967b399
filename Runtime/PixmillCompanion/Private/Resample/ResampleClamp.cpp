// Clamping resampled values to their source's range: the range found once per call, the clamp
// applied to floats or to encoded sRGB texels, order-free per element (same bits for every split).
#include "ResampleClamp.h"

#include "ResampleKernels.h"
#include "ResamplePasses.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Pixmill::Companion::Private
{
// Samples the kernel on its positive side only, which is enough because the kernels that reach the
// loop are even. A cubic with B = 0 and C = 0.5 gives -0.0625 at X = 1.5, so it returns true.
bool HasNegativeLobes(const FResampleFilter& Filter)
{
    if (Filter.Kind == EResampleFilterKind::Box || Filter.Kind == EResampleFilterKind::Triangle)
    {
        return false;
    }
    // The lobes are at least a quarter of a pixel wide at scale 1: 1/64 steps cannot miss one.
    const double Radius = ResampleFilterRadius(Filter);
    for (double X = 1.0 / 64.0; X < Radius; X += 1.0 / 64.0)
    {
        if (EvaluateResampleFilter(Filter, X) < 0.0)
        {
            return true;
        }
    }
    return false;
}

FClampRange FindClampRange(const FImageView& Source, const FResampleOptions& Options)
{
    FClampRange Range;
    // The alpha filter counts only when it is in use. Returning the default, inactive range here
    // also spares a scan of the whole source.
    if (!Options.bClampToSourceRange ||
        !(HasNegativeLobes(Options.Filter) || (Options.bSeparateAlphaFilter && HasNegativeLobes(Options.AlphaFilter))))
    {
        return Range;
    }
    // Minima, maxima and NaN flags commute, so the pieces may finish in any order.
    std::mutex Mutex;
    // Infinities are the neutral start: the first number found replaces them. A channel of nothing
    // but NaN keeps them, and its bNaN flag then stops it from being clamped.
    float Mins[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
    float Maxs[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
    bool bNaN[4] = {false, false, false, false};
    // Called once per piece with that piece's own results, so the lock is taken once per piece and
    // not for each pixel.
    const auto Merge = [&](const float* Low, const float* High, const bool* bPieceNaN) {
        std::lock_guard Lock(Mutex);
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            Mins[Channel] = std::min(Mins[Channel], Low[Channel]);
            Maxs[Channel] = std::max(Maxs[Channel], High[Channel]);
            bNaN[Channel] = bNaN[Channel] || bPieceNaN[Channel];
        }
    };
    const int64 NumPixels = Source.GetNumPixels();
    if (Source.Format == ERawImageFormat::BGRA8)
    {
        // Codes decode in order, so the extreme codes decode to the extreme values.
        const FColor* Texels = static_cast<const FColor*>(Source.RawData);
        ParallelRanges(NumPixels, 1 << 18, [&](int64 Begin, int64 End) {
            // Low starts at the highest code and High at the lowest, so the first texel sets both.
            FColor Low(255, 255, 255, 255);
            FColor High(0, 0, 0, 0);
            for (int64 Pixel = Begin; Pixel < End; ++Pixel)
            {
                const FColor Texel = Texels[Pixel];
                Low = FColor(std::min(Low.R, Texel.R), std::min(Low.G, Texel.G), std::min(Low.B, Texel.B),
                             std::min(Low.A, Texel.A));
                High = FColor(std::max(High.R, Texel.R), std::max(High.G, Texel.G), std::max(High.B, Texel.B),
                              std::max(High.A, Texel.A));
            }
            // Only two texels per piece are decoded instead of all of them. Floats 0 to 3 of
            // Decoded are the minima and 4 to 7 the maxima.
            const FColor Ends[2] = {Low, High};
            float Decoded[8];
            GetResampleKernels().DecodeSrgb8(Ends, 2, Decoded);
            const bool bNone[4] = {false, false, false, false};
            Merge(Decoded, Decoded + 4, bNone);
        });
    }
    else
    {
        // Everything that is not BGRA8 is read as four floats per pixel, so the caller must
        // convert other formats first.
        const float* Floats = static_cast<const float*>(Source.RawData);
        ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
            float Low[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
            float High[4] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY};
            bool bPieceNaN[4] = {false, false, false, false};
            for (int64 Pixel = Begin; Pixel < End; ++Pixel)
            {
                for (int32 Channel = 0; Channel < 4; ++Channel)
                {
                    const float Value = Floats[Pixel * 4 + Channel];
                    // NaN needs a flag of its own: both comparisons below are false for it, so it
                    // would leave no trace in Low or High.
                    bPieceNaN[Channel] = bPieceNaN[Channel] || std::isnan(Value);
                    Low[Channel] = Value < Low[Channel] ? Value : Low[Channel];
                    High[Channel] = Value > High[Channel] ? Value : High[Channel];
                }
            }
            Merge(Low, High, bPieceNaN);
        });
    }
    for (int32 Channel = 0; Channel < 4; ++Channel)
    {
        // A channel running from 0.02 to 0.9 is clamped to those bounds; one from -1 to 1 is not.
        // Min and Max are filled in either way, so they mean something only where bChannel is set.
        Range.bChannel[Channel] = Mins[Channel] >= 0.0f && !bNaN[Channel];
        Range.Min[Channel] = Mins[Channel];
        Range.Max[Channel] = Maxs[Channel];
        Range.bActive = Range.bActive || Range.bChannel[Channel];
    }
    return Range;
}

void ClampFloats(float* Floats, int64 NumPixels, const FClampRange& Range)
{
    if (!Range.bActive)
    {
        return;
    }
    ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
        for (int64 Pixel = Begin; Pixel < End; ++Pixel)
        {
            float* Texel = Floats + Pixel * 4;
            for (int32 Channel = 0; Channel < 4; ++Channel)
            {
                if (!Range.bChannel[Channel])
                {
                    continue;
                }
                float& Value = Texel[Channel];
                // NaN fails both comparisons and falls through to itself. With bounds 0.1 and 0.8,
                // -0.05 becomes 0.1, 0.93 becomes 0.8 and 0.5 is stored back unchanged.
                Value = Value < Range.Min[Channel]   ? Range.Min[Channel]
                        : Value > Range.Max[Channel] ? Range.Max[Channel]
                                                     : Value;
            }
        }
    });
}

void ClampSrgb8(FColor* Texels, int64 NumPixels, const FClampRange& Range)
{
    if (!Range.bActive)
    {
        return;
    }
    // The bounds through the encoder that wrote the texels; an unclamped channel gets 0 to 255.
    const FLinearColor Bounds[2] = {
        FLinearColor(Range.bChannel[0] ? Range.Min[0] : 0.0f, Range.bChannel[1] ? Range.Min[1] : 0.0f,
                     Range.bChannel[2] ? Range.Min[2] : 0.0f, Range.bChannel[3] ? Range.Min[3] : 0.0f),
        FLinearColor(Range.bChannel[0] ? Range.Max[0] : 1.0f, Range.bChannel[1] ? Range.Max[1] : 1.0f,
                     Range.bChannel[2] ? Range.Max[2] : 1.0f, Range.bChannel[3] ? Range.Max[3] : 1.0f)};
    FColor Encoded[2];
    // Both bounds are encoded once, before the parallel loop, which then compares plain bytes.
    ConvertFLinearColorsToFColorSRGB(Bounds, Encoded, 2);
    const FColor Low = Encoded[0];
    const FColor High = Encoded[1];
    // Changes the code in place. Bounds of 0 and 255 let every byte through, so the loop needs no
    // test of bChannel.
    const auto Keep = [](uint8& Code, uint8 Lowest, uint8 Highest) {
        Code = Code < Lowest ? Lowest : Code > Highest ? Highest : Code;
    };
    ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
        for (int64 Pixel = Begin; Pixel < End; ++Pixel)
        {
            FColor& Texel = Texels[Pixel];
            // Channels are matched by field name, so the B, G, R, A order in memory plays no part.
            Keep(Texel.R, Low.R, High.R);
            Keep(Texel.G, Low.G, High.G);
            Keep(Texel.B, Low.B, High.B);
            Keep(Texel.A, Low.A, High.A);
        }
    });
}
} // namespace Pixmill::Companion::Private
