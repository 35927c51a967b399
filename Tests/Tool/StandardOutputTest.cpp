// Results printed to a standard output that cannot take them (a full disk) are a failure with
// one line saying so, never a silent success.
#include "ToolRunner.h"

#include <unistd.h>

namespace PixmillToolTest
{
namespace
{
struct FFullOutputCase
{
    const char* Name;
    const char* Arguments; // after the program name; SAMPLE stands for the bundled PNG
    int ExitCode;
};

const FFullOutputCase GFullOutputCases[] = {
    {"Info", "info SAMPLE", 1},
    {"InfoJson", "info --json SAMPLE", 1},
    {"Stats", "stats SAMPLE", 1},
    // compare's exit status is cmp's: trouble is 2, not a difference.
    {"Compare", "compare SAMPLE SAMPLE", 2},
};

class ToolFullOutputTest : public ::testing::TestWithParam<FFullOutputCase>
{
};

TEST_P(ToolFullOutputTest, FailsWithOneLine)
{
    if (access("/dev/full", W_OK) != 0)
    {
        GTEST_SKIP() << "/dev/full is not available";
    }
    std::string Command = GetParam().Arguments;
    const std::string Sample = SamplePath("Albedo.png");
    for (size_t At = Command.find("SAMPLE"); At != std::string::npos; At = Command.find("SAMPLE"))
    {
        Command.replace(At, 6, Sample);
    }
    const FRunResult Result = RunProgram("/bin/sh", {"-c", "exec '" PIXMILL_TOOL "' " + Command + " > /dev/full"});
    EXPECT_EQ(Result.ExitCode, GetParam().ExitCode) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, "pixmill: standard output: cannot write: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Commands, ToolFullOutputTest, ::testing::ValuesIn(GFullOutputCases),
                         [](const ::testing::TestParamInfo<FFullOutputCase>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
