// Resample: the checks, the memory estimate, and the road from the source through the passes to
// the destination format.
#include "Resample.h"

#include "RawFormatTable.h"
#include "ResampleClamp.h"
#include "ResamplePasses.h"

#include <algorithm>
#include <limits>

namespace Pixmill::Companion::Private
{
namespace
{
// __builtin_mul_overflow reports a product that does not fit, and the result is then pinned to the
// largest uint64. A wrapped product could look small and slip under the memory budget; a pinned
// one stays above any lower budget. 2^63 times 2 would wrap to 0 but gives 2^64 - 1 here.
uint64 SaturatingMul(uint64 A, uint64 B)
{
    uint64 Product = 0;
    return __builtin_mul_overflow(A, B, &Product) ? std::numeric_limits<uint64>::max() : Product;
}

// Once one operand is already pinned at the maximum, adding more keeps it there, so an overflow
// early in a plan survives to the budget test.
uint64 SaturatingAdd(uint64 A, uint64 B)
{
    uint64 Sum = 0;
    return __builtin_add_overflow(A, B, &Sum) ? std::numeric_limits<uint64>::max() : Sum;
}

// Bytes of four 4-byte floats per pixel: 1920 x 1080 x 1 gives 33,177,600. The sizes must not be
// negative, because the casts to uint64 would turn them into huge numbers.
uint64 FloatBytes(int32 SizeX, int32 SizeY, int32 NumSlices)
{
    return SaturatingMul(SaturatingMul(SaturatingMul(uint64(SizeX), uint64(SizeY)), uint64(NumSlices)), 16);
}

bool IsSrgb8(ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    return Format == ERawImageFormat::BGRA8 && Gamma == EGammaSpace::sRGB;
}

// What a call does, decided from descriptions alone, so that the estimate and the work agree.
struct FPlan
{
    EResampleError Error = EResampleError::None;
    bool bVolume = false;        // depth is filtered too
    bool bConvertSource = false; // the library converts the source to RGBA32F first
    bool bDirect = false;        // the 2D pass writes the destination itself
    uint64 Bytes = 0;
};

FPlan MakePlan(const FImageInfo& Source, int32 DestSizeX, int32 DestSizeY, int32 DestNumSlices,
               ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace, const FResampleOptions& Options)
{
    FPlan Plan;
    // The order matters: the sizes are known to be at least 1 before FloatBytes casts them. The
    // last test keeps the source's size as RGBA32F within int64, in which image sizes are counted.
    if (!Source.IsImageInfoValid() || Source.SizeX < 1 || Source.SizeY < 1 || Source.NumSlices < 1 ||
        Source.GetImageSizeBytes() < 0 || FloatBytes(Source.SizeX, Source.SizeY, Source.NumSlices) > uint64(INT64_MAX))
    {
        Plan.Error = EResampleError::InvalidSource;
        return Plan;
    }
    const FImageInfo Dest(DestSizeX, DestSizeY, DestNumSlices, DestFormat, DestGammaSpace);
    if (DestSizeX < 1 || DestSizeY < 1 || DestNumSlices < 1 || !Dest.IsImageInfoValid() || Dest.GetImageSizeBytes() < 0)
    {
        Plan.Error = EResampleError::InvalidDestination;
        return Plan;
    }
    // Equal slice counts mean that each slice is filtered on its own in 2D; only a change of count
    // brings in the depth pass.
    Plan.bVolume = DestNumSlices != Source.NumSlices;
    Plan.bConvertSource = !CanPassRead(Source);
    // The 2D pass may write the destination only when nothing has to follow it in floats: no depth
    // pass, no alpha from a second road, and a format that the pass can write.
    Plan.bDirect = !Plan.bVolume && !Options.bSeparateAlphaFilter &&
                   (DestFormat == ERawImageFormat::RGBA32F || IsSrgb8(DestFormat, DestGammaSpace));

    // What the passes will read, which after a conversion is the RGBA32F copy and not the caller's
    // format.
    const FImageInfo PassSource = Plan.bConvertSource ? FImageInfo(Source.SizeX, Source.SizeY, Source.NumSlices,
                                                                   ERawImageFormat::RGBA32F, EGammaSpace::Linear)
                                                      : Source;
    uint64 Bytes = uint64(Dest.GetImageSizeBytes());
    if (Plan.bConvertSource)
    {
        // The converted copy stays alive beside the destination for the whole call, so it is added
        // to it.
        Bytes = SaturatingAdd(Bytes, FloatBytes(Source.SizeX, Source.SizeY, Source.NumSlices));
    }
    // One colour road, and one more for alpha when it has a filter of its own.
    const int32 NumRoads = Options.bSeparateAlphaFilter ? 2 : 1;
    for (int32 Road = 0; Road < NumRoads; ++Road)
    {
        const FResampleFilter& Filter = Road == 0 ? Options.Filter : Options.AlphaFilter;
        // The second road is run for its alpha alone, which needs no weighting of colour, hence
        // Straight. Resample passes the same value.
        const EResampleAlpha Alpha = Road == 0 ? Options.Alpha : EResampleAlpha::Straight;
        Bytes = SaturatingAdd(Bytes, EstimatePass2DBytes(PassSource, DestSizeX, DestSizeY, Filter, Alpha,
                                                         Plan.bDirect && IsSrgb8(DestFormat, DestGammaSpace), false));
        if (!Plan.bDirect)
        {
            // The 2D pass leaves depth untouched, so its buffer has the destination's width and
            // height but still the source's slice count.
            Bytes = SaturatingAdd(Bytes, FloatBytes(DestSizeX, DestSizeY, Source.NumSlices));
        }
        if (Plan.bVolume)
        {
            // The depth pass reads the 2D buffer while it writes this one, so both count. Roads
            // are summed too, although a volume's first 2D buffer is freed before the second road
            // starts; this part is an upper bound.
            Bytes = SaturatingAdd(Bytes, FloatBytes(DestSizeX, DestSizeY, DestNumSlices));
            Bytes = SaturatingAdd(Bytes, SaturatingMul(EstimateNumTaps(Filter, Source.NumSlices, DestNumSlices), 8));
        }
    }
    Plan.Bytes = Bytes;
    // A plan that needs exactly the budget passes. Bytes is stored before this test, so the figure
    // is there even when the plan is refused.
    if (Bytes > Options.MemoryBudget)
    {
        Plan.Error = EResampleError::OverMemoryBudget;
    }
    return Plan;
}

// Source (readable by the passes) to floats of DestSizeX x DestSizeY x DestNumSlices: the 2D
// pass, then the depth pass for a volume; colour divided by alpha at the very end.
FFloatBuffer ResampleToFloats(const FImageView& Source, int32 DestSizeX, int32 DestSizeY, int32 DestNumSlices,
                              const FResampleFilter& Filter, EResampleAlpha Alpha, const FResampleOptions& Options)
{
    const FAxisWeights X = BuildAxisWeights(Filter, Source.SizeX, DestSizeX, Options.EdgeX);
    const FAxisWeights Y = BuildAxisWeights(Filter, Source.SizeY, DestSizeY, Options.EdgeY);
    // Must stay the same test as bVolume in MakePlan, or the buffers made here no longer match the
    // estimate.
    const bool bVolume = DestNumSlices != Source.NumSlices;
    // The cast comes first so that the product is made in 64 bits: 32768 x 32768 x 4 is 2^32, too
    // large for int32.
    const int64 SliceFloats = int64(DestSizeX) * DestSizeY * 4;
    FFloatBuffer Flat(SliceFloats * Source.NumSlices);
    FPassTarget Target;
    Target.Floats = Flat.GetData();
    // Depth must average colour still multiplied by alpha. If each slice were divided first, the
    // colour of a fully transparent slice would count as much as that of an opaque one.
    Target.bKeepPremultiplied = bVolume;
    RunPass2D(FPassSource{Source, false}, X, Y, Alpha, Target);
    if (!bVolume)
    {
        return Flat;
    }
    const FAxisWeights Z = BuildAxisWeights(Filter, Source.NumSlices, DestNumSlices, Options.EdgeZ);
    FFloatBuffer Deep(SliceFloats * DestNumSlices);
    RunPassZ(Flat.GetData(), Z, SliceFloats, Deep.GetData());
    // Only Weighted multiplied colour by alpha; dividing Straight colour here would change it.
    if (Alpha == EResampleAlpha::Weighted)
    {
        UnpremultiplyPixels(Deep.GetData(), int64(DestSizeX) * DestSizeY * DestNumSlices);
    }
    return Deep;
}
} // namespace
} // namespace Pixmill::Companion::Private

// Runs the same MakePlan as Resample, with a budget that no sum can exceed, and returns 0 for an
// invalid source or destination. There is no gamma parameter, so a format that carries gamma is
// planned as sRGB, which lets BGRA8 take the direct road.
uint64 Pixmill::Companion::EstimateResampleMemory(const FImageInfo& Source, int32 DestSizeX, int32 DestSizeY,
                                                  int32 DestNumSlices, ERawImageFormat::Type DestFormat,
                                                  const FResampleOptions& Options)
{
    const EGammaSpace Gamma = Pixmill::Private::CarriesGamma(DestFormat) ? EGammaSpace::sRGB : EGammaSpace::Linear;
    FResampleOptions Unlimited = Options;
    Unlimited.MemoryBudget = std::numeric_limits<uint64>::max();
    return Private::MakePlan(Source, DestSizeX, DestSizeY, DestNumSlices, DestFormat, Gamma, Unlimited).Bytes;
}

Pixmill::Companion::EResampleError Pixmill::Companion::Resample(const FImageView& InSource, FImage& Dest,
                                                                int32 DestSizeX, int32 DestSizeY, int32 DestNumSlices,
                                                                ERawImageFormat::Type DestFormat,
                                                                EGammaSpace DestGammaSpace,
                                                                const FResampleOptions& Options)
{
    using namespace Private;
    // Dest is emptied before any check, so every error return leaves an empty image. InSource must
    // therefore not view Dest's own pixels.
    Dest = FImage();
    const FPlan Plan = MakePlan(InSource, DestSizeX, DestSizeY, DestNumSlices, DestFormat, DestGammaSpace, Options);
    if (Plan.Error != EResampleError::None)
    {
        return Plan.Error;
    }
    // MakePlan sees only the description, so missing pixels have to be caught here.
    if (InSource.RawData == nullptr)
    {
        return EResampleError::InvalidSource;
    }
    // Declared outside the branch because Source goes on viewing its pixels until the end of the
    // call.
    FImage Converted;
    FImageView Source = InSource;
    if (Plan.bConvertSource)
    {
        InSource.CopyTo(Converted, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        Source = FImageView(Converted);
    }
    Dest.Init(DestSizeX, DestSizeY, DestNumSlices, DestFormat, DestGammaSpace);
    // Taken after the conversion, since FindClampRange reads only the two formats that the passes
    // read.
    const FClampRange Range = FindClampRange(Source, Options);
    if (Plan.bDirect)
    {
        const FAxisWeights X = BuildAxisWeights(Options.Filter, Source.SizeX, DestSizeX, Options.EdgeX);
        const FAxisWeights Y = BuildAxisWeights(Options.Filter, Source.SizeY, DestSizeY, Options.EdgeY);
        FPassTarget Target;
        // One of the two pointers is set and the other stays null; the clamp below picks its form
        // by that. bDirect has already ruled out other formats.
        if (DestFormat == ERawImageFormat::RGBA32F)
        {
            Target.Floats = reinterpret_cast<float*>(Dest.RawData.GetData());
        }
        else
        {
            Target.Srgb8 = reinterpret_cast<FColor*>(Dest.RawData.GetData());
        }
        RunPass2D(FPassSource{Source, false}, X, Y, Options.Alpha, Target);
        if (Target.Floats != nullptr)
        {
            ClampFloats(Target.Floats, Dest.GetNumPixels(), Range);
        }
        else
        {
            ClampSrgb8(Target.Srgb8, Dest.GetNumPixels(), Range);
        }
        return EResampleError::None;
    }
    FFloatBuffer Result =
        ResampleToFloats(Source, DestSizeX, DestSizeY, DestNumSlices, Options.Filter, Options.Alpha, Options);
    if (Options.bSeparateAlphaFilter)
    {
        const FFloatBuffer Alpha = ResampleToFloats(Source, DestSizeX, DestSizeY, DestNumSlices, Options.AlphaFilter,
                                                    EResampleAlpha::Straight, Options);
        // Floats 3, 7, 11 and so on are the alphas. Both buffers have the same size, so one index
        // serves both. This comes before the clamp, so that the alpha of the second filter is
        // clamped too.
        for (int64 Index = 3; Index < Result.Num(); Index += 4)
        {
            Result[Index] = Alpha[Index];
        }
    }
    // The bounds are linear values, so the clamp has to come before the encoding.
    ClampFloats(Result.GetData(), Dest.GetNumPixels(), Range);
    EncodeFloats(Result.GetData(), Dest);
    return EResampleError::None;
}
