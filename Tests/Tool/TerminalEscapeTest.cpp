// Bytes that a file or a file name brings reach the terminal escaped: a pixel format with a
// window-title sequence, a clear-screen code and colours, an EXR part name with a newline, a file
// name with a newline. Each problem stays on its one line, and info's lines stay its own.
#include "ToolRunner.h"

#include <algorithm>

namespace PixmillToolTest
{
namespace
{
class ToolEscapeTest : public FToolTest
{
};

std::vector<uint8_t> Text(const std::string& Value)
{
    return std::vector<uint8_t>(Value.begin(), Value.end());
}

TEST_F(ToolEscapeTest, ControlCharactersFromAFileAreEscaped)
{
    const std::string Path = WriteScratch(
        "title.hdr", Text("#?RADIANCE\nFORMAT=\x1b]0;owned\x07\x1b[2J\x1b[31mred\xc2\x9b\xff\xe2\x82\xac\n\n"
                          "-Y 1 +X 1\n\x80\x80\x80\x80"));
    const FRunResult Result = RunTool({"convert", Path, Scratch("out.dds")});
    EXPECT_EQ(Result.ExitCode, 1);
    // The euro sign is well-formed UTF-8 and passes; the C1 control (C2 9B) and the lone FF do not.
    EXPECT_EQ(Result.Stderr,
              "pixmill: " + Path +
                  ": HDR: pixel format \"\\x1b]0;owned\\x07\\x1b[2J\\x1b[31mred\\xc2\\x9b\\xff\xe2\x82\xac\" "
                  "is not supported\n");
}

// The second part of a two-part EXR renamed "\nubimage01" (the name's length unchanged): info
// printed the newline, and with it a line of the file's making.
TEST_F(ToolEscapeTest, PartNamesAreEscapedInInfo)
{
    std::vector<uint8_t> Bytes = ReadFileBytes(std::string(PIXMILL_IMAGE_FIXTURES_DIR) + "/exr-multipart.exr");
    const std::string Name = "name";
    const auto Second = std::search(Bytes.begin() + 1100, Bytes.end(), Name.begin(), Name.end());
    ASSERT_NE(Second, Bytes.end());
    ASSERT_EQ(std::string(Second + 16, Second + 26), "subimage01");
    *(Second + 16) = '\n';
    const std::string Path = WriteScratch("parts.exr", Bytes);
    const FRunResult Result = RunTool({"info", Path});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_NE(Result.Stdout.find("  Left out:    \\x0aubimage01\n"), std::string::npos) << Result.Stdout;
    EXPECT_EQ(Result.Stdout.find("\nubimage01"), std::string::npos);
}

TEST_F(ToolEscapeTest, FileNamesKeepProblemsOnOneLine)
{
    const std::string Path = WriteScratch("two\nlines\x1b[2J.png", {'n', 'o'});
    const FRunResult Result = RunTool({"info", Path});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(SplitLines(Result.Stderr).size(), 1u) << Result.Stderr;
    EXPECT_EQ(Result.Stderr.rfind("pixmill: " + ScratchDir + "/two\\x0alines\\x1b[2J.png: ", 0), 0u) << Result.Stderr;
}
} // namespace
} // namespace PixmillToolTest
