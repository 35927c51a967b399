// The host's colour helpers: decode tables, the sRGB encoder, and RGBE.
#include "HostFixture.h"
#include "LinearColor.h"

#include <cmath>
#include <random>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// Rounds a long double to the nearest float by comparing the neighbours, independently of how
// the library built its tables.
float NearestFloat(long double Value)
{
    const float Guess = static_cast<float>(Value);
    float Best = Guess;
    // The targets -1 and 2 only give nextafter a direction; they lie outside the 0 to 1 range of
    // the table values, so each call moves one float down or up.
    for (float Candidate : {std::nextafter(Guess, -1.0f), Guess, std::nextafter(Guess, 2.0f)})
    {
        // The distances are taken in long double, because float arithmetic would round away the
        // differences being compared. On a tie the first guess stays.
        if (std::fabs(static_cast<long double>(Candidate) - Value) < std::fabs(static_cast<long double>(Best) - Value))
        {
            Best = Candidate;
        }
    }
    return Best;
}

// Slow reference encoder in double precision: clamp to 0..1, apply the sRGB curve, scale to 255
// and round half up through floor.
uint8 ReferenceSrgbCode(float Value)
{
    // NaN is replaced first, because both clamp comparisons are false for it and it would reach
    // the conversion to uint8.
    double Linear = std::isnan(Value) ? 0.0 : static_cast<double>(Value);
    Linear = Linear < 0.0 ? 0.0 : (Linear > 1.0 ? 1.0 : Linear);
    const double Encoded = Linear <= 0.0031308 ? 12.92 * Linear : 1.055 * std::pow(Linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8>(std::floor(255.0 * Encoded + 0.5));
}

TEST(ColorHelpersTest, DecodeTablesAreTheNearestFloats)
{
    for (int Code = 0; Code < 256; ++Code)
    {
        const long double Value = Code / 255.0L;
        // The curve has a straight part near black: code 10 gives 0.0392 and is divided by 12.92,
        // while code 11 gives 0.0431 and takes the power branch.
        const long double Srgb = Value <= 0.04045L ? Value / 12.92L : std::pow((Value + 0.055L) / 1.055L, 2.4L);
        EXPECT_EQ(FloatBits(NearestFloat(Srgb)), FloatBits(FLinearColor::sRGBToLinearTable[Code])) << Code;

        // Alpha 51 is 0.2 when read linearly, so a power curve wrongly applied to alpha would
        // show.
        const FColor Grey(static_cast<uint8>(Code), static_cast<uint8>(Code), static_cast<uint8>(Code), 51);
        const FLinearColor Pow22 = FLinearColor::FromPow22Color(Grey);
        EXPECT_EQ(FloatBits(NearestFloat(std::pow(Value, 2.2L))), FloatBits(Pow22.R)) << Code;
        EXPECT_EQ(FloatBits(51.0f / 255.0f), FloatBits(Pow22.A));
    }
    EXPECT_EQ(1.0f, FLinearColor::sRGBToLinearTable[255]);
}

TEST(ColorHelpersTest, SrgbEncoderMatchesDoubleReference)
{
    // Every code's neighbourhood: the decode of each half step, and a few floats either side.
    for (int Code = 0; Code < 256; ++Code)
    {
        // Encoding switches from Code to Code + 1 at the half step, where a small error changes
        // the result. For 255 the step exceeds 1 and the clamp must hold the code at 255.
        const double Step = (Code + 0.5) / 255.0;
        const double Linear = Step <= 0.04045 ? Step / 12.92 : std::pow((Step + 0.055) / 1.055, 2.4);
        uint32 Centre = FloatBits(static_cast<float>(Linear));
        // Neighbouring bit patterns of positive floats are neighbouring floats, so this visits 17
        // consecutive values. The smallest centre is about 0.00015, far enough from zero for the
        // subtraction.
        for (uint32 Bits = Centre - 8; Bits <= Centre + 8; ++Bits)
        {
            const float Value = FloatFromBits(Bits);
            EXPECT_EQ(ReferenceSrgbCode(Value), FLinearColor(Value, 0, 0, 0).ToFColorSRGB().R)
                << std::hexfloat << Value;
        }
    }
    // The fixed seed repeats the same samples on each run. Random bit patterns spread over
    // exponents and signs, so many samples fall outside 0..1.
    std::mt19937 Random(1234);
    for (int Sample = 0; Sample < 200000; ++Sample)
    {
        const float Value = FloatFromBits(static_cast<uint32>(Random()));
        const FColor Encoded = FLinearColor(Value, Value, Value, 1.0f).ToFColorSRGB();
        ASSERT_EQ(ReferenceSrgbCode(Value), Encoded.R) << std::hexfloat << Value;
        ASSERT_EQ(Encoded.R, Encoded.G);
    }
}

TEST(ColorHelpersTest, SrgbEncoderSpecialValuesAndAlpha)
{
    const float NaN = FloatFromBits(0x7FC00000u);
    // NaN and negative input encode to 0 and infinity to 255. Alpha skips the curve, which would
    // have turned 0.5 into 188.
    const FColor Encoded = FLinearColor(NaN, -1.0f, INFINITY, 0.5f).ToFColorSRGB();
    EXPECT_EQ(0, Encoded.R);
    EXPECT_EQ(0, Encoded.G);
    EXPECT_EQ(255, Encoded.B);
    EXPECT_EQ(128, Encoded.A); // trunc(0.5 * 255 + 0.5)
    EXPECT_EQ(0, FLinearColor(0, 0, 0, NaN).ToFColorSRGB().A);

    // The batch conversion must agree with the single one, also for input above 1 and for negative
    // zero.
    FLinearColor Colors[3] = {{0.0f, 0.5f, 1.0f, 1.0f}, {0.2f, 0.2f, 0.2f, 0.0f}, {2.0f, -0.0f, 0.001f, 1.0f}};
    FColor Out[3];
    ConvertFLinearColorsToFColorSRGB(Colors, Out, 3);
    for (int Index = 0; Index < 3; ++Index)
    {
        EXPECT_EQ(Colors[Index].ToFColorSRGB(), Out[Index]);
    }
}

TEST(ColorHelpersTest, RgbeFormula)
{
    // 1.0 = 0.5 * 2^1: mantissa 0.5 * 256 = 128, exponent byte 129; decoding adds half a step.
    const FColor One = FLinearColor(1.0f, 0.5f, 0.0f, 1.0f).ToRGBE();
    EXPECT_EQ(FColor(128, 64, 0, 129), One);
    const FLinearColor Back = One.FromRGBE();
    EXPECT_EQ(FloatBits(128.5f / 128.0f), FloatBits(Back.R));
    EXPECT_EQ(FloatBits(64.5f / 128.0f), FloatBits(Back.G));
    // The half step is added to a zero mantissa too, so a channel stored as 0 decodes to 0.5 / 128
    // here.
    EXPECT_EQ(FloatBits(0.5f / 128.0f), FloatBits(Back.B));
    EXPECT_EQ(1.0f, Back.A);

    // Negative and NaN channels count as nothing, leaving the all-zero pixel. Its zero exponent
    // byte decodes to plain black, without the half step.
    EXPECT_EQ(FColor(0, 0, 0, 0), FLinearColor(0.0f, -1.0f, FloatFromBits(0x7FC00000u), 1.0f).ToRGBE());
    EXPECT_EQ(FLinearColor(0, 0, 0, 1).R, FColor(0, 0, 0, 0).FromRGBE().R);
    // Infinity saturates both the mantissa and the exponent byte at 255.
    const FColor Huge = FLinearColor(INFINITY, 0.0f, 0.0f, 1.0f).ToRGBE();
    EXPECT_EQ(255, Huge.R);
    EXPECT_EQ(255, Huge.A);

    // Round trip: every decoded mantissa re-encodes to itself.
    for (int Exponent = 100; Exponent < 160; ++Exponent)
    {
        // The encoder scales the largest channel to a mantissa of 128 to 255. A smaller one would
        // come back with a lower exponent, so the exact round trip holds from 128 up.
        for (int Mantissa = 128; Mantissa < 256; ++Mantissa)
        {
            const FColor Pixel(static_cast<uint8>(Mantissa), 0, 0, static_cast<uint8>(Exponent));
            EXPECT_EQ(Pixel, Pixel.FromRGBE().ToRGBE());
        }
    }
}
} // namespace
