// Converts a small sRGB image to linear float through the installed library and prints the
// result, one line a value, for comparison with ExpectedOutput.txt.
#include "Pixmill.h"
#include "PixmillUtils.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The library's display names are ASCII held in UTF-16.
std::string Narrow(const char16_t* Text)
{
    std::string Result;
    for (; *Text != 0; ++Text)
    {
        Result.push_back(static_cast<char>(*Text));
    }
    return Result;
}

unsigned FloatBits(float Value)
{
    unsigned Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}
} // namespace

int main()
{
    // Two BGRA8 sRGB pixels: mid grey half transparent, and pure red opaque (bytes B, G, R, A).
    FImage Source(2, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const uint8 Bytes[8] = {128, 128, 128, 128, 0, 0, 255, 255};
    std::memcpy(Source.RawData.GetData(), Bytes, sizeof(Bytes));

    FImage Linear;
    Source.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const TArrayView64<FLinearColor> LinearPixels = Linear.AsRGBA32F();

    std::printf("%s sRGB -> %s Linear, %dx%d\n", Narrow(ERawImageFormat::GetName(Source.Format)).c_str(),
                Narrow(ERawImageFormat::GetName(Linear.Format)).c_str(), Linear.SizeX, Linear.SizeY);
    for (int64 Index = 0; Index < LinearPixels.Num(); ++Index)
    {
        const FLinearColor& Pixel = LinearPixels[Index];
        std::printf("pixel %lld: %08x %08x %08x %08x\n", static_cast<long long>(Index), FloatBits(Pixel.R),
                    FloatBits(Pixel.G), FloatBits(Pixel.B), FloatBits(Pixel.A));
    }

    ERawImageFormat::Type Stored = ERawImageFormat::Invalid;
    const EHostPixelFormat PixelFormat = FPixmillUtils::GetPixelFormatForRawImageFormat(Linear.Format, &Stored);
    std::printf("stored as pixel format %u holding %s, texture format name %s\n", static_cast<unsigned>(PixelFormat),
                Narrow(ERawImageFormat::GetName(Stored)).c_str(),
                FPixmillUtils::ConvertToUncompressedTextureFormatName(Linear.Format).ToString().c_str());
    std::printf("mips of 4096x2048: %d\n", FPixmillUtils::GetMipCountFromDimensions(4096, 2048, 1, false));
    return 0;
}
