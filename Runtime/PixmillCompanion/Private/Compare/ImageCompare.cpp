// Comparing two images channel by channel.
#include "ImageCompare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Pixmill::Companion
{
namespace
{
// The largest code of an integer format; 0 for the others.
uint32 LargestCode(ERawImageFormat::Type Format)
{
    switch (Format)
    {
    case ERawImageFormat::G8:
    case ERawImageFormat::BGRA8:
        return 255;
    case ERawImageFormat::G16:
    case ERawImageFormat::RGBA16:
        return 65535;
    default:
        return 0;
    }
}

// An integer image's codes as fractions of the largest, grey repeated into R, G and B and alpha 1
// where there is none, by one formula for every layout: the library's conversions of G8 and BGRA8
// differ in their last bit, and the same codes must compare equal.
void ToCodeFractions(const FImageView& Image, FImage& OutValues)
{
    OutValues.Init(Image.SizeX, Image.SizeY, Image.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const TArrayView64<FLinearColor> Values = OutValues.AsRGBA32F();
    const double Largest = LargestCode(Image.Format);
    const uint8* Bytes = static_cast<const uint8*>(Image.RawData);
    auto Fraction = [Largest](uint32 Code) { return static_cast<float>(Code / Largest); };
    for (int64 Index = 0; Index < Image.GetNumPixels(); ++Index)
    {
        const size_t At = static_cast<size_t>(Index);
        FLinearColor& Value = Values[Index];
        switch (Image.Format)
        {
        case ERawImageFormat::G8:
            Value = FLinearColor(Fraction(Bytes[At]), Fraction(Bytes[At]), Fraction(Bytes[At]), 1.0f);
            break;
        case ERawImageFormat::BGRA8:
            Value = FLinearColor(Fraction(Bytes[At * 4 + 2]), Fraction(Bytes[At * 4 + 1]), Fraction(Bytes[At * 4]),
                                 Fraction(Bytes[At * 4 + 3]));
            break;
        case ERawImageFormat::G16:
        {
            uint16 Grey = 0;
            std::memcpy(&Grey, Bytes + At * 2, 2);
            Value = FLinearColor(Fraction(Grey), Fraction(Grey), Fraction(Grey), 1.0f);
            break;
        }
        default:
        {
            uint16 Codes[4] = {0, 0, 0, 0};
            std::memcpy(Codes, Bytes + At * 8, 8);
            Value = FLinearColor(Fraction(Codes[0]), Fraction(Codes[1]), Fraction(Codes[2]), Fraction(Codes[3]));
            break;
        }
        }
    }
}

// Both images as RGBA32F values of the kind asked for. As stored, an 8-bit sRGB image is read as
// if it were linear, which turns each code into a fraction without decoding the curve.
void ToComparedValues(const FImageView& Image, const FImageInfo& Other, EComparedValues Values, FImage& OutValues)
{
    const uint32 Largest = LargestCode(Image.Format);
    if (Values == EComparedValues::AsStored && Largest != 0 && Largest == LargestCode(Other.Format))
    {
        ToCodeFractions(Image, OutValues);
        return;
    }
    FImageView View = Image;
    if (Values == EComparedValues::AsStored)
    {
        View.GammaSpace = EGammaSpace::Linear;
    }
    View.CopyTo(OutValues, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
}

float Channel(const FLinearColor& Color, int Index)
{
    return Index == 0 ? Color.R : Index == 1 ? Color.G : Index == 2 ? Color.B : Color.A;
}

// Equal values (infinities of one sign among them) and two NaNs differ by 0; a NaN against a
// number, or an infinity against anything else, by infinity.
double Difference(float A, float B)
{
    if (A == B || (std::isnan(A) && std::isnan(B)))
    {
        return 0.0;
    }
    const double Value = std::fabs(static_cast<double>(A) - static_cast<double>(B));
    return Value <= std::numeric_limits<double>::max() ? Value : std::numeric_limits<double>::infinity();
}

// The compared values are floats, each up to half a unit in its last place from the value it
// stands for: a difference of exactly one 8-bit step (1/255) measured 1/255 plus an ulp and
// counted beyond a tolerance of 1/255. Within that rounding a difference is within a tolerance;
// a tolerance of 0 stays exact.
bool BeyondTolerance(double Value, float A, float B, double Tolerance)
{
    // A NaN or an infinity has no rounding to allow: its difference is infinite.
    const double Larger = std::fmax(std::fabs(static_cast<double>(A)), std::fabs(static_cast<double>(B)));
    const double Rounding =
        std::isfinite(Larger) ? static_cast<double>(std::numeric_limits<float>::epsilon()) * Larger : 0.0;
    return Tolerance == 0.0 ? Value > 0.0 : Value > Tolerance + Rounding;
}

// Pixels First to First + Count of an image, as a one-row image of its format.
FImageView PixelRun(const FImageView& Image, int64 First, int64 Count)
{
    uint8* Bytes = static_cast<uint8*>(Image.RawData) + First * ERawImageFormat::GetBytesPerPixel(Image.Format);
    return FImageView(Bytes, static_cast<int32>(Count), 1, 1, Image.Format, Image.GammaSpace);
}

void HeatColour(double Fraction, uint8_t* Out)
{
    const double Level = 0.25 + 0.75 * Fraction;
    const double Parts[3] = {Level * 3.0, Level * 3.0 - 1.0, Level * 3.0 - 2.0};
    // Blue first: the map is a BGRA8 image.
    for (int Index = 0; Index < 3; ++Index)
    {
        Out[2 - Index] = static_cast<uint8_t>(std::lround(std::clamp(Parts[Index], 0.0, 1.0) * 255.0));
    }
    Out[3] = 255;
}
} // namespace

EComparedValues ChooseComparedValues(const FImageInfo& A, const FImageInfo& B)
{
    return A.GammaSpace == B.GammaSpace ? EComparedValues::AsStored : EComparedValues::Linear;
}

double FComparison::Rmse(int Channel) const
{
    return NumPixels == 0 ? 0.0 : std::sqrt(SumOfSquares[Channel] / static_cast<double>(NumPixels));
}

double FComparison::Psnr(int Channel) const
{
    const double Error = Rmse(Channel);
    return Error == 0.0 ? std::numeric_limits<double>::infinity() : -20.0 * std::log10(Error);
}

void CompareImages(const FImageView& A, const FImageView& B, EComparedValues Values, double Tolerance, uint32 Element,
                   uint32 Mip, FComparison& InOutComparison, FHeatMap* OutHeatMap)
{
    const int64 NumPixels = A.GetNumPixels();
    std::vector<float> Largest;
    if (OutHeatMap != nullptr)
    {
        Largest.resize(static_cast<size_t>(NumPixels));
    }
    double LargestOfPair = 0.0;
    // Runs of pixels at a time, so that the float copies stay small whatever the image's size.
    constexpr int64 NumPixelsPerRun = int64(1) << 16;
    FImage ValuesA;
    FImage ValuesB;
    for (int64 First = 0; First < NumPixels; First += NumPixelsPerRun)
    {
        const int64 Count = std::min(NumPixelsPerRun, NumPixels - First);
        ToComparedValues(PixelRun(A, First, Count), B, Values, ValuesA);
        ToComparedValues(PixelRun(B, First, Count), A, Values, ValuesB);
        const TArrayView64<FLinearColor> PixelsA = ValuesA.AsRGBA32F();
        const TArrayView64<FLinearColor> PixelsB = ValuesB.AsRGBA32F();
        for (int64 InRun = 0; InRun < Count; ++InRun)
        {
            const int64 Index = First + InRun;
            double PixelLargest = 0.0;
            bool bBeyond = false;
            for (int ChannelIndex = 0; ChannelIndex < 4; ++ChannelIndex)
            {
                const float ValueA = Channel(PixelsA[InRun], ChannelIndex);
                const float ValueB = Channel(PixelsB[InRun], ChannelIndex);
                const double Value = Difference(ValueA, ValueB);
                bBeyond = bBeyond || BeyondTolerance(Value, ValueA, ValueB, Tolerance);
                InOutComparison.MaxDifference[ChannelIndex] =
                    std::max(InOutComparison.MaxDifference[ChannelIndex], Value);
                InOutComparison.SumOfSquares[ChannelIndex] += Value * Value;
                PixelLargest = std::max(PixelLargest, Value);
            }
            if (bBeyond)
            {
                ++InOutComparison.NumDifferingPixels;
                if (!InOutComparison.bHasFirstDifference)
                {
                    const int64 PerSlice = static_cast<int64>(A.SizeX) * A.SizeY;
                    InOutComparison.bHasFirstDifference = true;
                    InOutComparison.FirstDifference = {Element, Mip, static_cast<int32>(Index % A.SizeX),
                                                       static_cast<int32>(Index % PerSlice / A.SizeX),
                                                       static_cast<int32>(Index / PerSlice)};
                    InOutComparison.FirstA = PixelsA[InRun];
                    InOutComparison.FirstB = PixelsB[InRun];
                }
            }
            if (OutHeatMap != nullptr)
            {
                // Beyond the tolerance, a pixel is never shown black, whatever float makes of it.
                Largest[static_cast<size_t>(Index)] =
                    bBeyond ? std::max(static_cast<float>(PixelLargest),
                                       std::nextafter(static_cast<float>(Tolerance), 1e30f))
                            : 0.0f;
                if (bBeyond && std::isfinite(PixelLargest))
                {
                    LargestOfPair = std::max(LargestOfPair, PixelLargest);
                }
            }
        }
    }
    InOutComparison.NumPixels += NumPixels;

    if (OutHeatMap != nullptr)
    {
        OutHeatMap->Width = static_cast<uint32>(A.SizeX);
        OutHeatMap->Height = static_cast<uint32>(A.SizeY * A.NumSlices);
        OutHeatMap->Pixels.assign(static_cast<size_t>(NumPixels) * 4, 0);
        for (size_t Index = 0; Index < Largest.size(); ++Index)
        {
            uint8_t* Pixel = &OutHeatMap->Pixels[Index * 4];
            Pixel[3] = 255;
            if (Largest[Index] > 0.0f)
            {
                const double Difference = Largest[Index];
                const double Fraction =
                    std::isfinite(Difference) && LargestOfPair > 0.0 ? std::min(Difference / LargestOfPair, 1.0) : 1.0;
                HeatColour(Fraction, Pixel);
            }
        }
    }
}
} // namespace Pixmill::Companion
