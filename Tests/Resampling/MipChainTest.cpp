// Mip chains: level sizes by the floor rule, weights of odd sizes, slices kept apart, volumes
// halving in depth, alpha coverage kept and normals renormalised.
#include "MipChain.h"
#include "ResamplingSupport.h"

#include <array>

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

class MipChainTest : public PixmillTest::FHostTest
{
protected:
    static FMipChainOptions BoxOptions(EMipSource Source = EMipSource::PreviousLevel)
    {
        FMipChainOptions Options;
        Options.Resample.Filter = FResampleFilter::Box();
        Options.Source = Source;
        return Options;
    }

    static FImage FloatImage(int32 SizeX, int32 SizeY, int32 NumSlices, const std::vector<FLinearColor>& Pixels)
    {
        FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        std::memcpy(Image.RawData.GetData(), Pixels.data(), Pixels.size() * sizeof(FLinearColor));
        return Image;
    }

    static std::vector<FImage> Chain(const FImage& Level0, bool bVolume, const FMipChainOptions& Options)
    {
        std::vector<FImage> Mips;
        EXPECT_EQ(GenerateMipChain(Level0, bVolume, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options, Mips),
                  EResampleError::None);
        return Mips;
    }
};

TEST_F(MipChainTest, LevelSizesFollowTheFloorRule)
{
    const FImage Source = MakeRandomFloatImage(13, 5, 3, 1, 0.0f, 1.0f);
    const std::vector<FImage> Array = Chain(Source, false, BoxOptions());
    const std::vector<std::array<int32, 3>> ArraySizes = {{13, 5, 3}, {6, 2, 3}, {3, 1, 3}, {1, 1, 3}};
    ASSERT_EQ(Array.size(), ArraySizes.size());
    for (size_t Level = 0; Level < Array.size(); ++Level)
    {
        EXPECT_EQ((std::array<int32, 3>{Array[Level].SizeX, Array[Level].SizeY, Array[Level].NumSlices}),
                  ArraySizes[Level]);
    }
    const std::vector<FImage> Volume = Chain(MakeRandomFloatImage(2, 3, 9, 1, 0.0f, 1.0f), true, BoxOptions());
    const std::vector<std::array<int32, 3>> VolumeSizes = {{2, 3, 9}, {1, 1, 4}, {1, 1, 2}, {1, 1, 1}};
    ASSERT_EQ(Volume.size(), VolumeSizes.size());
    for (size_t Level = 0; Level < Volume.size(); ++Level)
    {
        EXPECT_EQ((std::array<int32, 3>{Volume[Level].SizeX, Volume[Level].SizeY, Volume[Level].NumSlices}),
                  VolumeSizes[Level]);
    }
    FMipChainOptions Two = BoxOptions();
    Two.NumMips = 2;
    EXPECT_EQ(Chain(Source, false, Two).size(), 2u);
    Two.NumMips = 40;
    EXPECT_EQ(Chain(Source, false, Two).size(), 4u);
    EXPECT_EQ(ComputeNumMips(4096, 1, 1), 13);
    EXPECT_EQ(ComputeNumMips(1, 1, 1), 1);
}

// 5 -> 2: output pixel 0 covers source [0, 2.5), so pixels 0, 1 and half of 2 (weights 0.4, 0.4,
// 0.2); pixel 1 the other half of 2 and pixels 3, 4. A filter that drops the odd pixel or
// weights it fully gives 8.33 or 12.5 instead of 10.
TEST_F(MipChainTest, OddSizeWeightsCoverEachPixelByArea)
{
    const FImage Row =
        FloatImage(5, 1, 1, {{5, 5, 5, 1}, {10, 10, 10, 1}, {20, 20, 20, 1}, {40, 40, 40, 1}, {80, 80, 80, 1}});
    for (const EMipSource Source : {EMipSource::PreviousLevel, EMipSource::Level0})
    {
        const std::vector<FImage> Mips = Chain(Row, false, BoxOptions(Source));
        ASSERT_EQ(Mips.size(), 3u);
        EXPECT_LE(UlpDistance(Mips[1].AsRGBA32F()[0].R, 10.0f), 2) << Mips[1].AsRGBA32F()[0].R;
        EXPECT_LE(UlpDistance(Mips[1].AsRGBA32F()[1].R, 52.0f), 2) << Mips[1].AsRGBA32F()[1].R;
        EXPECT_LE(UlpDistance(Mips[2].AsRGBA32F()[0].R, 31.0f), 4) << Mips[2].AsRGBA32F()[0].R;
    }
}

// Box halving of dyadic values is exact: each level is the mean of its 2 x 2 (x 2) block, and
// the slices of an array never mix while the slices of a volume do.
TEST_F(MipChainTest, ArraySlicesStayApartVolumeDepthAverages)
{
    std::vector<FLinearColor> Pixels;
    for (int32 Slice = 0; Slice < 2; ++Slice)
    {
        for (int32 Pixel = 0; Pixel < 4; ++Pixel)
        {
            const float Value = float(Slice * 8 + Pixel * 2);
            Pixels.push_back({Value, Value, Value, 1.0f});
        }
    }
    const FImage Source = FloatImage(2, 2, 2, Pixels);
    const std::vector<FImage> Array = Chain(Source, false, BoxOptions());
    ASSERT_EQ(Array.size(), 2u);
    EXPECT_EQ(FloatBits(Array[1].AsRGBA32F()[0].R), FloatBits(3.0f));
    EXPECT_EQ(FloatBits(Array[1].AsRGBA32F()[1].R), FloatBits(11.0f));
    const std::vector<FImage> Volume = Chain(Source, true, BoxOptions());
    ASSERT_EQ(Volume.size(), 2u);
    ASSERT_EQ(Volume[1].NumSlices, 1);
    EXPECT_EQ(FloatBits(Volume[1].AsRGBA32F()[0].R), FloatBits(7.0f));
}

// The fraction of texels with alpha at least the reference stays that of level 0, to the
// nearest count each level allows; without the option a thin pattern fades out.
TEST_F(MipChainTest, AlphaCoverageKeptPerLevel)
{
    constexpr int32 Size = 32;
    FImage Foliage(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::mt19937 Random(9);
    for (FLinearColor& Pixel : Foliage.AsRGBA32F())
    {
        Pixel = FLinearColor(0.2f, 0.6f, 0.1f, (Random() % 4 == 0) ? 1.0f : 0.0f);
    }
    constexpr float Reference = 0.5f;
    const auto Coverage = [&](const FImage& Image) {
        int64 Passing = 0;
        for (const FLinearColor& Pixel : Image.AsRGBA32F())
        {
            Passing += Pixel.A >= Reference ? 1 : 0;
        }
        return double(Passing) / double(Image.GetNumPixels());
    };
    FMipChainOptions Options;
    Options.bPreserveAlphaCoverage = true;
    Options.AlphaCoverageReference = Reference;
    const std::vector<FImage> Kept = Chain(Foliage, false, Options);
    const std::vector<FImage> Faded = Chain(Foliage, false, FMipChainOptions());
    const double Target = Coverage(Kept[0]);
    for (size_t Level = 1; Level + 1 < Kept.size(); ++Level)
    {
        EXPECT_LE(std::fabs(Coverage(Kept[Level]) - Target), 1.0 / double(Kept[Level].GetNumPixels()))
            << "level " << Level;
    }
    EXPECT_LT(Coverage(Faded[2]), Target / 2.0);

    // Where no texel of level 0 passes, and none of a level does, that level's alpha is kept.
    FImage Faint = Foliage;
    for (FLinearColor& Pixel : Faint.AsRGBA32F())
    {
        Pixel.A *= 0.25f;
    }
    const std::vector<FImage> Untouched = Chain(Faint, false, Options);
    const std::vector<FImage> Plain = Chain(Faint, false, FMipChainOptions());
    for (size_t Level = 1; Level < Plain.size(); ++Level)
    {
        ASSERT_EQ(Untouched[Level].RawData.Num(), Plain[Level].RawData.Num());
        PIXMILL_EXPECT_BYTES_EQ(Plain[Level].RawData.GetData(), Untouched[Level].RawData.GetData(),
                                size_t(Plain[Level].RawData.Num()), 16)
            << "level " << Level;
    }
}

// Filtered normals shorten; the chain makes them unit again, in either encoding. Opposite
// normals cancel and give the surface normal (0, 0, 1).
TEST_F(MipChainTest, NormalsRenormalised)
{
    FMipChainOptions Options = BoxOptions();
    Options.NormalMap = ENormalMapEncoding::Unsigned;
    const FImage Unsigned = FloatImage(2, 1, 1, {{1.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}});
    const std::vector<FImage> UnsignedMips = Chain(Unsigned, false, Options);
    const float Expected = float(std::sqrt(0.5) * 0.5 + 0.5);
    const FLinearColor Got = UnsignedMips[1].AsRGBA32F()[0];
    EXPECT_LE(UlpDistance(Got.R, Expected), 1) << Got.R;
    EXPECT_EQ(FloatBits(Got.G), FloatBits(0.5f));
    EXPECT_LE(UlpDistance(Got.B, Expected), 1) << Got.B;

    Options.NormalMap = ENormalMapEncoding::Signed;
    const FImage Opposite = FloatImage(2, 1, 1, {{1.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f, 1.0f}});
    const FLinearColor Up = Chain(Opposite, false, Options)[1].AsRGBA32F()[0];
    EXPECT_EQ(FloatBits(Up.R), FloatBits(0.0f));
    EXPECT_EQ(FloatBits(Up.G), FloatBits(0.0f));
    EXPECT_EQ(FloatBits(Up.B), FloatBits(1.0f));
}

// From level 0 every level sees the whole source through a filter of its own width; from the
// level above each level sees only the previous one. For a box and power-of-two sizes both are
// the block mean, so they agree to rounding; for 8-bit output exactly.
TEST_F(MipChainTest, FromLevel0AndFromAboveAgreeForBox)
{
    const FImage Source = MakeRandomSrgbImage(64, 32, 1, 4);
    std::vector<FImage> Above;
    std::vector<FImage> FromZero;
    ASSERT_EQ(GenerateMipChain(Source, false, ERawImageFormat::RGBA32F, EGammaSpace::Linear, BoxOptions(), Above),
              EResampleError::None);
    ASSERT_EQ(GenerateMipChain(Source, false, ERawImageFormat::RGBA32F, EGammaSpace::Linear,
                               BoxOptions(EMipSource::Level0), FromZero),
              EResampleError::None);
    ASSERT_EQ(Above.size(), FromZero.size());
    for (size_t Level = 1; Level < Above.size(); ++Level)
    {
        for (int64 Index = 0; Index < Above[Level].GetNumPixels() * 4; ++Index)
        {
            ASSERT_LE(UlpDistance(Floats(Above[Level])[Index], Floats(FromZero[Level])[Index]), 64)
                << "level " << Level << " float " << Index;
        }
    }
}

// A vector that held a chain is filled again: its images of the right size are rewritten, the
// others resized, the extra ones dropped; the result is what an empty vector gets. An error
// leaves it empty.
TEST_F(MipChainTest, VectorOfAnEarlierChainGivesTheSameChain)
{
    const FImage Source = MakeRandomSrgbImage(48, 32, 1, 6);
    std::vector<FImage> Fresh;
    ASSERT_EQ(GenerateMipChain(Source, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, BoxOptions(), Fresh),
              EResampleError::None);
    std::vector<FImage> Reused;
    // Same sizes, then a longer chain of other sizes and format, then a shorter one.
    for (const FImage& Earlier : {MakeRandomSrgbImage(48, 32, 1, 7), MakeRandomSrgbImage(4, 128, 2, 8)})
    {
        ASSERT_EQ(GenerateMipChain(Earlier, false, ERawImageFormat::RGBA32F, EGammaSpace::Linear, BoxOptions(), Reused),
                  EResampleError::None);
        ASSERT_EQ(GenerateMipChain(Earlier, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, BoxOptions(), Reused),
                  EResampleError::None);
        ASSERT_EQ(GenerateMipChain(Source, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, BoxOptions(), Reused),
                  EResampleError::None);
        ASSERT_EQ(Reused.size(), Fresh.size());
        for (size_t Level = 0; Level < Fresh.size(); ++Level)
        {
            ASSERT_EQ(Reused[Level].SizeX, Fresh[Level].SizeX);
            ASSERT_EQ(Reused[Level].SizeY, Fresh[Level].SizeY);
            ASSERT_EQ(Reused[Level].NumSlices, Fresh[Level].NumSlices);
            ASSERT_EQ(Reused[Level].Format, Fresh[Level].Format);
            ASSERT_EQ(Reused[Level].RawData.Num(), Fresh[Level].RawData.Num());
            PIXMILL_EXPECT_BYTES_EQ(Fresh[Level].RawData.GetData(), Reused[Level].RawData.GetData(),
                                    size_t(Fresh[Level].RawData.Num()), 4)
                << "level " << Level;
        }
    }
    const FImageView Empty(nullptr, 4, 4, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    EXPECT_EQ(GenerateMipChain(Empty, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, BoxOptions(), Reused),
              EResampleError::InvalidSource);
    EXPECT_TRUE(Reused.empty());
}
} // namespace
