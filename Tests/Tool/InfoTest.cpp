// pixmill info: the exact text and JSON for a small file, and the shape kinds of larger ones.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
// Each test writes a DDS file built in memory to the scratch directory, or takes a sample file,
// then runs the tool's info command and checks its exit status and printed text. The two smallest
// files have their output compared whole, so column widths, key order and line ends all count; in
// longer outputs only telling lines are searched for. The pixel byte counts given to BuildDDS
// follow from the header's size, format, mips and elements, and must be kept in step with them.
// The masks here describe 32-bit pixels with blue in the lowest byte, which info names
// B8G8R8A8_UNORM.
const FLegacyPixelFormat BGRA8Masks = LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

class ToolInfoTest : public FToolTest
{
};

TEST_F(ToolInfoTest, TextOfALegacyFile)
{
    // The 20 bytes are both levels at 4 bytes a pixel: 2 x 2 x 4 = 16 for level 0 and 1 x 1 x 4 =
    // 4 for level 1, the same figures as in the expected Bytes column.
    const std::string Path =
        WriteScratch("small.dds", BuildDDS(LegacyHeader(2, 2, 2, BGRA8Masks), std::vector<uint8_t>(20)));
    const FRunResult Result = RunTool({"info", Path});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Stderr, "");
    EXPECT_EQ(Result.Stdout, Path + "\n"
                                    "  Shape:       2D, 2 x 2 x 1, 2 mips, array size 1, not a cube map\n"
                                    "  Kind:        2D texture\n"
                                    "  Format:      B8G8R8A8_UNORM (87)\n"
                                    "  Header:      d3d9 (legacy header only)\n"
                                    "  Validation:  Ok\n"
                                    "  Mips:\n"
                                    "    Index Element Level    Width   Height  Depth  RowStride        Bytes\n"
                                    "        0       0     0        2        2      1          8           16\n"
                                    "        1       0     1        1        1      1          4            4\n"
                                    "  Pixel data:  20 bytes\n");
}

TEST_F(ToolInfoTest, JsonOfAnExtensionFile)
{
    // One level of 4 x 2 pixels at 4 bytes each: a row takes 16 bytes and the slice 2 x 16 = 32,
    // which are the expected rowStride, sliceStride and bytes.
    const std::string Path =
        WriteScratch("small.dds", BuildDDS(ExtensionHeader(29, 4, 2, 1), std::vector<uint8_t>(32)));
    const FRunResult Result = RunTool({"info", "--json", Path});
    EXPECT_EQ(Result.ExitCode, 0);
    EXPECT_EQ(Result.Stderr, "");
    // Path is put into the expected JSON as it is, so this holds only while the scratch path has
    // no quote or backslash; the next test covers names that need escaping.
    EXPECT_EQ(Result.Stdout, "{\n"
                             "  \"file\": \"" +
                                 Path +
                                 "\",\n"
                                 "  \"dimension\": 2,\n"
                                 "  \"width\": 4,\n"
                                 "  \"height\": 2,\n"
                                 "  \"depth\": 1,\n"
                                 "  \"mipCount\": 1,\n"
                                 "  \"arraySize\": 1,\n"
                                 "  \"cubemap\": false,\n"
                                 "  \"kind\": \"2D texture\",\n"
                                 "  \"format\": {\n"
                                 "    \"name\": \"R8G8B8A8_UNORM_SRGB\",\n"
                                 "    \"code\": 29,\n"
                                 "    \"srgb\": true\n"
                                 "  },\n"
                                 "  \"header\": \"d3d10\",\n"
                                 "  \"validation\": \"Ok\",\n"
                                 "  \"pixelDataBytes\": 32,\n"
                                 "  \"mips\": [\n"
                                 "    {\n"
                                 "      \"index\": 0,\n"
                                 "      \"element\": 0,\n"
                                 "      \"level\": 0,\n"
                                 "      \"width\": 4,\n"
                                 "      \"height\": 2,\n"
                                 "      \"depth\": 1,\n"
                                 "      \"rowStride\": 16,\n"
                                 "      \"sliceStride\": 32,\n"
                                 "      \"bytes\": 32\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}\n");
}

// Several files with --json make one array; a name that needs escaping stays valid JSON.
TEST_F(ToolInfoTest, JsonOfSeveralFilesIsAnArray)
{
    const std::string Odd =
        WriteScratch("quote\"and\\slash.dds", BuildDDS(LegacyHeader(1, 1, 1, BGRA8Masks), std::vector<uint8_t>(4)));
    const FRunResult Result = RunTool({"info", "--json", SamplePath("Gradient.dds"), Odd});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    // This must stop the test when it fails: with fewer than 6 characters the unsigned size() - 6
    // below would wrap round and substr would throw.
    ASSERT_GE(Result.Stdout.size(), 6u);
    EXPECT_EQ(Result.Stdout.substr(0, 5), "[\n  {");
    // The last 6 characters are the end of the last object, the closing bracket and the final
    // newline, so nothing may follow the array.
    EXPECT_EQ(Result.Stdout.substr(Result.Stdout.size() - 6), "  }\n]\n");
    // After C++ unescaping, the text searched for is quote\"and\\slash.dds: one backslash added
    // before the quote and one before the backslash of the real name.
    EXPECT_NE(Result.Stdout.find("\"file\": \"" + ScratchDir + "/quote\\\"and\\\\slash.dds\""), std::string::npos)
        << Result.Stdout;
    // The file made above has 1 mip, so a count of 7 can only come from the entry of the other
    // input, Gradient.dds.
    EXPECT_NE(Result.Stdout.find("\"mipCount\": 7"), std::string::npos);
}

// Checks how info words the shape and the kind of a texture for each dimension, for arrays and for
// cube maps.
TEST_F(ToolInfoTest, KindsOfTexture)
{
    struct FKindCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* ShapeLine;
        const char* KindLine;
    };
    // LegacyHeader is given only width, height and mip count, so what makes the file a volume is
    // set afterwards. At 8 bits a pixel, 4 x 4 x 4 pixels take the 64 bytes passed below.
    FDdsHeader Volume = LegacyHeader(4, 4, 1, LegacyMasks(0x20000, 8, 0xFF, 0, 0, 0));
    Volume.Depth = 4;
    Volume.Caps2 = 0x200000;
    FDdsHeader OneD = ExtensionHeader(61, 8, 1, 1);
    // ExtensionHeader leaves the resource dimension at 3, which info shows as 2D; 2 makes the same
    // 8 x 1 texture 1D.
    OneD.ResourceDimension = 2;
    // For cube maps the header counts cubes while info's array size counts faces: 2 cubes give 12,
    // and 12 faces of one 4-byte pixel are the 48 bytes passed. The plain array needs 3 x 2 x 2 x
    // 4 = 48 bytes too.
    const FKindCase Cases[] = {
        {"Volume", BuildDDS(Volume, std::vector<uint8_t>(64)),
         "  Shape:       3D, 4 x 4 x 4, 1 mip, array size 1, not a cube map\n", "  Kind:        volume texture\n"},
        {"Array", BuildDDS(ExtensionHeader(87, 2, 2, 1, 3), std::vector<uint8_t>(48)),
         "  Shape:       2D, 2 x 2 x 1, 1 mip, array size 3, not a cube map\n",
         "  Kind:        2D texture array of 3\n"},
        {"OneD", BuildDDS(OneD, std::vector<uint8_t>(8)),
         "  Shape:       1D, 8 x 1 x 1, 1 mip, array size 1, not a cube map\n", "  Kind:        1D texture\n"},
        {"CubeArray", BuildDDS(ExtensionHeader(87, 1, 1, 1, 2, 0x4), std::vector<uint8_t>(48)),
         "  Shape:       2D, 1 x 1 x 1, 1 mip, array size 12, cube map\n",
         "  Kind:        cube map array of 2 cubes\n"},
        {"Cube", ReadFileBytes(SamplePath("SkyCube.dds")),
         "  Shape:       2D, 16 x 16 x 1, 5 mips, array size 6, cube map\n", "  Kind:        cube map\n"},
    };
    for (const FKindCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const FRunResult Result = RunTool({"info", WriteScratch(std::string(Case.Name) + ".dds", Case.Bytes)});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
        EXPECT_NE(Result.Stdout.find(Case.ShapeLine), std::string::npos) << Result.Stdout;
        EXPECT_NE(Result.Stdout.find(Case.KindLine), std::string::npos) << Result.Stdout;
    }
}

// Every mip of every element has its row: the sample cube lists 6 x 5 of them, the last
// element's smallest level last.
TEST_F(ToolInfoTest, EveryMipOfEveryElement)
{
    const FRunResult Result = RunTool({"info", SamplePath("SkyCube.dds")});
    ASSERT_EQ(Result.ExitCode, 0);
    // Indices run through all levels of an element before the next element, so element 5, level 4
    // of 5-level elements is 5 x 5 + 4 = 29. The leading newline ties the match to the start of a
    // row.
    EXPECT_NE(Result.Stdout.find("\n       29       5     4        1        1      1          8            8\n"),
              std::string::npos)
        << Result.Stdout;
    // At 8 bytes a pixel a face has 256 + 64 + 16 + 4 + 1 = 341 pixels, or 2728 bytes, and six
    // faces make 16368.
    EXPECT_NE(Result.Stdout.find("  Pixel data:  16368 bytes\n"), std::string::npos);
}
} // namespace
} // namespace PixmillToolTest
