// The host's exact sRGB encoder, scalar and SIMD: against a double-precision IEC 61966-2-1
// reference at both sides of every code step and over a seeded sweep; the kernels that use it.
#include "ConversionTestSupport.h"

#include <cmath>

namespace
{
using namespace ConversionTest;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// Works in double so that its own rounding stays far below one code step. The negated comparison
// also catches NaN. For 0.5 the curve gives about 0.7354, times 255 is 187.52, and the result is
// 188.
uint8 ReferenceCode(float Value)
{
    if (!(Value > 0.0f))
    {
        return 0; // NaN, zeros and negatives
    }
    const double Linear = Value < 1.0f ? static_cast<double>(Value) : 1.0;
    const double Encoded = Linear <= 0.0031308 ? 12.92 * Linear : 1.055 * std::pow(Linear, 1.0 / 2.4) - 0.055;
    return static_cast<uint8>(std::floor(255.0 * Encoded + 0.5));
}

// Alpha stays linear and uses float arithmetic, so 0.5f gives 128. NaN fails the first comparison
// and becomes 0.
uint8 ReferenceAlpha(float Value)
{
    float Clamped = Value > 0.0f ? Value : 0.0f;
    Clamped = Clamped < 1.0f ? Clamped : 1.0f;
    return static_cast<uint8>(Clamped * 255.0f + 0.5f);
}

// The smallest float whose reference code reaches each code, found over the bit patterns.
std::vector<uint32> StepBits()
{
    std::vector<uint32> Steps;
    for (uint32 Code = 1; Code < 256; ++Code)
    {
        uint32 Low = 0;
        uint32 High = 0x3F800000u;
        // Bit patterns of non-negative floats sort like their values, so a binary search works as
        // long as ReferenceCode never decreases. High always reaches Code, starting from 1.0f,
        // which gives 255.
        while (Low < High)
        {
            const uint32 Mid = Low + (High - Low) / 2;
            if (ReferenceCode(FloatFromBits(Mid)) >= Code)
            {
                High = Mid;
            }
            else
            {
                Low = Mid + 1;
            }
        }
        Steps.push_back(Low);
    }
    return Steps;
}

std::vector<float> EncoderInputs()
{
    std::vector<float> Inputs;
    for (uint32 Bits : SpecialFloatBits())
    {
        Inputs.push_back(FloatFromBits(Bits));
    }
    for (uint32 Step : StepBits())
    {
        // Negative deltas wrap as unsigned, so adding them subtracts, and both sides of the step
        // are tested.
        for (int32 Delta = -2; Delta <= 2; ++Delta)
        {
            Inputs.push_back(FloatFromBits(Step + static_cast<uint32>(Delta)));
        }
    }
    std::mt19937 Random(17);
    for (int32 Index = 0; Index < 200000; ++Index)
    {
        // One input in four is any bit pattern, including NaN and negatives; the others run from 0
        // to just above 1.0f.
        Inputs.push_back(FloatFromBits(Index % 4 == 0 ? static_cast<uint32>(Random())
                                                       : static_cast<uint32>(Random()) % 0x3F800400u));
    }
    while (Inputs.size() % 4 != 0)
    {
        Inputs.push_back(0.5f);
    }
    return Inputs;
}

class SrgbEncodeTest : public PixmillTest::FHostTest
{
protected:
    void TearDown() override
    {
        // The switch outlives a test, so it is restored even after a failed assertion.
        Orv::Testing::SetSrgbEncoderSimdAllowed(true);
        FHostTest::TearDown();
    }
};

TEST_F(SrgbEncodeTest, EveryFormMatchesTheReference)
{
    const std::vector<float> Inputs = EncoderInputs();
    const int64 NumColors = static_cast<int64>(Inputs.size() / 4);
    const FLinearColor* Colors = reinterpret_cast<const FLinearColor*>(Inputs.data());
    for (bool bSimd : {false, true})
    {
        // The trace says SIMD only if it was both requested and reported as used.
        const bool bSimdUsed = Orv::Testing::SetSrgbEncoderSimdAllowed(bSimd);
        SCOPED_TRACE(bSimd && bSimdUsed ? "SIMD" : "scalar");
        std::vector<FColor> Encoded(static_cast<size_t>(NumColors));
        // Odd count and offset: the SIMD body, its tail, and unaligned addresses.
        ConvertFLinearColorsToFColorSRGB(Colors + 1, Encoded.data() + 1, NumColors - 1);
        // The batch call starts at element 1, so element 0 comes from the single-colour routine
        // and is checked along with the rest.
        Encoded[0] = Colors[0].ToFColorSRGB();
        for (int64 Index = 0; Index < NumColors; ++Index)
        {
            const FColor Got = Encoded[static_cast<size_t>(Index)];
            const FLinearColor& In = Colors[Index];
            ASSERT_EQ(ReferenceCode(In.R), Got.R) << std::hex << FloatBits(In.R);
            ASSERT_EQ(ReferenceCode(In.G), Got.G) << std::hex << FloatBits(In.G);
            ASSERT_EQ(ReferenceCode(In.B), Got.B) << std::hex << FloatBits(In.B);
            ASSERT_EQ(ReferenceAlpha(In.A), Got.A) << std::hex << FloatBits(In.A);
        }
    }
}

TEST_F(SrgbEncodeTest, SrgbDestinationsUseTheHostEncoder)
{
    // 185 pixels leave one over after groups of four.
    FImage Source(37, 5, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillImage(Source, 9);
    FImage Bytes;
    FImage Greys;
    Source.CopyTo(Bytes, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    Source.CopyTo(Greys, ERawImageFormat::G8, EGammaSpace::sRGB);
    for (int64 Index = 0; Index < Source.GetNumPixels(); ++Index)
    {
        const FLinearColor In = Source.AsRGBA32F()[Index];
        const FColor Out = Bytes.AsBGRA8()[Index];
        ASSERT_EQ(ReferenceCode(In.R), Out.R);
        ASSERT_EQ(ReferenceCode(In.B), Out.B);
        ASSERT_EQ(ReferenceAlpha(In.A), Out.A);
        // The grey value is the encoded red channel, not a luminance mix.
        ASSERT_EQ(ReferenceCode(In.R), Greys.AsG8()[Index]);
    }
}
} // namespace
