// pixmill resize: mip 0 of every array element resampled to a new size with a chosen filter, one mip out.
#include "Commands.h"

#include "FilterOptions.h"
#include "FormatNames.h"


namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr FOptionSpec GOptions[] = {
    {"--size", "WxH", "size of the output in pixels, e.g. 128x64 (required)"},
    {"--format", "RAW", "raw format of the output (default: the source's)"},
    {"--gamma", "G", "gamma space of the output: Linear, sRGB or Pow22 (G8 and BGRA8 only)"},
    {"--header", "H", "header variant: auto (default), d3d9 or d3d10"},
    {"--output-dir", "DIR", "resize several inputs, each to DIR/<its name>"},
    {"--filter", "F", "mitchell (default), box, triangle, catmull-rom, bspline, lanczos3, kaiser, cubic:B,C, or bilinear"},
    {"--edge", "E", "beyond the edges: clamp (default), wrap or mirror; ACROSS,DOWN for two"},
};

// The largest side a DDS file may have.
constexpr uint32_t MaxSide = 1048575;

bool ParseSize(const std::string& Text, uint32_t& OutWidth, uint32_t& OutHeight)
{
    const size_t Cross = Text.find_first_of("xX");
    return Cross != std::string::npos && ParseNumber(Text.substr(0, Cross), MaxSide, OutWidth) &&
           ParseNumber(Text.substr(Cross + 1), MaxSide, OutHeight) && OutWidth > 0 && OutHeight > 0;
}

bool ResizeOne(const FInputOutput& Pair, const FOutputRequest& Request, const FResizeFilter& Filter, uint32_t Width,
               uint32_t Height)
{
    const FDDSFilePtr Source = LoadDDSFile(Pair.Input);
    FMipImageSource SourceImages;
    if (Source == nullptr || !PrepareMipImages(Pair.Input, *Source, SourceImages))
    {
        return false;
    }
    if (Source->Dimension == 1 && Height != 1)
    {
        ReportProblem(Pair.Input, "a 1D texture can only be resized to a height of 1");
        return false;
    }
    FOutputChoice Choice;
    if (!ChooseOutput(Pair.Output, Request, SourceImages, Choice))
    {
        return false;
    }
    const FDDSFilePtr Output = CreateOutputFile(Pair.Output, Source->Dimension, Width, Height, Source->Depth, 1,
                                                Source->ArraySize, Choice.DXGIFormat, Source->Flags & DDSFlagCubemap);
    if (Output == nullptr)
    {
        return false;
    }
    FImage SourceImage;
    FImage Resized;
    for (uint32 Element = 0; Element < Source->ArraySize; ++Element)
    {
        const int32 MipIndex = static_cast<int32>(Element * Source->MipCount);
        if (!ReadMipImage(Pair.Input, *Source, SourceImages, MipIndex, SourceImage) ||
            !ResizeSlices(Pair.Input, SourceImage, Filter, Width, Height, Choice.Format, Choice.GammaSpace, Resized))
        {
            return false;
        }
        Output->FillMip(Resized, static_cast<int32>(Element));
    }
    return WriteDDSFile(Pair.Output, *Output, Request.Header);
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
    FOutputRequest Request;
    if (!ParseOutputRequest("resize", Arguments, Request))
    {
        return EExitCode::InputProblem;
    }
    FResizeFilter Filter;
    if (!ParseResizeFilter(Arguments, Filter))
    {
        return EExitCode::InputProblem;
    }
    return MakeEveryOutput(Pairs, "resizing",
                           [&](const FInputOutput& Pair) { return ResizeOne(Pair, Request, Filter, Width, Height); });
}
} // namespace

const FCommand& ResizeCommand()
{
    static const FCommand Command = {
        "resize",
        "IN.dds OUT.dds --size WxH [--filter F] [--edge E] [--format RAW] [--gamma G] [--header H]\n"
        "       pixmill resize IN.dds... --output-dir DIR --size WxH [...]",
        "resample mip 0 of a DDS file to a new size",
        "Resamples mip 0 of every array element (every depth slice of a volume on its own) to the\n"
        "size asked for, in linear light, with pixel centres aligned and the filter widened when\n"
        "shrinking: Mitchell-Netravali's cubic (B = C = 1/3) unless --filter names another. The\n"
        "library's bilinear resize (corner-aligned, no prefilter) is --filter bilinear. Writes a\n"
        "DDS file with one mip, the same array size, depth and cube flag. Format and gamma are\n"
        "chosen as for 'pixmill convert'. A cube map must stay square.\n",
        GOptions,
        1,
        -1,
        RunResize,
    };
    return Command;
}
} // namespace Pixmill::Tool
