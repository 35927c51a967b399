// pixmill convert: every mip of every array element converted to another raw format and gamma.
#include "Commands.h"

#include "DdsInput.h"
#include "DdsOutput.h"
#include "FormatNames.h"
#include "MemoryEstimate.h"

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr FOptionSpec GOptions[] = {
    {"--format", "RAW", "raw format of the output: G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, R16F, R32F"},
    {"--gamma", "G", "gamma space of the output: Linear, sRGB or Pow22 (G8 and BGRA8 only)"},
    {"--header", "H", "header variant: auto (default), d3d9 (legacy only) or d3d10 (extension)"},
    {"--output-dir", "DIR", "convert several inputs, each to DIR/<its name>"},
};

// Input, output file (or one mip's buffer for a stream), and for the largest mip the copy of a
// source that needs fixing and the conversion's temporary.
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FDDSInput& In)
{
    const FDDSFile& Header = *In.Header;
    const FMipImageSource Source = PredictMipImageSource(Header);
    const FOutputChoice Choice = ResolveOutputChoice(Request, Source);
    const FDDSMip& Largest = In.Mips.front();
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Largest.Width, Largest.Height), Largest.Depth);
    const uint64_t OutputMipBytes = ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Choice.Format);
    const uint64_t OutputBytes = DDSOutputFileSize(Header.Dimension, Header.Width, Header.Height, Header.Depth,
                                                   Header.MipCount, Header.ArraySize,
                                                   DXGIFormatFromRawFormat(Choice.Format, Choice.GammaSpace),
                                                   Header.Flags & DDSFlagCubemap);
    FMemoryEstimate Estimate;
    Estimate.Add(In.DescribedSize());
    Estimate.Add(Pair.Output == "-" ? OutputMipBytes : OutputBytes);
    if (Source.Format != ERawImageFormat::Invalid && MipImagesNeedCopy(Header, Source))
    {
        Estimate.Add(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Source.Format));
    }
    Estimate.Add(CopyImageTemporaryBytes(Source.Format, Source.GammaSpace, Choice.Format, Choice.GammaSpace, NumPixels));
    return CheckMemoryEstimate(Pair.Input, Estimate);
}

bool ConvertOne(const FInputOutput& Pair, const FOutputRequest& Request)
{
    FDDSInput In;
    FMipImageSource SourceImages;
    if (!LoadDDSInput(Pair.Input, In, SourceImages,
                      [&](const FDDSInput& Opened) { return EstimateConvert(Pair, Request, Opened); }))
    {
        return false;
    }
    const FDDSFile& Source = *In.Header;
    FOutputChoice Choice;
    if (!ChooseOutput(Pair.Output, Request, SourceImages, Choice))
    {
        return false;
    }
    FDDSOutput Output;
    if (!Output.Open(Pair.Output, Source.Dimension, Source.Width, Source.Height, Source.Depth, Source.MipCount,
                     Source.ArraySize, Choice.DXGIFormat, Source.Flags & DDSFlagCubemap, Request.Header))
    {
        return false;
    }
    // Each mip is converted from the input's bytes straight into the output's.
    FImage Scratch;
    for (int32 MipIndex = 0; MipIndex < Source.Mips.Num(); ++MipIndex)
    {
        FImageView SourceView;
        FImageView Target;
        if (!ViewMipImage(In, SourceImages, MipIndex, Scratch, SourceView))
        {
            return false;
        }
        if (!Output.NextMip(Choice.Format, Choice.GammaSpace, Target))
        {
            break;
        }
        FPixmill::CopyImage(SourceView, Target);
    }
    return Output.Finish();
}

EExitCode RunConvert(const FParsedArguments& Arguments)
{
    std::vector<FInputOutput> Pairs;
    const EExitCode PairResult = PairInputsWithOutputs("convert", Arguments, Pairs);
    if (PairResult != EExitCode::Success)
    {
        return PairResult;
    }
    FOutputRequest Request;
    if (!ParseOutputRequest("convert", Arguments, Request))
    {
        return EExitCode::InputProblem;
    }
    return MakeEveryOutput(Pairs, "converting", [&Request](const FInputOutput& Pair) { return ConvertOne(Pair, Request); });
}
} // namespace

const FCommand& ConvertCommand()
{
    static const FCommand Command = {
        "convert",
        "IN.dds OUT.dds [--format RAW] [--gamma G] [--header H]\n"
        "       pixmill convert IN.dds... --output-dir DIR [--format RAW] [--gamma G] [--header H]",
        "convert every mip of a DDS file to another raw format",
        "Takes every mip of every array element into an image of its closest raw format (putting\n"
        "red-first 8-bit data into blue-first order and padding bytes into opaque alpha first),\n"
        "converts it to the raw format and gamma space asked for, and writes a DDS file of the\n"
        "same shape in the DXGI format that stores that raw format. Without --format the source's\n"
        "raw format is kept. Without --gamma, G8 is Linear, BGRA8 keeps an 8-bit source's gamma\n"
        "(and is sRGB for any other source), and the other formats are Linear; Pow22 is written as\n"
        "sRGB. Block-compressed and other formats that cannot be held as images are refused.\n"
        "The output is written whole or not at all; converting a file onto itself is safe.\n",
        GOptions,
        1,
        -1,
        RunConvert,
    };
    return Command;
}
} // namespace Pixmill::Tool
