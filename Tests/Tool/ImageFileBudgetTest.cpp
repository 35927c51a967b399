// Work made from an image file is judged against --max-memory as the same work from a DDS file
// is: the decode fitting the budget does not let a large result through.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
struct FBudgetCase
{
    const char* Name;
    const char* Container; // of the 64 x 64 input
    std::vector<std::string> Options;
    const char* Reason; // part of the one problem line
};

const char* const GBeyondBudget = "of memory, more than the budget of 100.0 MiB; --max-memory SIZE allows more";

// 64 x 64 up to 4096 x 4096: 256 MiB of float for the library's bilinear resize alone.
const FBudgetCase GBudgetCases[] = {
    {"BilinearFromDds", "dds", {"--filter", "bilinear"}, GBeyondBudget},
    {"BilinearFromPng", "png", {"--filter", "bilinear"}, GBeyondBudget},
    {"BilinearFromTga", "tga", {"--filter", "bilinear"}, GBeyondBudget},
    // The companion's resampler judges its own work (into float for EXR), and says it in the
    // tool's words: "the working memory needed exceeds the memory budget" said neither the
    // estimate nor the remedy.
    {"MitchellFromPng", "png", {}, GBeyondBudget},
};

class ToolImageFileBudgetTest : public FToolTest, public ::testing::WithParamInterface<FBudgetCase>
{
};

TEST_P(ToolImageFileBudgetTest, LargeResizeIsRefused)
{
    const FBudgetCase& Case = GetParam();
    const std::string Input = Scratch(std::string("in.") + Case.Container);
    const FRunResult Made = RunTool({"convert", SamplePath("Albedo.png"), Input, "--quiet"});
    ASSERT_EQ(Made.ExitCode, 0) << Made.Stderr;
    std::vector<std::string> Arguments = {"resize",       Input, Scratch("out.exr"), "--size", "4096x4096",
                                          "--max-memory", "100M"};
    Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
    const FRunResult Result = RunTool(Arguments);
    ExpectOneProblemLine(Result, Input, Case.Reason);
    EXPECT_FALSE(FileExists(Scratch("out.exr")));
}

INSTANTIATE_TEST_SUITE_P(Inputs, ToolImageFileBudgetTest, ::testing::ValuesIn(GBudgetCases),
                         [](const ::testing::TestParamInfo<FBudgetCase>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
