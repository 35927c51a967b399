// The comparison's figures on small images whose differences are known.
#include "HostFixture.h"
#include "ImageCompare.h"

#include <cmath>

namespace
{
using namespace Pixmill::Companion;

class ImageCompareTest : public PixmillTest::FHostTest
{
};

// One 8-bit step in one channel: a difference of 1/255 there, one differing pixel, its place, and
// a heat map that is black but for that pixel.
TEST_F(ImageCompareTest, OneStepInOneChannel)
{
    FImage A(3, 2, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(A.RawData.GetData(), 100, static_cast<size_t>(A.RawData.Num()));
    FImage B = A;
    B.RawData.GetData()[(1 * 3 + 2) * 4 + 0] = 101; // blue of pixel (2, 1)
    EXPECT_EQ(ChooseComparedValues(A, B), EComparedValues::AsStored);
    FComparison Result;
    FHeatMap Map;
    CompareImages(A, B, EComparedValues::AsStored, 0.0, 0, 0, Result, &Map);
    EXPECT_EQ(Result.NumPixels, 6);
    EXPECT_EQ(Result.NumDifferingPixels, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Result.MaxDifference[2]), 1.0f / 255.0f);
    EXPECT_EQ(Result.MaxDifference[0], 0.0);
    EXPECT_TRUE(std::isinf(Result.Psnr(0)));
    ASSERT_TRUE(Result.bHasFirstDifference);
    EXPECT_EQ(Result.FirstDifference.X, 2);
    EXPECT_EQ(Result.FirstDifference.Y, 1);
    ASSERT_EQ(Map.Pixels.size(), 6u * 4);
    // The largest difference of the pair is white; the others black, all opaque.
    EXPECT_EQ((std::vector<uint8_t>(Map.Pixels.end() - 4, Map.Pixels.end())),
              (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<uint8_t>(Map.Pixels.begin(), Map.Pixels.begin() + 4)), (std::vector<uint8_t>{0, 0, 0, 255}));
}
} // namespace
