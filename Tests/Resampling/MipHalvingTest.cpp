// Box chains that halve 2 x 2 blocks give the bits of the separable passes they stand in for: on
// sides that stay even to 1 x 1, that turn odd part way (the passes take over), that never halve,
// for every source and destination the halving reads and writes, arrays, a flat volume, a cut
// chain, and float specials; for both forms of the loops and any worker count.
#include "MipChain.h"
#include "ResamplingSupport.h"

#include <limits>

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

struct FHalvingRow
{
    const char* Name;
    int32 SizeX, SizeY, NumSlices;
    bool bVolume;
    int32 NumMips;
    bool bSrgbIn, bSrgbOut;
};

// Name, size, volume, levels wanted (0: all), 8-bit sRGB (else float) source and mips.
const FHalvingRow GRows[] = {
    {"SquareToOne", 64, 64, 1, false, 0, true, true},
    {"TwoStagesOfBands", 256, 128, 1, false, 0, true, true},
    {"SecondStageThenPasses", 2048, 64, 1, false, 0, true, true},
    {"WideOddTail", 160, 96, 1, false, 0, true, true},
    {"TurnsOddAtOnce", 6, 10, 1, false, 0, true, true},
    {"HeightReachesOne", 12, 4, 1, false, 0, true, true},
    {"WidthReachesOne", 2, 64, 1, false, 0, true, true},
    {"SmallestHalving", 2, 2, 1, false, 0, true, true},
    {"NeverHalves", 1, 8, 1, false, 0, true, true},
    {"OddFromTheStart", 35, 18, 1, false, 0, true, true},
    {"ArraySlicesApart", 96, 48, 3, false, 0, true, true},
    {"FlatVolume", 32, 16, 1, true, 0, true, true},
    {"DeepVolumeTakesPasses", 16, 16, 4, true, 0, true, true},
    {"CutChain", 128, 128, 1, false, 3, true, true},
    {"SrgbToFloat", 96, 64, 2, false, 0, true, false},
    {"FloatToFloat", 160, 96, 2, false, 0, false, false},
    {"FloatToSrgb", 64, 32, 1, false, 0, false, true},
};

class MipHalvingTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FHalvingRow>
{
protected:
    static FImage MakeSource(const FHalvingRow& Row)
    {
        if (Row.bSrgbIn)
        {
            return MakeRandomSrgbImage(Row.SizeX, Row.SizeY, Row.NumSlices, 11);
        }
        FImage Image = MakeRandomFloatImage(Row.SizeX, Row.SizeY, Row.NumSlices, 11, -0.5f, 2.0f);
        // Specials meet ordinary values and each other in one block: NaN, both infinities, a
        // negative zero and subnormals, whose halves round.
        float* Values = reinterpret_cast<float*>(Image.RawData.GetData());
        const int64 Width = Row.SizeX;
        Values[0] = std::numeric_limits<float>::quiet_NaN();
        Values[5] = std::numeric_limits<float>::infinity();
        Values[Width * 4 + 1] = -std::numeric_limits<float>::infinity();
        Values[Width * 4 + 6] = -0.0f;
        Values[8] = std::numeric_limits<float>::denorm_min();
        Values[12] = std::numeric_limits<float>::denorm_min() * 3.0f;
        Values[Width * 4 + 8] = std::numeric_limits<float>::denorm_min();
        Values[Width * 4 + 12] = std::numeric_limits<float>::denorm_min();
        return Image;
    }

    // With bHalve false every level takes the separable passes.
    static std::vector<FImage> Run(const FImage& Source, const FHalvingRow& Row, bool bHalve = true)
    {
        FMipChainOptions Options;
        Options.bHalveBoxLevels = bHalve;
        Options.Resample.Filter = FResampleFilter::Box();
        Options.NumMips = Row.NumMips;
        std::vector<FImage> Mips;
        EXPECT_EQ(GenerateMipChain(Source, Row.bVolume,
                                   Row.bSrgbOut ? ERawImageFormat::BGRA8 : ERawImageFormat::RGBA32F,
                                   Row.bSrgbOut ? EGammaSpace::sRGB : EGammaSpace::Linear, Options, Mips),
                  EResampleError::None);
        return Mips;
    }
};

TEST_P(MipHalvingTest, SameBitsAsThePassesForEveryFormAndWorkerCount)
{
    const FHalvingRow& Row = GetParam();
    const FImage Source = MakeSource(Row);
    Orv::Testing::SetThreadingEnabled(false);
    const std::vector<FImage> Expected = [&] {
        const PixmillTest::FScopedSimdForm ScalarOnly(Orv::Core::ESimdForm::Scalar);
        return Run(Source, Row, false);
    }();
    ASSERT_FALSE(Expected.empty());
    Orv::Testing::SetThreadingEnabled(true);
    for (const Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Capped(Form);
        for (const int32 Workers : {0, 3, 14})
        {
            Orv::Testing::SetWorkerCountOverride(Workers);
            const std::vector<FImage> Actual = Run(Source, Row);
            ASSERT_EQ(Actual.size(), Expected.size());
            for (size_t Level = 0; Level < Expected.size(); ++Level)
            {
                const FImage& Want = Expected[Level];
                const FImage& Got = Actual[Level];
                ASSERT_EQ(Got.SizeX, Want.SizeX);
                ASSERT_EQ(Got.SizeY, Want.SizeY);
                ASSERT_EQ(Got.NumSlices, Want.NumSlices);
                ASSERT_EQ(Got.Format, Want.Format);
                ASSERT_EQ(Got.GammaSpace, Want.GammaSpace);
                ASSERT_EQ(Got.RawData.Num(), Want.RawData.Num());
                PIXMILL_EXPECT_BYTES_EQ(Want.RawData.GetData(), Got.RawData.GetData(), size_t(Want.RawData.Num()),
                                        size_t(ERawImageFormat::GetBytesPerPixel(Want.Format)))
                    << "level " << Level << ", form " << int(Form) << ", " << Workers << " workers";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MipHalvingTest, ::testing::ValuesIn(GRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace
