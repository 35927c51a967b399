// convert --mips: the chain generated from mip 0 of every element, with the filter and the
// texture options asked for, written in place of the mips the file had.
#include "FilterOptions.h"

#include <charconv>
#include <cmath>

namespace Pixmill::Tool
{
namespace
{
bool IsFloatFormat(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::RGBA32F ||
           Format == ERawImageFormat::R16F || Format == ERawImageFormat::R32F;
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
        for (const char* Option : {"--mip-filter", "--alpha-coverage", "--normal-map", "--no-clamp"})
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
    OutRequest.Options.Resample.bClampToSourceRange = !Arguments.Has("--no-clamp") && !OutRequest.bNormalMap;
    return true;
}

bool WriteTextureWithMips(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& InOptions, const FMipRequest& Mips)
{
    // Normal maps hold vectors: without --gamma they are written linear.
    FTextureOutputOptions Options = InOptions;
    if (Mips.bNormalMap && !Options.Request.GammaSpace.has_value())
    {
        Options.Request.GammaSpace = EGammaSpace::Linear;
    }
    const bool bVolume = Input.Shape.Dimension == 3;
    const int32 Full =
        Companion::ComputeNumMips(static_cast<int32>(Input.Shape.Width), static_cast<int32>(Input.Shape.Height),
                                  bVolume ? static_cast<int32>(Input.Shape.Depth) : 1);
    Companion::FMipChainOptions ChainOptions = Mips.Options;
    const int32 NumMips = ChainOptions.NumMips > 0 ? std::min(ChainOptions.NumMips, Full) : Full;
    FTextureShape Shape = Input.Shape;
    Shape.NumMips = static_cast<uint32>(NumMips);
    FTextureWriter Writer;
    if (!Writer.Begin(Path, Container, Shape, Input.Source, Options))
    {
        return false;
    }
    if (Mips.bNormalMap)
    {
        ChainOptions.NormalMap = IsFloatFormat(Writer.Format()) ? Companion::ENormalMapEncoding::Signed
                                                                : Companion::ENormalMapEncoding::Unsigned;
    }
    FImage Scratch;
    std::vector<FImage> Chain;
    for (uint32 Element = 0; Element < Shape.NumElements; ++Element)
    {
        if (!Writer.Wants(Element, 0) && !(NumMips > 1 && Writer.Wants(Element, 1)))
        {
            continue;
        }
        const FImage* Level0 = Input.GetImage(Element, 0, Scratch);
        if (Level0 == nullptr)
        {
            return false;
        }
        const Companion::EResampleError Error =
            Companion::GenerateMipChain(*Level0, bVolume, Writer.Format(), Writer.GammaSpace(), ChainOptions, Chain);
        if (Error != Companion::EResampleError::None)
        {
            ReportProblem(Input.Path, Companion::DescribeResampleError(Error));
            return false;
        }
        for (uint32 Mip = 0; Mip < Shape.NumMips; ++Mip)
        {
            if (Writer.Wants(Element, Mip) && !Writer.Add(Element, Mip, Chain[Mip]))
            {
                return false;
            }
        }
    }
    return Writer.Finish();
}
} // namespace Pixmill::Tool
