// The half encodes and decodes of every kernel table against a reference written here from the
// IEEE 754 definitions: all 65536 halves widened under both NaN rules, and floats narrowed over
// special patterns and a sweep that meets every rounding case.
#include "ConversionTestSupport.h"

#include <cmath>

namespace
{
using namespace ConversionTest;
using PixmillTest::FloatBits;

enum class ENaNRule
{
    Quiet, // RGBA16F: widening sets the quiet bit; narrowing keeps payload bits 13..21
    Keep,  // R16F: widening keeps the payload; narrowing gives 0x7E00
};

uint32 ReferenceWiden(uint16 Half, ENaNRule Rule)
{
    const uint32 Sign = (Half & 0x8000u) << 16;
    const uint32 Exponent = (Half >> 10) & 0x1Fu;
    const uint32 Mantissa = Half & 0x3FFu;
    if (Exponent == 0x1F)
    {
        const uint32 Quiet = (Mantissa != 0 && Rule == ENaNRule::Quiet) ? 0x00400000u : 0u;
        return Sign | 0x7F800000u | (Mantissa << 13) | Quiet;
    }
    // Exact in double: subnormals are m * 2^-24, normals (1024 + m) * 2^(e - 25).
    const double Magnitude = Exponent == 0
                                 ? std::ldexp(static_cast<double>(Mantissa), -24)
                                 : std::ldexp(static_cast<double>(1024 + Mantissa), static_cast<int>(Exponent) - 25);
    return Sign | FloatBits(static_cast<float>(Magnitude));
}

uint16 ReferenceNarrow(uint32 Bits, ENaNRule Rule)
{
    const uint16 Sign = static_cast<uint16>((Bits >> 16) & 0x8000u);
    const float Value = PixmillTest::FloatFromBits(Bits & 0x7FFFFFFFu);
    if (std::isnan(Value))
    {
        return static_cast<uint16>(Sign | (Rule == ENaNRule::Quiet ? (0x7E00u | ((Bits >> 13) & 0x1FFu)) : 0x7E00u));
    }
    // Round |x| to the half grid of its binade (subnormal spacing 2^-24 below 2^-14) with
    // nearbyint (ties to even), in double where every step is exact.
    const double Magnitude = static_cast<double>(Value);
    int Exponent = 0;
    (void)std::frexp(Magnitude, &Exponent); // Magnitude = f * 2^Exponent, f in [0.5, 1)
    const int Binade = std::max(Exponent - 1, -14);
    const double Spacing = std::ldexp(1.0, Binade - 10);
    const double Rounded = std::nearbyint(Magnitude / Spacing) * Spacing;
    if (Rounded >= 65536.0 || std::isinf(Magnitude))
    {
        return static_cast<uint16>(Sign | 0x7C00u);
    }
    if (Rounded < std::ldexp(1.0, -14))
    {
        return static_cast<uint16>(Sign | static_cast<uint16>(Rounded / std::ldexp(1.0, -24)));
    }
    int RoundedExponent = 0;
    const double Fraction = std::frexp(Rounded, &RoundedExponent);
    const uint32 Mantissa = static_cast<uint32>(Fraction * 2048.0) - 1024u;
    return static_cast<uint16>(Sign | (static_cast<uint32>(RoundedExponent + 14) << 10) | Mantissa);
}

// Specials, every half's exact value and midpoints (the ties) with neighbours, and a seeded
// sweep of raw patterns.
std::vector<uint32> NarrowingInputs()
{
    std::vector<uint32> Bits = SpecialFloatBits();
    for (uint32 Half = 0; Half < 0x7C00; Half += 1)
    {
        const uint32 Exact = ReferenceWiden(static_cast<uint16>(Half), ENaNRule::Quiet);
        const uint32 Next = ReferenceWiden(static_cast<uint16>(Half + 1), ENaNRule::Quiet);
        const uint32 Midpoint = FloatBits(static_cast<float>(
            (static_cast<double>(PixmillTest::FloatFromBits(Exact)) + PixmillTest::FloatFromBits(Next)) / 2.0));
        for (uint32 Candidate : {Exact, Midpoint - 1, Midpoint, Midpoint + 1})
        {
            Bits.push_back(Candidate);
            Bits.push_back(Candidate | 0x80000000u);
        }
    }
    std::mt19937 Random(3);
    for (int Index = 0; Index < 65536; ++Index)
    {
        Bits.push_back(static_cast<uint32>(Random()));
    }
    while (Bits.size() % 4 != 0)
    {
        Bits.push_back(0);
    }
    return Bits;
}

class HalfFloatTest : public PixmillTest::FHostTest
{
};

TEST_F(HalfFloatTest, EveryHalfWidensExactlyUnderBothNaNRules)
{
    std::vector<uint16> Halves(65536);
    for (uint32 Index = 0; Index < 65536; ++Index)
    {
        Halves[Index] = static_cast<uint16>(Index);
    }
    for (ESimdForm Form : SupportedSimdForms())
    {
        const FPixelKernelTable& Table = Pixmill::Private::Kernels::GetTableForForm(Form);
        SCOPED_TRACE(Table.Name);
        std::vector<uint32> Wide(65536);
        RunKernel(Table, EPixelKernel::DecodeRGBA16F, Wide.data(), Halves.data(), 65536 / 4);
        std::vector<uint32> RedPixels(65536 * 4);
        RunKernel(Table, EPixelKernel::DecodeR16F, RedPixels.data(), Halves.data(), 65536);
        for (uint32 Half = 0; Half < 65536; ++Half)
        {
            ASSERT_EQ(ReferenceWiden(static_cast<uint16>(Half), ENaNRule::Quiet), Wide[Half]) << std::hex << Half;
            ASSERT_EQ(ReferenceWiden(static_cast<uint16>(Half), ENaNRule::Keep), RedPixels[Half * 4])
                << std::hex << Half;
            ASSERT_EQ(0u, RedPixels[Half * 4 + 1]);
            ASSERT_EQ(0u, RedPixels[Half * 4 + 2]);
            ASSERT_EQ(0x3F800000u, RedPixels[Half * 4 + 3]);
        }
    }
}

TEST_F(HalfFloatTest, FloatsNarrowToNearestEvenUnderBothNaNRules)
{
    const std::vector<uint32> Inputs = NarrowingInputs();
    const int64 NumPixels = static_cast<int64>(Inputs.size() / 4);
    for (ESimdForm Form : SupportedSimdForms())
    {
        const FPixelKernelTable& Table = Pixmill::Private::Kernels::GetTableForForm(Form);
        SCOPED_TRACE(Table.Name);
        std::vector<uint16> Halves(Inputs.size());
        RunKernel(Table, EPixelKernel::EncodeRGBA16F, Halves.data(), Inputs.data(), NumPixels);
        for (size_t Index = 0; Index < Inputs.size(); ++Index)
        {
            ASSERT_EQ(ReferenceNarrow(Inputs[Index], ENaNRule::Quiet), Halves[Index]) << std::hex << Inputs[Index];
        }
        // R16F keeps red only: run it at each channel offset so every input is red once.
        for (size_t Channel = 0; Channel < 4; ++Channel)
        {
            std::vector<uint16> Reds(Inputs.size() / 4);
            RunKernel(Table, EPixelKernel::EncodeR16F, Reds.data(), Inputs.data() + Channel, NumPixels - 1);
            for (size_t Pixel = 0; Pixel + 1 < Inputs.size() / 4; ++Pixel)
            {
                const uint32 Input = Inputs[Pixel * 4 + Channel];
                ASSERT_EQ(ReferenceNarrow(Input, ENaNRule::Keep), Reds[Pixel]) << std::hex << Input;
            }
        }
    }
}

TEST_F(HalfFloatTest, NamedNarrowingCases)
{
    const struct
    {
        uint32 Input;
        uint16 Rgba16F;
        uint16 R16F;
    } Rows[] = {
        // float bits, RGBA16F half, R16F half
        {0x3F800000, 0x3C00, 0x3C00},           // 1.0
        {FloatBits(65504.0f), 0x7BFF, 0x7BFF},  // largest half
        {FloatBits(65519.99f), 0x7BFF, 0x7BFF}, // just below the overflow tie
        {FloatBits(65520.0f), 0x7C00, 0x7C00},  // the tie rounds to even: infinity
        {FloatBits(1e-8f), 0x0000, 0x0000},     // below half the smallest subnormal
        {FloatBits(6.0e-8f), 0x0001, 0x0001},   // nearest is the smallest subnormal
        {0xB3800000, 0x8001, 0x8001},           // -2^-24
        {0x80000000, 0x8000, 0x8000},           // -0
        {0x7FA00000, 0x7F00, 0x7E00},           // NaN payload kept / dropped
        {0xFFC00001, 0xFE00, 0xFE00},           // negative NaN keeps its sign
    };
    for (const auto& Row : Rows)
    {
        const uint32 Pixel[4] = {Row.Input, Row.Input, Row.Input, Row.Input};
        uint16 Halves[4] = {};
        uint16 Red = 0;
        RunKernel(ScalarTable(), EPixelKernel::EncodeRGBA16F, Halves, Pixel, 1);
        RunKernel(ScalarTable(), EPixelKernel::EncodeR16F, &Red, Pixel, 1);
        EXPECT_EQ(Row.Rgba16F, Halves[0]) << std::hex << Row.Input;
        EXPECT_EQ(Row.R16F, Red) << std::hex << Row.Input;
    }
}
} // namespace
