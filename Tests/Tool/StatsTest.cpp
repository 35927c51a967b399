// pixmill stats: linear minimum, maximum and average per channel, and alpha presence.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
// Runs the stats command on small DDS files and on the bundled cube, and checks the text or JSON
// it prints. Two tests share one float image, so the same numbers are checked in both output
// forms; the others vary the alpha bytes and the number of elements. The fixture adds nothing to
// FToolTest, which gives every test its own scratch directory, so tests may reuse a file name.
class ToolStatsTest : public FToolTest
{
};

// The pixels are (1, 0, 0, 1) and (3, 0, 0, 1), so red has minimum 1, maximum 3 and average (1 +
// 3) / 2 = 2. Three different numbers make swapped columns or keys visible in the expected output.
std::vector<uint8_t> TwoFloatPixels()
{
    std::vector<uint8_t> Pixels;
    // Channels are interleaved: the first four values are the left pixel, the last four the right
    // one.
    for (float Value : {1.0f, 0.0f, 0.0f, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f})
    {
        AppendF32(Pixels, Value);
    }
    return BuildDDS(LegacyHeader(2, 1, 1, LegacyFourCC(116)), Pixels);
}

// The whole output is compared, so a new key, another key order or other indentation in stats must
// be matched here. Alpha is false although the format has the channel, because it is 1 in both
// pixels.
TEST_F(ToolStatsTest, JsonOfAFloatImage)
{
    const std::string Path = WriteScratch("float.dds", TwoFloatPixels());
    const FRunResult Result = RunTool({"stats", "--json", Path});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, "");
    // A single input prints a bare object; two inputs print an array, as SRGBImageAndAlpha
    // expects. Path is inserted as it is, which holds only while the scratch path has no character
    // that JSON escapes.
    EXPECT_EQ(Result.Stdout, "{\n"
                             "  \"file\": \"" +
                                 Path +
                                 "\",\n"
                                 "  \"format\": \"R32G32B32A32_FLOAT\",\n"
                                 "  \"formatCode\": 2,\n"
                                 "  \"rawFormat\": \"RGBA32F\",\n"
                                 "  \"gamma\": \"Linear\",\n"
                                 "  \"width\": 2,\n"
                                 "  \"height\": 1,\n"
                                 "  \"depth\": 1,\n"
                                 "  \"elements\": [\n"
                                 "    {\n"
                                 "      \"element\": 0,\n"
                                 "      \"alpha\": false,\n"
                                 "      \"min\": {\n"
                                 "        \"r\": 1,\n"
                                 "        \"g\": 0,\n"
                                 "        \"b\": 0,\n"
                                 "        \"a\": 1\n"
                                 "      },\n"
                                 "      \"max\": {\n"
                                 "        \"r\": 3,\n"
                                 "        \"g\": 0,\n"
                                 "        \"b\": 0,\n"
                                 "        \"a\": 1\n"
                                 "      },\n"
                                 "      \"average\": {\n"
                                 "        \"r\": 2,\n"
                                 "        \"g\": 0,\n"
                                 "        \"b\": 0,\n"
                                 "        \"a\": 1\n"
                                 "      }\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}\n");
}

TEST_F(ToolStatsTest, TextOfAFloatImage)
{
    const std::string Path = WriteScratch("float.dds", TwoFloatPixels());
    const FRunResult Result = RunTool({"stats", Path});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    // Numbers are right-aligned under their headings, each column 14 characters wide, so the
    // spaces are part of what is checked.
    EXPECT_EQ(Result.Stdout, Path + ": R32G32B32A32_FLOAT (2) read as RGBA32F Linear\n"
                                    "  Mip 0: 2 x 1 x 1, 1 element (linear values)\n"
                                    "  Element 0: alpha absent (all opaque)\n"
                                    "    Channel       Minimum       Maximum       Average\n"
                                    "    R                   1             3             2\n"
                                    "    G                   0             0             0\n"
                                    "    B                   0             0             0\n"
                                    "    A                   1             1             1\n");
}

// sRGB bytes are decoded: 255 is 1 in every channel; one translucent pixel makes alpha present.
TEST_F(ToolStatsTest, SRGBImageAndAlpha)
{
    // 2 x 2 pixels of four bytes, all 255: white and opaque.
    std::vector<uint8_t> Pixels(16, 255);
    const std::string Opaque = WriteScratch("opaque.dds", BuildDDS(ExtensionHeader(91, 2, 2, 1), Pixels));
    // Byte 7 is 1 * 4 + 3, the alpha of the second pixel. The opaque file is already written, so
    // only the second file gets the change.
    Pixels[7] = 128;
    const std::string Translucent = WriteScratch("translucent.dds", BuildDDS(ExtensionHeader(91, 2, 2, 1), Pixels));
    const FRunResult Result = RunTool({"stats", "--json", Opaque, Translucent});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    // The file name opens each result, so this offset splits the output: values of the opaque
    // image come before it, values of the translucent one after it.
    const size_t Second = Result.Stdout.find("translucent.dds");
    ASSERT_NE(Second, std::string::npos);
    EXPECT_EQ(Result.Stdout.substr(0, 2), "[\n");
    EXPECT_NE(Result.Stdout.find("\"gamma\": \"sRGB\""), std::string::npos);
    // Only the opaque image can match, since the other's alpha average is (3 + 128 / 255) / 4,
    // about 0.875. The keys are indented by ten spaces instead of eight because the results sit
    // inside an array.
    EXPECT_NE(Result.Stdout.find("\"average\": {\n          \"r\": 1,\n          \"g\": 1,\n          \"b\": 1,\n"
                                 "          \"a\": 1\n"),
              std::string::npos)
        << Result.Stdout;
    EXPECT_LT(Result.Stdout.find("\"alpha\": false"), Second);
    EXPECT_GT(Result.Stdout.find("\"alpha\": true"), Second);
}

// Mip 0 of every face of a cube is measured.
TEST_F(ToolStatsTest, EveryElement)
{
    const FRunResult Result = RunTool({"stats", SamplePath("SkyCube.dds")});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_NE(Result.Stdout.find("  Mip 0: 16 x 16 x 1, 6 elements (linear values)\n"), std::string::npos);
    EXPECT_NE(Result.Stdout.find("  Element 5: alpha absent"), std::string::npos);
    // Elements are numbered from 0, so six faces end at element 5.
    EXPECT_EQ(Result.Stdout.find("  Element 6:"), std::string::npos);
    // The bright face's maximum is above 1: HDR values are shown as they are.
    // (+Y is 4, 4, 3.5 at the top and 0.5625 times that at the bottom.)
    EXPECT_NE(Result.Stdout.find("  Element 2: alpha absent (all opaque)\n"
                                 "    Channel       Minimum       Maximum       Average\n"
                                 "    R                2.25             4"),
              std::string::npos)
        << Result.Stdout;
}
} // namespace
} // namespace PixmillToolTest
