// info says what an image file is read as the way the other commands read it: --input-gamma
// decides the gamma of 8-bit colour in files that do not record one (TGA), and only there.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
struct FReadAsCase
{
    const char* Name;
    const char* Container; // of the file made from the bundled PNG
    const char* InputGamma;
    const char* Gamma; // the gamma space info and stats both give
};

const FReadAsCase GReadAsCases[] = {
    {"TgaLinear", "tga", "Linear", "Linear"},
    {"TgaSrgb", "tga", "sRGB", "sRGB"},
    // A PNG states its encoding; the option is noted and not applied.
    {"PngKeepsItsOwn", "png", "Linear", "sRGB"},
};

class ToolInputGammaInfoTest : public FToolTest, public ::testing::WithParamInterface<FReadAsCase>
{
};

TEST_P(ToolInputGammaInfoTest, InfoAgreesWithStats)
{
    const FReadAsCase& Case = GetParam();
    const std::string Input = Scratch(std::string("in.") + Case.Container);
    ASSERT_EQ(RunTool({"convert", SamplePath("Albedo.png"), Input, "--quiet"}).ExitCode, 0);
    const std::string Expected = std::string("\"gamma\": \"") + Case.Gamma + "\"";
    for (const char* Command : {"info", "stats"})
    {
        SCOPED_TRACE(Command);
        const FRunResult Result = RunTool({Command, "--json", "--quiet", "--input-gamma", Case.InputGamma, Input});
        ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
        EXPECT_NE(Result.Stdout.find(Expected), std::string::npos) << Result.Stdout;
    }
    const FRunResult Text = RunTool({"info", "--quiet", "--input-gamma", Case.InputGamma, Input});
    EXPECT_NE(Text.Stdout.find(std::string("  Read as:     BGRA8 ") + Case.Gamma + " "), std::string::npos)
        << Text.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Files, ToolInputGammaInfoTest, ::testing::ValuesIn(GReadAsCases),
                         [](const ::testing::TestParamInfo<FReadAsCase>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
