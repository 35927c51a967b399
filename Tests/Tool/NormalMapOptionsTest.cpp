// convert --height-to-normal (with --normal-strength, --normal-convention, --height-edge),
// --invert-y and --reconstruct-z on whole files: normals of ramps known in closed form.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <cmath>

namespace PixmillToolTest
{
namespace
{
class ToolNormalMapOptionsTest : public FToolTest
{
protected:
    // An 8 x 8 R8_UNORM (DXGI 61) height field: code Step * x (Across) or Step * y.
    static std::vector<uint8_t> Ramp(bool bAcross, uint32_t Step)
    {
        std::vector<uint8_t> Pixels;
        for (uint32_t Y = 0; Y < 8; ++Y)
        {
            for (uint32_t X = 0; X < 8; ++X)
            {
                Pixels.push_back(static_cast<uint8_t>(Step * (bAcross ? X : Y)));
            }
        }
        return BuildDDS(ExtensionHeader(61, 8, 8, 1), Pixels);
    }

    FParsedDDS Convert(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options)
    {
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(RunOnScratchDDS("convert", Bytes, Options), Parsed));
        return Parsed;
    }
};

struct FRampCase
{
    const char* Name;
    bool bAcross;
    std::vector<std::string> Options;
    double Strength;
    double RedSign;   // of the slope in red: -1 for a ramp across
    double GreenSign; // of the slope in green
};

const FRampCase GRampCases[] = {
    {"AcrossOpenGL", true, {"--height-to-normal", "r"}, 2.0, -1.0, 0.0},
    {"DownOpenGL", false, {"--height-to-normal", "luminance", "--normal-strength", "5"}, 5.0, 0.0, 1.0},
    {"DownDirect3D", false, {"--height-to-normal", "r", "--normal-convention", "direct3d"}, 2.0, 0.0, -1.0},
    // The height edge wraps: the interior is as clamped.
    {"AcrossWrapped", true, {"--height-to-normal", "r", "--height-edge", "wrap"}, 2.0, -1.0, 0.0},
};

class ToolRampCases : public ToolNormalMapOptionsTest, public ::testing::WithParamInterface<FRampCase>
{
};

// Interior pixels of a ramp of 12 codes a pixel: slope 12 / 255, the normal (-+S slope, ..., 1)
// normalised, stored as n / 2 + 1/2 in linear 8-bit BGRA (the values show it is not sRGB), alpha 255.
TEST_P(ToolRampCases, InteriorNormals)
{
    const FRampCase& Case = GetParam();
    const FParsedDDS Parsed = Convert(Ramp(Case.bAcross, 12), Case.Options);
    ASSERT_EQ(Parsed.Data.size(), 8u * 8u * 4u);
    const double Slope = Case.Strength * 12.0 / 255.0;
    const double Length = std::sqrt(Slope * Slope + 1.0);
    const double Red = Case.RedSign * Slope / Length;
    const double Green = Case.GreenSign * Slope / Length;
    const double Blue = 1.0 / Length;
    for (uint32_t Y = 1; Y < 7; ++Y)
    {
        for (uint32_t X = 1; X < 7; ++X)
        {
            const uint8_t* Pixel = Parsed.Data.data() + (Y * 8 + X) * 4;
            EXPECT_NEAR(Pixel[2], 255.0 * (Red * 0.5 + 0.5), 0.5) << X << "," << Y;
            EXPECT_NEAR(Pixel[1], 255.0 * (Green * 0.5 + 0.5), 0.5) << X << "," << Y;
            EXPECT_NEAR(Pixel[0], 255.0 * (Blue * 0.5 + 0.5), 0.5) << X << "," << Y;
            EXPECT_EQ(Pixel[3], 255);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ramps, ToolRampCases, ::testing::ValuesIn(GRampCases),
                         [](const ::testing::TestParamInfo<FRampCase>& Info) { return Info.param.Name; });

// Existing unsigned byte maps: green becomes 255 - g, and blue sqrt(1 - x^2 - y^2) rebuilt.
TEST_F(ToolNormalMapOptionsTest, FixesOfExistingMaps)
{
    const std::vector<uint8_t> Pixels = {10, 64, 200, 255, 0, 128, 128, 7}; // b, g, r, a
    const std::vector<uint8_t> Map = BuildDDS(ExtensionHeader(87, 2, 1, 1), Pixels);
    EXPECT_EQ(Convert(Map, {"--invert-y"}).Data, (std::vector<uint8_t>{10, 191, 200, 255, 0, 127, 128, 7}));
    const std::vector<uint8_t> Rebuilt = Convert(Map, {"--reconstruct-z"}).Data;
    ASSERT_EQ(Rebuilt.size(), 8u);
    for (int Pixel = 0; Pixel < 2; ++Pixel)
    {
        const double X = 2.0 * (Pixels[Pixel * 4 + 2] / 255.0) - 1.0;
        const double Y = 2.0 * (Pixels[Pixel * 4 + 1] / 255.0) - 1.0;
        const double Z = std::sqrt(std::max(0.0, 1.0 - X * X - Y * Y));
        EXPECT_EQ(Rebuilt[Pixel * 4], static_cast<uint8_t>(std::floor(255.0 * (Z * 0.5 + 0.5) + 0.5))) << Pixel;
        EXPECT_EQ(Rebuilt[Pixel * 4 + 1], Pixels[Pixel * 4 + 1]);
    }
}
} // namespace
} // namespace PixmillToolTest
