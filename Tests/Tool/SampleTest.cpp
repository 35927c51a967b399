// The bundled samples are what the sample program makes with the library's writer, and the
// main job (convert the sample, show its info and stats) works on them.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolSampleTest : public FToolTest
{
};

TEST_F(ToolSampleTest, CommittedSamplesAreReproducible)
{
    const FRunResult Result = RunProgram(PIXMILL_MAKE_SAMPLES, {ScratchDir});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    for (const char* Name : {"Gradient.dds", "SkyCube.dds"})
    {
        SCOPED_TRACE(Name);
        const std::vector<uint8_t> Made = ReadFileBytes(Scratch(Name));
        EXPECT_FALSE(Made.empty());
        EXPECT_TRUE(Made == ReadFileBytes(SamplePath(Name)));
    }
}

TEST_F(ToolSampleTest, MainJob)
{
    const std::string Output = Scratch("Gradient-RGBA16F.dds");
    const FRunResult Convert = RunTool({"convert", SamplePath("Gradient.dds"), Output, "--format", "RGBA16F"});
    ASSERT_EQ(Convert.ExitCode, 0) << Convert.Stderr;
    const FRunResult Info = RunTool({"info", Output});
    EXPECT_EQ(Info.ExitCode, 0);
    EXPECT_NE(Info.Stdout.find("  Format:      R16G16B16A16_FLOAT (10)\n"), std::string::npos) << Info.Stdout;
    const FRunResult Stats = RunTool({"stats", Output});
    EXPECT_EQ(Stats.ExitCode, 0);
    EXPECT_NE(Stats.Stdout.find("  Element 0: alpha present"), std::string::npos) << Stats.Stdout;
    EXPECT_EQ(Convert.Stderr + Info.Stderr + Stats.Stderr, "");
}

// The README's first command: the PNG sample (made by Pillow, see make-albedo-png.py) into a DDS
// file, whose pixels are the sample's formula, and compare finds the two equal.
TEST_F(ToolSampleTest, PngSampleIntoDDS)
{
    const std::string Output = Scratch("Albedo.dds");
    const FRunResult Convert = RunTool({"convert", SamplePath("Albedo.png"), Output, "--format", "BGRA8"});
    ASSERT_EQ(Convert.ExitCode, 0) << Convert.Stderr;
    EXPECT_EQ(Convert.Stderr, "");
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
    EXPECT_EQ(Parsed.Header.Width, 64u);
    EXPECT_EQ(Parsed.Header.Height, 64u);
    ASSERT_TRUE(Parsed.Header.bExtension); // sRGB has no legacy form
    EXPECT_EQ(Parsed.Header.DXGIFormat, 91u);
    std::vector<uint8_t> Expected;
    for (int Y = 0; Y < 64; ++Y)
    {
        for (int X = 0; X < 64; ++X)
        {
            const bool bInside = (X - 32) * (X - 32) + (Y - 32) * (Y - 32) < 100;
            Expected.insert(Expected.end(), {static_cast<uint8_t>(255 - 2 * (X + Y)), static_cast<uint8_t>(4 * Y),
                                             static_cast<uint8_t>(4 * X), static_cast<uint8_t>(bInside ? 128 : 255)});
        }
    }
    EXPECT_TRUE(Parsed.Data == Expected);

    const FRunResult Compare = RunTool({"compare", SamplePath("Albedo.png"), Output});
    EXPECT_EQ(Compare.ExitCode, 0) << Compare.Stdout << Compare.Stderr;
    EXPECT_NE(Compare.Stdout.find("  Result:    equal\n"), std::string::npos) << Compare.Stdout;
}
} // namespace
} // namespace PixmillToolTest
