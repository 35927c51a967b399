// What a command's help offers it does: each value the help lists for an option is taken, and
// each value the command takes is listed.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
// The line of Command's help that describes Option.
std::string HelpLine(const std::string& Command, const std::string& Option)
{
    const FRunResult Help = RunTool({Command, "--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    for (const std::string& Line : SplitLines(Help.Stdout))
    {
        // rfind at position 0 is a starts-with test. The space after the option keeps "--to" from
        // matching a longer option that begins the same way. Only this one line is returned, so
        // the values have to be listed on it.
        if (Line.rfind("  " + Option + " ", 0) == 0)
        {
            return Line;
        }
    }
    // Records the failure without stopping the test; the empty line then makes the search for each
    // accepted value fail too.
    ADD_FAILURE() << Command << " --help has no line for " << Option;
    return "";
}

// Accepted values must appear on the help line and run with exit code 0; refused ones must be
// missing from it and exit with 1. An empty Refused list skips the second check.
struct FListedValuesCase
{
    const char* Command;
    const char* Option;
    std::vector<std::string> Accepted; // every value the command takes
    std::vector<std::string> Refused;  // values that must not be offered
};

const FListedValuesCase GListedValuesCases[] = {
    {"convert", "--to", {"dds", "png", "jpeg", "tga", "hdr", "exr"}, {"bmp"}},
    {"resize", "--to", {"dds", "png", "jpeg", "tga", "hdr", "exr"}, {"bmp"}},
    {"convert", "--header", {"auto", "d3d9", "d3d10", "legacy"}, {}},
    {"resize", "--header", {"auto", "d3d9", "d3d10", "legacy"}, {}},
    {"assemble", "--header", {"auto", "d3d9", "d3d10", "legacy"}, {}},
};

class ToolHelpAgreesTest : public FToolTest, public ::testing::WithParamInterface<FListedValuesCase>
{
};

TEST_P(ToolHelpAgreesTest, ListsWhatTheCommandTakes)
{
    const FListedValuesCase& Case = GetParam();
    const std::string Line = HelpLine(Case.Command, Case.Option);
    const std::string Command = Case.Command;
    const std::string Input = SamplePath("Albedo.png");
    // The name has no extension, so it gives no hint of a format that could agree or conflict with
    // the value under test.
    const std::string Output = Scratch("out");
    // Builds a complete command line around the one value, so that a failure points to the value
    // and not to a missing argument: assemble takes its files through options, and resize also
    // gets a size.
    auto Run = [&](const std::string& Value) {
        std::vector<std::string> Arguments =
            Command == "assemble" ? std::vector<std::string>{"assemble", "--array", Input, "--output", Output}
                                  : std::vector<std::string>{Command, Input, Output};
        if (Command == "resize")
        {
            Arguments.insert(Arguments.end(), {"--size", "8x8"});
        }
        Arguments.insert(Arguments.end(), {"--quiet", Case.Option, Value});
        return RunTool(Arguments);
    };
    for (const std::string& Value : Case.Accepted)
    {
        SCOPED_TRACE(Value);
        // The leading space makes the value start a word, so it is not found in the tail of a
        // longer one.
        EXPECT_NE(Line.find(" " + Value), std::string::npos) << Line;
        const FRunResult Result = Run(Value);
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    }
    for (const std::string& Value : Case.Refused)
    {
        SCOPED_TRACE(Value);
        EXPECT_EQ(Line.find(" " + Value), std::string::npos) << Line;
        EXPECT_EQ(Run(Value).ExitCode, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ToolHelpAgreesTest, ::testing::ValuesIn(GListedValuesCases),
                         [](const ::testing::TestParamInfo<FListedValuesCase>& Info) {
                             // Adding 2 to the pointer skips the dashes, which test names may not
                             // contain: "convert" and "--to" give convert_to. Each pair of command
                             // and option may appear once in the table, because the names must be
                             // unique.
                             return std::string(Info.param.Command) + "_" + (Info.param.Option + 2);
                         });

// convert decodes block-compressed files (Tests/Tool/DecodeFixtureTest.cpp shows the pixels);
// its help must not say that it refuses them.
TEST(ToolHelpAgrees, ConvertTakesBlockCompressedFiles)
{
    const FRunResult Help = RunTool({"convert", "--help"});
    EXPECT_EQ(Help.Stdout.find("Block-compressed and other formats that cannot be held as images are refused"),
              std::string::npos);
    // The help text alone would not prove support, so a block-compressed file is converted as
    // well; the output is discarded and only the exit code counts.
    EXPECT_EQ(
        RunTool({"convert", std::string(PIXMILL_FIXTURES_DIR) + "/nv-bc1-dxt1.dds", "/dev/null", "--quiet"}).ExitCode,
        0);
}
} // namespace
} // namespace PixmillToolTest
