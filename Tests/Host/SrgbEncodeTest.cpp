// The host's exact sRGB encoder, every form: against a double-precision IEC 61966-2-1 reference
// at both sides of every code step and over a seeded sweep, SIMD bytes against the scalar form's
// for every short run and misalignment; the kernels that use it.
#include "HostFixture.h"
#include "LinearColor.h"
#include "TestInputs.h"

#include <cmath>

namespace
{
using Orv::Core::ESimdForm;
using PixmillTest::FillImage;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;
using PixmillTest::FScopedSimdForm;
using PixmillTest::SpecialFloatBits;
using PixmillTest::SupportedSimdForms;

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

// Special patterns (with the edges of the AVX2 form's bucket range and the largest finite
// floats), both sides of every code step, then seeded raw bit patterns and values in [0, 1]. The
// list goes in four times, each shifted by one more channel, so every value meets R, G, B and A.
std::vector<float> EncoderInputs()
{
    std::vector<uint32> Bits = SpecialFloatBits();
    for (uint32 Extra : {0x38FFFFFFu, 0x39000000u, 0x39000001u, 0x7F7FFFFFu, 0xFF7FFFFFu})
    {
        Bits.push_back(Extra);
    }
    for (uint32 Step : StepBits())
    {
        for (int32 Delta = -2; Delta <= 2; ++Delta)
        {
            Bits.push_back(Step + static_cast<uint32>(Delta));
        }
    }
    std::mt19937 Random(17);
    for (int32 Index = 0; Index < 50000; ++Index)
    {
        Bits.push_back(Index % 4 == 0 ? static_cast<uint32>(Random()) : static_cast<uint32>(Random()) % 0x3F800400u);
    }
    std::vector<float> Inputs;
    for (size_t Shift = 0; Shift < 4; ++Shift)
    {
        Inputs.resize((Inputs.size() + 3) / 4 * 4 + Shift, 0.5f);
        for (uint32 Pattern : Bits)
        {
            Inputs.push_back(FloatFromBits(Pattern));
        }
    }
    Inputs.resize((Inputs.size() + 3) / 4 * 4, 0.5f);
    return Inputs;
}

std::vector<ESimdForm> SimdForms()
{
    std::vector<ESimdForm> Forms = SupportedSimdForms();
    Forms.erase(Forms.begin()); // scalar
    return Forms;
}

// The bytes of Count colours from Colors under Form.
std::vector<uint8> EncodeWith(ESimdForm Form, const FLinearColor* Colors, size_t Count)
{
    FScopedSimdForm Scope(Form);
    std::vector<uint8> Bytes(Count * 4);
    ConvertFLinearColorsToFColorSRGB(Colors, reinterpret_cast<FColor*>(Bytes.data()), static_cast<int64>(Count));
    return Bytes;
}

class SrgbEncodeTest : public PixmillTest::FHostTest
{
};

TEST_F(SrgbEncodeTest, EveryFormMatchesTheReference)
{
    const std::vector<float> Inputs = EncoderInputs();
    const int64 NumColors = static_cast<int64>(Inputs.size() / 4);
    const FLinearColor* Colors = reinterpret_cast<const FLinearColor*>(Inputs.data());
    for (ESimdForm Form : SupportedSimdForms())
    {
        SCOPED_TRACE(Orv::Core::GetSimdFormName(Form));
        FScopedSimdForm Scope(Form);
        std::vector<FColor> Encoded(static_cast<size_t>(NumColors));
        // Odd count and offset: the SIMD body, its tail, and unaligned addresses.
        ConvertFLinearColorsToFColorSRGB(Colors + 1, Encoded.data() + 1, NumColors - 1);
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

TEST_F(SrgbEncodeTest, EverySimdFormGivesTheScalarBytes)
{
    const std::vector<float> Inputs = EncoderInputs();
    const size_t NumColors = Inputs.size() / 4;
    const FLinearColor* Colors = reinterpret_cast<const FLinearColor*>(Inputs.data());
    const std::vector<uint8> Expected = EncodeWith(ESimdForm::Scalar, Colors, NumColors);
    for (ESimdForm Form : SimdForms())
    {
        SCOPED_TRACE(Orv::Core::GetSimdFormName(Form));
        PIXMILL_EXPECT_BYTES_EQ(Expected.data(), EncodeWith(Form, Colors, NumColors).data(), Expected.size(), 4);
    }
}

TEST_F(SrgbEncodeTest, EveryRunLengthAndStartWritesOnlyItsRun)
{
    constexpr size_t MaxColors = 40; // past the widest form's step of 32 colours
    constexpr uint8 Canary = 0xCD;
    const std::vector<float> Inputs = EncoderInputs();
    for (size_t Count = 0; Count <= MaxColors; ++Count)
    {
        // Each run starts further into the special patterns.
        const float* Colors = Inputs.data() + Count * 13;
        const std::vector<uint8> Expected =
            EncodeWith(ESimdForm::Scalar, reinterpret_cast<const FLinearColor*>(Colors), Count);
        for (ESimdForm Form : SimdForms())
        {
            FScopedSimdForm Scope(Form);
            for (size_t Offset = 0; Offset < 4; ++Offset)
            {
                SCOPED_TRACE(std::string(Orv::Core::GetSimdFormName(Form)) + " count " + std::to_string(Count) +
                             " offset " + std::to_string(Offset));
                // Floats off their 16-byte grid, bytes off their 4-byte grid, guard bytes around.
                std::vector<float> Source(Count * 4 + 4);
                std::memcpy(Source.data() + Offset, Colors, Count * sizeof(FLinearColor));
                std::vector<uint8> Actual(Count * 4 + 64 + Offset, Canary);
                uint8* Run = Actual.data() + 32 + Offset;
                ConvertFLinearColorsToFColorSRGB(reinterpret_cast<const FLinearColor*>(Source.data() + Offset),
                                                 reinterpret_cast<FColor*>(Run), static_cast<int64>(Count));
                PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Run, Count * 4, 4);
                for (size_t Guard = 1; Guard <= 32; ++Guard)
                {
                    ASSERT_EQ(Canary, *(Run - Guard));
                    ASSERT_EQ(Canary, Run[Count * 4 + Guard - 1]);
                }
            }
        }
    }
}

TEST_F(SrgbEncodeTest, SrgbDestinationsUseTheHostEncoder)
{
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
        ASSERT_EQ(ReferenceCode(In.R), Greys.AsG8()[Index]);
    }
}
} // namespace
