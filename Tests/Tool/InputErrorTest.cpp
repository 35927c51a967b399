// Files that cannot be used: one line naming the file and the reason, exit status 1, no output
// file left behind, and the other inputs of the command still handled.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
const FLegacyPixelFormat BGRA8Masks = LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

struct FBadFileCase
{
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Reason; // part of the one problem line
};

std::vector<uint8_t> NotADDSBytes()
{
    std::vector<uint8_t> Bytes = BuildDDS(LegacyHeader(2, 2, 1, BGRA8Masks), std::vector<uint8_t>(16, 0));
    Bytes[0] = 'X';
    return Bytes;
}

std::vector<FBadFileCase> BadFileCases()
{
    return {
        // Without the magic a file is not a DDS file, however short; with it, a short one is truncated.
        {"Empty", {}, "not a DDS file (NotADDS)"},
        {"ShorterThanHeader", std::vector<uint8_t>(127, 0), "not a DDS file (NotADDS)"},
        {"ShortText", std::vector<uint8_t>(120, 'a'), "not a DDS file (NotADDS)"},
        {"MagicThenNothing", {'D', 'D', 'S', ' ', 0, 0}, "the file is truncated (TruncatedData)"},
        {"WrongMagic", NotADDSBytes(), "not a DDS file (NotADDS)"},
        {"PixelsMissing", BuildDDS(LegacyHeader(2, 2, 1, BGRA8Masks), std::vector<uint8_t>(15, 0)),
         "the file is truncated (TruncatedData): Error reading texture data."},
        {"UnknownFourCC", BuildDDS(LegacyHeader(4, 4, 1, LegacyFourCC(FourCCValue("ABCD"))), std::vector<uint8_t>(64)),
         "unsupported pixel format (UnsupportedFormat): Unsupported format 0 (UNKNOWN)"},
        {"TooManyMips", BuildDDS(LegacyHeader(4, 4, 4, BGRA8Masks), std::vector<uint8_t>(64 + 16 + 4 + 4)),
         "invalid mip count (InvalidMipCount): Invalid mipmap count of 4 for 4x4x1 image."},
        {"NonSquareCube", BuildDDS(ExtensionHeader(87, 4, 2, 1, 1, 0x4), std::vector<uint8_t>(32 * 6)),
         "invalid cube map (InvalidCubemap): Cubemap has non-square faces or non-1 depth!"},
        {"BadResourceDimension",
         [] {
             FDdsHeader Header = ExtensionHeader(87, 2, 2, 1);
             Header.ResourceDimension = 7;
             return BuildDDS(Header, std::vector<uint8_t>(16));
         }(),
         "the texture is not 1D, 2D or 3D (InvalidDimension): D3D10 resource dimension in DDS is neither 1D, 2D, nor 3D."},
    };
}

TEST(ToolInputErrors, MissingFile)
{
    const FRunResult Result = RunTool({"info", "/nonexistent/dir/missing.dds"});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Stderr, "pixmill: /nonexistent/dir/missing.dds: cannot read: No such file or directory\n");
}

class ToolInputErrorTest : public FToolTest
{
};

TEST_F(ToolInputErrorTest, Directory)
{
    const FRunResult Result = RunTool({"stats", ScratchDir});
    ExpectOneProblemLine(Result, ScratchDir, "cannot read: is a directory");
}

TEST_F(ToolInputErrorTest, BadFilesGiveOneLineForEveryCommand)
{
    for (const FBadFileCase& Case : BadFileCases())
    {
        SCOPED_TRACE(Case.Name);
        const std::string Path = WriteScratch(std::string(Case.Name) + ".dds", Case.Bytes);
        const std::string Output = Scratch("out.dds");
        for (const std::vector<std::string>& Arguments :
             {std::vector<std::string>{"info", Path}, {"info", "--json", Path}, {"stats", Path},
              {"convert", Path, Output, "--format", "RGBA16F"}, {"resize", Path, Output, "--size", "2x2"},
              {"preview", Path, Scratch("out.png")}})
        {
            SCOPED_TRACE(Arguments[0]);
            ExpectOneProblemLine(RunTool(Arguments), Path, Case.Reason);
        }
        EXPECT_FALSE(FileExists(Output));
        EXPECT_FALSE(FileExists(Scratch("out.png")));
    }
}

// Formats the library keeps in a DDS file but cannot hold as an image are named in the message.
TEST_F(ToolInputErrorTest, FormatsWithoutAnImageAreNamed)
{
    struct FFormatCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Reason;
    };
    const FFormatCase Cases[] = {
        {"BC1", BuildDDS(LegacyHeader(4, 4, 1, LegacyFourCC(FourCCValue("DXT1"))), std::vector<uint8_t>(8)),
         "format BC1_UNORM (71) is block-compressed; pixmill cannot decode it into an image"},
        {"BC7", BuildDDS(ExtensionHeader(98, 4, 4, 1), std::vector<uint8_t>(16)),
         "format BC7_UNORM (98) is block-compressed"},
        {"R32G32Float", BuildDDS(ExtensionHeader(16, 2, 1, 1), std::vector<uint8_t>(16)),
         "format R32G32_FLOAT (16) has no raw image format that pixmill can hold it in"},
        {"R32Uint", BuildDDS(ExtensionHeader(42, 2, 1, 1), std::vector<uint8_t>(8)),
         "format R32_UINT (42) does not fit its nearest raw format G16"},
    };
    for (const FFormatCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::string Path = WriteScratch(std::string(Case.Name) + ".dds", Case.Bytes);
        ExpectOneProblemLine(RunTool({"convert", Path, Scratch("out.dds"), "--format", "RGBA32F"}), Path, Case.Reason);
        ExpectOneProblemLine(RunTool({"stats", Path}), Path, Case.Reason);
        ExpectOneProblemLine(RunTool({"preview", Path, Scratch("out.png")}), Path, Case.Reason);
        // What the file holds can still be shown.
        const FRunResult Info = RunTool({"info", Path});
        EXPECT_EQ(Info.ExitCode, 0) << Info.Stderr;
        EXPECT_EQ(Info.Stderr, "");
    }
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"BC1.dds", "BC7.dds", "R32G32Float.dds", "R32Uint.dds"}));
}

// One bad input among good ones: the good ones are handled, the status is 1.
TEST_F(ToolInputErrorTest, OtherInputsStillHandled)
{
    const std::string Bad = WriteScratch("bad.dds", std::vector<uint8_t>(10, 0));
    const FRunResult Result = RunTool({"info", SamplePath("Gradient.dds"), Bad, SamplePath("SkyCube.dds")});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Stderr, "pixmill: " + Bad + ": not a DDS file (NotADDS)\n");
    EXPECT_NE(Result.Stdout.find("Gradient.dds\n"), std::string::npos);
    EXPECT_NE(Result.Stdout.find("SkyCube.dds\n"), std::string::npos);
}
} // namespace
} // namespace PixmillToolTest
