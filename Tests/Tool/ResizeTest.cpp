// pixmill resize: mip 0 of each element resampled, one mip written, shapes kept or refused.
#include "DdsBytes.h"
#include "HostFixture.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolResizeTest : public FToolTest
{
protected:
    FParsedDDS Resize(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options)
    {
        const std::string Output = Scratch("out.dds");
        RunOnScratchInput("resize", Bytes, Output, Options);
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
        return Parsed;
    }
};

// Bilinear with the first destination pixel on the first source pixel and the last column
// repeated: red 0 and 1 over two pixels become 0, 0.5, 1, 1 over four.
TEST_F(ToolResizeTest, FloatRowGrows)
{
    std::vector<uint8_t> Pixels;
    for (float Value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f})
    {
        AppendF32(Pixels, Value);
    }
    FDdsHeader Header = LegacyHeader(2, 1, 1, LegacyFourCC(116));
    const FParsedDDS Parsed = Resize(BuildDDS(Header, Pixels), {"--size", "4x1", "--filter", "bilinear"});
    EXPECT_EQ(Parsed.Header.Width, 4u);
    EXPECT_EQ(Parsed.Header.Height, 1u);
    EXPECT_EQ(Parsed.Header.PixelFormat.FourCC, 116u);
    ASSERT_EQ(Parsed.Data.size(), 64u);
    const float Expected[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (size_t Pixel = 0; Pixel < 4; ++Pixel)
    {
        EXPECT_EQ(ReadF32(Parsed.Data, Pixel * 16), Expected[Pixel]) << "pixel " << Pixel;
        EXPECT_EQ(ReadF32(Parsed.Data, Pixel * 16 + 12), 1.0f);
    }
}

TEST_F(ToolResizeTest, MipmappedSampleGivesOneMip)
{
    const FParsedDDS Parsed = Resize(ReadFileBytes(SamplePath("Gradient.dds")), {"--size", "16x8"});
    ASSERT_TRUE(Parsed.Header.bExtension);
    EXPECT_EQ(Parsed.Header.DXGIFormat, 91u);
    EXPECT_EQ(Parsed.Header.MipCount, 1u);
    EXPECT_EQ(Parsed.Header.Width, 16u);
    EXPECT_EQ(Parsed.Header.Height, 8u);
    EXPECT_EQ(Parsed.Data.size(), 16u * 8u * 4u);
}

TEST_F(ToolResizeTest, CubeStaysACubeAndMustStaySquare)
{
    const FParsedDDS Parsed =
        Resize(ReadFileBytes(SamplePath("SkyCube.dds")), {"--size", "8x8", "--format", "RGBA32F"});
    EXPECT_EQ(Parsed.Header.MiscFlags, 4u);
    EXPECT_EQ(Parsed.Header.ArraySize, 1u);
    EXPECT_EQ(Parsed.Header.MipCount, 1u);
    EXPECT_EQ(Parsed.Data.size(), 8u * 8u * 16u * 6u);

    const std::string Output = Scratch("flat.dds");
    ExpectOneProblemLine(RunTool({"resize", SamplePath("SkyCube.dds"), Output, "--size", "8x4"}), Output,
                         "invalid cube map (InvalidCubemap): Cubemap has non-square faces or non-1 depth!");
    EXPECT_FALSE(FileExists(Output));
}

// Each depth slice of a volume is resampled on its own; the first pixel of each survives.
TEST_F(ToolResizeTest, VolumeSlicesResizedSeparately)
{
    FDdsHeader Header = LegacyHeader(2, 2, 1, LegacyMasks(0x20000, 8, 0xFF, 0, 0, 0));
    Header.Depth = 2;
    Header.Caps2 = 0x200000;
    const FParsedDDS Parsed =
        Resize(BuildDDS(Header, {0, 255, 255, 0, 255, 0, 0, 255}), {"--size", "1x1", "--filter", "bilinear"});
    EXPECT_EQ(Parsed.Header.Depth, 2u);
    EXPECT_EQ(Parsed.Header.Caps2, 0x200000u);
    EXPECT_EQ(Parsed.Data, (std::vector<uint8_t>{0, 255}));
}

TEST_F(ToolResizeTest, OneDimensionalNeedsHeightOne)
{
    FDdsHeader Header = ExtensionHeader(61, 4, 1, 1);
    Header.ResourceDimension = 2;
    const std::string Input = WriteScratch("line.dds", BuildDDS(Header, {1, 2, 3, 4}));
    ExpectOneProblemLine(RunTool({"resize", Input, Scratch("out.dds"), "--size", "2x2"}), Input,
                         "a 1D texture can only be resized to a height of 1");
    const FRunResult Result = RunTool({"resize", Input, Scratch("out.dds"), "--size", "2x1"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
}
// 100000 x 100000 RGBA32F pixels are 160 GB. Under a 4 GiB address-space limit (whatever the
// machine has) the allocation fails: the allocator's reason must reach standard error, not be
// swallowed with the library's log lines, and no output may be left behind. (A memory budget
// that lets the work through is given, or the estimate would refuse it first; the output is a
// device, or reserving 160 GB of disk would fail first.)
TEST_F(ToolResizeTest, TooLargeForMemoryPrintsTheAllocatorsReason)
{
    if (PIXMILL_TEST_SANITIZED)
    {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    std::vector<uint8_t> Pixels(16);
    const std::string Input = WriteScratch("in.dds", BuildDDS(LegacyHeader(1, 1, 1, LegacyFourCC(116)), Pixels));
    const FRunResult Result =
        RunProgram("/bin/sh", {"-c", "ulimit -v 4194304 && exec \"$0\" \"$@\"", PIXMILL_TOOL, "resize", Input,
                               "/dev/null", "--size", "100000x100000", "--max-memory", "1T"});
    EXPECT_EQ(Result.ExitCode, 128 + 6) << Result.Stderr;
    EXPECT_NE(Result.Stderr.find("FMemory: out of memory allocating "), std::string::npos) << Result.Stderr;
    EXPECT_EQ(Result.Stdout, "");
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{"in.dds"});
}
} // namespace
} // namespace PixmillToolTest
