// pixmill preview: the PNG's pixels, read back with libpng, for 8-bit, HDR, arrays, volumes and
// cube crosses, and the refusals.
#include "DdsBytes.h"
#include "PngBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolPreviewTest : public FToolTest
{
protected:
    FPng Preview(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options)
    {
        const std::string Output = Scratch("out.png");
        RunOnScratchInput("preview", Bytes, Output, Options);
        FPng Png;
        EXPECT_TRUE(ReadPng(Output, Png));
        return Png;
    }
};

// sRGB bytes reach the PNG unchanged, in R, G, B, A order.
TEST_F(ToolPreviewTest, EightBitSRGB)
{
    const std::vector<uint8_t> Input = BuildDDS(ExtensionHeader(91, 2, 1, 1), {1, 2, 3, 4, 5, 6, 7, 8});
    const FPng Png = Preview(Input, {});
    EXPECT_EQ(Png.Width, 2u);
    EXPECT_EQ(Png.Height, 1u);
    EXPECT_EQ(Png.Pixels, (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    EXPECT_EQ(Preview(Input, {"--opaque"}).Pixels, (std::vector<uint8_t>{3, 2, 1, 255, 7, 6, 5, 255}));
}

// Values above 1 show as full intensity and negative ones as none.
TEST_F(ToolPreviewTest, HDRIsClamped)
{
    std::vector<uint8_t> Pixels;
    for (float Value : {4.0f, 1.0f, -1.0f, 1.0f, 0.0f, 100.0f, 0.0f, 0.0f})
    {
        AppendF32(Pixels, Value);
    }
    const FPng Png = Preview(BuildDDS(LegacyHeader(2, 1, 1, LegacyFourCC(116)), Pixels), {});
    EXPECT_EQ(Png.Pixels, (std::vector<uint8_t>{255, 255, 0, 255, 0, 255, 0, 0}));
}

TEST_F(ToolPreviewTest, MipsSlicesAndVolumes)
{
    // Level 6 of the gradient sample is one pixel.
    const FPng Smallest = Preview(ReadFileBytes(SamplePath("Gradient.dds")), {"--mip", "6"});
    EXPECT_EQ(Smallest.Width, 1u);
    EXPECT_EQ(Smallest.Height, 1u);

    // An array's slices are its elements.
    const std::vector<uint8_t> Array = BuildDDS(ExtensionHeader(91, 1, 1, 1, 2), {1, 2, 3, 255, 4, 5, 6, 255});
    EXPECT_EQ(Preview(Array, {"--slice", "1"}).Pixels, (std::vector<uint8_t>{6, 5, 4, 255}));

    // A volume's slices are its depth slices; grey shows as grey.
    FDdsHeader Volume = LegacyHeader(1, 1, 1, LegacyMasks(0x20000, 8, 0xFF, 0, 0, 0));
    Volume.Depth = 3;
    Volume.Caps2 = 0x200000;
    EXPECT_EQ(Preview(BuildDDS(Volume, {0, 255, 0}), {"--slice", "1"}).Pixels,
              (std::vector<uint8_t>{255, 255, 255, 255}));
}

// Faces +X, -X, +Y, -Y, +Z, -Z of one cube in a horizontal cross, empty cells transparent.
TEST_F(ToolPreviewTest, CubeCross)
{
    // One pixel per face, B, G, R, A: red, green, blue, white, black, grey.
    const std::vector<uint8_t> Faces = {0,   0,   255, 255, 0, 255, 0, 255, 255, 0,   0,   255,
                                        255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 255};
    const FPng Png = Preview(BuildDDS(ExtensionHeader(91, 1, 1, 1, 1, 0x4), Faces), {"--cross"});
    ASSERT_EQ(Png.Width, 4u);
    ASSERT_EQ(Png.Height, 3u);
    const std::vector<uint8_t> Empty = {0, 0, 0, 0};
    const std::vector<uint8_t> Expected[3][4] = {
        {Empty, {0, 0, 255, 255}, Empty, Empty},                                    // +Y
        {{0, 255, 0, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}, {128, 128, 128, 255}}, // -X +Z +X -Z
        {Empty, {255, 255, 255, 255}, Empty, Empty},                                // -Y
    };
    for (uint32_t Row = 0; Row < 3; ++Row)
    {
        for (uint32_t Column = 0; Column < 4; ++Column)
        {
            const size_t Offset = (Row * 4 + Column) * 4;
            const std::vector<uint8_t> Cell(Png.Pixels.begin() + static_cast<std::ptrdiff_t>(Offset),
                                            Png.Pixels.begin() + static_cast<std::ptrdiff_t>(Offset + 4));
            EXPECT_EQ(Cell, Expected[Row][Column]) << "row " << Row << " column " << Column;
        }
    }
    // The sample cube: faces of 16 pixels make a 64 x 48 cross; at level 2, 16 x 12.
    EXPECT_EQ(Preview(ReadFileBytes(SamplePath("SkyCube.dds")), {"--cross"}).Width, 64u);
    const FPng Level2 = Preview(ReadFileBytes(SamplePath("SkyCube.dds")), {"--cross", "--mip", "2"});
    EXPECT_EQ(Level2.Width, 16u);
    EXPECT_EQ(Level2.Height, 12u);
}

TEST_F(ToolPreviewTest, Refusals)
{
    const std::string Gradient = SamplePath("Gradient.dds");
    const std::string Cube = SamplePath("SkyCube.dds");
    const std::string Output = Scratch("out.png");
    ExpectOneProblemLine(RunTool({"preview", Gradient, Output, "--mip", "7"}), Gradient,
                         "mip 7 does not exist (there are mips 0 to 6)");
    ExpectOneProblemLine(RunTool({"preview", Gradient, Output, "--slice", "1"}), Gradient,
                         "slice 1 does not exist (there is only array element 0)");
    ExpectOneProblemLine(RunTool({"preview", Gradient, Output, "--cross"}), Gradient,
                         "--cross needs a cube map, and this file is not one");
    ExpectOneProblemLine(RunTool({"preview", Cube, Output, "--cross", "--slice", "1"}), Cube,
                         "cube 1 does not exist (there is only cube 0)");
    EXPECT_TRUE(ListDirectory(ScratchDir).empty());
}
} // namespace
} // namespace PixmillToolTest
