// Messages that say what is wrong and agree with the help: library codes that are not DXGI
// codes, sRGB lost to a d3d9 header, errors on a clean line under the progress text, JSON with
// an entry per input and numbers every parser reads, and --quiet.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <limits>

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t RGBA32F = 2;

class ToolMessagesTest : public FToolTest
{
};

TEST_F(ToolMessagesTest, LibraryCodesAreNotCalledDXGICodes)
{
    const FRunResult Result = RunTool({"info", std::string(PIXMILL_FIXTURES_DIR) + "/pil-bgr8.dds"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_NE(Result.Stdout.find("  Format:      B8G8R8 (legacy layout 1001, not a DXGI code)\n"), std::string::npos)
        << Result.Stdout;
}

// The d3d9 header writes sRGB data as its linear twin; like Pow22, the tool says so, and
// --quiet keeps the note back.
TEST_F(ToolMessagesTest, SRGBLostToALegacyHeaderIsNoted)
{
    const std::string Output = Scratch("out.dds");
    const FRunResult Result = RunTool({"convert", SamplePath("Gradient.dds"), Output, "--header", "d3d9"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, "pixmill: note: " + Output +
                                 ": a d3d9 header has no sRGB form: the file says B8G8R8A8_UNORM (87) and readers will "
                                 "take its sRGB-encoded values as linear; use --header auto to keep sRGB\n");
    const FRunResult Quiet = RunTool({"convert", SamplePath("Gradient.dds"), Output, "--header", "d3d9", "--quiet"});
    EXPECT_EQ(Quiet.ExitCode, 0);
    EXPECT_EQ(Quiet.Stderr, "");

    const FRunResult Both = RunTool({"info", SamplePath("Gradient.dds"), "--quiet", "--verbose"});
    EXPECT_EQ(Both.ExitCode, 2);
    EXPECT_EQ(SplitLines(Both.Stderr).front(), "pixmill info: --quiet and --verbose cannot be given together");

    // The help says where sRGB applies: G8 has no sRGB form in a DDS file.
    EXPECT_NE(RunTool({"resize", "--help"})
                  .Stdout.find("Linear, sRGB or Pow22 (the last two BGRA8 only; Pow22 is "
                               "written as sRGB)"),
              std::string::npos);
}

// On a terminal the progress line is erased before a problem is printed, so the problem starts
// its own line; --quiet draws no progress.
TEST_F(ToolMessagesTest, ProblemsStartOnACleanLine)
{
    const std::string Bad = WriteScratch("bad.dds", {'n', 'o'});
    const FRunResult Result =
        RunTool({"info", SamplePath("Gradient.dds"), Bad, SamplePath("SkyCube.dds")}, EStderrKind::Terminal);
    EXPECT_EQ(Result.ExitCode, 1);
    const size_t Found = Result.Stderr.find("pixmill: " + Bad + ": not a DDS file (NotADDS)");
    ASSERT_NE(Found, std::string::npos) << Result.Stderr;
    ASSERT_GE(Found, 4u);
    EXPECT_EQ(Result.Stderr.substr(Found - 4, 4), "\r\x1b[K") << Result.Stderr;

    const FRunResult Quiet =
        RunTool({"info", SamplePath("Gradient.dds"), SamplePath("SkyCube.dds"), "--quiet"}, EStderrKind::Terminal);
    EXPECT_EQ(Quiet.ExitCode, 0);
    EXPECT_EQ(Quiet.Stderr, "");
}

std::vector<uint8_t> F32Bytes(const std::vector<float>& Values)
{
    std::vector<uint8_t> Bytes;
    for (const float Value : Values)
    {
        AppendF32(Bytes, Value);
    }
    return Bytes;
}

// Every input has an entry, a failed one with its error; infinities are numbers beyond any
// double (1e999) and NaN is null, which JSON parsers read where "Infinity" strings would not.
TEST_F(ToolMessagesTest, JsonHasAnEntryPerInputAndOnlyJsonNumbers)
{
    const float Inf = std::numeric_limits<float>::infinity();
    // Two pixels, red +inf and -inf: minimum -inf, maximum +inf, average NaN.
    const std::string Infinite =
        WriteScratch("inf.dds", BuildDDS(ExtensionHeader(RGBA32F, 2, 1, 1), F32Bytes({Inf, 0, 0, 1, -Inf, 0, 0, 1})));
    const std::string Bad = WriteScratch("bad.dds", {'n', 'o'});
    const FRunResult Result = RunTool({"stats", "--json", Infinite, Bad});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Stderr, "pixmill: " + Bad + ": not a DDS file (NotADDS)\n");
    const std::string Color =
        "{\n          \"r\": %R,\n          \"g\": 0,\n          \"b\": 0,\n          \"a\": 1\n        }";
    const auto WithRed = [&Color](const char* Red) {
        std::string Text = Color;
        return Text.replace(Text.find("%R"), 2, Red);
    };
    EXPECT_EQ(Result.Stdout,
              "[\n  {\n    \"file\": \"" + Infinite +
                  "\",\n    \"format\": \"R32G32B32A32_FLOAT\",\n    \"formatCode\": 2,\n    \"rawFormat\": "
                  "\"RGBA32F\",\n    \"gamma\": \"Linear\",\n    \"width\": 2,\n    \"height\": 1,\n    "
                  "\"depth\": 1,\n    \"elements\": [\n      {\n        \"element\": 0,\n        \"alpha\": "
                  "false,\n        \"min\": " +
                  WithRed("-1e999") + ",\n        \"max\": " + WithRed("1e999") +
                  ",\n        \"average\": " + WithRed("null") + "\n      }\n    ]\n  },\n  {\n    \"file\": \"" + Bad +
                  "\",\n    \"error\": \"not a DDS file (NotADDS)\"\n  }\n]\n");
}
} // namespace
} // namespace PixmillToolTest
