// The channel minimum and maximum under every SIMD form against a plain sequential reference,
// bit for bit: every ordered triple of special values (NaNs with their payloads, signed zeros,
// infinities, subnormals, the extremes) placed where the vector form splits and joins its work,
// and tall images whose bands (converted or scanned in place) join under every worker count.
#include "HostFixture.h"

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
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

struct FBandedCase
{
    const char* Name;
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
};

class ChannelMinMaxBandsTest : public ChannelMinMaxFormsTest, public testing::WithParamInterface<FBandedCase>
{
};

// Random halves or floats in a source of two slices, tall enough for many bands of any size up to
// a few hundred kilobytes. One row in about 24 holds NaNs, infinities and signed zeros, most often
// in its first and last pixel, so that whatever the band height some bands start or end on them
// and others hold none (where the join must keep the earlier bands' values). The reference scans
// the whole image, converted at once, in order.
TEST_P(ChannelMinMaxBandsTest, BandsJoinToTheScanOfTheWholeImage)
{
    const FBandedCase& Case = GetParam();
    constexpr int32 SizeX = 1021;
    constexpr int32 SizeY = 173;
    FImage Source(SizeX, SizeY, 2, Case.Format, Case.Gamma);
    std::mt19937 Random(7);
    const int64 BytesPerPixel = ERawImageFormat::GetBytesPerPixel(Case.Format);
    const bool bHalves = Case.Format == ERawImageFormat::RGBA16F || Case.Format == ERawImageFormat::R16F;
    const int64 ValueBytes = bHalves ? 2 : 4;
    const uint32 Specials[] = {0x00000000, 0x80000000, 0x7FC00000, 0xFFC12345, 0x7F800000, 0xFF800000};
    const uint16 HalfSpecials[] = {0x0000, 0x8000, 0x7E00, 0xFE21, 0x7C00, 0xFC00};
    bool bSpecialRow = false;
    for (int64 Pixel = 0; Pixel < Source.GetNumPixels(); ++Pixel)
    {
        bSpecialRow = Pixel % SizeX == 0 ? Random() % 24 == 0 : bSpecialRow;
        const bool bEdge = Pixel % SizeX == 0 || Pixel % SizeX == SizeX - 1;
        for (int64 Value = 0; Value < BytesPerPixel / ValueBytes; ++Value)
        {
            uint8* At = Source.RawData.GetData() + Pixel * BytesPerPixel + Value * ValueBytes;
            const uint32 Pick = bSpecialRow ? Random() % (bEdge ? 8 : 256) : 6;
            // Ordinary values: halves and floats of moderate exponent, either sign.
            const uint32 Ordinary = bHalves ? (Random() & 0x87FF) | 0x3000 : (Random() & 0x807FFFFF) | 0x3E000000;
            if (bHalves)
            {
                const uint16 Half = static_cast<uint16>(Pick < 6 ? HalfSpecials[Pick] : Ordinary);
                std::memcpy(At, &Half, 2);
            }
            else
            {
                const uint32 Bits = Pick < 6 ? Specials[Pick] : Ordinary;
                std::memcpy(At, &Bits, 4);
            }
        }
    }
    FImage Linear;
    Source.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const std::vector<FLinearColor> Pixels(Linear.AsRGBA32F().begin(), Linear.AsRGBA32F().end());
    uint32 ExpectedMin[4], ExpectedMax[4];
    ReferenceMinMax(Pixels, ExpectedMin, ExpectedMax);

    const int32 RealCount = static_cast<int32>(std::thread::hardware_concurrency());
    const int32 WorkerCounts[] = {0, 1, 3, RealCount};
    for (Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Scope(Form);
        for (int32 Workers : WorkerCounts)
        {
            // 0 stands for threading off.
            Orv::Testing::SetThreadingEnabled(Workers != 0);
            Orv::Testing::SetWorkerCountOverride(Workers == 0 ? -1 : Workers);
            FLinearColor Min, Max;
            FPixmill::ComputeChannelLinearMinMax(Source, Min, Max);
            const float Mins[4] = {Min.R, Min.G, Min.B, Min.A};
            const float Maxs[4] = {Max.R, Max.G, Max.B, Max.A};
            for (int Channel = 0; Channel < 4; ++Channel)
            {
                EXPECT_EQ(ExpectedMin[Channel], FloatBits(Mins[Channel]))
                    << Orv::Core::GetSimdFormName(Form) << ", " << Workers << " workers, channel " << Channel;
                EXPECT_EQ(ExpectedMax[Channel], FloatBits(Maxs[Channel]))
                    << Orv::Core::GetSimdFormName(Form) << ", " << Workers << " workers, channel " << Channel;
            }
        }
    }
    Orv::Testing::SetThreadingEnabled(true);
    Orv::Testing::SetWorkerCountOverride(-1);
    // A float source named sRGB is read as linear with one warning per call (and one for the
    // reference's conversion), not one per band.
    size_t NumWarnings = 0;
    for (const std::string& Line : LoggedLines())
    {
        NumWarnings += Line.find("invalid gamma settings") != std::string::npos ? 1 : 0;
    }
    const size_t NumCalls = 1 + PixmillTest::SupportedSimdForms().size() * std::size(WorkerCounts);
    EXPECT_EQ(Case.Gamma == EGammaSpace::Linear ? 0 : NumCalls, NumWarnings);
}

const FBandedCase GBandedCases[] = {
    // name, source format and gamma space
    {"HalvesConverted", ERawImageFormat::RGBA16F, EGammaSpace::Linear},
    {"OneHalfChannelConverted", ERawImageFormat::R16F, EGammaSpace::Linear},
    {"FloatsInPlace", ERawImageFormat::RGBA32F, EGammaSpace::Linear},
    {"FloatsNamedSRGBReadAsLinear", ERawImageFormat::RGBA32F, EGammaSpace::sRGB},
};

INSTANTIATE_TEST_SUITE_P(Sources, ChannelMinMaxBandsTest, testing::ValuesIn(GBandedCases),
                         [](const testing::TestParamInfo<FBandedCase>& Info) { return Info.param.Name; });
} // namespace
