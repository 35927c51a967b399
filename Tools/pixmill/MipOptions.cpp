// convert --mips: the chain generated from mip 0 of every element, with the filter and the
// texture options asked for, written in place of the mips the file had.
#include "FilterOptions.h"

#include <charconv>
#include <cmath>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

bool IsFloatFormat(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::RGBA32F || Format == ERawImageFormat::R16F ||
           Format == ERawImageFormat::R32F;
}

bool ParseUnitFraction(const std::string& Text, float& OutValue)
{
    const char* End = Text.data() + Text.size();
    const std::from_chars_result Result = std::from_chars(Text.data(), End, OutValue);
    return !Text.empty() && Result.ec == std::errc() && Result.ptr == End && OutValue >= 0.0f && OutValue <= 1.0f;
}
} // namespace

bool ParseMipRequest(const FParsedArguments& Arguments, FMipRequest& OutRequest)
{
    OutRequest.bWanted = Arguments.Has("--mips");
    if (!OutRequest.bWanted)
    {
        for (const char* Option : {"--mip-filter", "--alpha-coverage", "--normal-map"})
        {
            if (Arguments.Has(Option))
            {
                ReportProblem("convert", std::string(Option) + " needs --mips");
                return false;
            }
        }
        return true;
    }
    const std::string Count = Arguments.Get("--mips");
    uint32_t NumMips = 0;
    if (Count != "all" && (!ParseNumber(Count, 64, NumMips) || NumMips == 0))
    {
        ReportProblem("convert", "invalid mip count '" + Count + "'; give all or a number from 1 to 64");
        return false;
    }
    OutRequest.Options.NumMips = static_cast<int32>(NumMips);
    const std::string Filter = Arguments.Get("--mip-filter", "kaiser");
    if (!Companion::ParseResampleFilter(Filter, OutRequest.Options.Resample.Filter))
    {
        ReportProblem("convert", "unknown mip filter '" + Filter + "'; use " + Companion::ListResampleFilterNames());
        return false;
    }
    if (Arguments.Has("--alpha-coverage"))
    {
        OutRequest.Options.bPreserveAlphaCoverage = true;
        if (!ParseUnitFraction(Arguments.Get("--alpha-coverage"), OutRequest.Options.AlphaCoverageReference))
        {
            ReportProblem("convert", "invalid alpha reference '" + Arguments.Get("--alpha-coverage") +
                                         "'; give a number from 0 to 1");
            return false;
        }
    }
    OutRequest.bNormalMap = Arguments.Has("--normal-map");
    return true;
}

bool ConvertWithMips(const FInputOutput& Pair, const FOutputRequest& InRequest, const FMipRequest& Mips)
{
    const FDDSFilePtr Source = LoadDDSFile(Pair.Input);
    FMipImageSource SourceImages;
    if (Source == nullptr || !PrepareMipImages(Pair.Input, *Source, SourceImages))
    {
        return false;
    }
    // Normal maps hold vectors: without --gamma they are written linear.
    FOutputRequest Request = InRequest;
    if (Mips.bNormalMap && !Request.GammaSpace.has_value())
    {
        Request.GammaSpace = EGammaSpace::Linear;
    }
    FOutputChoice Choice;
    if (!ChooseOutput(Pair.Output, Request, SourceImages, Choice))
    {
        return false;
    }
    Companion::FMipChainOptions Options = Mips.Options;
    if (Mips.bNormalMap)
    {
        Options.NormalMap = IsFloatFormat(Choice.Format) ? Companion::ENormalMapEncoding::Signed
                                                         : Companion::ENormalMapEncoding::Unsigned;
    }
    const bool bVolume = Source->Dimension == 3;
    const int32 Full = Companion::ComputeNumMips(static_cast<int32>(Source->Width), static_cast<int32>(Source->Height),
                                                 bVolume ? static_cast<int32>(Source->Depth) : 1);
    const int32 NumMips = Options.NumMips > 0 ? std::min(Options.NumMips, Full) : Full;
    const int32 NumElements = Source->Mips.Num() / static_cast<int32>(Source->MipCount);
    const FDDSFilePtr Output =
        CreateOutputFile(Pair.Output, Source->Dimension, Source->Width, Source->Height, Source->Depth,
                         static_cast<uint32>(NumMips), Source->ArraySize, Choice.DXGIFormat, Source->Flags & DDSFlagCubemap);
    if (Output == nullptr)
    {
        return false;
    }
    FImage Level0;
    std::vector<FImage> Chain;
    for (int32 Element = 0; Element < NumElements; ++Element)
    {
        if (!ReadMipImage(Pair.Input, *Source, SourceImages, Element * static_cast<int32>(Source->MipCount), Level0))
        {
            return false;
        }
        const Companion::EResampleError Error =
            Companion::GenerateMipChain(Level0, bVolume, Choice.Format, Choice.GammaSpace, Options, Chain);
        if (Error != Companion::EResampleError::None)
        {
            ReportProblem(Pair.Input, Companion::DescribeResampleError(Error));
            return false;
        }
        for (int32 Level = 0; Level < NumMips; ++Level)
        {
            Output->FillMip(Chain[static_cast<size_t>(Level)], Element * NumMips + Level);
        }
    }
    return WriteDDSFile(Pair.Output, *Output, Request.Header);
}
} // namespace Pixmill::Tool
