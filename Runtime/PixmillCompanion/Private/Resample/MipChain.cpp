// Mip chains: levels filtered from the level above or from level 0, with alpha coverage kept and
// normals renormalised on the way out. The level each next one is filtered from stays in float,
// colour still weighted by alpha, so nothing is quantised or post-processed twice.
#include "MipChain.h"

#include "MipChainBox.h"
#include "ResampleClamp.h"
#include "ResamplePasses.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace Pixmill::Companion::Private
{
namespace
{
uint64 SaturatingAdd(uint64 A, uint64 B)
{
    uint64 Sum = 0;
    return __builtin_add_overflow(A, B, &Sum) ? std::numeric_limits<uint64>::max() : Sum;
}

struct FLevelSize
{
    int32 SizeX;
    int32 SizeY;
    int32 NumSlices; // depth for a volume, the slice count otherwise
};

FLevelSize LevelSize(const FImageInfo& Level0, bool bVolume, int32 Level)
{
    const auto Halved = [Level](int32 Size) { return std::max(1, Size >> std::min(Level, 30)); };
    return {Halved(Level0.SizeX), Halved(Level0.SizeY), bVolume ? Halved(Level0.NumSlices) : Level0.NumSlices};
}

int32 NumLevelsWanted(const FImageInfo& Level0, bool bVolume, const FMipChainOptions& Options)
{
    const int32 Full = ComputeNumMips(Level0.SizeX, Level0.SizeY, bVolume ? Level0.NumSlices : 1);
    return Options.NumMips > 0 ? std::min(Options.NumMips, Full) : Full;
}

// The filtered level into Floats (colour weighted by alpha when the options weight it) and, when
// Srgb8 is given, encoded there too, band by band while the floats are in cache. A volume's depth
// pass comes after every band, so Srgb8 must then be null.
void FilterLevel(const FPassSource& Source, const FLevelSize& Size, bool bVolume, const FResampleFilter& Filter,
                 EResampleAlpha Alpha, const FResampleOptions& Options, float* Floats, FColor* Srgb8)
{
    const FAxisWeights X = BuildAxisWeights(Filter, Source.View.SizeX, Size.SizeX, Options.EdgeX);
    const FAxisWeights Y = BuildAxisWeights(Filter, Source.View.SizeY, Size.SizeY, Options.EdgeY);
    const bool bDepthPass = bVolume && Size.NumSlices != Source.View.NumSlices;
    const int64 SliceFloats = int64(Size.SizeX) * Size.SizeY * 4;
    FFloatBuffer Flat;
    FPassTarget Target;
    Target.Floats = Floats;
    Target.Srgb8 = Srgb8;
    Target.bKeepPremultiplied = true;
    if (bDepthPass)
    {
        Flat.Reset(SliceFloats * Source.View.NumSlices);
        Target.Floats = Flat.GetData();
    }
    RunPass2D(Source, X, Y, Alpha, Target);
    if (bDepthPass)
    {
        const FAxisWeights Z = BuildAxisWeights(Filter, Source.View.NumSlices, Size.NumSlices, Options.EdgeZ);
        RunPassZ(Flat.GetData(), Z, SliceFloats, Floats);
    }
}

void CopyFloats(const float* From, float* To, int64 Num)
{
    ParallelRanges(Num, 1 << 18, [&](int64 Begin, int64 End) {
        std::memcpy(To + Begin, From + Begin, static_cast<size_t>(End - Begin) * sizeof(float));
    });
}

// Texels of Alpha[0, NumPixels) (every fourth float) whose alpha times Scale, at most 1, is at
// least Reference. Integer counts, so the split does not matter.
int64 CountPassing(const float* Pixels, int64 NumPixels, float Scale, float Reference)
{
    std::atomic<int64> Total{0};
    ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
        int64 Count = 0;
        for (int64 Pixel = Begin; Pixel < End; ++Pixel)
        {
            Count += std::min(Pixels[Pixel * 4 + 3] * Scale, 1.0f) >= Reference ? 1 : 0;
        }
        Total.fetch_add(Count, std::memory_order_relaxed);
    });
    return Total.load();
}

// The smallest scale whose coverage reaches Target (bAtLeast) or the largest whose coverage stays
// at or below it, by bisection: coverage grows with the scale.
float BisectScale(const TFunctionRef<double(float)>& Coverage, double Target, bool bAtLeast)
{
    float Low = 0.0f;
    float High = 1.0f;
    const auto Inside = [&](float Scale) { return bAtLeast ? Coverage(Scale) >= Target : Coverage(Scale) <= Target; };
    // Beyond the scale that lifts the smallest positive alpha past the reference nothing changes.
    while ((bAtLeast ? !Inside(High) : Inside(High)) && High < 65536.0f)
    {
        High *= 2.0f;
    }
    for (int32 Step = 0; Step < 24; ++Step)
    {
        const float Middle = 0.5f * (Low + High);
        if (bAtLeast == Inside(Middle))
        {
            High = Middle;
        }
        else
        {
            Low = Middle;
        }
    }
    return bAtLeast ? High : Low;
}

// Scales alpha so that the fraction of passing texels comes nearest to Target. When a range of
// scales meets it exactly, the one nearest 1 is taken, so a level that already keeps the
// coverage is left alone.
void PreserveCoverage(float* Pixels, int64 NumPixels, double Target, float Reference)
{
    const auto Coverage = [&](float Scale) {
        return double(CountPassing(Pixels, NumPixels, Scale, Reference)) / double(NumPixels);
    };
    const float Reaching = BisectScale(Coverage, Target, true);
    const float Staying = BisectScale(Coverage, Target, false);
    float Scale = 1.0f;
    if (Coverage(Reaching) == Target && Staying >= Reaching)
    {
        Scale = std::clamp(1.0f, Reaching, Staying);
    }
    else
    {
        const double ErrorReaching = std::fabs(Coverage(Reaching) - Target);
        const double ErrorStaying = std::fabs(Coverage(Staying) - Target);
        Scale = ErrorReaching < ErrorStaying ||
                        (ErrorReaching == ErrorStaying && std::fabs(Reaching - 1.0f) < std::fabs(Staying - 1.0f))
                    ? Reaching
                    : Staying;
    }
    if (Scale == 1.0f)
    {
        return;
    }
    ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
        for (int64 Pixel = Begin; Pixel < End; ++Pixel)
        {
            float& Alpha = Pixels[Pixel * 4 + 3];
            Alpha = std::min(Alpha * Scale, 1.0f);
        }
    });
}

void RenormaliseNormals(float* Pixels, int64 NumPixels, ENormalMapEncoding Encoding)
{
    const bool bUnsigned = Encoding == ENormalMapEncoding::Unsigned;
    ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
        for (int64 Pixel = Begin; Pixel < End; ++Pixel)
        {
            float* Normal = Pixels + Pixel * 4;
            float Vector[3];
            for (int32 Axis = 0; Axis < 3; ++Axis)
            {
                Vector[Axis] = bUnsigned ? Normal[Axis] * 2.0f - 1.0f : Normal[Axis];
            }
            const float Length = std::sqrt(Vector[0] * Vector[0] + Vector[1] * Vector[1] + Vector[2] * Vector[2]);
            if (!(Length > 0.0f) || !std::isfinite(Length))
            {
                // No direction survives the filter: the surface normal.
                Vector[0] = 0.0f;
                Vector[1] = 0.0f;
                Vector[2] = 1.0f;
            }
            else
            {
                for (float& Component : Vector)
                {
                    Component = Component / Length;
                }
            }
            for (int32 Axis = 0; Axis < 3; ++Axis)
            {
                Normal[Axis] = bUnsigned ? Vector[Axis] * 0.5f + 0.5f : Vector[Axis];
            }
        }
    });
}

// What a level gets after filtering: colour divided by alpha, alpha from its own filter, values
// kept within level 0's range, normals made unit, alpha scaled to keep coverage per element.
void PostProcess(float* Out, const float* SeparateAlpha, int64 NumPixels, int32 NumElements,
                 const std::vector<double>& TargetCoverage, const FMipChainOptions& Options, const FClampRange& Range)
{
    if (Options.Resample.Alpha == EResampleAlpha::Weighted)
    {
        UnpremultiplyPixels(Out, NumPixels);
    }
    if (SeparateAlpha != nullptr)
    {
        ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
            for (int64 Pixel = Begin; Pixel < End; ++Pixel)
            {
                Out[Pixel * 4 + 3] = SeparateAlpha[Pixel * 4 + 3];
            }
        });
    }
    ClampFloats(Out, NumPixels, Range);
    if (Options.NormalMap != ENormalMapEncoding::None)
    {
        RenormaliseNormals(Out, NumPixels, Options.NormalMap);
    }
    if (Options.bPreserveAlphaCoverage)
    {
        const int64 PerElement = NumPixels / NumElements;
        for (int32 Element = 0; Element < NumElements; ++Element)
        {
            PreserveCoverage(Out + Element * PerElement * 4, PerElement, TargetCoverage[static_cast<size_t>(Element)],
                             Options.AlphaCoverageReference);
        }
    }
}

// Floats for the source of level 1 on: the level itself when the passes read it, else converted.
FImageView ReadableLevel0(const FImageView& Level0, FImage& Storage)
{
    if (CanPassRead(Level0))
    {
        return Level0;
    }
    Level0.CopyTo(Storage, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    return FImageView(Storage);
}

FImageView NormalMapView(const FImageView& Level0, const FMipChainOptions& Options)
{
    // A normal map holds vectors, not light: its stored values are filtered as they are.
    FImageView View = Level0;
    if (Options.NormalMap != ENormalMapEncoding::None)
    {
        View.GammaSpace = EGammaSpace::Linear;
    }
    return View;
}
} // namespace
} // namespace Pixmill::Companion::Private

int32 Pixmill::Companion::ComputeNumMips(int32 SizeX, int32 SizeY, int32 SizeZ)
{
    int32 Largest = std::max({SizeX, SizeY, SizeZ, 1});
    int32 NumMips = 1;
    while (Largest > 1)
    {
        Largest >>= 1;
        ++NumMips;
    }
    return NumMips;
}

uint64 Pixmill::Companion::EstimateMipChainMemory(const FImageInfo& Level0, bool bVolume,
                                                  ERawImageFormat::Type OutFormat, const FMipChainOptions& Options)
{
    using namespace Private;
    if (!Level0.IsImageInfoValid() || Level0.SizeX < 1 || Level0.SizeY < 1 || Level0.NumSlices < 1)
    {
        return 0;
    }
    const int32 NumLevels = NumLevelsWanted(Level0, bVolume, Options);
    const FImageInfo Float0(Level0.SizeX, Level0.SizeY, Level0.NumSlices, ERawImageFormat::RGBA32F,
                            EGammaSpace::Linear);
    uint64 Bytes = CanPassRead(Level0) ? 0 : uint64(Float0.GetImageSizeBytes());
    uint64 Peak = 0;
    const int32 NumChains = Options.Resample.bSeparateAlphaFilter ? 2 : 1;
    for (int32 Level = 0; Level < NumLevels; ++Level)
    {
        const FLevelSize Size = LevelSize(Level0, bVolume, Level);
        const FImageInfo Out(Size.SizeX, Size.SizeY, Size.NumSlices, OutFormat, EGammaSpace::Linear);
        Bytes = SaturatingAdd(Bytes, uint64(std::max<int64>(Out.GetImageSizeBytes(), 0)));
        if (Level == 0)
        {
            continue;
        }
        // The level above in float, this level in float twice (kept and post-processed), the
        // flat stage of a volume, and the pass's temporaries; per chain.
        const FLevelSize Above = LevelSize(Level0, bVolume, Level - 1);
        const FImageInfo From =
            Options.Source == EMipSource::Level0
                ? Float0
                : FImageInfo(Above.SizeX, Above.SizeY, Above.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        const uint64 Here =
            uint64(FImageInfo(Size.SizeX, Size.SizeY, Size.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear)
                       .GetImageSizeBytes());
        const uint64 Flat =
            uint64(FImageInfo(Size.SizeX, Size.SizeY, From.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear)
                       .GetImageSizeBytes());
        uint64 Working = SaturatingAdd(Here * 2, Flat);
        Working = SaturatingAdd(Working, Options.Source == EMipSource::Level0 ? 0 : uint64(From.GetImageSizeBytes()));
        Working = SaturatingAdd(Working, EstimatePass2DBytes(From, Size.SizeX, Size.SizeY, Options.Resample.Filter,
                                                             Options.Resample.Alpha, false, false));
        Peak = std::max(Peak, Working * uint64(NumChains));
    }
    return SaturatingAdd(Bytes, Peak);
}

Pixmill::Companion::EResampleError Pixmill::Companion::GenerateMipChain(const FImageView& InLevel0, bool bVolume,
                                                                        ERawImageFormat::Type OutFormat,
                                                                        EGammaSpace OutGammaSpace,
                                                                        const FMipChainOptions& Options,
                                                                        std::vector<FImage>& OutMips)
{
    using namespace Private;
    // The images a previous chain left are filled again where their sizes fit: their pages are
    // already mapped, where new ones would be zeroed by the kernel first. An error leaves none.
    std::vector<FImage> Reused;
    Reused.swap(OutMips);
    const FImageView Level0 = NormalMapView(InLevel0, Options);
    if (!Level0.IsImageInfoValid() || Level0.SizeX < 1 || Level0.SizeY < 1 || Level0.NumSlices < 1 ||
        Level0.GetImageSizeBytes() < 0 || Level0.RawData == nullptr)
    {
        return EResampleError::InvalidSource;
    }
    if (!FImageInfo(1, 1, 1, OutFormat, OutGammaSpace).IsImageInfoValid())
    {
        return EResampleError::InvalidDestination;
    }
    if (EstimateMipChainMemory(Level0, bVolume, OutFormat, Options) > Options.Resample.MemoryBudget)
    {
        return EResampleError::OverMemoryBudget;
    }
    const FResampleOptions& Resample = Options.Resample;
    const int32 NumLevels = NumLevelsWanted(Level0, bVolume, Options);
    OutMips.swap(Reused);
    OutMips.resize(static_cast<size_t>(NumLevels));
    // Without post-processing a level is written by the pass itself: its floats straight into an
    // RGBA32F mip, or encoded band by band into a BGRA8 sRGB one.
    const bool bPostProcess = Resample.Alpha == EResampleAlpha::Weighted || Resample.bSeparateAlphaFilter ||
                              Options.NormalMap != ENormalMapEncoding::None || Options.bPreserveAlphaCoverage;
    const bool bFloatOut = OutFormat == ERawImageFormat::RGBA32F;
    const bool bSrgb8Out = OutFormat == ERawImageFormat::BGRA8 && OutGammaSpace == EGammaSpace::sRGB;

    // A box chain from the level above halves 2 x 2 blocks while the sides are even, level 0
    // copied on the way when it is already in the wanted format.
    const int32 LastHalved = Resample.Filter.Kind == EResampleFilterKind::Box &&
                                     Options.Source == EMipSource::PreviousLevel && !bPostProcess &&
                                     (bFloatOut || bSrgb8Out) && (!bVolume || Level0.NumSlices == 1) &&
                                     CanPassRead(Level0) && Options.bHalveBoxLevels
                                 ? LastHalvingLevel(Level0, NumLevels)
                                 : 0;
    const bool bCopyWhileHalving = LastHalved > 0 && Level0.Format == OutFormat && Level0.GammaSpace == OutGammaSpace;
    if (bCopyWhileHalving)
    {
        OutMips[0].Init(Level0.SizeX, Level0.SizeY, Level0.NumSlices, OutFormat, OutGammaSpace);
    }
    else
    {
        Level0.CopyTo(OutMips[0], OutFormat, OutGammaSpace);
    }

    FImage Float0Storage;
    const FImageView Float0 = ReadableLevel0(Level0, Float0Storage);
    const int32 NumElements = bVolume ? 1 : Level0.NumSlices;
    // Every level is kept within level 0's range; the level the next is filtered from is not
    // clamped, so the chain does not depend on whether a level was written directly.
    const FClampRange Range = FindClampRange(Float0, Resample);

    // Level 0's coverage, per element (cube face, array element; a volume is one element).
    std::vector<double> TargetCoverage;
    if (Options.bPreserveAlphaCoverage)
    {
        FImage Straight;
        Float0.CopyTo(Straight, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        const int64 PerElement = Straight.GetNumPixels() / NumElements;
        for (int32 Element = 0; Element < NumElements; ++Element)
        {
            const float* Pixels = reinterpret_cast<const float*>(Straight.RawData.GetData()) + Element * PerElement * 4;
            TargetCoverage.push_back(double(CountPassing(Pixels, PerElement, 1.0f, Options.AlphaCoverageReference)) /
                                     double(PerElement));
        }
    }

    // What the next level is filtered from, per chain (colour, and alpha with its own filter).
    FFloatBuffer AboveStorage[2];
    const float* Above[2] = {nullptr, nullptr};
    FLevelSize AboveSize = LevelSize(Level0, bVolume, 0);
    if (LastHalved > 0)
    {
        MakeHalvedLevels(Level0, LastHalved, OutFormat, OutGammaSpace, bCopyWhileHalving, OutMips,
                         LastHalved + 1 < NumLevels ? &AboveStorage[0] : nullptr);
        Above[0] = AboveStorage[0].GetData();
        AboveSize = LevelSize(Level0, bVolume, LastHalved);
    }
    const int32 NumChains = Resample.bSeparateAlphaFilter ? 2 : 1;
    for (int32 Level = LastHalved + 1; Level < NumLevels; ++Level)
    {
        const FLevelSize Size = LevelSize(Level0, bVolume, Level);
        FImage& Mip = OutMips[static_cast<size_t>(Level)];
        Mip.Init(Size.SizeX, Size.SizeY, Size.NumSlices, OutFormat, OutGammaSpace);
        const int64 NumPixels = Mip.GetNumPixels();
        const bool bDepthPass = bVolume && Size.NumSlices != AboveSize.NumSlices;
        const bool bDirectFloat = !bPostProcess && bFloatOut && !Range.bActive;
        const bool bDirectSrgb8 = !bPostProcess && bSrgb8Out && !bDepthPass;
        FFloatBuffer Filtered[2];
        float* Results[2] = {nullptr, nullptr};
        for (int32 Chain = 0; Chain < NumChains; ++Chain)
        {
            const FResampleFilter& Filter = Chain == 0 ? Resample.Filter : Resample.AlphaFilter;
            const EResampleAlpha Alpha = Chain == 0 ? Resample.Alpha : EResampleAlpha::Straight;
            FPassSource Source{Float0, false};
            if (Options.Source == EMipSource::PreviousLevel && Level > 1)
            {
                Source.View = FImageView(const_cast<float*>(Above[Chain]), AboveSize.SizeX, AboveSize.SizeY,
                                         AboveSize.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
                Source.bPremultiplied = Alpha == EResampleAlpha::Weighted;
            }
            if (Chain == 0 && bDirectFloat)
            {
                Results[Chain] = reinterpret_cast<float*>(Mip.RawData.GetData());
            }
            else
            {
                Filtered[Chain].Reset(NumPixels * 4);
                Results[Chain] = Filtered[Chain].GetData();
            }
            FColor* Srgb8 = Chain == 0 && bDirectSrgb8 ? reinterpret_cast<FColor*>(Mip.RawData.GetData()) : nullptr;
            FilterLevel(Source, Size, bVolume, Filter, Alpha, Resample, Results[Chain], Srgb8);
            if (Srgb8 != nullptr)
            {
                ClampSrgb8(Srgb8, NumPixels, Range);
            }
        }
        if (!bDirectFloat && !bDirectSrgb8)
        {
            // Post-processing works on a copy when the filtered floats are the next level's source.
            const bool bKeep = Options.Source == EMipSource::PreviousLevel && Level + 1 < NumLevels;
            FFloatBuffer Copy;
            float* Out = Results[0];
            if (bKeep && (bPostProcess || Range.bActive))
            {
                Copy.Reset(NumPixels * 4);
                CopyFloats(Results[0], Copy.GetData(), NumPixels * 4);
                Out = Copy.GetData();
            }
            PostProcess(Out, Results[1], NumPixels, NumElements, TargetCoverage, Options, Range);
            EncodeFloats(Out, Mip);
        }
        if (Options.Source == EMipSource::PreviousLevel)
        {
            for (int32 Chain = 0; Chain < NumChains; ++Chain)
            {
                AboveStorage[Chain] = std::move(Filtered[Chain]);
                Above[Chain] = Results[Chain];
            }
            AboveSize = Size;
        }
    }
    return EResampleError::None;
}
