// The channel minimum and maximum under every SIMD form against a plain sequential reference,
// bit for bit: every ordered triple of special values (NaNs with their payloads, signed zeros,
// infinities, subnormals, the extremes) placed where the vector form splits and joins its work.
#include "HostFixture.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

class ChannelMinMaxFormsTest : public PixmillTest::FHostTest
{
};

// The rule as stated for the operation, written here on its own: the running value keeps itself
// only when strictly beyond the pixel's value.
void ReferenceMinMax(const std::vector<FLinearColor>& Pixels, uint32 OutMin[4], uint32 OutMax[4])
{
    float Min[4], Max[4];
    std::memcpy(Min, &Pixels[0], sizeof(Min));
    std::memcpy(Max, &Pixels[0], sizeof(Max));
    for (const FLinearColor& Pixel : Pixels)
    {
        float Values[4];
        std::memcpy(Values, &Pixel, sizeof(Values));
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            if (!(Min[Channel] < Values[Channel]))
            {
                Min[Channel] = Values[Channel];
            }
            if (!(Max[Channel] > Values[Channel]))
            {
                Max[Channel] = Values[Channel];
            }
        }
    }
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        OutMin[Channel] = FloatBits(Min[Channel]);
        OutMax[Channel] = FloatBits(Max[Channel]);
    }
}

// Runs the operation on Pixels (one row) under every supported form and compares with the
// reference; returns the number of mismatching channels and reports the first.
int CountMismatches(const std::vector<FLinearColor>& Pixels, const char* What)
{
    FImage Image(static_cast<int32>(Pixels.size()), 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::memcpy(Image.RawData.GetData(), Pixels.data(), Pixels.size() * sizeof(FLinearColor));
    uint32 ExpectedMin[4], ExpectedMax[4];
    ReferenceMinMax(Pixels, ExpectedMin, ExpectedMax);
    int Mismatches = 0;
    for (Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Scope(Form);
        FLinearColor Min, Max;
        FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
        const float Mins[4] = {Min.R, Min.G, Min.B, Min.A};
        const float Maxs[4] = {Max.R, Max.G, Max.B, Max.A};
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            const bool bMinOk = FloatBits(Mins[Channel]) == ExpectedMin[Channel];
            const bool bMaxOk = FloatBits(Maxs[Channel]) == ExpectedMax[Channel];
            if ((!bMinOk || !bMaxOk) && Mismatches == 0)
            {
                ADD_FAILURE() << What << ", form " << Orv::Core::GetSimdFormName(Form) << ", channel " << Channel
                              << ": min " << std::hex << FloatBits(Mins[Channel]) << " expected "
                              << ExpectedMin[Channel] << ", max " << FloatBits(Maxs[Channel]) << " expected "
                              << ExpectedMax[Channel];
            }
            Mismatches += !bMinOk + !bMaxOk;
        }
    }
    return Mismatches;
}

const uint32 SpecialBits[] = {
    0x00000000, // +0
    0x80000000, // -0
    0x3F800000, // 1
    0xBF800000, // -1
    0x7F800000, // +infinity
    0xFF800000, // -infinity
    0x7FC00000, // quiet NaN
    0xFFC00000, // negative quiet NaN
    0x7FC12345, // quiet NaN with a payload
    0x7F800001, // signalling NaN
    0x00000001, // smallest subnormal
    0x80000001, // its negative
    0x7F7FFFFF, // largest finite
    0xFF7FFFFF, // its negative
};

// A row long enough for the vector form to split (four parts of 129 pixels and one left over),
// with the three values placed per channel: R inside one part, G across the first join and in the
// pixel left over, B at the very first pixel and across the second join, A across the third join.
constexpr int32 RowLength = 4 * 129 + 1;
constexpr int32 Places[4][3] = {{10, 11, 12}, {128, 129, RowLength - 1}, {0, 257, 258}, {386, 387, 515}};

TEST_F(ChannelMinMaxFormsTest, EveryTripleOfSpecialValuesAtEveryJoin)
{
    int Mismatches = 0;
    for (float Background : {0.75f, -0.75f})
    {
        for (uint32 A : SpecialBits)
        {
            for (uint32 B : SpecialBits)
            {
                for (uint32 C : SpecialBits)
                {
                    std::vector<FLinearColor> Pixels(RowLength,
                                                     FLinearColor(Background, Background, Background, Background));
                    const uint32 Triple[3] = {A, B, C};
                    for (int Channel = 0; Channel < 4; ++Channel)
                    {
                        for (int Which = 0; Which < 3; ++Which)
                        {
                            float* Pixel = &Pixels[static_cast<size_t>(Places[Channel][Which])].R;
                            Pixel[Channel] = FloatFromBits(Triple[Which]);
                        }
                    }
                    Mismatches += CountMismatches(Pixels, "special triple");
                }
            }
        }
    }
    EXPECT_EQ(0, Mismatches);
}

// Lengths around the vector form's threshold and its leftovers, with NaNs and signed zeros
// sprinkled among ordinary values.
TEST_F(ChannelMinMaxFormsTest, RowsOfEveryLengthAroundTheSplit)
{
    std::mt19937 Random(11);
    std::uniform_int_distribution<int> Pick(0, 15);
    std::uniform_real_distribution<float> Value(-4.0f, 4.0f);
    int Mismatches = 0;
    for (int32 Length : {1, 2, 511, 512, 513, 519, 520, 1000, 4099})
    {
        std::vector<FLinearColor> Pixels(static_cast<size_t>(Length));
        for (FLinearColor& Pixel : Pixels)
        {
            float* Channels = &Pixel.R;
            for (int Channel = 0; Channel < 4; ++Channel)
            {
                // One channel value in four is +0, -0, a quiet NaN or a NaN with a payload.
                const int Choice = Pick(Random);
                constexpr size_t Specials[4] = {0, 1, 6, 8};
                Channels[Channel] = Choice < 12 ? Value(Random) : FloatFromBits(SpecialBits[Specials[Choice - 12]]);
            }
        }
        Mismatches += CountMismatches(Pixels, "mixed row");
    }
    EXPECT_EQ(0, Mismatches);
}
} // namespace
