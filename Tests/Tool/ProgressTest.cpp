// Progress on standard error: shown on a terminal for several inputs, never otherwise.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
TEST(ToolProgress, ShownOnATerminalForSeveralInputs)
{
    const std::string Gradient = SamplePath("Gradient.dds");
    const std::string Cube = SamplePath("SkyCube.dds");
    const FRunResult Result = RunTool({"stats", Gradient, Cube}, EStderrKind::Terminal);
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Stderr,
              "\r[1/2] measuring " + Gradient + "\x1b[K\r\x1b[K\r[2/2] measuring " + Cube + "\x1b[K\r\x1b[K");
    // The results themselves are on standard output, untouched by the progress line.
    EXPECT_EQ(Result.Stdout.find('\r'), std::string::npos);
}

TEST(ToolProgress, NotShownForOneInputOrWithoutATerminal)
{
    const std::string Gradient = SamplePath("Gradient.dds");
    EXPECT_EQ(RunTool({"info", Gradient}, EStderrKind::Terminal).Stderr, "");
    EXPECT_EQ(RunTool({"info", Gradient, Gradient}, EStderrKind::Pipe).Stderr, "");
}
} // namespace
} // namespace PixmillToolTest
