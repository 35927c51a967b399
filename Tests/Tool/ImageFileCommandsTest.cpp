// info, stats, preview, resize and assemble on image files: what info reads from their headers,
// and that the other commands give on an image file what they give on the DDS file holding the
// same pixels.
#include "PngBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
std::string Fixture(const char* Name)
{
    return std::string(PIXMILL_TEST_DATA_DIR) + "/Tool/Containers/" + Name;
}

class ToolImageFileTest : public FToolTest
{
protected:
    // The fixture converted to a DDS file in the scratch directory.
    std::string AsDDS(const char* Name)
    {
        const std::string Output = Scratch(std::string(Name) + ".dds");
        const FRunResult Result = RunTool({"convert", Fixture(Name), Output});
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
        return Output;
    }
};

TEST_F(ToolImageFileTest, InfoReadsTheHeader)
{
    const FRunResult Png = RunTool({"info", Fixture("rgba16.png")});
    ASSERT_EQ(Png.ExitCode, 0) << Png.Stderr;
    EXPECT_EQ(Png.Stdout, Fixture("rgba16.png") + "\n"
                                                  "  Container:   PNG\n"
                                                  "  Size:        5 x 3\n"
                                                  "  Stored as:   16-bit RGBA\n"
                                                  "  Encoding:    unstated (the container's default applies)\n"
                                                  "  Read as:     RGBA16 Linear (the file's values without loss)\n");

    const FRunResult Exr = RunTool({"info", "--json", Fixture("r-half.exr")});
    ASSERT_EQ(Exr.ExitCode, 0) << Exr.Stderr;
    for (const char* Part : {"\"container\": \"EXR\"", "\"width\": 5", "\"height\": 3", "\"channels\": 1",
                             "\"float\": true", "\"rawFormat\": \"R16F\"", "\"gamma\": \"Linear\"", "\"exact\": true"})
    {
        EXPECT_NE(Exr.Stdout.find(Part), std::string::npos) << Part << "\n" << Exr.Stdout;
    }

    // A damaged header of a container with a signature is that container's problem, in one line.
    std::vector<uint8_t> Broken = ReadFileBytes(Fixture("rgba8.png"));
    Broken.resize(20); // inside the IHDR chunk
    ExpectOneProblemLine(RunTool({"info", WriteScratch("broken.png", Broken)}), Scratch("broken.png"), "PNG");
}

// stats of an image file are those of the DDS file made from it, but for the line naming the format.
TEST_F(ToolImageFileTest, StatsAsOfTheDDS)
{
    for (const char* Name : {"rgba8.png", "grey16.png", "rgbe.hdr", "half.exr"})
    {
        SCOPED_TRACE(Name);
        const FRunResult OfFile = RunTool({"stats", Fixture(Name)});
        const FRunResult OfDDS = RunTool({"stats", AsDDS(Name)});
        ASSERT_EQ(OfFile.ExitCode, 0) << OfFile.Stderr;
        ASSERT_EQ(OfDDS.ExitCode, 0) << OfDDS.Stderr;
        const std::vector<std::string> FileLines = SplitLines(OfFile.Stdout);
        const std::vector<std::string> DDSLines = SplitLines(OfDDS.Stdout);
        ASSERT_EQ(FileLines.size(), DDSLines.size()) << OfFile.Stdout << OfDDS.Stdout;
        EXPECT_EQ(std::vector<std::string>(FileLines.begin() + 1, FileLines.end()),
                  std::vector<std::string>(DDSLines.begin() + 1, DDSLines.end()));
    }
}

// An 8-bit sRGB file previews as its own pixels.
TEST_F(ToolImageFileTest, PreviewOfAPng)
{
    const FRunResult Result = RunTool({"preview", SamplePath("Albedo.png"), Scratch("preview.png")});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    FPng Original;
    FPng Preview;
    ASSERT_TRUE(ReadPng(SamplePath("Albedo.png"), Original));
    ASSERT_TRUE(ReadPng(Scratch("preview.png"), Preview));
    EXPECT_EQ(Preview.Width, 64u);
    EXPECT_TRUE(Preview.Pixels == Original.Pixels);
}

// Resizing an image file gives what resizing its DDS file gives; into EXR the result stays float.
TEST_F(ToolImageFileTest, ResizeAcrossContainers)
{
    const FRunResult FromPng = RunTool({"resize", SamplePath("Albedo.png"), Scratch("small.png"), "--size", "16x8"});
    ASSERT_EQ(FromPng.ExitCode, 0) << FromPng.Stderr;
    const FRunResult ToDDS = RunTool({"convert", SamplePath("Albedo.png"), Scratch("albedo.dds")});
    ASSERT_EQ(ToDDS.ExitCode, 0) << ToDDS.Stderr;
    const FRunResult FromDDS = RunTool({"resize", Scratch("albedo.dds"), Scratch("small.dds"), "--size", "16x8"});
    ASSERT_EQ(FromDDS.ExitCode, 0) << FromDDS.Stderr;
    const FRunResult Compare = RunTool({"compare", Scratch("small.png"), Scratch("small.dds")});
    EXPECT_EQ(Compare.ExitCode, 0) << Compare.Stdout << Compare.Stderr;

    const FRunResult ToExr = RunTool({"resize", SamplePath("Albedo.png"), Scratch("small.exr"), "--size", "16x8"});
    ASSERT_EQ(ToExr.ExitCode, 0) << ToExr.Stderr;
    const FRunResult Info = RunTool({"info", Scratch("small.exr")});
    EXPECT_NE(Info.Stdout.find("  Size:        16 x 8\n"), std::string::npos) << Info.Stdout;
    EXPECT_NE(Info.Stdout.find("  Stored as:   float RGBA"), std::string::npos) << Info.Stdout;
}

// An array of files of three containers, taken apart again with --all, gives each file back.
TEST_F(ToolImageFileTest, AssembleFromImageFiles)
{
    const char* const Names[] = {"rgba8.png", "rgba8-rle.tga", "rgb8.bmp"};
    const FRunResult Assemble = RunTool({"assemble", "--array", Fixture(Names[0]), Fixture(Names[1]), Fixture(Names[2]),
                                         "--output", Scratch("array.dds")});
    ASSERT_EQ(Assemble.ExitCode, 0) << Assemble.Stderr;
    const FRunResult Apart = RunTool({"convert", Scratch("array.dds"), Scratch("part.png"), "--all"});
    ASSERT_EQ(Apart.ExitCode, 0) << Apart.Stderr;
    for (int Element = 0; Element < 3; ++Element)
    {
        const std::string Part = Scratch("part-e" + std::to_string(Element) + "-m0.png");
        const FRunResult Compare = RunTool({"compare", Fixture(Names[Element]), Part});
        EXPECT_EQ(Compare.ExitCode, 0) << Names[Element] << "\n" << Compare.Stdout << Compare.Stderr;
    }
}
// An image file larger than the memory budget is refused unread; one whose pixels would not fit
// is refused by its decoder. Neither leaves an output.
TEST_F(ToolImageFileTest, MemoryBudget)
{
    ExpectOneProblemLine(RunTool({"convert", "--max-memory", "100", Fixture("rgba16.png"), Scratch("out.dds")}),
                         Fixture("rgba16.png"), "needs more than the memory budget of 100 bytes to read");
    const FRunResult Decoded = RunTool({"convert", "--max-memory", "1K", SamplePath("Albedo.png"), Scratch("out.dds")});
    EXPECT_EQ(Decoded.ExitCode, 1) << Decoded.Stderr;
    EXPECT_EQ(SplitLines(Decoded.Stderr).size(), 1u) << Decoded.Stderr;
    EXPECT_FALSE(FileExists(Scratch("out.dds")));
}
} // namespace
} // namespace PixmillToolTest
