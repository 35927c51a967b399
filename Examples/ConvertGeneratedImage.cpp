// Converts a generated gradient between formats and prints what happened: the smallest program
// that shows the library at work.
#include "Pixmill.h"

#include <cstdio>

int main()
{
    FImage Gradient(256, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    TArrayView64<FLinearColor> Pixels = Gradient.AsRGBA32F();
    for (int64 Index = 0; Index < Pixels.Num(); ++Index)
    {
        // Rows are 256 wide, so Index % 256 is the column and all four rows are alike. Column 0
        // gives 0 and column 255 gives exactly 1; column 128 gives 0.5020 in red, 0.2510 in green
        // and 0.4980 in blue.
        const float Value = static_cast<float>(Index % 256) / 255.0f;
        Pixels[Index] = FLinearColor(Value, Value * 0.5f, 1.0f - Value, 1.0f);
    }

    FImage Encoded;
    Gradient.CopyTo(Encoded, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    // Pixel 128 lies in the first row.
    const FColor Middle = Encoded.AsBGRA8()[128];
    std::printf("Converted a %dx%d RGBA32F Linear gradient to BGRA8 sRGB (%lld bytes).\n", Encoded.SizeX, Encoded.SizeY,
                static_cast<long long>(Encoded.RawData.Num()));
    std::printf("Pixel 128: linear (%.4f, %.4f, %.4f) -> sRGB bytes R=%u G=%u B=%u A=%u\n", Pixels[128].R,
                Pixels[128].G, Pixels[128].B, Middle.R, Middle.G, Middle.B, Middle.A);

    // Decodes from the stored bytes, so the values can differ slightly from the originals through
    // 8-bit rounding.
    const FLinearColor Back = ERawImageFormat::GetOnePixelLinear(&Middle, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::printf("Decoded back: (%.4f, %.4f, %.4f, %.4f)\n", Back.R, Back.G, Back.B, Back.A);
    return 0;
}
