// convert's texture options refuse a value they cannot take with one line naming the option's
// trouble, and write nothing.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <filesystem>

namespace PixmillToolTest
{
namespace
{
// Runs convert once per row of a table on a well-formed scratch input, with the row's options
// appended, so the options are what the expected refusal is about. Each row pairs those options
// with text the refusal has to give, and the test then looks for an output file that should not be
// there.
struct FRefusedCase
{
    std::vector<std::string> Options;
    const char* ReasonPart;
};

// A row for a bad value also gives the option it depends on: "repeat" comes with --mips all, since
// --mip-edge alone is refused for lacking --mips. The rows about a missing partner do the reverse
// and use a plausible value, such as strength 3.
const FRefusedCase GRefusedCases[] = {
    // options, part of the one line
    {{"--swizzle", "rgb"}, "invalid swizzle 'rgb'"},
    {{"--swizzle", "rgbx"}, "invalid swizzle 'rgbx'"},
    {{"--premultiply", "--unpremultiply"}, "exclude each other"},
    {{"--max-size", "0"}, "invalid size '0'"},
    {{"--max-size", "-3"}, "invalid size '-3'"},
    {{"--max-size", "big"}, "invalid size 'big'"},
    {{"--filter", "box"}, "--filter needs --max-size, --pow2 or --multiple-of-4"},
    {{"--pow2", "--filter", "sharp"}, "unknown filter 'sharp'"},
    {{"--mip-edge", "wrap"}, "--mip-edge needs --mips"},
    {{"--mips", "all", "--mip-edge", "repeat"}, "unknown edge mode 'repeat'"},
    {{"--height-to-normal", "x"}, "unknown height channel 'x'"},
    {{"--height-to-normal", "r", "--normal-strength", "0"}, "invalid normal strength '0'"},
    {{"--height-to-normal", "r", "--normal-strength", "nan"}, "invalid normal strength 'nan'"},
    {{"--height-to-normal", "r", "--normal-convention", "vulkan"}, "unknown normal convention 'vulkan'"},
    {{"--height-to-normal", "r", "--height-edge", "repeat"}, "unknown edge mode 'repeat'"},
    {{"--normal-strength", "3"}, "--normal-strength needs --height-to-normal"},
    {{"--height-edge", "wrap"}, "--height-edge needs --height-to-normal"},
};

class ToolConvertOptionValuesTest : public FToolTest, public ::testing::WithParamInterface<FRefusedCase>
{
};

TEST_P(ToolConvertOptionValuesTest, RefusedWithOneLine)
{
    // 4 x 4 pixels of 4 bytes need exactly these 64 bytes, all zero.
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(87, 4, 4, 1), std::vector<uint8_t>(64)));
    const std::string Output = Scratch("refused.dds");
    std::vector<std::string> Arguments = {"convert", Input, Output};
    Arguments.insert(Arguments.end(), GetParam().Options.begin(), GetParam().Options.end());
    // The problem is expected under the command's name, not a file's path.
    ExpectOneProblemLine(RunTool(Arguments), "convert", GetParam().ReasonPart);
    EXPECT_FALSE(std::filesystem::exists(Output));
}

// Without a name generator the cases are numbered by position, so inserting a row renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Values, ToolConvertOptionValuesTest, ::testing::ValuesIn(GRefusedCases));
} // namespace
} // namespace PixmillToolTest
