// The clamp after filters with negative lobes: each channel without negative values is kept
// within the source's range, a signed channel keeps its ringing, values inside keep their bits,
// and a mip chain is still filtered from unclamped levels (every level is the clamp of the
// unclamped chain's level, whichever way it was written).
#include "MipChain.h"
#include "ResamplingSupport.h"

#include <algorithm>

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

// Hard 8-pixel squares, where every negative-lobe filter rings. R from 0.2 to 0.9 and alpha from
// 0.25 to 1: kept within those; G signed (-0.5 to 0.5): left alone; B constant.
constexpr float GLow[4] = {0.2f, -0.5f, 0.5f, 0.25f};
constexpr float GHigh[4] = {0.9f, 0.5f, 0.5f, 1.0f};

FImage Squares(int32 Size)
{
    FImage Image(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (int32 Y = 0; Y < Size; ++Y)
    {
        for (int32 X = 0; X < Size; ++X)
        {
            const bool bHigh = ((X / 8) + (Y / 8)) % 2 == 1;
            const bool bAlphaHigh = ((X / 8) + (Y / 8) / 2) % 2 == 1;
            Image.AsRGBA32F()[Y * Size + X] = FLinearColor(bHigh ? GHigh[0] : GLow[0], bHigh ? GLow[1] : GHigh[1], 0.5f,
                                                           bAlphaHigh ? GHigh[3] : GLow[3]);
        }
    }
    return Image;
}

// What clamping the unclamped floats gives, worked out here.
FImage ClampedCopy(const FImage& Unclamped)
{
    FImage Out = Unclamped;
    for (FLinearColor& Pixel : Out.AsRGBA32F())
    {
        Pixel.R = std::clamp(Pixel.R, GLow[0], GHigh[0]);
        Pixel.B = std::clamp(Pixel.B, GLow[2], GHigh[2]);
        Pixel.A = std::clamp(Pixel.A, GLow[3], GHigh[3]);
    }
    return Out;
}

bool LeavesRange(const FImage& Image)
{
    for (const FLinearColor& Pixel : Image.AsRGBA32F())
    {
        if (Pixel.R < GLow[0] || Pixel.R > GHigh[0] || Pixel.A < GLow[3] || Pixel.A > GHigh[3])
        {
            return true;
        }
    }
    return false;
}

void ExpectSameBytes(const FImage& Actual, const FImage& Expected, const char* What)
{
    ASSERT_EQ(Actual.RawData.Num(), Expected.RawData.Num()) << What;
    for (int64 Index = 0; Index < Actual.RawData.Num(); ++Index)
    {
        ASSERT_EQ(Actual.RawData[Index], Expected.RawData[Index]) << What << ", byte " << Index;
    }
}

struct FClampRow
{
    const char* Name;
    FResampleFilter Filter;
    EResampleAlpha Alpha;
};

// Name, filter, how alpha takes part.
const FClampRow GClampRows[] = {
    {"Mitchell", FResampleFilter::Mitchell(), EResampleAlpha::Straight},
    {"CatmullRom", FResampleFilter::CatmullRom(), EResampleAlpha::Straight},
    {"Lanczos3", FResampleFilter::Lanczos3(), EResampleAlpha::Straight},
    {"Kaiser", FResampleFilter::Kaiser(), EResampleAlpha::Straight},
    {"KaiserWeighted", FResampleFilter::Kaiser(), EResampleAlpha::Weighted},
};

class ResampleClampTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FClampRow>
{
protected:
    FResampleOptions Options(bool bClamp) const
    {
        FResampleOptions Options;
        Options.Filter = GetParam().Filter;
        Options.Alpha = GetParam().Alpha;
        Options.bClampToSourceRange = bClamp;
        return Options;
    }
};

// Growing and shrinking, into floats and into sRGB bytes (the pass encodes those itself).
TEST_P(ResampleClampTest, ResampleKeepsTheSourceRange)
{
    const FImage Source = Squares(32);
    for (const int32 Size : {13, 56})
    {
        SCOPED_TRACE(Size);
        FImage Unclamped;
        ASSERT_EQ(
            Resample(Source, Unclamped, Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options(false)),
            EResampleError::None);
        ASSERT_TRUE(LeavesRange(Unclamped)) << "the filter does not ring here: the test shows nothing";
        FImage Clamped;
        ASSERT_EQ(
            Resample(Source, Clamped, Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options(true)),
            EResampleError::None);
        const FImage Expected = ClampedCopy(Unclamped);
        ExpectSameBytes(Clamped, Expected, "floats");

        FImage Srgb8;
        ASSERT_EQ(Resample(Source, Srgb8, Size, Size, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB, Options(true)),
                  EResampleError::None);
        FImage ExpectedSrgb8;
        Expected.CopyTo(ExpectedSrgb8, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        ExpectSameBytes(Srgb8, ExpectedSrgb8, "sRGB bytes");
    }
    ExpectNoChecks();
}

// Every level of the chain, into floats, half floats and sRGB bytes, is the clamp of the
// unclamped chain's level.
TEST_P(ResampleClampTest, MipChainKeepsLevel0sRange)
{
    const FImage Level0 = Squares(32);
    for (const EMipSource From : {EMipSource::PreviousLevel, EMipSource::Level0})
    {
        SCOPED_TRACE(int(From));
        FMipChainOptions ChainOptions;
        ChainOptions.Source = From;
        ChainOptions.Resample = Options(false);
        std::vector<FImage> Unclamped;
        ASSERT_EQ(
            GenerateMipChain(Level0, false, ERawImageFormat::RGBA32F, EGammaSpace::Linear, ChainOptions, Unclamped),
            EResampleError::None);
        ASSERT_TRUE(LeavesRange(Unclamped[1]));
        ChainOptions.Resample = Options(true);
        for (const ERawImageFormat::Type Format :
             {ERawImageFormat::RGBA32F, ERawImageFormat::RGBA16F, ERawImageFormat::BGRA8})
        {
            SCOPED_TRACE(int(Format));
            const EGammaSpace Gamma = Format == ERawImageFormat::BGRA8 ? EGammaSpace::sRGB : EGammaSpace::Linear;
            std::vector<FImage> Clamped;
            ASSERT_EQ(GenerateMipChain(Level0, false, Format, Gamma, ChainOptions, Clamped), EResampleError::None);
            ASSERT_EQ(Clamped.size(), Unclamped.size());
            for (size_t Level = 0; Level < Clamped.size(); ++Level)
            {
                FImage Expected;
                ClampedCopy(Unclamped[Level]).CopyTo(Expected, Format, Gamma);
                ExpectSameBytes(Clamped[Level], Expected, "level");
            }
        }
    }
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Filters, ResampleClampTest, ::testing::ValuesIn(GClampRows),
                         [](const ::testing::TestParamInfo<FClampRow>& Info) { return Info.param.Name; });

// A channel with NaN has no range to keep: it keeps its ringing; the others are still kept.
TEST(ResampleClampEdgeTest, NaNChannelIsLeftAlone)
{
    FImage Source = Squares(32);
    Source.AsRGBA32F()[5].R = std::nanf("");
    FResampleOptions Unclamped;
    Unclamped.Filter = FResampleFilter::Lanczos3();
    Unclamped.bClampToSourceRange = false;
    FResampleOptions Clamped = Unclamped;
    Clamped.bClampToSourceRange = true;
    FImage A;
    FImage B;
    ASSERT_EQ(Resample(Source, A, 20, 20, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Unclamped),
              EResampleError::None);
    ASSERT_EQ(Resample(Source, B, 20, 20, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Clamped),
              EResampleError::None);
    for (int64 Pixel = 0; Pixel < A.GetNumPixels(); ++Pixel)
    {
        EXPECT_EQ(FloatBits(A.AsRGBA32F()[Pixel].R), FloatBits(B.AsRGBA32F()[Pixel].R)) << Pixel;
        EXPECT_GE(B.AsRGBA32F()[Pixel].A, GLow[3]) << Pixel;
    }
}
} // namespace
