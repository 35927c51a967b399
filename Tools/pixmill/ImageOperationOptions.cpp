// convert --swizzle, --premultiply, --unpremultiply, --flip-horizontal, --flip-vertical: the
// companion's image operations on every image the output takes.
#include "ImageOperationOptions.h"

#include <cstring>

namespace Pixmill::Tool
{
bool ParseImageOperations(const FParsedArguments& Arguments, FImageOperationRequest& OutRequest)
{
    OutRequest.bSwizzle = Arguments.Has("--swizzle");
    if (OutRequest.bSwizzle && !Companion::ParseSwizzle(Arguments.Get("--swizzle"), OutRequest.Swizzle))
    {
        ReportProblem("convert", "invalid swizzle '" + Arguments.Get("--swizzle") +
                                     "'; give four of r, g, b, a, 0, 1 (output red, green, blue, alpha)");
        return false;
    }
    OutRequest.bPremultiply = Arguments.Has("--premultiply");
    OutRequest.bUnpremultiply = Arguments.Has("--unpremultiply");
    if (OutRequest.bPremultiply && OutRequest.bUnpremultiply)
    {
        ReportProblem("convert", "--premultiply and --unpremultiply exclude each other");
        return false;
    }
    OutRequest.bFlipHorizontal = Arguments.Has("--flip-horizontal");
    OutRequest.bFlipVertical = Arguments.Has("--flip-vertical");
    return true;
}

Companion::FMipImageSource OperatedSource(const Companion::FMipImageSource& Source,
                                          const FImageOperationRequest& Request)
{
    Companion::FMipImageSource Operated = Source;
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
    Out.Init(Image);
    std::memcpy(Out.RawData.GetData(), Image.RawData, static_cast<size_t>(Out.RawData.Num()));
    if (Request.bSwizzle)
    {
        Companion::SwizzleImage(Out, Request.Swizzle);
    }
    if (Request.bPremultiply)
    {
        Companion::PremultiplyAlpha(Out);
    }
    if (Request.bUnpremultiply)
    {
        Companion::UnpremultiplyAlpha(Out);
    }
    if (Request.bFlipHorizontal || Request.bFlipVertical)
    {
        Companion::FlipImage(Out, Request.bFlipHorizontal, Request.bFlipVertical);
    }
}

bool WriteOperatedTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FImageOperationRequest& Request)
{
    FTextureWriter Writer;
    if (!Writer.Begin(Path, Container, Input.Shape, OperatedSource(Input.Source, Request), Options))
    {
        return false;
    }
    FImage Scratch;
    FImage Operated;
    for (uint32 Element = 0; Element < Input.Shape.NumElements; ++Element)
    {
        for (uint32 Mip = 0; Mip < Input.Shape.NumMips; ++Mip)
        {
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
