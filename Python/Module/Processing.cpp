// Filtering and measuring arrays: _resize and _mip_chain on the companion's resampler, _stats on
// the library's channel statistics.
#include "ModuleSupport.h"

#include "MipChain.h"
#include "RawFormatNames.h"
#include "Resample.h"

#include <optional>

namespace Pixmill::Python
{
namespace
{
// Backs the package's array filtering and measuring. Resize, MipChain and Stats share one path:
// ViewArray lays a view over the numpy array, the helpers turn text arguments into options,
// RunCall does the work without the interpreter's lock, and the results become Python objects
// afterwards. Bad names throw ValueError straight from the helpers, which therefore must run
// before RunCall, while the lock is held. Failures inside the work are recorded in the
// FCallOutcome instead, and RunCall raises them once it has the lock again.
Companion::FResampleFilter FilterArgument(const std::string& Name)
{
    Companion::FResampleFilter Filter;
    if (!Companion::ParseResampleFilter(Name, Filter))
    {
        ThrowValueError("unknown filter '" + Name + "' (" + Companion::ListResampleFilterNames() + ")");
    }
    return Filter;
}

// Throws directly, so call it with the interpreter's lock held.
Companion::EResampleEdge EdgeArgument(const std::string& Name)
{
    Companion::EResampleEdge Edge = Companion::EResampleEdge::Clamp;
    if (!Companion::ParseResampleEdge(Name, Edge))
    {
        ThrowValueError("unknown edge '" + Name + "' (clamp, wrap, mirror)");
    }
    return Edge;
}

// The format and gamma of a result: the source's unless asked otherwise.
void OutputArgument(const FImageView& Source, const std::string& FormatName, const std::string& GammaName,
                    ERawImageFormat::Type& OutFormat, EGammaSpace& OutGamma)
{
    // The source's values go in first and a parser runs only for a name that was given, so an
    // empty name means "as the source".
    OutFormat = Source.Format;
    OutGamma = Source.GammaSpace;
    if (!FormatName.empty() && !Companion::ParseRawFormat(FormatName, OutFormat))
    {
        ThrowValueError("unknown raw format '" + FormatName + "' (" + Companion::ListRawFormatNames() + ")");
    }
    if (!GammaName.empty() && !Companion::ParseGammaSpace(GammaName, OutGamma))
    {
        ThrowValueError("unknown gamma space '" + GammaName + "' (Linear, sRGB, Pow22)");
    }
    // Tested after the defaults are settled, so it covers a format taken from the source as well
    // as one asked for by name.
    if (OutFormat == ERawImageFormat::BGRE8)
    {
        ThrowValueError("BGRE8 has no array form; ask for RGBA32F");
    }
    // Only G8 and BGRA8 keep the chosen gamma. Asking for RGBA32F with sRGB gives RGBA32F in
    // Linear, with no error.
    if (OutFormat != ERawImageFormat::G8 && OutFormat != ERawImageFormat::BGRA8)
    {
        OutGamma = EGammaSpace::Linear;
    }
}

Companion::FResampleOptions ResampleOptions(const std::string& Filter, const std::string& Edge, bool bWeightedAlpha)
{
    Companion::FResampleOptions Options;
    Options.Filter = FilterArgument(Filter);
    // One edge rule serves all three axes; Python cannot set them apart.
    Options.EdgeX = Options.EdgeY = Options.EdgeZ = EdgeArgument(Edge);
    Options.Alpha = bWeightedAlpha ? Companion::EResampleAlpha::Weighted : Companion::EResampleAlpha::Straight;
    return Options;
}

// Being over the memory budget becomes OverBudgetError, and every other resampling error becomes
// ValueError. It only records the failure, so it can run without the interpreter's lock; the
// caller must still leave the body itself.
void FailResample(FCallOutcome& Outcome, const char* What, Companion::EResampleError Error)
{
    Outcome.Fail(Error == Companion::EResampleError::OverMemoryBudget ? EFailure::OverBudget : EFailure::Argument,
                 std::string(What) + ": " + Companion::DescribeResampleError(Error));
}

// Gives Python an (array, format, gamma) tuple. It creates Python objects, so it needs the
// interpreter's lock.
py::tuple Finished(FImage&& Image)
{
    // The names are read before the image is moved into the array, and after PrepareForArray has
    // run, so they describe the pixels as the array holds them.
    const std::string Format = Companion::RawFormatName(Image.Format);
    const std::string Gamma = Companion::GammaSpaceName(Image.GammaSpace);
    return py::make_tuple(WrapImage(std::move(Image)), Format, Gamma);
}

// Scales width and height only; the slice count stays the source's. Width and Height are not
// checked here, so a size the resampler refuses comes back as its error and is raised as
// ValueError.
py::tuple Resize(const py::array& Array, const std::string& FormatName, const std::string& GammaName, int32 Width,
                 int32 Height, const std::string& Filter, const std::string& Edge, bool bWeightedAlpha,
                 const std::string& OutFormatName, const std::string& OutGammaName, bool bBlueFirst)
{
    const FImageView Source = ViewArray(Array, FormatName, GammaName);
    ERawImageFormat::Type OutFormat;
    EGammaSpace OutGamma;
    OutputArgument(Source, OutFormatName, OutGammaName, OutFormat, OutGamma);
    const Companion::FResampleOptions Options = ResampleOptions(Filter, Edge, bWeightedAlpha);
    FImage Result;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        const Companion::EResampleError Error =
            Companion::Resample(Source, Result, Width, Height, Source.NumSlices, OutFormat, OutGamma, Options);
        // After a failure Result is left alone, because RunCall raises before Finished could wrap
        // it.
        if (Error != Companion::EResampleError::None)
        {
            FailResample(Outcome, "resize", Error);
            return;
        }
        PrepareForArray(Result, bBlueFirst);
    });
    return Finished(std::move(Result));
}

// Returns a list with one (array, format, gamma) tuple for each level, in the order
// GenerateMipChain made them.
py::list MipChain(const py::array& Array, const std::string& FormatName, const std::string& GammaName, bool bVolume,
                  int32 NumMips, const std::string& Filter, const std::string& Edge, bool bFromLevel0,
                  std::optional<float> AlphaCoverage, const std::string& NormalMap, const std::string& OutFormatName,
                  const std::string& OutGammaName, bool bBlueFirst)
{
    const FImageView Source = ViewArray(Array, FormatName, GammaName);
    ERawImageFormat::Type OutFormat;
    EGammaSpace OutGamma;
    OutputArgument(Source, OutFormatName, OutGammaName, OutFormat, OutGamma);
    Companion::FMipChainOptions Options;
    Options.NumMips = NumMips;
    Options.Resample = ResampleOptions(Filter, Edge, false);
    Options.Source = bFromLevel0 ? Companion::EMipSource::Level0 : Companion::EMipSource::PreviousLevel;
    // Tests whether a value was given, not what it is: a reference of 0.0 still turns coverage
    // preservation on, and None leaves it off.
    if (AlphaCoverage)
    {
        Options.bPreserveAlphaCoverage = true;
        Options.AlphaCoverageReference = *AlphaCoverage;
    }
    // An empty name leaves the option at its default. Any other unknown word is refused, so a
    // misspelling cannot pass as "no normal map".
    if (NormalMap == "unsigned")
    {
        Options.NormalMap = Companion::ENormalMapEncoding::Unsigned;
    }
    else if (NormalMap == "signed")
    {
        Options.NormalMap = Companion::ENormalMapEncoding::Signed;
    }
    else if (!NormalMap.empty())
    {
        ThrowValueError("normal_map must be None, 'unsigned' or 'signed'");
    }
    if (NumMips < 0)
    {
        ThrowValueError("levels must be 0 (the whole chain) or more");
    }
    std::vector<FImage> Mips;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        const Companion::EResampleError Error =
            Companion::GenerateMipChain(Source, bVolume, OutFormat, OutGamma, Options, Mips);
        if (Error != Companion::EResampleError::None)
        {
            FailResample(Outcome, "mip chain", Error);
            return;
        }
        // Done inside the call, since converting pixels needs no interpreter and can be long for
        // the large levels.
        for (FImage& Mip : Mips)
        {
            PrepareForArray(Mip, bBlueFirst);
        }
    });
    py::list Levels;
    for (FImage& Mip : Mips)
    {
        // Each level's storage moves into its own array, so Mips holds no usable pixels after this
        // loop.
        Levels.append(Finished(std::move(Mip)));
    }
    return Levels;
}

// The results land in plain C++ values while the lock is released, and the dict is built from them
// once it is held again. Tuples are in R, G, B, A order whatever the channel order of the array.
py::dict Stats(const py::array& Array, const std::string& FormatName, const std::string& GammaName)
{
    const FImageView Source = ViewArray(Array, FormatName, GammaName);
    FLinearColor Min, Max, Mean;
    bool bAlpha = false;
    FCallOutcome Outcome;
    RunCall(Outcome, [&] {
        FPixmill::ComputeChannelLinearMinMax(Source, Min, Max);
        Mean = FPixmill::ComputeImageLinearAverage(Source);
        bAlpha = FPixmill::DetectAlphaChannel(Source);
    });
    py::dict Dict;
    Dict["min"] = py::make_tuple(Min.R, Min.G, Min.B, Min.A);
    Dict["max"] = py::make_tuple(Max.R, Max.G, Max.B, Max.A);
    Dict["mean"] = py::make_tuple(Mean.R, Mean.G, Mean.B, Mean.A);
    Dict["alpha"] = bAlpha;
    return Dict;
}
} // namespace

// No argument has a default here, so the Python caller must pass every one, with an empty
// out_format or out_gamma to keep the source's.
void RegisterProcessing(py::module_& Module)
{
    using namespace py::literals;
    Module.def("_resize", &Resize, "array"_a, "format"_a, "gamma"_a, "width"_a, "height"_a, "filter"_a, "edge"_a,
               "weighted_alpha"_a, "out_format"_a, "out_gamma"_a, "blue_first"_a);
    Module.def("_mip_chain", &MipChain, "array"_a, "format"_a, "gamma"_a, "volume"_a, "levels"_a, "filter"_a, "edge"_a,
               "from_level0"_a, "alpha_coverage"_a, "normal_map"_a, "out_format"_a, "out_gamma"_a, "blue_first"_a);
    Module.def("_stats", &Stats, "array"_a, "format"_a, "gamma"_a);
}
} // namespace Pixmill::Python
