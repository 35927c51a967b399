// Format queries: names, sizes, HDR, and the decode of one stored pixel.
#include "HostFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// Pins down the ERawImageFormat queries and the one-pixel decode GetOnePixelLinear, for valid
// formats and for values outside the enum. Expected and decoded colours are compared through
// FloatBits, so a wrong last bit, a lost zero sign or a changed NaN payload fails. Rows of literal
// data drive the broad tests, and a shorter test traces hand-picked pixels. The fixture records
// failed checks: a test either names the expected expressions with ExpectChecks or calls
// ExpectNoChecks to show that valid input raised none.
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
        {ERawImageFormat::G8, 1, u"G8", false},          {ERawImageFormat::BGRA8, 4, u"BGRA8", false},
        {ERawImageFormat::BGRE8, 4, u"BGRE8", true},     {ERawImageFormat::RGBA16, 8, u"RGBA16", false},
        {ERawImageFormat::RGBA16F, 8, u"RGBA16F", true}, {ERawImageFormat::RGBA32F, 16, u"RGBA32F", true},
        {ERawImageFormat::G16, 2, u"G16", false},        {ERawImageFormat::R16F, 2, u"R16F", true},
        {ERawImageFormat::R32F, 4, u"R32F", true},
    };
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(Row.Bytes, ERawImageFormat::GetBytesPerPixel(Row.Format));
        // The names are wrapped in strings because comparing two char16_t pointers would compare
        // addresses, not text.
        EXPECT_EQ(std::u16string(Row.Name), std::u16string(ERawImageFormat::GetName(Row.Format)));
        EXPECT_EQ(Row.bHDR, ERawImageFormat::IsHDR(Row.Format));
    }
    ExpectNoChecks();
}

TEST_F(RawFormatTest, OutOfRangeFormatsReportAndFallBack)
{
    // The cast makes enum values that belong to no format, up to the top of a byte.
    for (int Value : {9, 100, 254, 255})
    {
        const auto Format = static_cast<ERawImageFormat::Type>(Value);
        EXPECT_FALSE(ERawImageFormat::IsHDR(Format));
        // Placed between the queries to show that IsHDR answers false without reporting, unlike
        // the three calls that follow.
        ExpectNoChecks();
        EXPECT_EQ(std::u16string(u"invalid"), std::u16string(ERawImageFormat::GetName(Format)));
        EXPECT_EQ(0, ERawImageFormat::GetBytesPerPixel(Format));
        // Sixteen bytes cover the largest format, so the buffer is long enough whatever size a
        // decoder might assume.
        const uint8 Pixel[16] = {};
        (void)ERawImageFormat::GetOnePixelLinear(Pixel, Format, EGammaSpace::Linear);
        // GetName, GetBytesPerPixel and GetOnePixelLinear were called since the last look, and the
        // record must hold three failures with the expression text "0".
        ExpectChecks({"0", "0", "0"});
        // Clears the record so that the ExpectNoChecks of the next value judges that value's IsHDR
        // call alone.
        ResetRecords();
    }
}

// Every format and gamma path of the one-pixel decode, read from an odd address. Expectations
// come from the host's own tables and routines, or from the arithmetic the format defines.
TEST_F(RawFormatTest, DecodesEveryFormatAndGammaPath)
{
    // The reciprocals of 255 and 65535 are given as bit patterns, which fixes the exact float the
    // decoder must multiply by. A value such as 64 * K255 can differ in its last bit from 64 /
    // 255.
    const float K255 = FloatFromBits(0x3B808081u);
    const float K65535 = FloatFromBits(0x37800080u);
    const float* Srgb = FLinearColor::sRGBToLinearTable;
    // A gamma value outside the named ones must decode like Linear: the row with stored byte 3
    // expects 3 / 255.
    const auto OutOfRangeGamma = static_cast<EGammaSpace>(7);
    const struct
    {
        const char* Name;
        ERawImageFormat::Type Format;
        EGammaSpace Gamma;
        // Bytes stand in memory order, low byte first: {3, 0} is the G16 code 3, and {0x00, 0x3C}
        // is the half 0x3C00, which is 1.0. BGRA8 stores blue first, so 0x10, 0x20, 0x30, 0x40
        // puts 0x30 in red and 0x10 in blue.
        std::vector<uint8> Bytes;
        // Grey formats copy their value to red, green and blue, while R16F and R32F fill red and
        // leave the other two at 0; both kinds get alpha 1. The gamma curve does not touch stored
        // alpha: the BGRA8 sRGB row expects 64 * K255, not a table entry.
        FLinearColor Expected;
    } Rows[] = {
        // name, format, gamma space, stored bytes, expected colour
        {"G8 sRGB", ERawImageFormat::G8, EGammaSpace::sRGB, {200}, {Srgb[200], Srgb[200], Srgb[200], 1.0f}},
        {"G8 Pow22",
         ERawImageFormat::G8,
         EGammaSpace::Pow22,
         {200},
         FLinearColor::FromPow22Color(FColor(200, 200, 200, 255))},
        {"G8 Linear", ERawImageFormat::G8, EGammaSpace::Linear, {200}, {200.0f / 255, 200.0f / 255, 200.0f / 255, 1}},
        {"G8 Invalid", ERawImageFormat::G8, EGammaSpace::Invalid, {255}, {1, 1, 1, 1}},
        {"G8 out of range", ERawImageFormat::G8, OutOfRangeGamma, {3}, {3.0f / 255, 3.0f / 255, 3.0f / 255, 1}},
        {"BGRA8 sRGB",
         ERawImageFormat::BGRA8,
         EGammaSpace::sRGB,
         {0x10, 0x20, 0x30, 0x40},
         {Srgb[0x30], Srgb[0x20], Srgb[0x10], 64 * K255}},
        {"BGRA8 Pow22",
         ERawImageFormat::BGRA8,
         EGammaSpace::Pow22,
         {0x10, 0x20, 0x30, 0x40},
         FLinearColor::FromPow22Color(FColor(0x30, 0x20, 0x10, 0x40))},
        {"BGRA8 Invalid",
         ERawImageFormat::BGRA8,
         EGammaSpace::Invalid,
         {0x10, 0x20, 0x30, 3},
         {48.0f / 255, 32.0f / 255, 16.0f / 255, 3.0f / 255}},
        {"BGRE8", ERawImageFormat::BGRE8, EGammaSpace::sRGB, {7, 130, 255, 131}, FColor(255, 130, 7, 131).FromRGBE()},
        {"RGBA16",
         ERawImageFormat::RGBA16,
         EGammaSpace::sRGB,
         {0xFF, 0xFF, 1, 0, 0, 0x80, 0, 0},
         {1.0f, K65535, 32768 * K65535, 0.0f}},
        {"RGBA32F",
         ERawImageFormat::RGBA32F,
         EGammaSpace::Linear,
         {0x01, 0x00, 0xA0, 0x7F, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0x80, 0xFF},
         {FloatFromBits(0x7FA00001u), -0.0f, FloatFromBits(1u), -INFINITY}},
        {"G16", ERawImageFormat::G16, EGammaSpace::Linear, {3, 0}, {3 * K65535, 3 * K65535, 3 * K65535, 1}},
        {"G16 white", ERawImageFormat::G16, EGammaSpace::Linear, {0xFF, 0xFF}, {1, 1, 1, 1}},
        {"R16F", ERawImageFormat::R16F, EGammaSpace::Linear, {0x00, 0x3C}, {1, 0, 0, 1}},
        {"R32F NaN",
         ERawImageFormat::R32F,
         EGammaSpace::Linear,
         {0x01, 0x00, 0xA0, 0xFF},
         {FloatFromBits(0xFFA00001u), 0, 0, 1}},
    };
    for (const auto& Row : Rows)
    {
        // One leading byte shifts the pixel, and the other 16 hold an RGBA32F pixel, the largest
        // format.
        uint8 Buffer[17] = {};
        std::memcpy(Buffer + 1, Row.Bytes.data(), Row.Bytes.size());
        const FLinearColor Got = ERawImageFormat::GetOnePixelLinear(Buffer + 1, Row.Format, Row.Gamma);
        // A float comparison would fail on the NaN rows, since NaN equals nothing, and would let
        // 0.0 pass for -0.0.
        EXPECT_EQ(FloatBits(Row.Expected.R), FloatBits(Got.R)) << Row.Name;
        EXPECT_EQ(FloatBits(Row.Expected.G), FloatBits(Got.G)) << Row.Name;
        EXPECT_EQ(FloatBits(Row.Expected.B), FloatBits(Got.B)) << Row.Name;
        EXPECT_EQ(FloatBits(Row.Expected.A), FloatBits(Got.A)) << Row.Name;
    }

    // Division and multiplication by the reciprocal differ in the last bit for many values, so
    // every code is checked on the paths that use each.
    for (uint32 Code = 0; Code < 65536; ++Code)
    {
        const uint16 Grey = static_cast<uint16>(Code);
        // G16 multiplies by the reciprocal. An ASSERT stops at the first wrong code instead of
        // printing up to 65536 failures.
        ASSERT_EQ(FloatBits(static_cast<float>(Code) * K65535),
                  FloatBits(ERawImageFormat::GetOnePixelLinear(&Grey, ERawImageFormat::G16, EGammaSpace::Linear).R))
            << Code;
        if (Code < 256)
        {
            // The code goes into red and alpha, so one pixel exercises both a colour channel and
            // the alpha channel.
            const uint8 Pixel[4] = {0, 0, static_cast<uint8>(Code), static_cast<uint8>(Code)};
            const FLinearColor Linear =
                ERawImageFormat::GetOnePixelLinear(Pixel, ERawImageFormat::BGRA8, EGammaSpace::Linear);
            const FLinearColor Encoded =
                ERawImageFormat::GetOnePixelLinear(Pixel, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
            // With linear gamma, colour and alpha are both divided by 255.
            ASSERT_EQ(FloatBits(static_cast<float>(Code) / 255.0f), FloatBits(Linear.R)) << Code;
            ASSERT_EQ(FloatBits(static_cast<float>(Code) / 255.0f), FloatBits(Linear.A)) << Code;
            // On the sRGB path alpha is multiplied by the reciprocal instead, so the two paths
            // must not be merged.
            ASSERT_EQ(FloatBits(static_cast<float>(Code) * K255), FloatBits(Encoded.A)) << Code;
        }
    }
    ExpectNoChecks();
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

    // Edge cases of the half format: plus and minus infinity, the smallest subnormal (2^-24, float
    // bits 0x33800000) and negative zero. Each must widen exactly.
    const uint16 Halves[4] = {0x7C00, 0xFC00, 0x0001, 0x8000};
    const FLinearColor Wide = ERawImageFormat::GetOnePixelLinear(Halves, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    EXPECT_EQ(0x7F800000u, FloatBits(Wide.R));
    EXPECT_EQ(0xFF800000u, FloatBits(Wide.G));
    EXPECT_EQ(0x33800000u, FloatBits(Wide.B));
    EXPECT_EQ(0x80000000u, FloatBits(Wide.A));

    // This half is a NaN with its quiet bit clear. R16F keeps it signalling: payload bit 0 moves
    // up 13 places to 0x2000, giving 0x7F802000.
    const uint16 SignallingNaN = 0x7C01;
    EXPECT_EQ(
        0x7F802000u,
        FloatBits(ERawImageFormat::GetOnePixelLinear(&SignallingNaN, ERawImageFormat::R16F, EGammaSpace::Linear).R));
    // The same half decoded as RGBA16F comes out with the quiet bit 0x00400000 set, so 0x7FC02000.
    // The two formats differ here on purpose of the expectations, and sharing one conversion
    // between them would break one of the two.
    const uint16 NaNPixel[4] = {0x7C01, 0, 0, 0};
    EXPECT_EQ(0x7FC02000u,
              FloatBits(ERawImageFormat::GetOnePixelLinear(NaNPixel, ERawImageFormat::RGBA16F, EGammaSpace::Linear).R));
    ExpectNoChecks();
}
} // namespace
