// convert --mips and the sizes: the chain generated from mip 0 of every element (fitted to
// --max-size, --pow2, --multiple-of-4 first), with the filter and the texture options asked for,
// written in place of the mips the file had.
#include "FilterOptions.h"
#include "MemoryEstimate.h"

#include <charconv>
#include <cmath>

namespace Pixmill::Tool
{
namespace
{
// Tells whether the output can hold negative values directly, which decides how
// WriteTextureWithMips has normals encoded.
bool IsFloatFormat(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::RGBA32F ||
           Format == ERawImageFormat::R16F || Format == ERawImageFormat::R32F;
}

// The whole text must be one number: from_chars takes no leading space or plus sign and ignores
// the locale, and the check on Result.ptr refuses "0.5x". A NaN fails both comparisons. OutValue
// can be changed even on failure, as "2" stores 2 before the range refuses it.
bool ParseUnitFraction(const std::string& Text, float& OutValue)
{
    const char* End = Text.data() + Text.size();
    const std::from_chars_result Result = std::from_chars(Text.data(), End, OutValue);
    return !Text.empty() && Result.ec == std::errc() && Result.ptr == End && OutValue >= 0.0f && OutValue <= 1.0f;
}

bool ParseSizeRequest(const FParsedArguments& Arguments, FSizeRequest& OutRequest)
{
    if (Arguments.Has("--max-size"))
    {
        uint32_t MaxSize = 0;
        // The limit of 1 << 20 is the 1048576 in the message and keeps the cast to int32 in range.
        // Zero passes the limit, so it is refused on its own.
        if (!ParseNumber(Arguments.Get("--max-size"), 1u << 20, MaxSize) || MaxSize == 0)
        {
            ReportProblem("convert", "invalid size '" + Arguments.Get("--max-size") +
                                         "'; give the longest side in pixels, from 1 to 1048576");
            return false;
        }
        OutRequest.Rules.MaxSize = static_cast<int32>(MaxSize);
    }
    OutRequest.Rules.bPowerOfTwo = Arguments.Has("--pow2");
    OutRequest.Rules.bMultipleOf4 = Arguments.Has("--multiple-of-4");
    // A filter without a size rule would have no effect, so it is refused instead of being
    // ignored.
    if (!OutRequest.Rules.Any() && Arguments.Has("--filter"))
    {
        ReportProblem("convert", "--filter needs --max-size, --pow2 or --multiple-of-4");
        return false;
    }
    return ParseResizeFilter("convert", Arguments, OutRequest.Filter);
}
} // namespace

// The size rules are parsed first, because whether any is set decides if the chain options are
// accepted. On success with neither --mips nor a size rule, Options keeps its defaults.
bool ParseMipRequest(const FParsedArguments& Arguments, FMipRequest& OutRequest)
{
    OutRequest.bWanted = Arguments.Has("--mips");
    if (!ParseSizeRequest(Arguments, OutRequest.Sizes))
    {
        return false;
    }
    // A size change makes the chain anew, so the chain's options apply to it too.
    if (!OutRequest.bWanted && !OutRequest.Sizes.Rules.Any())
    {
        // With no chain to make, these options would do nothing; the first one found in this order
        // is named in the error.
        for (const char* Option : {"--mip-filter", "--mip-edge", "--alpha-coverage", "--normal-map", "--no-clamp"})
        {
            if (Arguments.Has(Option))
            {
                ReportProblem("convert", std::string(Option) + " needs --mips");
                return false;
            }
        }
        return true;
    }
    const std::string Count = Arguments.Get("--mips", "all");
    uint32_t NumMips = 0;
    // "all" and an empty value skip the parsing and leave NumMips at 0, which WriteTextureWithMips
    // takes as the full chain. A typed 0 is refused, so it cannot pass for "all".
    if (Count != "all" && !Count.empty() && (!ParseNumber(Count, 64, NumMips) || NumMips == 0))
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
    if (Arguments.Has("--mip-edge"))
    {
        if (!ParseEdgeModes(Arguments.Get("--mip-edge"), OutRequest.Options.Resample))
        {
            ReportProblem("convert", "unknown edge mode '" + Arguments.Get("--mip-edge") +
                                         "'; use clamp, wrap or mirror, or two of them as ACROSS,DOWN");
            return false;
        }
        // A volume's depth halves with the edges across.
        OutRequest.Options.Resample.EdgeZ = OutRequest.Options.Resample.EdgeX;
        // The fit to a new size treats the borders as the chain does. This has to follow
        // ParseSizeRequest, which fills the same Filter.
        OutRequest.Sizes.Filter.Options.EdgeX = OutRequest.Options.Resample.EdgeX;
        OutRequest.Sizes.Filter.Options.EdgeY = OutRequest.Options.Resample.EdgeY;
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
    // A normal map turns the clamp off by itself, with or without --no-clamp.
    OutRequest.Options.Resample.bClampToSourceRange = !Arguments.Has("--no-clamp") && !OutRequest.bNormalMap;
    return true;
}

// Compares the fitted size with the present one, so a rule the texture already meets does not
// count as a change and no resize is done. Depth is not compared.
bool ChangesTheSize(const FMipRequest& Mips, const FTextureShape& Shape)
{
    if (!Mips.Sizes.Rules.Any())
    {
        return false;
    }
    int32 Width = 0;
    int32 Height = 0;
    Companion::FitTextureSize(static_cast<int32>(Shape.Width), static_cast<int32>(Shape.Height), Mips.Sizes.Rules,
                              Width, Height);
    return static_cast<uint32>(Width) != Shape.Width || static_cast<uint32>(Height) != Shape.Height;
}

// Settles the output's shape first, since the writer is begun with it, then takes one element at a
// time: load mip 0, apply the operations, fit the size, check the memory, make the chain and hand
// over the mips wanted. Each failure returns at once, so Finish is reached only when the loop has
// run to its end.
bool WriteTextureWithMips(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& InOptions, const FMipRequest& Mips,
                          const FImageOperationRequest& Operations)
{
    // Normal maps hold vectors: without --gamma they are written linear.
    FTextureOutputOptions Options = InOptions;
    if (Mips.bNormalMap && !Options.Request.GammaSpace.has_value())
    {
        Options.Request.GammaSpace = EGammaSpace::Linear;
    }
    const bool bVolume = Input.Shape.Dimension == 3;
    const bool bResized = ChangesTheSize(Mips, Input.Shape);
    FTextureShape Shape = Input.Shape;
    if (bResized)
    {
        int32 Width = 0;
        int32 Height = 0;
        Companion::FitTextureSize(static_cast<int32>(Shape.Width), static_cast<int32>(Shape.Height), Mips.Sizes.Rules,
                                  Width, Height);
        Shape.Width = static_cast<uint32>(Width);
        Shape.Height = static_cast<uint32>(Height);
    }
    // Counted from the fitted size, not the input's; depth takes part for volumes alone.
    const int32 Full = Companion::ComputeNumMips(static_cast<int32>(Shape.Width), static_cast<int32>(Shape.Height),
                                                 bVolume ? static_cast<int32>(Shape.Depth) : 1);
    Companion::FMipChainOptions ChainOptions = Mips.Options;
    // Without --mips a resized texture keeps the number of mips it had.
    const int32 Wanted = Mips.bWanted ? ChainOptions.NumMips : static_cast<int32>(Input.Shape.NumMips);
    // With a Full of 9, asking for 4 gives 4, asking for 12 gives 9, and 0 gives 9. The same cap
    // holds for a resized texture, which may have had more mips than its new size allows.
    const int32 NumMips = Wanted > 0 ? std::min(Wanted, Full) : Full;
    // The note is for a count the user typed; a kept count that no longer fits is lowered without
    // one.
    if (Mips.bWanted && Wanted > Full)
    {
        ReportNote(Path, std::to_string(Wanted) + " mips asked for; a " +
                             DescribeSize(Shape.Width, Shape.Height, bVolume ? Shape.Depth : 1) + " texture has " +
                             std::to_string(Full) + ", all written");
    }
    // Must be set before Begin, which takes the shape the writer will expect.
    Shape.NumMips = static_cast<uint32>(NumMips);
    FTextureWriter Writer;
    if (!Writer.Begin(Path, Container, Shape, OperatedSource(Input.Source, Operations), Options))
    {
        return false;
    }
    // Waits for Begin, because the encoding follows the format the writer reports: signed values
    // for float formats, unsigned ones for the rest.
    if (Mips.bNormalMap)
    {
        ChainOptions.NormalMap = IsFloatFormat(Writer.Format()) ? Companion::ENormalMapEncoding::Signed
                                                                : Companion::ENormalMapEncoding::Unsigned;
    }
    // These live outside the loop because Level0 may point into one of them until the element's
    // chain is made.
    FImage Scratch;
    FImage Operated;
    FImage Resized;
    std::vector<FImage> Chain;
    for (uint32 Element = 0; Element < Shape.NumElements; ++Element)
    {
        // Asked before the input is touched, so an element whose mips 0 and 1 are both unwanted is
        // not loaded. Mip 1 is asked about only when the output has one.
        if (!Writer.Wants(Element, 0) && !(NumMips > 1 && Writer.Wants(Element, 1)))
        {
            continue;
        }
        const FImage* Level0 = Input.GetImage(Element, 0, Scratch);
        if (Level0 == nullptr)
        {
            return false;
        }
        if (Operations.Any())
        {
            // The result goes to a separate image, so the level that GetImage returned is left as
            // it was.
            ApplyImageOperations(Operations, *Level0, Operated);
            Level0 = &Operated;
        }
        // Fitted in float, so that mip 0 is rounded once, when the chain is made.
        if (bResized && !ResizeSlices(Input.Path, *Level0, Mips.Sizes.Filter, Shape.Width, Shape.Height,
                                      ERawImageFormat::RGBA32F, EGammaSpace::Linear, Resized))
        {
            return false;
        }
        if (bResized)
        {
            Level0 = &Resized;
        }
        // The chain beside the level it is made from, judged (and told, with --verbose) before
        // any of it is made.
        FMemoryEstimate Estimate;
        // Level0 is by now the operated or resized image where there is one, so the estimate
        // counts the level the chain is really made from.
        Estimate.Add(static_cast<uint64_t>(Level0->GetImageSizeBytes()))
            .Add(Companion::EstimateMipChainMemory(*Level0, bVolume, Writer.Format(), ChainOptions));
        if (!CheckMemoryEstimate(Input.Path, Estimate))
        {
            return false;
        }
        // The chain is made in the writer's own format and gamma space, so its levels can be
        // handed to Add as they are.
        const Companion::EResampleError Error =
            Companion::GenerateMipChain(*Level0, bVolume, Writer.Format(), Writer.GammaSpace(), ChainOptions, Chain);
        if (Error != Companion::EResampleError::None)
        {
            ReportProblem(Input.Path, Companion::DescribeResampleError(Error));
            return false;
        }
        // Bounded by the shape and not by the chain's length: ChainOptions keeps the count asked
        // for with --mips, while Shape.NumMips is the number the writer was begun with.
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
