// Format queries: names, sizes, HDR, and the decode of one stored pixel.
#include "HostFixture.h"

#include <cstring>

namespace
{
using PixmillTest::FloatBits;

class RawFormatTest : public PixmillTest::FHostTest
{
};

TEST_F(RawFormatTest, BytesPerPixelAndNames)
{
    const struct
    {
        ERawImageFormat::Type Format;
        int64 Bytes;
        const char16_t* Name;
        bool bHDR;
    } Rows[] = {
        // format, bytes per pixel, display name, HDR
        {ERawImageFormat::G8, 1, u"G8", false},        {ERawImageFormat::BGRA8, 4, u"BGRA8", false},
        {ERawImageFormat::BGRE8, 4, u"BGRE8", true},    {ERawImageFormat::RGBA16, 8, u"RGBA16", false},
        {ERawImageFormat::RGBA16F, 8, u"RGBA16F", true}, {ERawImageFormat::RGBA32F, 16, u"RGBA32F", true},
        {ERawImageFormat::G16, 2, u"G16", false},       {ERawImageFormat::R16F, 2, u"R16F", true},
        {ERawImageFormat::R32F, 4, u"R32F", true},
    };
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(Row.Bytes, ERawImageFormat::GetBytesPerPixel(Row.Format));
        EXPECT_EQ(std::u16string(Row.Name), std::u16string(ERawImageFormat::GetName(Row.Format)));
        EXPECT_EQ(Row.bHDR, ERawImageFormat::IsHDR(Row.Format));
    }
    ExpectNoChecks();
}

TEST_F(RawFormatTest, OutOfRangeFormatsReportAndFallBack)
{
    for (int Value : {9, 100, 254, 255})
    {
        const auto Format = static_cast<ERawImageFormat::Type>(Value);
        EXPECT_FALSE(ERawImageFormat::IsHDR(Format));
        ExpectNoChecks();
        EXPECT_EQ(std::u16string(u"invalid"), std::u16string(ERawImageFormat::GetName(Format)));
        EXPECT_EQ(0, ERawImageFormat::GetBytesPerPixel(Format));
        const uint8 Pixel[16] = {};
        (void)ERawImageFormat::GetOnePixelLinear(Pixel, Format, EGammaSpace::Linear);
        ExpectChecks({"0", "0", "0"});
        ResetRecords();
    }
}

TEST_F(RawFormatTest, DecodesOnePixel)
{
    const uint8 Bgra[4] = {0x10, 0x20, 0x30, 0x40};
    const FLinearColor Linear = ERawImageFormat::GetOnePixelLinear(Bgra, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    EXPECT_EQ(FloatBits(48.0f / 255.0f), FloatBits(Linear.R));
    EXPECT_EQ(FloatBits(32.0f / 255.0f), FloatBits(Linear.G));
    EXPECT_EQ(FloatBits(16.0f / 255.0f), FloatBits(Linear.B));
    EXPECT_EQ(FloatBits(64.0f / 255.0f), FloatBits(Linear.A));

    const FLinearColor Srgb = ERawImageFormat::GetOnePixelLinear(Bgra, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    EXPECT_EQ(FloatBits(64.0f * PixmillTest::FloatFromBits(0x3B808081u)), FloatBits(Srgb.A));
    EXPECT_EQ(FloatBits(FLinearColor::sRGBToLinearTable[0x30]), FloatBits(Srgb.R));

    const uint16 Halves[4] = {0x7C00, 0xFC00, 0x0001, 0x8000};
    const FLinearColor Wide = ERawImageFormat::GetOnePixelLinear(Halves, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    EXPECT_EQ(0x7F800000u, FloatBits(Wide.R));
    EXPECT_EQ(0xFF800000u, FloatBits(Wide.G));
    EXPECT_EQ(0x33800000u, FloatBits(Wide.B));
    EXPECT_EQ(0x80000000u, FloatBits(Wide.A));

    const uint16 SignallingNaN = 0x7C01;
    EXPECT_EQ(0x7F802000u, FloatBits(ERawImageFormat::GetOnePixelLinear(&SignallingNaN, ERawImageFormat::R16F,
                                                                         EGammaSpace::Linear).R));
    const uint16 NaNPixel[4] = {0x7C01, 0, 0, 0};
    EXPECT_EQ(0x7FC02000u, FloatBits(ERawImageFormat::GetOnePixelLinear(NaNPixel, ERawImageFormat::RGBA16F,
                                                                         EGammaSpace::Linear).R));
    ExpectNoChecks();
}
} // namespace
