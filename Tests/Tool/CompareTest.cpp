// pixmill compare: the figures it prints against ones worked out here, the heat map's pixels, the
// handling of NaN, several mips and mixed shapes, and cmp's exit statuses.
#include "DdsBytes.h"
#include "PngBytes.h"
#include "ToolRunner.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t BGRA8 = 87;
constexpr uint32_t BGRA8SRGB = 91;
constexpr uint32_t RGBA32F = 2;

std::string Number(double Value)
{
    if (std::isinf(Value))
    {
        return "inf";
    }
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.6g", Value);
    return Text;
}

// The row compare prints for a channel.
std::string ChannelRow(const char* Channel, double Max, double Rmse)
{
    const double Psnr = Rmse == 0.0 ? std::numeric_limits<double>::infinity() : -20.0 * std::log10(Rmse);
    char Line[160];
    std::snprintf(Line, sizeof(Line), "  %-9s %16s %16s %12s", Channel, Number(Max).c_str(), Number(Rmse).c_str(),
                  Number(Psnr).c_str());
    return Line;
}

bool HasLine(const std::string& Text, const std::string& Line)
{
    for (const std::string& Each : SplitLines(Text))
    {
        if (Each == Line)
        {
            return true;
        }
    }
    return false;
}

class ToolCompareTest : public FToolTest
{
protected:
    FRunResult Compare(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B,
                       const std::vector<std::string>& Options = {})
    {
        std::vector<std::string> Arguments = {"compare", WriteScratch("a.dds", A), WriteScratch("b.dds", B)};
        Arguments.insert(Arguments.end(), Options.begin(), Options.end());
        return RunTool(Arguments);
    }
};

// Three BGRA8 pixels (bytes B, G, R, A); the second and third apart in green by 2 and 4 codes and in
// red by 1 and 0.
const std::vector<uint8_t> ThreeA = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
const std::vector<uint8_t> ThreeB = {10, 20, 30, 255, 10, 22, 31, 255, 10, 24, 30, 255};

TEST_F(ToolCompareTest, FiguresPerChannel)
{
    const FRunResult Result = Compare(BuildDDS(ExtensionHeader(BGRA8SRGB, 3, 1, 1), ThreeA),
                                      BuildDDS(ExtensionHeader(BGRA8SRGB, 3, 1, 1), ThreeB));
    EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, "");
    // Both sRGB: codes compare as code / 255, without decoding the curve.
    EXPECT_TRUE(HasLine(Result.Stdout, "  Compared:  1 image of 3 x 1, values as stored")) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, ChannelRow("R", 1.0 / 255.0, std::sqrt(1.0 / 3.0) / 255.0))) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, ChannelRow("G", 4.0 / 255.0, std::sqrt(20.0 / 3.0) / 255.0))) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, ChannelRow("B", 0.0, 0.0))) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, ChannelRow("A", 0.0, 0.0))) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, "  Differing: 2 of 3 pixels by more than 0")) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, "  First:     element 0, mip 0, pixel (1, 0): (" + Number(30 / 255.0f) + ", " +
                                           Number(20 / 255.0f) + ", " + Number(10 / 255.0f) + ", 1) against (" +
                                           Number(31 / 255.0f) + ", " + Number(22 / 255.0f) + ", " +
                                           Number(10 / 255.0f) + ", 1)"))
        << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, "  Result:    different")) << Result.Stdout;
}

// The tolerance decides the status and the count.
struct FToleranceRow
{
    const char* Tolerance;
    int ExitCode;
    const char* Differing;
};

class ToolCompareToleranceTest : public ToolCompareTest, public ::testing::WithParamInterface<FToleranceRow>
{
};

// Tolerance, exit status, the count line.
const FToleranceRow ToleranceRows[] = {
    {"0", 1, "  Differing: 2 of 3 pixels by more than 0"},
    {"0.016", 0, "  Differing: 0 of 3 pixels by more than 0.016"},
    {"0.008", 1, "  Differing: 1 of 3 pixels by more than 0.008"},
};

TEST_P(ToolCompareToleranceTest, StatusAndCount)
{
    const FToleranceRow& Row = GetParam();
    const FRunResult Result =
        Compare(BuildDDS(ExtensionHeader(BGRA8, 3, 1, 1), ThreeA), BuildDDS(ExtensionHeader(BGRA8, 3, 1, 1), ThreeB),
                {"--tolerance", Row.Tolerance});
    EXPECT_EQ(Result.ExitCode, Row.ExitCode) << Result.Stdout << Result.Stderr;
    EXPECT_TRUE(HasLine(Result.Stdout, Row.Differing)) << Result.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolCompareToleranceTest, ::testing::ValuesIn(ToleranceRows));

// One 8-bit step is within a tolerance of one step, given as a fraction or as its decimal: the
// float rounding of code / 255 made 45 of these 255 pixels count beyond 0.00392156862745098.
TEST_F(ToolCompareTest, OneStepIsWithinAToleranceOfOneStep)
{
    std::vector<uint8_t> Lower;
    std::vector<uint8_t> Higher;
    for (int Code = 0; Code < 255; ++Code)
    {
        Lower.insert(Lower.end(), {uint8_t(Code), uint8_t(Code), uint8_t(Code), 255});
        Higher.insert(Higher.end(), {uint8_t(Code + 1), uint8_t(Code), uint8_t(Code), 255});
    }
    struct
    {
        const char* Tolerance;
        int ExitCode;
        const char* Differing;
    } const Rows[] = {
        {"1/255", 0, "  Differing: 0 of 255 pixels by more than 0.00392157"},
        {"0.00392156862745098", 0, "  Differing: 0 of 255 pixels by more than 0.00392157"},
        {"0.5/255", 1, "  Differing: 255 of 255 pixels by more than 0.00196078"},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Tolerance);
        const FRunResult Result =
            Compare(BuildDDS(ExtensionHeader(BGRA8, 255, 1, 1), Lower),
                    BuildDDS(ExtensionHeader(BGRA8, 255, 1, 1), Higher), {"--tolerance", Row.Tolerance});
        EXPECT_EQ(Result.ExitCode, Row.ExitCode) << Result.Stdout << Result.Stderr;
        EXPECT_TRUE(HasLine(Result.Stdout, Row.Differing)) << Result.Stdout;
    }
    for (const char* Bad : {"1/0", "1/", "/255", "1/-2"})
    {
        EXPECT_EQ(Compare(BuildDDS(ExtensionHeader(BGRA8, 255, 1, 1), Lower),
                          BuildDDS(ExtensionHeader(BGRA8, 255, 1, 1), Higher), {"--tolerance", Bad})
                      .ExitCode,
                  2)
            << Bad;
    }
}

// Black where equal; the largest difference white, half of it at level 0.625 of the ramp
// (red 1, green 0.875, blue 0).
TEST_F(ToolCompareTest, HeatMap)
{
    const std::string Map = Scratch("diff.png");
    const FRunResult Result = Compare(BuildDDS(ExtensionHeader(BGRA8, 3, 1, 1), ThreeA),
                                      BuildDDS(ExtensionHeader(BGRA8, 3, 1, 1), ThreeB), {"--diff", Map});
    EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
    FPng Png;
    ASSERT_TRUE(ReadPng(Map, Png));
    EXPECT_EQ(Png.Width, 3u);
    EXPECT_EQ(Png.Height, 1u);
    EXPECT_EQ(Png.Pixels, (std::vector<uint8_t>{0, 0, 0, 255, 255, 223, 0, 255, 255, 255, 255, 255}));
}

// Two NaNs are equal, infinities of one sign are equal, a NaN against a number is infinitely
// different; the sums then say so too.
TEST_F(ToolCompareTest, NaNAndInfinity)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> A = BuildDDS(ExtensionHeader(RGBA32F, 1, 1, 1), F32Bytes({NaN, Inf, 0.5f, 1.0f}));
    const std::vector<uint8_t> SameB = BuildDDS(ExtensionHeader(RGBA32F, 1, 1, 1), F32Bytes({NaN, Inf, 0.5f, 1.0f}));
    const FRunResult Same = Compare(A, SameB);
    EXPECT_EQ(Same.ExitCode, 0) << Same.Stdout;

    const std::vector<uint8_t> OtherB = BuildDDS(ExtensionHeader(RGBA32F, 1, 1, 1), F32Bytes({0.0f, Inf, 0.25f, 1.0f}));
    const FRunResult Other = Compare(A, OtherB, {"--tolerance", "1000"});
    EXPECT_EQ(Other.ExitCode, 1) << Other.Stdout;
    EXPECT_TRUE(HasLine(Other.Stdout, ChannelRow("R", std::numeric_limits<double>::infinity(),
                                                 std::numeric_limits<double>::infinity())))
        << Other.Stdout;
    EXPECT_TRUE(HasLine(Other.Stdout, ChannelRow("G", 0.0, 0.0))) << Other.Stdout;
    EXPECT_TRUE(HasLine(Other.Stdout, ChannelRow("B", 0.25, 0.25))) << Other.Stdout;
}

// --json gives the same figures, an infinite difference as 1e999 and the verdict as a boolean.
TEST_F(ToolCompareTest, Json)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<uint8_t> A = BuildDDS(ExtensionHeader(RGBA32F, 1, 1, 1), F32Bytes({NaN, 2.0f, 0.5f, 1.0f}));
    const std::vector<uint8_t> B = BuildDDS(ExtensionHeader(RGBA32F, 1, 1, 1), F32Bytes({0.0f, 2.0f, 0.25f, 1.0f}));
    const FRunResult Result = Compare(A, B, {"--json"});
    EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
    for (const char* Part : {"\"values\": \"stored\"", "\"maxDifference\": 1e999", "\"maxDifference\": 0.25",
                             "\"rmse\": 0.25", "\"psnr\": 12.0411998", "\"differingPixels\": 1", "\"equal\": false"})
    {
        EXPECT_NE(Result.Stdout.find(Part), std::string::npos) << Part << "\n" << Result.Stdout;
    }
}

// Every mip of every element is compared; the first difference is named where it is.
TEST_F(ToolCompareTest, EveryMipOfEveryElement)
{
    // 2 x 1 with two mips, two elements: 3 pixels per element.
    std::vector<uint8_t> Data(6 * 4, 100);
    const std::vector<uint8_t> A = BuildDDS(ExtensionHeader(BGRA8, 2, 1, 2, 2), Data);
    Data[5 * 4 + 1] = 101; // element 1, mip 1, green
    const std::vector<uint8_t> B = BuildDDS(ExtensionHeader(BGRA8, 2, 1, 2, 2), Data);
    const FRunResult Result = Compare(A, B);
    EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
    EXPECT_TRUE(HasLine(Result.Stdout, "  Compared:  4 images of 2 x 1, values as stored")) << Result.Stdout;
    EXPECT_TRUE(HasLine(Result.Stdout, "  Differing: 1 of 6 pixels by more than 0")) << Result.Stdout;
    EXPECT_EQ(Result.Stdout.find("  First:     element 1, mip 1, pixel (0, 0)"), Result.Stdout.find("  First:"))
        << Result.Stdout;
}

// A file of one image against one of several: mip 0 of element 0, with a note; other shapes differ.
TEST_F(ToolCompareTest, Shapes)
{
    std::vector<uint8_t> Mips(3 * 4, 7);
    const std::vector<uint8_t> Single = BuildDDS(ExtensionHeader(BGRA8, 2, 1, 1), std::vector<uint8_t>(8, 7));
    const FRunResult Against = Compare(Single, BuildDDS(ExtensionHeader(BGRA8, 2, 1, 2), Mips));
    EXPECT_EQ(Against.ExitCode, 0) << Against.Stderr;
    EXPECT_EQ(Against.Stderr,
              "pixmill: note: " + Scratch("b.dds") + ": has 2 x 1, 2 mips, 1 element; comparing mip 0 of element 0\n");

    const FRunResult Other = Compare(Single, BuildDDS(ExtensionHeader(BGRA8, 1, 2, 1), std::vector<uint8_t>(8, 7)));
    EXPECT_EQ(Other.ExitCode, 1);
    EXPECT_EQ(Other.Stdout, Scratch("a.dds") + " (2 x 1, 1 mip, 1 element) and " + Scratch("b.dds") +
                                " (1 x 2, 1 mip, 1 element) differ in shape\n");
}

// The same bytes labelled sRGB and linear hold different values, unless --as-stored asks for the
// codes (as a legacy DDS header, which has no sRGB form, needs).
TEST_F(ToolCompareTest, GammaLabels)
{
    const std::vector<uint8_t> Pixels = {10, 20, 30, 255};
    const std::vector<uint8_t> Encoded = BuildDDS(ExtensionHeader(BGRA8SRGB, 1, 1, 1), Pixels);
    const std::vector<uint8_t> Plain = BuildDDS(ExtensionHeader(BGRA8, 1, 1, 1), Pixels);
    const FRunResult Linear = Compare(Encoded, Plain);
    EXPECT_EQ(Linear.ExitCode, 1) << Linear.Stdout;
    EXPECT_TRUE(HasLine(Linear.Stdout, "  Compared:  1 image of 1 x 1, linear values")) << Linear.Stdout;
    const FRunResult Stored = Compare(Encoded, Plain, {"--as-stored"});
    EXPECT_EQ(Stored.ExitCode, 0) << Stored.Stdout;
    EXPECT_TRUE(HasLine(Stored.Stdout, "  Compared:  1 image of 1 x 1, values as stored")) << Stored.Stdout;
}

// Trouble is status 2, as cmp has it, whether the file or the command line is at fault.
TEST_F(ToolCompareTest, TroubleIsTwo)
{
    const std::string Good = WriteScratch("good.dds", BuildDDS(ExtensionHeader(BGRA8, 1, 1, 1), {1, 2, 3, 4}));
    const std::string Bad = WriteScratch("bad.dds", {'D', 'D', 'S', ' ', 1, 2});
    for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"compare", Good, Scratch("missing.dds")},
                                                      {"compare", Bad, Good},
                                                      {"compare", Good, Good, "--tolerance", "-1"},
                                                      {"compare", Good, Good, "--tolerance", "x"},
                                                      {"compare", Good},
                                                      {"compare", Good, Good, "--diff", ScratchDir}})
    {
        const FRunResult Result = RunTool(Arguments);
        EXPECT_EQ(Result.ExitCode, 2) << Arguments.back() << ": " << Result.Stderr;
        EXPECT_NE(Result.Stderr, "") << Arguments.back();
    }
}
} // namespace
} // namespace PixmillToolTest
