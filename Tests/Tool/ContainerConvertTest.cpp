// pixmill convert between containers: the output container from the name or --to, the files
// --all writes and their names, refusals of formats a container cannot hold, and round trips of
// raw formats through every container that holds them, checked byte by byte and by compare.
#include "DdsBytes.h"
#include "PngBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t BGRA8 = 87;
constexpr uint32_t BGRA8SRGB = 91;

class ToolContainerTest : public FToolTest
{
protected:
    // A 2 x 1 sRGB BGRA8 file of NumElements elements with two mips (2 x 1, 1 x 1): every byte of
    // element e, level m, pixel p, channel c is 64e + 16m + 4p + c.
    std::string WriteMipsAndElements(uint32_t NumElements)
    {
        std::vector<uint8_t> Data;
        for (uint32_t Element = 0; Element < NumElements; ++Element)
        {
            for (uint32_t Mip = 0; Mip < 2; ++Mip)
            {
                for (uint32_t Byte = 0; Byte < (Mip == 0 ? 8u : 4u); ++Byte)
                {
                    Data.push_back(static_cast<uint8_t>(64 * Element + 16 * Mip + Byte));
                }
            }
        }
        return WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8SRGB, 2, 1, 2, NumElements), Data));
    }

    // The PNG's pixels as R, G, B, A of level Mip of Element as WriteMipsAndElements makes it.
    static std::vector<uint8_t> ExpectedRgba(uint32_t Element, uint32_t Mip)
    {
        std::vector<uint8_t> Pixels;
        for (uint32_t Pixel = 0; Pixel < (Mip == 0 ? 2u : 1u); ++Pixel)
        {
            const uint8_t Base = static_cast<uint8_t>(64 * Element + 16 * Mip + 4 * Pixel);
            Pixels.insert(Pixels.end(), {static_cast<uint8_t>(Base + 2), static_cast<uint8_t>(Base + 1), Base,
                                         static_cast<uint8_t>(Base + 3)});
        }
        return Pixels;
    }
};

TEST_F(ToolContainerTest, OneImageUnlessAll)
{
    const std::string Input = WriteMipsAndElements(2);
    const FRunResult One = RunTool({"convert", Input, Scratch("out.png")});
    EXPECT_EQ(One.ExitCode, 0) << One.Stderr;
    EXPECT_EQ(One.Stderr, "pixmill: note: " + Scratch("out.png") +
                              ": PNG holds one image: writing mip 0 of element 0 (--all writes each)\n");
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"in.dds", "out.png"}));
    FPng Png;
    ASSERT_TRUE(ReadPng(Scratch("out.png"), Png));
    EXPECT_EQ(Png.Pixels, ExpectedRgba(0, 0));

    const FRunResult All = RunTool({"convert", Input, Scratch("each.png"), "--all"});
    EXPECT_EQ(All.ExitCode, 0) << All.Stderr;
    EXPECT_EQ(All.Stderr, "");
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"each-e0-m0.png", "each-e0-m1.png", "each-e1-m0.png",
                                                                   "each-e1-m1.png", "in.dds", "out.png"}));
    for (uint32_t Element = 0; Element < 2; ++Element)
    {
        for (uint32_t Mip = 0; Mip < 2; ++Mip)
        {
            const std::string Name = "each-e" + std::to_string(Element) + "-m" + std::to_string(Mip) + ".png";
            ASSERT_TRUE(ReadPng(Scratch(Name), Png)) << Name;
            EXPECT_EQ(Png.Width, Mip == 0 ? 2u : 1u) << Name;
            EXPECT_EQ(Png.Pixels, ExpectedRgba(Element, Mip)) << Name;
        }
    }
}

// A volume's depth slices get a -z part each.
TEST_F(ToolContainerTest, VolumeSlices)
{
    FDdsHeader Header = ExtensionHeader(BGRA8SRGB, 1, 1, 1);
    Header.Depth = 2;
    Header.Caps2 = 0x200000;
    Header.ResourceDimension = 4;
    const std::string Input = WriteScratch("in.dds", BuildDDS(Header, {1, 2, 3, 4, 5, 6, 7, 8}));
    const FRunResult Result = RunTool({"convert", Input, Scratch("v.png"), "--all"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"in.dds", "v-e0-m0-z0.png", "v-e0-m0-z1.png"}));
    FPng Png;
    ASSERT_TRUE(ReadPng(Scratch("v-e0-m0-z1.png"), Png));
    EXPECT_EQ(Png.Pixels, (std::vector<uint8_t>{7, 6, 5, 8}));
}

// The container comes from --to before the name; under --output-dir --to renames the outputs.
TEST_F(ToolContainerTest, ContainerChoice)
{
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8SRGB, 1, 1, 1), {1, 2, 3, 4}));
    const FRunResult To = RunTool({"convert", Input, Scratch("picture.bin"), "--to", "png"});
    EXPECT_EQ(To.ExitCode, 0) << To.Stderr;
    FPng Png;
    EXPECT_TRUE(ReadPng(Scratch("picture.bin"), Png));

    ExpectOneProblemLine(RunTool({"convert", Input, Scratch("picture.xyz")}), Scratch("picture.xyz"),
                         "cannot tell the container from the name; give --to with one of dds, png, jpg");
    ExpectOneProblemLine(RunTool({"convert", Input, Scratch("p.png"), "--to", "gif"}), Scratch("p.png"),
                         "unknown container 'gif'");

    const std::string Directory = Scratch("outputs");
    ASSERT_EQ(RunProgram("/bin/mkdir", {Directory}).ExitCode, 0);
    const FRunResult Many = RunTool({"convert", Input, "--output-dir", Directory, "--to", "png"});
    EXPECT_EQ(Many.ExitCode, 0) << Many.Stderr;
    EXPECT_EQ(ListDirectory(Directory), (std::vector<std::string>{"in.png"}));
}

// A format the container does not hold is refused, naming what it holds; nothing is written.
TEST_F(ToolContainerTest, FormatTheContainerDoesNotHold)
{
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8SRGB, 1, 1, 1), {1, 2, 3, 4}));
    ExpectOneProblemLine(RunTool({"convert", Input, Scratch("out.png"), "--format", "RGBA16F"}), Scratch("out.png"),
                         "PNG cannot hold RGBA16F Linear; it holds G8 Linear, G8 sRGB, BGRA8 Linear, BGRA8 sRGB, "
                         "RGBA16, G16");
    EXPECT_FALSE(FileExists(Scratch("out.png")));
}

// A DDS format, its pixels, the container it goes through and back without loss.
struct FRoundTripRow
{
    const char* Name;
    uint32_t DXGIFormat;
    std::vector<uint8_t> Pixels; // 2 x 1
    const char* Extension;
};

class ToolRoundTripTest : public ToolContainerTest, public ::testing::WithParamInterface<FRoundTripRow>
{
};

const FRoundTripRow RoundTripRows[] = {
    {"G8LinearPng", 61, {0, 255}, ".png"},
    {"BGRA8SRGBPng", BGRA8SRGB, {1, 2, 3, 4, 250, 251, 252, 253}, ".png"},
    {"BGRA8LinearPng", BGRA8, {1, 2, 3, 4, 250, 251, 252, 253}, ".png"},
    {"G16Png", 56, {0x01, 0x02, 0xFE, 0xFF}, ".png"},
    {"RGBA16Png", 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF, 0xFF}, ".png"},
};

// In and back: the same DXGI format and the same bytes, and compare finds the two files equal.
TEST_P(ToolRoundTripTest, SameBytesBack)
{
    const FRoundTripRow& Row = GetParam();
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(Row.DXGIFormat, 2, 1, 1), Row.Pixels));
    const std::string Middle = Scratch(std::string("middle") + Row.Extension);
    const FRunResult There = RunTool({"convert", Input, Middle});
    ASSERT_EQ(There.ExitCode, 0) << There.Stderr;
    EXPECT_EQ(There.Stderr, "");
    const FRunResult Back = RunTool({"convert", Middle, Scratch("back.dds"), "--header", "d3d10"});
    ASSERT_EQ(Back.ExitCode, 0) << Back.Stderr;
    EXPECT_EQ(Back.Stderr, "");
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("back.dds")), Parsed));
    EXPECT_EQ(Parsed.Header.DXGIFormat, Row.DXGIFormat);
    EXPECT_EQ(Parsed.Data, Row.Pixels);
    const FRunResult Compare = RunTool({"compare", Input, Middle});
    EXPECT_EQ(Compare.ExitCode, 0) << Compare.Stdout << Compare.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolRoundTripTest, ::testing::ValuesIn(RoundTripRows),
                         [](const ::testing::TestParamInfo<FRoundTripRow>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
