// Per-channel minimum and maximum of an image in linear light.
#include "PixmillReadableSource.h"
#include "PixmillPrivate.h"

namespace
{
// The running values keep themselves only when strictly beyond the pixel's value: a NaN pixel
// replaces them, and the next pixel replaces a NaN running value.
float KeepIfLess(float Running, float Value) { return Running < Value ? Running : Value; }
float KeepIfGreater(float Running, float Value) { return Running > Value ? Running : Value; }

void ScanMinMax(const FLinearColor* Pixels, int64 NumPixels, FLinearColor& OutMin, FLinearColor& OutMax)
{
    FLinearColor Min = Pixels[0];
    FLinearColor Max = Pixels[0];
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        const FLinearColor& Pixel = Pixels[Index];
        Min = FLinearColor(KeepIfLess(Min.R, Pixel.R), KeepIfLess(Min.G, Pixel.G), KeepIfLess(Min.B, Pixel.B),
                           KeepIfLess(Min.A, Pixel.A));
        Max = FLinearColor(KeepIfGreater(Max.R, Pixel.R), KeepIfGreater(Max.G, Pixel.G),
                           KeepIfGreater(Max.B, Pixel.B), KeepIfGreater(Max.A, Pixel.A));
    }
    OutMin = Min;
    OutMax = Max;
}
} // namespace

void FPixmill::ComputeChannelLinearMinMax(const FImageView& InImage, FLinearColor& OutMin, FLinearColor& OutMax)
{
    OutMin = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    OutMax = OutMin;
    if (Pixmill::Private::HasNegativeSize(InImage))
    {
        return;
    }
    const int64 NumSourcePixels = InImage.GetNumPixels();
    // A linear float image already is what the conversion would make of it: scan it in place.
    if (InImage.Format == ERawImageFormat::RGBA32F && InImage.GammaSpace == EGammaSpace::Linear &&
        NumSourcePixels > 0)
    {
        ScanMinMax(static_cast<const FLinearColor*>(InImage.RawData), NumSourcePixels, OutMin, OutMax);
        return;
    }
    FImage LinearImage(InImage.SizeX, InImage.SizeY, InImage.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    CopyImage(InImage, LinearImage);
    // What the conversion does not decode it leaves unwritten: the answer is then zeros.
    if (!Pixmill::Private::IsDecodedToLinearFloat(InImage))
    {
        return;
    }
    const int64 NumPixels = LinearImage.RawData.Num() / static_cast<int64>(sizeof(FLinearColor));
    if (NumPixels > 0)
    {
        ScanMinMax(LinearImage.AsRGBA32F().GetData(), NumPixels, OutMin, OutMax);
    }
}
