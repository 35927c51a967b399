// Linear channel statistics: minimum, maximum and the job-independent average.
#include "HostFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

class ChannelStatsTest : public PixmillTest::FHostTest
{
};

std::vector<uint32> Bits(const FLinearColor& Color)
{
    return {FloatBits(Color.R), FloatBits(Color.G), FloatBits(Color.B), FloatBits(Color.A)};
}

FImage MakeFloatImage(int32 SizeX, int32 SizeY, int32 NumSlices, const std::vector<FLinearColor>& Pixels)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::memcpy(Image.RawData.GetData(), Pixels.data(), Pixels.size() * sizeof(FLinearColor));
    return Image;
}

// Values spread over many magnitudes and both signs, so that the order of additions shows in
// the last bits of any sum.
FImage MakeWideRangeFloatImage(int32 SizeX, int32 SizeY, int32 NumSlices, uint32 Seed)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> Mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> Exponent(-20, 20);
    for (FLinearColor& Pixel : Image.AsRGBA32F())
    {
        Pixel =
            FLinearColor(std::ldexp(Mantissa(Random), Exponent(Random)), std::ldexp(Mantissa(Random), Exponent(Random)),
                         std::ldexp(Mantissa(Random), Exponent(Random)), Mantissa(Random));
    }
    return Image;
}

// The average as defined, computed here from the linear pixels: row sums in increasing x, the
// sums ordered by the first channel that differs, added in that order, times 1 / pixel count.
// Valid for finite values, where that order is a strict weak ordering and ties are equal.
FLinearColor ReferenceAverage(const FLinearColor* Pixels, int64 SizeX, int64 NumRows)
{
    std::vector<FLinearColor> RowSums;
    for (int64 Row = 0; Row < NumRows; ++Row)
    {
        float Sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int64 X = 0; X < SizeX; ++X)
        {
            const FLinearColor& Pixel = Pixels[Row * SizeX + X];
            Sum[0] += Pixel.R;
            Sum[1] += Pixel.G;
            Sum[2] += Pixel.B;
            Sum[3] += Pixel.A;
        }
        RowSums.push_back(FLinearColor(Sum[0], Sum[1], Sum[2], Sum[3]));
    }
    std::sort(RowSums.begin(), RowSums.end(), [](const FLinearColor& A, const FLinearColor& B) {
        if (A.R != B.R)
            return A.R < B.R;
        if (A.G != B.G)
            return A.G < B.G;
        if (A.B != B.B)
            return A.B < B.B;
        return A.A < B.A;
    });
    float Total[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const FLinearColor& Sum : RowSums)
    {
        Total[0] += Sum.R;
        Total[1] += Sum.G;
        Total[2] += Sum.B;
        Total[3] += Sum.A;
    }
    const float Reciprocal = 1.0f / static_cast<float>(SizeX * NumRows);
    return FLinearColor(Total[0] * Reciprocal, Total[1] * Reciprocal, Total[2] * Reciprocal, Total[3] * Reciprocal);
}

// The averages of Image with every worker count of interest, and with threading off.
std::vector<std::vector<uint32>> AveragesOverWorkerCounts(const FImageView& Image)
{
    std::vector<std::vector<uint32>> Results;
    const int32 RealCount = static_cast<int32>(std::thread::hardware_concurrency());
    for (int32 Workers : {1, 2, 7, RealCount, -1})
    {
        Orv::Testing::SetWorkerCountOverride(Workers);
        Results.push_back(Bits(FPixmill::ComputeImageLinearAverage(Image)));
    }
    Orv::Testing::SetThreadingEnabled(false);
    Results.push_back(Bits(FPixmill::ComputeImageLinearAverage(Image)));
    Orv::Testing::SetThreadingEnabled(true);
    Orv::Testing::SetWorkerCountOverride(-1);
    return Results;
}

TEST_F(ChannelStatsTest, SmallFloatImages)
{
    const FImage TwoPixels = MakeFloatImage(2, 1, 1, {{1, 0, 0, 1}, {3, 0, 0, 1}});
    EXPECT_EQ(Bits(FLinearColor(2, 0, 0, 1)), Bits(FPixmill::ComputeImageLinearAverage(TwoPixels)));
    FLinearColor Min, Max;
    FPixmill::ComputeChannelLinearMinMax(TwoPixels, Min, Max);
    EXPECT_EQ(Bits(FLinearColor(1, 0, 0, 1)), Bits(Min));
    EXPECT_EQ(Bits(FLinearColor(3, 0, 0, 1)), Bits(Max));

    // The rows of every slice count as further rows.
    const FImage TwoSlices = MakeFloatImage(1, 1, 2, {{0, 0, 0, 1}, {1, 0, 0, 1}});
    EXPECT_EQ(Bits(FLinearColor(0.5f, 0, 0, 1)), Bits(FPixmill::ComputeImageLinearAverage(TwoSlices)));
    ExpectNoChecks();
}

TEST_F(ChannelStatsTest, WhiteSRGBImage)
{
    FImage Image(2, 2, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Image.RawData.GetData(), 0xFF, 16);
    EXPECT_EQ(Bits(FLinearColor(1, 1, 1, 1)), Bits(FPixmill::ComputeImageLinearAverage(Image)));
    FLinearColor Min, Max;
    FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
    EXPECT_EQ(Bits(FLinearColor(1, 1, 1, 1)), Bits(Min));
    EXPECT_EQ(Bits(FLinearColor(1, 1, 1, 1)), Bits(Max));
    ExpectNoChecks();
}

TEST_F(ChannelStatsTest, MinMaxOfConvertedPixels)
{
    // The statistics see the linear colours that the conversion makes of the pixels (red from the
    // third byte); with finite values the extremes do not depend on the visiting order.
    FImage Image(40, 25, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    std::mt19937 Random(11);
    for (uint8& Byte : Image.RawData)
    {
        Byte = static_cast<uint8>(16 + Random() % 200);
    }
    FImage Linear;
    Image.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FLinearColor Low = Linear.AsRGBA32F()[0];
    FLinearColor High = Low;
    for (const FLinearColor& Pixel : Linear.AsRGBA32F())
    {
        Low = FLinearColor(std::min(Low.R, Pixel.R), std::min(Low.G, Pixel.G), std::min(Low.B, Pixel.B),
                           std::min(Low.A, Pixel.A));
        High = FLinearColor(std::max(High.R, Pixel.R), std::max(High.G, Pixel.G), std::max(High.B, Pixel.B),
                            std::max(High.A, Pixel.A));
    }
    FLinearColor Min, Max;
    FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
    EXPECT_EQ(Bits(Low), Bits(Min));
    EXPECT_EQ(Bits(High), Bits(Max));
    ExpectNoChecks();
}

TEST_F(ChannelStatsTest, MinMaxFollowsTheRunningRule)
{
    const float NaN = FloatFromBits(0x7FC00001);
    const struct
    {
        std::vector<float> Values;
        uint32 MinBits;
        uint32 MaxBits;
    } Rows[] = {
        // one channel's values in pixel order, expected minimum and maximum bits
        {{2.0f, -1.0f, 5.0f}, 0xBF800000, 0x40A00000},
        {{1.0f, NaN, 2.0f, 0.5f}, 0x3F000000, 0x40000000}, // a NaN is replaced by the next pixel
        {{1.0f, 3.0f, NaN}, 0x7FC00001, 0x7FC00001},       // a NaN in the last pixel stays
        {{0.0f, -0.0f}, 0x80000000, 0x80000000},           // equal values: the later one is taken
        {{-0.0f, 0.0f}, 0x00000000, 0x00000000},
        {{NaN}, 0x7FC00001, 0x7FC00001},
    };
    for (const auto& Row : Rows)
    {
        std::vector<FLinearColor> Pixels;
        for (float Value : Row.Values)
        {
            Pixels.push_back(FLinearColor(Value, 0.0f, -Value, 1.0f));
        }
        // A non-linear float image goes through the conversion rather than the in-place scan.
        for (EGammaSpace Gamma : {EGammaSpace::Linear, EGammaSpace::sRGB})
        {
            FImage Image = MakeFloatImage(static_cast<int32>(Pixels.size()), 1, 1, Pixels);
            Image.GammaSpace = Gamma;
            FLinearColor Min, Max;
            FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
            EXPECT_EQ(Row.MinBits, FloatBits(Min.R)) << Row.Values.size();
            EXPECT_EQ(Row.MaxBits, FloatBits(Max.R)) << Row.Values.size();
        }
    }
}

TEST_F(ChannelStatsTest, ImagesWithoutPixels)
{
    // Width 0 with rows: a zero sum times the reciprocal of zero pixels. The row partition is
    // reached with that width and reports it.
    for (int32 NumSlices : {1, 3})
    {
        ResetRecords();
        const FImageView Empty(nullptr, 0, 1, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        const FLinearColor Average = FPixmill::ComputeImageLinearAverage(Empty);
        EXPECT_TRUE(std::isnan(Average.R) && std::isnan(Average.G) && std::isnan(Average.B) && std::isnan(Average.A));
        ExpectChecks({"SizeX > 0 && SizeY > 0"});
    }

    // Without rows, or with sizes that describe nothing, every result is zero and nothing runs.
    const FImageView NoRows[] = {
        {nullptr, 4, 0, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
        {nullptr, 4, 3, 0, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
        {nullptr, 0, 0, 0, ERawImageFormat::G8, EGammaSpace::Linear},
        {nullptr, -4, 3, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
        {nullptr, 4, -3, -1, ERawImageFormat::RGBA16F, EGammaSpace::Linear},
    };
    const std::vector<uint32> Zeros = Bits(FLinearColor(0, 0, 0, 0));
    for (const FImageView& View : NoRows)
    {
        ResetRecords();
        EXPECT_EQ(Zeros, Bits(FPixmill::ComputeImageLinearAverage(View)));
        EXPECT_TRUE(Recorder().GetParallelFors().empty());
        ExpectNoChecks();
        FLinearColor Min(1, 1, 1, 1), Max(1, 1, 1, 1);
        FPixmill::ComputeChannelLinearMinMax(View, Min, Max);
        EXPECT_EQ(Zeros, Bits(Min));
        EXPECT_EQ(Zeros, Bits(Max));
    }
}

TEST_F(ChannelStatsTest, SourcesTheConversionDoesNotDecodeGiveZeros)
{
    const struct
    {
        int Format;
        int Gamma;
    } Rows[] = {
        // format, gamma space: sources the conversion writes nothing for
        {9, 0}, {254, 0}, {ERawImageFormat::G8, 3}, {ERawImageFormat::BGRA8, 3}, {ERawImageFormat::BGRA8, 200},
    };
    std::vector<uint8> Pixels(64 * 300 * 16, 0x5A);
    for (const auto& Row : Rows)
    {
        // Leave recognisable garbage where the working images are likely to be allocated.
        for (int Round = 0; Round < 2; ++Round)
        {
            FImage Garbage(64, 300, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            std::memset(Garbage.RawData.GetData(), 0x3F, static_cast<size_t>(Garbage.RawData.Num()));
        }
        const FImageView View(Pixels.data(), 64, 300, 1, static_cast<ERawImageFormat::Type>(Row.Format),
                              static_cast<EGammaSpace>(Row.Gamma));
        const std::vector<uint32> Zeros = Bits(FLinearColor(0, 0, 0, 0));
        FLinearColor Min(1, 1, 1, 1), Max(1, 1, 1, 1);
        FPixmill::ComputeChannelLinearMinMax(View, Min, Max);
        EXPECT_EQ(Zeros, Bits(Min)) << Row.Format << " " << Row.Gamma;
        EXPECT_EQ(Zeros, Bits(Max)) << Row.Format << " " << Row.Gamma;
        EXPECT_EQ(Zeros, Bits(FPixmill::ComputeImageLinearAverage(View))) << Row.Format << " " << Row.Gamma;
    }
}

TEST_F(ChannelStatsTest, AverageMatchesTheDefinitionForAnyWorkerCount)
{
    // Sizes that no job split divides evenly, slices included.
    const FImage Image = MakeWideRangeFloatImage(517, 389, 2, 5);
    const std::vector<uint32> Expected =
        Bits(ReferenceAverage(Image.AsRGBA32F().GetData(), Image.SizeX, int64(Image.SizeY) * Image.NumSlices));
    for (const std::vector<uint32>& Result : AveragesOverWorkerCounts(Image))
    {
        EXPECT_EQ(Expected, Result);
    }
    ExpectNoChecks();

    const auto Records = Recorder().GetParallelFors();
    ASSERT_FALSE(Records.empty());
    EXPECT_EQ("PF.ComputeImageLinearAverage", Records[0].DebugName);
    EXPECT_EQ(2, Records[0].Num); // one worker, K = 24: 3W - 1 = 2 bands of 389 rows
    EXPECT_EQ(1, Records[0].MinBatchSize);
    EXPECT_EQ(2, Records[0].Flags);
    EXPECT_EQ(5, Records[1].Num); // two workers: 3W - 1 = 5 bands of 156 rows, the last one shorter
}

TEST_F(ChannelStatsTest, ConvertedAverageMatchesTheDefinitionForAnyWorkerCount)
{
    FImage Image(401, 263, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::mt19937 Random(9);
    for (uint8& Byte : Image.RawData)
    {
        Byte = static_cast<uint8>(Random());
    }
    FImage Linear;
    Image.CopyTo(Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const std::vector<uint32> Expected = Bits(ReferenceAverage(Linear.AsRGBA32F().GetData(), Image.SizeX, Image.SizeY));
    for (const std::vector<uint32>& Result : AveragesOverWorkerCounts(Image))
    {
        EXPECT_EQ(Expected, Result);
    }
    ExpectNoChecks();
}

// Rows finish in any order; the result must not show it. Reordering an image's rows changes the
// order in which a single thread finishes them, but not the multiset of row sums, so every
// reordering must give the same bits, NaN payloads and infinities included.
TEST_F(ChannelStatsTest, AverageIgnoresTheOrderOfRows)
{
    const int32 SizeX = 3;
    const int32 SizeY = 40;
    FImage Image = MakeWideRangeFloatImage(SizeX, SizeY, 1, 21);
    const TArrayView64<FLinearColor> Pixels = Image.AsRGBA32F();
    // Rows 1 and 2 differ only in the payload of a NaN, so only their bits can order them.
    Pixels[1 * SizeX].R = FloatFromBits(0x7FC00001);
    std::memcpy(&Pixels[2 * SizeX], &Pixels[1 * SizeX], SizeX * sizeof(FLinearColor));
    Pixels[2 * SizeX].R = FloatFromBits(0xFFC00002);
    Pixels[3 * SizeX + 1].G = FloatFromBits(0x7F800000);
    Pixels[4 * SizeX + 1].G = FloatFromBits(0xFF800000);
    Pixels[5 * SizeX + 2].B = -0.0f;
    Pixels[6 * SizeX].R = FloatFromBits(0x7FC00003);
    Pixels[6 * SizeX].G = FloatFromBits(0x7FC00004);

    Orv::Testing::SetThreadingEnabled(false);
    const std::vector<uint32> Expected = Bits(FPixmill::ComputeImageLinearAverage(Image));
    std::vector<int32> Order(SizeY);
    for (int32 Row = 0; Row < SizeY; ++Row)
    {
        Order[Row] = SizeY - 1 - Row;
    }
    std::mt19937 Random(4);
    for (int Permutation = 0; Permutation < 30; ++Permutation)
    {
        FImage Reordered(SizeX, SizeY, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        for (int32 Row = 0; Row < SizeY; ++Row)
        {
            std::memcpy(&Reordered.AsRGBA32F()[Row * SizeX], &Pixels[Order[Row] * SizeX], SizeX * sizeof(FLinearColor));
        }
        ASSERT_EQ(Expected, Bits(FPixmill::ComputeImageLinearAverage(Reordered))) << Permutation;
        std::shuffle(Order.begin(), Order.end(), Random);
    }
    ExpectNoChecks();
}
} // namespace
