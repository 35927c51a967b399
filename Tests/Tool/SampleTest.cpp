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
} // namespace
} // namespace PixmillToolTest
