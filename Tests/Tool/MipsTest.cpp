// resize with real filters and convert --mips: the default filter, the chain written into DDS,
// mips a file already has replaced from mip 0, and the options refused.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolMipsTest : public FToolTest
{
protected:
    // A black and white checkerboard, BGRA8 sRGB (DXGI 91), Size x Size, one mip.
    static std::vector<uint8_t> Checkerboard(uint32_t Size)
    {
        std::vector<uint8_t> Pixels;
        for (uint32_t Y = 0; Y < Size; ++Y)
        {
            for (uint32_t X = 0; X < Size; ++X)
            {
                const uint8_t Code = (X + Y) % 2 == 0 ? 0 : 255;
                Pixels.insert(Pixels.end(), {Code, Code, Code, 255});
            }
        }
        return BuildDDS(ExtensionHeader(91, Size, Size, 1), Pixels);
    }

    FParsedDDS Run(const char* Command, const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options)
    {
        const std::string Output = Scratch("out.dds");
        RunOnScratchInput(Command, Bytes, Output, Options);
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
        return Parsed;
    }
};

// Linear light: black and white average to linear 1/2, sRGB code 188, with the default filter
// (symmetric, so wrapped edges keep the pattern whole) and with a box.
TEST_F(ToolMipsTest, ResizeDefaultFilterAveragesInLinearLight)
{
    for (const std::vector<std::string>& Options : {std::vector<std::string>{"--size", "4x4", "--edge", "wrap"},
                                                    std::vector<std::string>{"--size", "4x4", "--filter", "box"}})
    {
        const FParsedDDS Parsed = Run("resize", Checkerboard(8), Options);
        ASSERT_EQ(Parsed.Data.size(), 4u * 4u * 4u);
        for (size_t Pixel = 0; Pixel < 16; ++Pixel)
        {
            EXPECT_EQ((std::vector<uint8_t>(Parsed.Data.begin() + Pixel * 4, Parsed.Data.begin() + Pixel * 4 + 4)),
                      (std::vector<uint8_t>{188, 188, 188, 255}))
                << Options.back() << ", pixel " << Pixel;
        }
    }
}

// "--mips" alone is the whole chain, wherever it stands; more mips than the chain has are cut to
// it with a note (they were cut without a word).
TEST_F(ToolMipsTest, MipsAloneAndTooMany)
{
    const std::string Input = WriteScratch("in.dds", Checkerboard(16));
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"convert", Input, Scratch("out.dds"), "--mips"},
          std::vector<std::string>{"convert", "--mips", Input, Scratch("out.dds")},
          std::vector<std::string>{"convert", Input, Scratch("out.dds"), "--mips", "all"}})
    {
        const FRunResult Run = RunTool(Arguments);
        ASSERT_EQ(Run.ExitCode, 0) << Run.Stderr;
        EXPECT_EQ(Run.Stderr, "");
        FParsedDDS Parsed;
        ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
        EXPECT_EQ(Parsed.Header.MipCount, 5u);
    }
    const FRunResult Many = RunTool({"convert", Input, Scratch("out.dds"), "--mips", "20"});
    ASSERT_EQ(Many.ExitCode, 0) << Many.Stderr;
    EXPECT_EQ(Many.Stderr,
              "pixmill: note: " + Scratch("out.dds") + ": 20 mips asked for; a 16 x 16 texture has 5, all written\n");
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
    EXPECT_EQ(Parsed.Header.MipCount, 5u);
}

TEST_F(ToolMipsTest, ConvertWritesTheWholeChain)
{
    const FParsedDDS Parsed = Run("convert", Checkerboard(8), {"--mips", "all", "--mip-filter", "box"});
    EXPECT_EQ(Parsed.Header.MipCount, 4u);
    ASSERT_EQ(Parsed.Data.size(), (64u + 16u + 4u + 1u) * 4u);
    for (size_t Pixel = 64; Pixel < 85; ++Pixel)
    {
        EXPECT_EQ(Parsed.Data[Pixel * 4], 188) << "pixel " << Pixel;
    }
    EXPECT_EQ(Run("convert", Checkerboard(8), {"--mips", "2"}).Header.MipCount, 2u);
}

// An image file holds one image; its chain goes into DDS like that of a DDS file's mip 0.
TEST_F(ToolMipsTest, ChainFromAPng)
{
    const std::string Dds = WriteScratch("board.dds", Checkerboard(8));
    const std::string Png = Scratch("board.png");
    const FRunResult ToPng = RunTool({"convert", Dds, Png});
    ASSERT_EQ(ToPng.ExitCode, 0) << ToPng.Stderr;
    const std::string Output = Scratch("chain.dds");
    const FRunResult ToChain = RunTool({"convert", Png, Output, "--mips", "all", "--mip-filter", "box"});
    if (ToChain.Stderr.find("not available yet") != std::string::npos)
    {
        GTEST_SKIP() << "this build reads no PNG files yet";
    }
    ASSERT_EQ(ToChain.ExitCode, 0) << ToChain.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
    EXPECT_EQ(Parsed.Header.MipCount, 4u);
    ASSERT_EQ(Parsed.Data.size(), (64u + 16u + 4u + 1u) * 4u);
    EXPECT_EQ(Parsed.Data[64 * 4], 188);
    EXPECT_EQ(Parsed.Data[84 * 4], 188);
}

// The sample has mips of its own; --mips makes new ones from mip 0, and mip 1 is exactly what
// resize makes from mip 0 with the same filter.
TEST_F(ToolMipsTest, ExistingMipsRegeneratedFromMip0)
{
    const std::vector<uint8_t> Sample = ReadFileBytes(SamplePath("Gradient.dds"));
    FParsedDDS Original;
    ASSERT_TRUE(ParseDDS(Sample, Original));
    const FParsedDDS Chain = Run("convert", Sample, {"--mips", "all", "--mip-filter", "lanczos3"});
    ASSERT_EQ(Chain.Header.MipCount, Original.Header.MipCount);
    const size_t Mip0Bytes = size_t(Original.Header.Width) * Original.Header.Height * 4;
    const FParsedDDS Half =
        Run("resize", Sample,
            {"--size", std::to_string(Original.Header.Width / 2) + "x" + std::to_string(Original.Header.Height / 2),
             "--filter", "lanczos3"});
    ASSERT_GE(Chain.Data.size(), Mip0Bytes + Half.Data.size());
    EXPECT_TRUE(std::equal(Chain.Data.begin(), Chain.Data.begin() + Mip0Bytes, Original.Data.begin()));
    EXPECT_TRUE(std::equal(Half.Data.begin(), Half.Data.end(), Chain.Data.begin() + Mip0Bytes));
}

struct FRefusal
{
    std::vector<std::string> Options;
    const char* Reason;
};

TEST_F(ToolMipsTest, RefusedOptions)
{
    const std::string Input = WriteScratch("in.dds", Checkerboard(4));
    // Command and options, the reason printed.
    const FRefusal Rows[] = {
        {{"convert", "--mip-filter", "box"}, "--mip-filter needs --mips"},
        {{"convert", "--mips", "0"}, "invalid mip count '0'"},
        // "--mips" takes only "all" or a number from the next word: a word it cannot be is an operand.
        {{"convert", "--mips=some"}, "invalid mip count 'some'"},
        {{"convert", "--mips", "all", "--mip-filter", "gauss"}, "unknown mip filter 'gauss'"},
        {{"convert", "--mips", "all", "--alpha-coverage", "1.5"}, "invalid alpha reference '1.5'"},
        {{"resize", "--size", "2x2", "--filter", "sharp"}, "unknown filter 'sharp'"},
        {{"resize", "--size", "2x2", "--edge", "wrap,bounce"}, "unknown edge mode 'wrap,bounce'"},
        {{"resize", "--size", "2x2", "--filter", "bilinear", "--edge", "wrap"}, "--edge does not apply"},
    };
    for (const FRefusal& Row : Rows)
    {
        std::vector<std::string> Arguments = {Row.Options[0], Input, Scratch("out.dds")};
        Arguments.insert(Arguments.end(), Row.Options.begin() + 1, Row.Options.end());
        ExpectOneProblemLine(RunTool(Arguments), Row.Options[0], Row.Reason);
        EXPECT_FALSE(FileExists(Scratch("out.dds")));
    }
}
} // namespace
} // namespace PixmillToolTest
