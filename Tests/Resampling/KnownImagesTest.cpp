// Images whose resampled result is known without a reference: a ramp halves without a shift, a
// black and white checkerboard halves to linear one half, a dot keeps its energy.
#include "ResamplingSupport.h"

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

struct FNamedFilter
{
    const char* Name;
    FResampleFilter Filter;
};

const FNamedFilter GFilters[] = {
    {"Box", FResampleFilter::Box()},           {"Triangle", FResampleFilter::Triangle()},
    {"Mitchell", FResampleFilter::Mitchell()}, {"CatmullRom", FResampleFilter::CatmullRom()},
    {"BSpline", FResampleFilter::BSpline()},   {"Lanczos3", FResampleFilter::Lanczos3()},
    {"Kaiser", FResampleFilter::Kaiser()},
};

class KnownImageTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FNamedFilter>
{
protected:
    FResampleOptions Options(EResampleEdge Edge) const
    {
        FResampleOptions Options;
        Options.Filter = GetParam().Filter;
        Options.EdgeX = Edge;
        Options.EdgeY = Edge;
        // The filter's own sums, ringing and all (ClampTest checks the clamp that follows).
        Options.bClampToSourceRange = false;
        return Options;
    }
};

// A ramp of value x at pixel x halves to value 2i + 1/2 at pixel i: the centre of the two source
// pixels it covers. A corner-aligned or half-pixel-shifted resampler is off by 1/2 or more.
// Pixels within the filter's reach of an edge are left out (the edge mode bends the ramp there).
TEST_P(KnownImageTest, RampHalvesWithoutShift)
{
    constexpr int32 Size = 64;
    FImage Ramp(Size, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (int32 X = 0; X < Size; ++X)
    {
        Ramp.AsRGBA32F()[X] = FLinearColor(float(X), float(X), float(X), 1.0f);
    }
    FImage Half;
    ASSERT_EQ(Resample(Ramp, Half, Size / 2, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear,
                       Options(EResampleEdge::Clamp)),
              EResampleError::None);
    const int32 Margin = int32(ResampleFilterRadius(GetParam().Filter)) + 1;
    for (int32 X = Margin; X < Size / 2 - Margin; ++X)
    {
        const float Expected = 2.0f * float(X) + 0.5f;
        EXPECT_LE(UlpDistance(Half.AsRGBA32F()[X].R, Expected), 8) << "pixel " << X << ": " << Half.AsRGBA32F()[X].R;
    }
}

// Black and white texels average to linear 1/2, which sRGB stores as code 188 (a resampler that
// filters the codes gives 128). Wrapped edges keep the pattern unbroken at the borders.
TEST_P(KnownImageTest, CheckerboardHalvesToLinearHalf)
{
    constexpr int32 Size = 16;
    FImage Board(Size, Size, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 Y = 0; Y < Size; ++Y)
    {
        for (int32 X = 0; X < Size; ++X)
        {
            const uint8 Code = (X + Y) % 2 == 0 ? 0 : 255;
            uint8* Pixel = &Board.RawData[(int64(Y) * Size + X) * 4];
            Pixel[0] = Pixel[1] = Pixel[2] = Code;
            Pixel[3] = 255;
        }
    }
    FImage Half;
    ASSERT_EQ(Resample(Board, Half, Size / 2, Size / 2, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB,
                       Options(EResampleEdge::Wrap)),
              EResampleError::None);
    std::vector<uint8> Expected;
    for (int32 Pixel = 0; Pixel < Size * Size / 4; ++Pixel)
    {
        Expected.insert(Expected.end(), {188, 188, 188, 255});
    }
    PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Half.RawData.GetData(), Expected.size(), 4);
}

// A single lit pixel spreads but keeps its energy: the output sums to a quarter of the input
// when both axes halve (wrapped edges lose nothing).
TEST_P(KnownImageTest, DotKeepsItsEnergy)
{
    constexpr int32 Size = 16;
    FImage Dot(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (FLinearColor& Pixel : Dot.AsRGBA32F())
    {
        Pixel = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    Dot.AsRGBA32F()[5 * Size + 9] = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    FImage Half;
    ASSERT_EQ(Resample(Dot, Half, Size / 2, Size / 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear,
                       Options(EResampleEdge::Wrap)),
              EResampleError::None);
    double Energy = 0.0;
    for (const FLinearColor& Pixel : Half.AsRGBA32F())
    {
        Energy += Pixel.R;
    }
    EXPECT_NEAR(Energy * 4.0, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Filters, KnownImageTest, ::testing::ValuesIn(GFilters),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace
