// pixmill convert: every mip of every array element converted to another raw format and gamma.
#include "Commands.h"

#include "FilterOptions.h"
#include "FormatNames.h"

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
    {"--mips", "all|N", "generate all mips (or N) from mip 0 in linear light, replacing any the file has"},
    {"--mip-filter", "F", "filter of --mips: kaiser (default), box, triangle, mitchell, catmull-rom, lanczos3, ..."},
    {"--alpha-coverage", "REF", "with --mips: keep the fraction of texels with alpha >= REF in every mip"},
    {"--normal-map", nullptr, "with --mips: renormalise filtered normals ([0,1] encoding, signed for float formats)"},
};

bool ConvertOne(const FInputOutput& Pair, const FOutputRequest& Request)
{
    const FDDSFilePtr Source = LoadDDSFile(Pair.Input);
    FMipImageSource SourceImages;
    if (Source == nullptr || !PrepareMipImages(Pair.Input, *Source, SourceImages))
    {
        return false;
    }
    FOutputChoice Choice;
    if (!ChooseOutput(Pair.Output, Request, SourceImages, Choice))
    {
        return false;
    }
    const FDDSFilePtr Output =
        CreateOutputFile(Pair.Output, Source->Dimension, Source->Width, Source->Height, Source->Depth, Source->MipCount,
                         Source->ArraySize, Choice.DXGIFormat, Source->Flags & DDSFlagCubemap);
    if (Output == nullptr)
    {
        return false;
    }
    FImage SourceImage;
    FImage Converted;
    for (int32 MipIndex = 0; MipIndex < Source->Mips.Num(); ++MipIndex)
    {
        if (!ReadMipImage(Pair.Input, *Source, SourceImages, MipIndex, SourceImage))
        {
            return false;
        }
        SourceImage.CopyTo(Converted, Choice.Format, Choice.GammaSpace);
        Output->FillMip(Converted, MipIndex);
    }
    return WriteDDSFile(Pair.Output, *Output, Request.Header);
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
    FMipRequest Mips;
    if (!ParseMipRequest(Arguments, Mips))
    {
        return EExitCode::InputProblem;
    }
    return MakeEveryOutput(Pairs, "converting", [&](const FInputOutput& Pair) {
        return Mips.bWanted ? ConvertWithMips(Pair, Request, Mips) : ConvertOne(Pair, Request);
    });
}
} // namespace

const FCommand& ConvertCommand()
{
    static const FCommand Command = {
        "convert",
        "IN.dds OUT.dds [--format RAW] [--gamma G] [--header H]\n"
        "       [--mips all|N [--mip-filter F] [--alpha-coverage REF] [--normal-map]]\n"
        "       pixmill convert IN.dds... --output-dir DIR [--format RAW] [--gamma G] [--header H]",
        "convert every mip of a DDS file to another raw format",
        "Takes every mip of every array element into an image of its closest raw format (putting\n"
        "red-first 8-bit data into blue-first order and padding bytes into opaque alpha first),\n"
        "converts it to the raw format and gamma space asked for, and writes a DDS file of the\n"
        "same shape in the DXGI format that stores that raw format. Without --format the source's\n"
        "raw format is kept. Without --gamma, G8 is Linear, BGRA8 keeps an 8-bit source's gamma\n"
        "(and is sRGB for any other source), and the other formats are Linear; Pow22 is written as\n"
        "sRGB. Block-compressed and other formats that cannot be held as images are refused.\n"
        "The output is written whole or not at all; converting a file onto itself is safe.\n"
        "With --mips, mip 0 of every element (cube face, array element; a volume's depth halves\n"
        "too) is filtered into a chain down to 1x1, or N mips, in linear light; mips the file\n"
        "already has are replaced.\n",
        GOptions,
        1,
        -1,
        RunConvert,
    };
    return Command;
}
} // namespace Pixmill::Tool
