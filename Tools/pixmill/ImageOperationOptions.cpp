// convert --height-to-normal, --invert-y, --reconstruct-z, --swizzle, --premultiply,
// --unpremultiply, --flip-horizontal, --flip-vertical: the companion's image operations on every
// image the output takes.
#include "ImageOperationOptions.h"

#include <charconv>
#include <cstring>

namespace Pixmill::Tool
{
namespace
{
bool IsFloatFormat(ERawImageFormat::Type Format)
{
    // BGRE8 belongs here although its channels are bytes: they share an exponent and stand for
    // floating-point values.
    return Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::RGBA32F ||
           Format == ERawImageFormat::R16F || Format == ERawImageFormat::R32F || Format == ERawImageFormat::BGRE8;
}

Companion::ENormalMapEncoding EncodingOf(ERawImageFormat::Type Format)
{
    // The height conversion and both normal fixes take their encoding from here, so they read and
    // write vectors in the same way for a given format.
    return IsFloatFormat(Format) ? Companion::ENormalMapEncoding::Signed : Companion::ENormalMapEncoding::Unsigned;
}

// The four-channel format a normal map made from a Source image is stored in.
ERawImageFormat::Type NormalFormat(const FImageOperationRequest& Request, ERawImageFormat::Type Source)
{
    // A format given with --format wins over the source's, and either is widened to four channels.
    // BGRE8 is replaced because its shared-exponent pixels have no sign, and a float normal map
    // stores negative components directly.
    const ERawImageFormat::Type Format = Companion::GetSwizzledFormat(Request.RequestedFormat.value_or(Source));
    return Format == ERawImageFormat::BGRE8 ? ERawImageFormat::RGBA32F : Format;
}

bool ParseNormalOptions(const FParsedArguments& Arguments, FImageOperationRequest& OutRequest)
{
    OutRequest.bHeightToNormal = Arguments.Has("--height-to-normal");
    if (!OutRequest.bHeightToNormal)
    {
        // These options only tune the conversion from height, so giving one alone is refused
        // instead of being silently ignored.
        for (const char* Option : {"--normal-strength", "--normal-convention", "--height-edge"})
        {
            if (Arguments.Has(Option))
            {
                ReportProblem("convert", std::string(Option) + " needs --height-to-normal");
                return false;
            }
        }
        return true;
    }
    if (!Companion::ParseHeightSource(Arguments.Get("--height-to-normal"), OutRequest.Normals.Source))
    {
        ReportProblem("convert", "unknown height channel '" + Arguments.Get("--height-to-normal") +
                                     "'; use r, g, b, a or luminance");
        return false;
    }
    const std::string Strength = Arguments.Get("--normal-strength", "2");
    const char* End = Strength.data() + Strength.size();
    // from_chars ignores the locale and stops at the first character it cannot use, so Parsed.ptr
    // must equal End: "2x" parses as 2 but is refused for the rest.
    const std::from_chars_result Parsed = std::from_chars(Strength.data(), End, OutRequest.Normals.Strength);
    // Writing the lower bound as !(x > 0) also refuses "nan", since any comparison with NaN is
    // false. The upper bound refuses "inf", which from_chars accepts too. What remains is above 0
    // and at most 1000000.
    if (Strength.empty() || Parsed.ec != std::errc() || Parsed.ptr != End || !(OutRequest.Normals.Strength > 0.0f) ||
        OutRequest.Normals.Strength > 1.0e6f)
    {
        ReportProblem("convert", "invalid normal strength '" + Strength + "'; give a number above 0");
        return false;
    }
    const std::string Convention = Arguments.Get("--normal-convention", "opengl");
    if (Convention == "opengl" || Convention == "gl")
    {
        OutRequest.Normals.Convention = Companion::ENormalConvention::OpenGL;
    }
    else if (Convention == "direct3d" || Convention == "d3d")
    {
        OutRequest.Normals.Convention = Companion::ENormalConvention::Direct3D;
    }
    else
    {
        ReportProblem("convert", "unknown normal convention '" + Convention +
                                     "'; use opengl (green up, +Y) or direct3d (green down, -Y)");
        return false;
    }
    // Without --height-edge, Normals.Edge keeps its default. Only one mode is taken here, not the
    // ACROSS,DOWN pair that ParseEdgeModes splits.
    if (Arguments.Has("--height-edge") &&
        !Companion::ParseResampleEdge(Arguments.Get("--height-edge"), OutRequest.Normals.Edge))
    {
        ReportProblem("convert",
                      "unknown edge mode '" + Arguments.Get("--height-edge") + "'; use clamp, wrap or mirror");
        return false;
    }
    return true;
}
} // namespace

bool ParseImageOperations(const FParsedArguments& Arguments, const FOutputRequest& Output,
                          FImageOperationRequest& OutRequest)
{
    // NormalFormat reads this later, both for the output's description and for each image, so it
    // is stored even when no operation is asked for.
    OutRequest.RequestedFormat = Output.Format;
    if (!ParseNormalOptions(Arguments, OutRequest))
    {
        return false;
    }
    OutRequest.bInvertY = Arguments.Has("--invert-y");
    OutRequest.bReconstructZ = Arguments.Has("--reconstruct-z");
    OutRequest.bSwizzle = Arguments.Has("--swizzle");
    if (OutRequest.bSwizzle && !Companion::ParseSwizzle(Arguments.Get("--swizzle"), OutRequest.Swizzle))
    {
        ReportProblem("convert", "invalid swizzle '" + Arguments.Get("--swizzle") +
                                     "'; give four of r, g, b, a, 0, 1 (output red, green, blue, alpha)");
        return false;
    }
    OutRequest.bPremultiply = Arguments.Has("--premultiply");
    OutRequest.bUnpremultiply = Arguments.Has("--unpremultiply");
    // Checked only after both flags are stored, so on false OutRequest is partly filled and must
    // not be used.
    if (OutRequest.bPremultiply && OutRequest.bUnpremultiply)
    {
        ReportProblem("convert", "--premultiply and --unpremultiply exclude each other");
        return false;
    }
    OutRequest.bFlipHorizontal = Arguments.Has("--flip-horizontal");
    OutRequest.bFlipVertical = Arguments.Has("--flip-vertical");
    return true;
}

// The writer needs the format and gamma before the first image is made, so they are worked out
// from the request alone, without pixels. An operation added to ApplyImageOperations that changes
// either one needs its counterpart here.
Companion::FMipImageSource OperatedSource(const Companion::FMipImageSource& Source,
                                          const FImageOperationRequest& Request)
{
    Companion::FMipImageSource Operated = Source;
    if (Request.bHeightToNormal)
    {
        Operated.Format = NormalFormat(Request, Source.Format);
        // A normal map holds vectors, not colour, so an sRGB source must not pass its gamma on.
        Operated.GammaSpace = EGammaSpace::Linear;
    }
    if (Request.bSwizzle)
    {
        Operated.Format = Companion::GetSwizzledFormat(Source.Format);
        if (Source.Format == ERawImageFormat::BGRE8)
        {
            Operated.GammaSpace = EGammaSpace::Linear;
        }
    }
    return Operated;
}

void ApplyImageOperations(const FImageOperationRequest& Request, const FImageView& Image, FImage& Out)
{
    if (Request.bHeightToNormal)
    {
        const ERawImageFormat::Type Format = NormalFormat(Request, Image.Format);
        // Request is shared by all the images and is const, so the encoding, which depends on this
        // image's format, goes into a copy.
        Companion::FHeightToNormalOptions Options = Request.Normals;
        Options.Encoding = EncodingOf(Format);
        Companion::HeightToNormalMap(Image, Out, Options);
        // The encoding above was chosen for Format, so the result has to end in that format: the
        // fixes below ask EncodingOf(Out.Format) and must get the same answer.
        Out.ChangeFormat(Format, EGammaSpace::Linear);
    }
    else
    {
        // Init gives Out the size and format of Image, then the bytes are copied. The operations
        // below work in place on Out, so the caller's image stays unchanged.
        Out.Init(Image);
        std::memcpy(Out.RawData.GetData(), Image.RawData, static_cast<size_t>(Out.RawData.Num()));
    }
    if (Request.bInvertY)
    {
        Companion::InvertNormalGreen(Out, EncodingOf(Out.Format));
    }
    // Z follows from the squares of X and Y, so the green inversion just before does not affect
    // it.
    if (Request.bReconstructZ)
    {
        Companion::ReconstructNormalZ(Out, EncodingOf(Out.Format));
    }
    // Comes after the normal fixes, which expect X, Y and Z in red, green and blue. Swizzling
    // first could move green elsewhere, and the wrong channel would be inverted.
    if (Request.bSwizzle)
    {
        Companion::SwizzleImage(Out, Request.Swizzle);
    }
    // Uses the alpha that the swizzle left: with "rgb1" alpha is 1 everywhere, so premultiplying
    // then leaves the colours as they are.
    if (Request.bPremultiply)
    {
        Companion::PremultiplyAlpha(Out);
    }
    if (Request.bUnpremultiply)
    {
        Companion::UnpremultiplyAlpha(Out);
    }
    // Flips go last and only move pixels. A flip does not change the sign of a normal's X or Y;
    // --invert-y is the separate option for green.
    if (Request.bFlipHorizontal || Request.bFlipVertical)
    {
        Companion::FlipImage(Out, Request.bFlipHorizontal, Request.bFlipVertical);
    }
}

// The writer is used in a fixed order: Begin with the shape and the format after the operations,
// Add for the images it wants, then Finish. A failure on the way returns at once, without Finish.
bool WriteOperatedTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FImageOperationRequest& Request)
{
    FTextureWriter Writer;
    if (!Writer.Begin(Path, Container, Input.Shape, OperatedSource(Input.Source, Request), Options))
    {
        return false;
    }
    // Both images live outside the loops to be reused. Image may refer to Scratch, so it has to be
    // used up before the next GetView; Operated is a separate image because the operations write
    // while Image is still being read.
    FImage Scratch;
    FImage Operated;
    for (uint32 Element = 0; Element < Input.Shape.NumElements; ++Element)
    {
        for (uint32 Mip = 0; Mip < Input.Shape.NumMips; ++Mip)
        {
            // Asked before GetView, so no work is spent on reading or changing an image that the
            // output does not take.
            if (!Writer.Wants(Element, Mip))
            {
                continue;
            }
            FImageView Image;
            if (!Input.GetView(Element, Mip, Scratch, Image))
            {
                return false;
            }
            ApplyImageOperations(Request, Image, Operated);
            if (!Writer.Add(Element, Mip, Operated))
            {
                return false;
            }
        }
    }
    return Writer.Finish();
}
} // namespace Pixmill::Tool
