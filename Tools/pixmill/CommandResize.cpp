// pixmill resize: mip 0 of every array element of a texture in any container resampled to a new size with a
// chosen filter, one mip out.
#include "Commands.h"

#include "FilterOptions.h"
#include "FormatNames.h"
#include "MemoryEstimate.h"
#include "TextureOutput.h"

#include <cstring>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr FOptionSpec GOptions[] = {
    {"--size", "WxH", "size of the output in pixels, e.g. 128x64 (required)"},
    {"--format", "RAW", "raw format of the output (default: the source's)"},
    {"--gamma", "G", GammaHelpForDDS},
    {"--to", "CONTAINER", nullptr, ToOptionHelp},
    {"--all", nullptr, "one-image containers: write every element, each to its own file"},
    {"--quality", "Q", "JPEG quality from 1 to 100 (default 90)"},
    {"--compression", "C", "EXR compression: none, rle, zips, zip (default) or piz"},
    {"--header", "H",
     "DDS header variant: auto (default), d3d9, d3d10 or legacy (the legacy header wherever it can describe the file)"},
    {"--output-dir", "DIR", "resize several inputs, each to DIR/<its name>"},
    {"--filter", "F",
     "mitchell (default), box, triangle, catmull-rom, bspline, lanczos3, kaiser, cubic:B,C, or bilinear"},
    {"--edge", "E", "beyond the edges: clamp (default), wrap or mirror; ACROSS,DOWN for two"},
    {"--no-clamp", nullptr, NoClampHelp},
};

// The largest side a DDS file may have.
constexpr uint32_t MaxSide = 1048575;

bool ParseSize(const std::string& Text, uint32_t& OutWidth, uint32_t& OutHeight)
{
    const size_t Cross = Text.find_first_of("xX");
    return Cross != std::string::npos && ParseNumber(Text.substr(0, Cross), MaxSide, OutWidth) &&
           ParseNumber(Text.substr(Cross + 1), MaxSide, OutHeight) && OutWidth > 0 && OutHeight > 0;
}

// What resampling holds at once besides Held (the input and any fixed copy of a mip): the
// resized element and, for the library's bilinear resize of one slice, the source in linear
// float, the float result and the slice in the output format.
bool EstimateResizeWork(const FOutputRequest& Request, const FResizeFilter& Filter, FMemoryEstimate Estimate,
                        const FImageInfo& Mip0, uint32_t Width, uint32_t Height, FStatus& Status)
{
    FMipImageSource Source;
    Source.Format = Mip0.Format;
    Source.GammaSpace = Mip0.GammaSpace;
    const FOutputChoice Choice = ResolveOutputChoice(Request, Source);
    if (!Filter.bLibraryBilinear)
    {
        // The companion's own estimate of one element: its temporaries and its result.
        Estimate.Add(Companion::EstimateResampleMemory(Mip0, static_cast<int32>(Width), static_cast<int32>(Height),
                                                       Mip0.NumSlices, Choice.Format, Filter.Options));
        return CheckMemoryEstimate(Estimate, Status);
    }
    if (Mip0.Format != ERawImageFormat::RGBA32F)
    {
        Estimate.Add(ImageBytes(static_cast<uint64_t>(Mip0.SizeX), static_cast<uint64_t>(Mip0.SizeY), 1,
                                ERawImageFormat::RGBA32F));
    }
    if (Choice.Format != ERawImageFormat::RGBA32F)
    {
        Estimate.Add(ImageBytes(Width, Height, 1, ERawImageFormat::RGBA32F));
    }
    // One slice from the library, and the element it is copied into.
    Estimate.Add(ImageBytes(Width, Height, 1, Choice.Format));
    Estimate.Add(ImageBytes(Width, Height, static_cast<uint64_t>(Mip0.NumSlices), Choice.Format));
    return CheckMemoryEstimate(Estimate, Status);
}

// A DDS input's work from its headers: the input, the copy of a source mip that needs fixing,
// and the resampling. The output is written with write(2) from the resized element: its file's
// pages never count.
bool EstimateResize(const FOutputRequest& Request, const FResizeFilter& Filter, const FTexture& In, uint32_t Width,
                    uint32_t Height, FStatus& Status)
{
    const Orv::DDS::FDDSMip& Largest = In.Mips.front();
    FMemoryEstimate Estimate;
    Estimate.Add(EstimateTextureWork(In, FTextureWork()));
    const FImageInfo Mip0(static_cast<int32>(Largest.Width), static_cast<int32>(Largest.Height),
                          static_cast<int32>(Largest.Depth), In.Source.Format, In.Source.GammaSpace);
    return EstimateResizeWork(Request, Filter, Estimate, Mip0, Width, Height, Status);
}

bool ResizeOne(const FInputOutput& Pair, const FParsedArguments& Arguments, const FTextureOutputOptions& Options,
               const FResizeFilter& Filter, uint32_t Width, uint32_t Height)
{
    FTextureInput Input;
    if (!LoadTextureInput(Pair.Input, Input, [&](const FTexture& Opened, FStatus& Status) {
            return EstimateResize(Options.Request, Filter, Opened, Width, Height, Status);
        }))
    {
        return false;
    }
    // An image file's work is judged once it is decoded, before anything large is made from it.
    if (Input.DDS == nullptr)
    {
        FImage Unused;
        FImageView Decoded;
        Input.GetView(0, 0, Unused, Decoded);
        FMemoryEstimate Held;
        Held.Add(
            ImageBytes(static_cast<uint64_t>(Decoded.SizeX), static_cast<uint64_t>(Decoded.SizeY), 1, Decoded.Format));
        FStatus Status;
        EstimateResizeWork(Options.Request, Filter, Held, Decoded, Width, Height, Status);
        if (!ReportStatus(Pair.Input, Status))
        {
            return false;
        }
    }
    if (Input.Shape.Dimension == 1 && Height != 1)
    {
        ReportProblem(Pair.Input, "a 1D texture can only be resized to a height of 1");
        return false;
    }
    EContainer Container = EContainer::DDS;
    std::string OutputPath;
    if (!ChooseOutputFile(Arguments, Pair, Input.Container, Container, OutputPath))
    {
        return false;
    }
    FTextureShape Shape = Input.Shape;
    Shape.Width = Width;
    Shape.Height = Height;
    Shape.NumMips = 1;
    FTextureWriter Writer;
    if (!Writer.Begin(OutputPath, Container, Shape, Input.Source, Options))
    {
        return false;
    }
    FImage Scratch;
    FImage Made;
    for (uint32 Element = 0; Element < Shape.NumElements; ++Element)
    {
        FImageView SourceImage;
        if (!Writer.Wants(Element, 0))
        {
            continue;
        }
        if (!Input.GetView(Element, 0, Scratch, SourceImage) ||
            !ResizeSlices(Pair.Input, SourceImage, Filter, Width, Height, Writer.Format(), Writer.GammaSpace(), Made) ||
            !Writer.Add(Element, 0, Made))
        {
            return false; // the writer's output is abandoned, never put in place
        }
    }
    return Writer.Finish();
}

EExitCode RunResize(const FParsedArguments& Arguments)
{
    if (!Arguments.Has("--size"))
    {
        return ReportUsage("resize", "missing --size WxH");
    }
    std::vector<FInputOutput> Pairs;
    const EExitCode PairResult = PairInputsWithOutputs("resize", Arguments, Pairs);
    if (PairResult != EExitCode::Success)
    {
        return PairResult;
    }
    uint32_t Width = 0;
    uint32_t Height = 0;
    if (!ParseSize(Arguments.Get("--size"), Width, Height))
    {
        ReportProblem("resize", "invalid size '" + Arguments.Get("--size") + "'; give WxH with each side from 1 to " +
                                    std::to_string(MaxSide));
        return EExitCode::InputProblem;
    }
    FTextureOutputOptions Options;
    if (!ParseOutputRequest("resize", Arguments, Options.Request) ||
        !ParseImageFileOptions("resize", Arguments, Options))
    {
        return EExitCode::InputProblem;
    }
    FResizeFilter Filter;
    if (!ParseResizeFilter("resize", Arguments, Filter))
    {
        return EExitCode::InputProblem;
    }
    return MakeEveryOutput(Pairs, "resizing", [&](const FInputOutput& Pair) {
        return ResizeOne(Pair, Arguments, Options, Filter, Width, Height);
    });
}
} // namespace

const FCommand& ResizeCommand()
{
    static const FCommand Command = {
        "resize",
        "IN OUT --size WxH [--filter F] [--edge E] [--format RAW] [--gamma G] [--to CONTAINER]\n"
        "       pixmill resize IN... --output-dir DIR --size WxH [...]",
        "resample mip 0 of a texture to a new size",
        "Resamples mip 0 of every array element (every depth slice of a volume on its own) to the\n"
        "size asked for, in linear light, with pixel centres aligned and the filter widened when\n"
        "shrinking: Mitchell-Netravali's cubic (B = C = 1/3) unless --filter names another. The\n"
        "library's bilinear resize (corner-aligned, no prefilter) is --filter bilinear. Input and\n"
        "output may be any containers (the output's named by --to or by OUT's extension). A DDS\n"
        "output has one mip, the same array size, depth and cube flag; the other containers take\n"
        "element 0 (each element with --all), as 'pixmill convert' writes them. Format and gamma\n"
        "are chosen as for 'pixmill convert'. A cube map must stay square.\n",
        GOptions,
        1,
        -1,
        RunResize,
        true,
    };
    return Command;
}
} // namespace Pixmill::Tool
