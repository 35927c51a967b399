// Every filter, scale and edge mode against a resampler written here in double precision from
// the filters' published definitions: the float result within a stated number of ulps, the
// 8-bit sRGB result with no difference at all.
#include "ResamplingSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

// Float results may differ from the double reference by the rounding of the weights and of the
// sums: at most this many ulps for sources in [0.5, 1].
constexpr int64 MaxUlps = 8;

// Zero needs its own case because the quotient would be 0 / 0, a NaN that would spread through the
// sum of the weights.
double Sinc(double X)
{
    return X == 0.0 ? 1.0 : std::sin(std::numbers::pi * X) / (std::numbers::pi * X);
}

// The filters at scale 1: triangle, Mitchell-Netravali's cubic family (B, C), Lanczos with three
// lobes, and the sinc under a Kaiser window of radius R and shape alpha (Bessel I0 from <cmath>).
double ReferenceKernel(const FResampleFilter& Filter, double X, double& OutRadius)
{
    // The kernels are symmetric, so the ranges and the polynomials work on the distance from the
    // centre.
    const double A = std::fabs(X);
    switch (Filter.Kind)
    {
    case EResampleFilterKind::Triangle:
        OutRadius = 1.0;
        return std::max(0.0, 1.0 - A);
    case EResampleFilterKind::Cubic:
    {
        OutRadius = 2.0;
        const double B = Filter.B;
        const double C = Filter.C;
        // The two pieces meet at distance 1 with the value B / 6, and the outer one falls to 0 at
        // distance 2. For Mitchell, with B = C = 1/3, the kernel is 8/9 at the centre and 1/18 at
        // distance 1.
        if (A < 1.0)
        {
            return (6.0 - 2.0 * B + A * A * (-18.0 + 12.0 * B + 6.0 * C + A * (12.0 - 9.0 * B - 6.0 * C))) / 6.0;
        }
        if (A < 2.0)
        {
            return (8.0 * B + 24.0 * C + A * (-12.0 * B - 48.0 * C + A * (6.0 * B + 30.0 * C + A * (-B - 6.0 * C)))) /
                   6.0;
        }
        return 0.0;
    }
    case EResampleFilterKind::Lanczos3:
        OutRadius = 3.0;
        // The second sinc is the window and reaches 0 at distance 3. Past that point the product
        // would become non-zero again, hence the cut.
        return A < 3.0 ? Sinc(X) * Sinc(X / 3.0) : 0.0;
    case EResampleFilterKind::Kaiser:
    {
        // The radius is set before the early return, so a caller gets it whatever X it passes.
        OutRadius = Filter.KaiserRadius;
        // This test has to come before the square root: beyond the radius 1 - T * T is negative
        // and the root would be NaN.
        if (A >= Filter.KaiserRadius)
        {
            return 0.0;
        }
        const double T = X / Filter.KaiserRadius;
        // Dividing by the Bessel value at the centre scales the window to 1 there, since T = 0
        // makes both Bessel terms equal.
        return Sinc(X) * std::cyl_bessel_i(0.0, Filter.KaiserAlpha * std::sqrt(1.0 - T * T)) /
               std::cyl_bessel_i(0.0, Filter.KaiserAlpha);
    }
    // The box has no point kernel here: ReferenceWeights measures overlaps for it instead. It
    // still asks for the radius, and 0 is right because a box reaches no further than the output
    // pixel's own span.
    case EResampleFilterKind::Box:
        break;
    }
    OutRadius = 0.0;
    return 0.0;
}

// Maps a position that may lie outside the image to a pixel index in [0, Size). Size must be at
// least 1.
int32 ReferenceEdge(int64 Position, int32 Size, EResampleEdge Edge)
{
    switch (Edge)
    {
    case EResampleEdge::Clamp:
        return int32(std::clamp<int64>(Position, 0, Size - 1));
    case EResampleEdge::Wrap:
        // The remainder keeps the sign of the position in C++, so Size is added and the remainder
        // taken again: with Size 5, position -1 gives -1, then 4.
        return int32(((Position % Size) + Size) % Size);
    case EResampleEdge::Mirror:
        // One reflection may not be enough when the kernel is wider than the image. With Size 2,
        // position 5 becomes -2 and then 1. The border pixel is repeated: -1 maps to 0, and Size
        // maps to Size - 1.
        while (Position < 0 || Position >= Size)
        {
            Position = Position < 0 ? -1 - Position : 2 * int64(Size) - 1 - Position;
        }
        return int32(Position);
    }
    return 0;
}

// The normalised weight of every source position for output Out. Positions are in pixel edges:
// source pixel J spans [J, J + 1), output pixel Out spans [Out, Out + 1) * Scale.
std::vector<double> ReferenceWeights(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize, int32 Out,
                                     EResampleEdge Edge)
{
    const double Scale = double(SrcSize) / double(DstSize);
    std::vector<double> Weights(static_cast<size_t>(SrcSize), 0.0);
    const double Begin = Out * Scale;
    const double End = (Out + 1) * Scale;
    const double Centre = 0.5 * (Begin + End);
    // When shrinking, the kernel is stretched by the scale so that it covers the source pixels
    // that fall into one output pixel. Halving with Lanczos, for example, reaches 6 source pixels
    // to each side instead of 3. When growing, it keeps its own width.
    const double Widen = std::max(Scale, 1.0);
    double Radius = 0.0;
    // Called just for the radius; the returned weight is not used.
    ReferenceKernel(Filter, 0.0, Radius);
    // The two extra positions at each end guard against rounding in the bounds. They cost nothing
    // in accuracy, because positions outside the reach get weight 0.
    const int64 First = int64(std::floor(Begin - Radius * Widen)) - 2;
    const int64 Last = int64(std::ceil(End + Radius * Widen)) + 2;
    double Total = 0.0;
    for (int64 J = First; J <= Last; ++J)
    {
        double Weight = 0.0;
        if (Filter.Kind == EResampleFilterKind::Box)
        {
            // The weight is the length that source pixel J shares with the output pixel. For 7
            // pixels to 3, output 0 spans [0, 2.333) and gets 1, 1 and 0.333, which become 3/7,
            // 3/7 and 1/7 after normalising.
            Weight = std::max(0.0, std::min(End, double(J + 1)) - std::max(Begin, double(J)));
        }
        else
        {
            // Adding 0.5 measures from the middle of the source pixel, to match Centre, which is
            // the middle of the output pixel's span.
            Weight = ReferenceKernel(Filter, (double(J) + 0.5 - Centre) / Widen, Radius);
        }
        // Several positions can land on the same pixel after the edge rule, so the weights are
        // added, not assigned. With a source of one pixel, everything gathers in one entry.
        Weights[static_cast<size_t>(ReferenceEdge(J, SrcSize, Edge))] += Weight;
        Total += Weight;
    }
    for (double& Weight : Weights)
    {
        // Dividing by the total makes the weights sum to 1 up to rounding, so an image of one
        // colour keeps that colour.
        Weight /= Total;
    }
    return Weights;
}

// The result in double: four channels per pixel, colour weighted by alpha when asked.
std::vector<double> ReferenceResample(const std::vector<double>& Source, int32 SrcX, int32 SrcY, int32 DstX, int32 DstY,
                                      const FResampleOptions& Options)
{
    std::vector<double> Result(size_t(DstX) * DstY * 4, 0.0);
    const bool bWeighted = Options.Alpha == EResampleAlpha::Weighted;
    for (int32 Y = 0; Y < DstY; ++Y)
    {
        const std::vector<double> Wy = ReferenceWeights(Options.Filter, SrcY, DstY, Y, Options.EdgeY);
        for (int32 X = 0; X < DstX; ++X)
        {
            const std::vector<double> Wx = ReferenceWeights(Options.Filter, SrcX, DstX, X, Options.EdgeX);
            double Sum[4] = {};
            // The sum runs over the whole source for each output pixel, relying on zero weights
            // outside the reach. This is slow but simple, and the images in the table are at most
            // 16 pixels on a side.
            for (int32 J = 0; J < SrcY; ++J)
            {
                for (int32 I = 0; I < SrcX; ++I)
                {
                    const double* Pixel = &Source[(size_t(J) * SrcX + I) * 4];
                    const double Weight = Wx[size_t(I)] * Wy[size_t(J)];
                    for (int32 Channel = 0; Channel < 4; ++Channel)
                    {
                        // Alpha itself keeps the factor 1; weighting it too would square it.
                        const double Factor = bWeighted && Channel < 3 ? Pixel[3] : 1.0;
                        Sum[Channel] += Weight * Pixel[Channel] * Factor;
                    }
                }
            }
            double* Out = &Result[(size_t(Y) * DstX + X) * 4];
            for (int32 Channel = 0; Channel < 4; ++Channel)
            {
                Out[Channel] = Sum[Channel];
                if (bWeighted && Channel < 3)
                {
                    // Takes the alpha weighting back out of the colour. Where the summed alpha is
                    // not positive there is nothing to divide by, and the colour becomes black
                    // instead of NaN.
                    Out[Channel] = Sum[3] > 0.0 ? Sum[Channel] / Sum[3] : 0.0;
                }
            }
        }
    }
    return Result;
}

// One case of the reference comparison. Name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores, as GoogleTest requires.
struct FReferenceRow
{
    const char* Name;
    FResampleFilter Filter;
    int32 SrcX, SrcY, DstX, DstY;
    EResampleEdge EdgeX, EdgeY;
    EResampleAlpha Alpha;
};

using E = EResampleEdge;
constexpr EResampleAlpha Straight = EResampleAlpha::Straight;
constexpr EResampleAlpha Weighted = EResampleAlpha::Weighted;

// Name, filter, source size, destination size, edge modes, alpha.
const FReferenceRow GReferenceRows[] = {
    {"BoxHalves", FResampleFilter::Box(), 8, 6, 4, 3, E::Clamp, E::Clamp, Straight},
    {"BoxOddSizes", FResampleFilter::Box(), 7, 5, 3, 2, E::Clamp, E::Wrap, Straight},
    {"BoxGrows", FResampleFilter::Box(), 3, 3, 7, 5, E::Clamp, E::Clamp, Straight},
    {"TriangleShrinksWrapMirror", FResampleFilter::Triangle(), 9, 7, 4, 3, E::Wrap, E::Mirror, Straight},
    {"TriangleGrows", FResampleFilter::Triangle(), 4, 4, 9, 9, E::Clamp, E::Clamp, Straight},
    {"MitchellShrinks", FResampleFilter::Mitchell(), 11, 9, 5, 4, E::Mirror, E::Clamp, Straight},
    {"MitchellGrowsWrapped", FResampleFilter::Mitchell(), 5, 4, 12, 9, E::Wrap, E::Wrap, Straight},
    {"CatmullRomMixedScales", FResampleFilter::CatmullRom(), 10, 10, 3, 17, E::Clamp, E::Mirror, Straight},
    {"BSplineWeighted", FResampleFilter::BSpline(), 9, 9, 4, 4, E::Clamp, E::Clamp, Weighted},
    {"Lanczos3Shrinks", FResampleFilter::Lanczos3(), 16, 12, 7, 5, E::Wrap, E::Clamp, Straight},
    {"Lanczos3GrowsMirrored", FResampleFilter::Lanczos3(), 6, 5, 13, 11, E::Mirror, E::Mirror, Straight},
    {"Lanczos3Weighted", FResampleFilter::Lanczos3(), 12, 10, 5, 5, E::Wrap, E::Wrap, Weighted},
    {"KaiserHalvesMirrored", FResampleFilter::Kaiser(), 16, 16, 8, 8, E::Mirror, E::Mirror, Straight},
    {"KaiserWholeImageInReach", FResampleFilter::Kaiser(), 13, 7, 2, 1, E::Clamp, E::Clamp, Straight},
    {"KaiserWrapsMoreThanOnce", FResampleFilter::Kaiser(), 3, 2, 1, 1, E::Wrap, E::Mirror, Straight},
    {"OnePixelSource", FResampleFilter::Mitchell(), 1, 1, 3, 2, E::Clamp, E::Wrap, Straight},
};

class ResampleReferenceTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FReferenceRow>
{
protected:
    // Both the library call and the reference take their settings from here, so the two cannot
    // drift apart for a row.
    FResampleOptions Options() const
    {
        FResampleOptions Options;
        Options.Filter = GetParam().Filter;
        Options.EdgeX = GetParam().EdgeX;
        Options.EdgeY = GetParam().EdgeY;
        Options.Alpha = GetParam().Alpha;
        // The filter's own sums, ringing and all (ClampTest checks the clamp that follows).
        Options.bClampToSourceRange = false;
        return Options;
    }
};

TEST_P(ResampleReferenceTest, FloatWithinUlpsOfDouble)
{
    const FReferenceRow& Row = GetParam();
    // Values from 0.5 to 1 keep the results away from 0, where a tiny absolute error would be a
    // great many ulps. In this range 8 ulps are about 4.8e-7.
    const FImage Source = MakeRandomFloatImage(Row.SrcX, Row.SrcY, 1, 7, 0.5f, 1.0f);
    // Widening float to double is exact, so the reference starts from the very same values.
    const std::vector<double> Wide(Floats(Source), Floats(Source) + size_t(Row.SrcX) * Row.SrcY * 4);
    const std::vector<double> Expected = ReferenceResample(Wide, Row.SrcX, Row.SrcY, Row.DstX, Row.DstY, Options());

    FImage Dest;
    ASSERT_EQ(Resample(Source, Dest, Row.DstX, Row.DstY, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options()),
              EResampleError::None);
    for (size_t Index = 0; Index < Expected.size(); ++Index)
    {
        const float Actual = Floats(Dest)[Index];
        // The reference is rounded to float first, because ulps are counted between two floats.
        ASSERT_LE(UlpDistance(Actual, float(Expected[Index])), MaxUlps)
            << "pixel " << Index / 4 << " channel " << Index % 4 << ": " << Actual << " against " << Expected[Index];
    }
    ExpectNoChecks();
}

TEST_P(ResampleReferenceTest, Srgb8ExactlyAsDouble)
{
    const FReferenceRow& Row = GetParam();
    const FImage Source = MakeRandomSrgbImage(Row.SrcX, Row.SrcY, 1, 11);
    std::vector<double> Linear;
    for (int64 Pixel = 0; Pixel < Source.GetNumPixels(); ++Pixel)
    {
        const uint8* Bgra = &Source.RawData[Pixel * 4];
        // The bytes are stored blue first, and are put into red, green, blue order here. Alpha is
        // stored linearly and is just divided by 255.
        Linear.insert(Linear.end(), {DecodeSrgb(Bgra[2]), DecodeSrgb(Bgra[1]), DecodeSrgb(Bgra[0]), Bgra[3] / 255.0});
    }
    const std::vector<double> Expected = ReferenceResample(Linear, Row.SrcX, Row.SrcY, Row.DstX, Row.DstY, Options());

    FImage Dest;
    ASSERT_EQ(Resample(Source, Dest, Row.DstX, Row.DstY, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB, Options()),
              EResampleError::None);
    // Where the exact value lies on a rounding boundary (a tie such as code 179.5 between two
    // source pixels 179 and 180), float and double may round either way: either code is right.
    constexpr double Tie = 1e-9;
    // Alpha is quantised without the sRGB curve. Both encoders clamp to [0, 1], which matters
    // because filters with negative lobes can overshoot.
    const auto Encode = [](double Value, int32 Channel) {
        return Channel == 3 ? QuantiseUnit(Value) : EncodeSrgb(Value);
    };
    const uint8* Actual = Dest.RawData.GetData();
    ASSERT_EQ(Dest.RawData.Num(), int64(Expected.size()));
    for (size_t Pixel = 0; Pixel < Expected.size() / 4; ++Pixel)
    {
        constexpr int32 ByteOfChannel[4] = {2, 1, 0, 3};
        for (int32 Channel = 0; Channel < 4; ++Channel)
        {
            const double Value = Expected[Pixel * 4 + Channel];
            const uint8 Low = Encode(Value - Tie, Channel);
            const uint8 High = Encode(Value + Tie, Channel);
            const uint8 Got = Actual[Pixel * 4 + ByteOfChannel[Channel]];
            // Low and High differ just where a rounding boundary lies within 1e-9 of the value.
            // For an alpha of 179.5 / 255 they are 179 and 180, and either passes; away from a
            // boundary the code must match exactly.
            ASSERT_TRUE(Got == Encode(Value, Channel) || (Low != High && (Got == Low || Got == High)))
                << "pixel " << Pixel << " channel " << Channel << ": " << int(Got) << " against "
                << int(Encode(Value, Channel)) << " (" << Value << ")";
        }
    }
}

// Every row runs through both tests above, and the lambda names each run after its row, so a
// failure shows which case broke.
INSTANTIATE_TEST_SUITE_P(Rows, ResampleReferenceTest, ::testing::ValuesIn(GReferenceRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace
