// --lenient, --input-gamma and --header legacy: repaired reads succeed with a note per repair on
// every reading command, info lists the repairs, A8L8 is grey with alpha, the gamma of 8-bit colour
// follows what the file records or what the person says, and legacy-compatible outputs keep what a
// lenient read found.
#include "DdsBytes.h"
#include "PngBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
const FLegacyPixelFormat Bgra8 = LegacyMasks(0x41, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

// A 4 x 4 BGRA8 file whose header promises three mips and whose data holds two (and two bytes).
std::vector<uint8_t> ChainCutShort()
{
    std::vector<uint8_t> Pixels(64 + 16 + 2);
    for (size_t Index = 0; Index < Pixels.size(); ++Index)
    {
        Pixels[Index] = static_cast<uint8_t>(Index * 3);
    }
    return BuildDDS(LegacyHeader(4, 4, 3, Bgra8), Pixels);
}

const char* const CutNote = "pixmill: note: in.dds: repaired (mip-chain-cut): the file ends inside mip 2: mip 2 "
                            "missing, mips 0 to 1 kept\n";

class ToolLenientTest : public FToolTest
{
};

struct FReadingCommand
{
    const char* Name;
    std::vector<std::string> Words; // after the input; "OUT" is replaced by a scratch path
};

// Every reading command: strictly the file is refused (with a pointer to --lenient), leniently it
// is read with a note.
TEST_F(ToolLenientTest, EveryReadingCommandReadsARepairedFileWithANote)
{
    const std::string Input = WriteScratch("in.dds", ChainCutShort());
    const FReadingCommand Commands[] = {
        {"info", {}},
        {"stats", {}},
        {"preview", {"OUT.png"}},
        {"convert", {"OUT.dds"}},
        {"resize", {"OUT.dds", "--size", "2x2"}},
        {"compare", {Input}},
    };
    for (const FReadingCommand& Command : Commands)
    {
        SCOPED_TRACE(Command.Name);
        std::vector<std::string> Arguments = {Command.Name, Input};
        for (const std::string& Word : Command.Words)
        {
            Arguments.push_back(Word.rfind("OUT", 0) == 0 ? Scratch(Word) : Word);
        }
        const FRunResult Strict = RunTool(Arguments);
        EXPECT_NE(Strict.ExitCode, 0); // compare says 2 for any problem
        EXPECT_NE(Strict.Stderr.find("Error reading texture data.; --lenient reads it (repairs: mip-chain-cut)"),
                  std::string::npos)
            << Strict.Stderr;

        Arguments.push_back("--lenient");
        const FRunResult Lenient = RunTool(Arguments);
        EXPECT_EQ(Lenient.ExitCode, 0) << Lenient.Stderr;
        EXPECT_NE(Lenient.Stderr.find(std::string(CutNote).replace(15, 6, Input)), std::string::npos) << Lenient.Stderr;
    }
}

TEST_F(ToolLenientTest, InfoListsTheRepairsAndHints)
{
    const std::string Input = WriteScratch("in.dds", ChainCutShort());
    const FRunResult Text = RunTool({"info", Input, "--lenient"});
    ASSERT_EQ(Text.ExitCode, 0) << Text.Stderr;
    EXPECT_NE(Text.Stdout.find("  Shape:       2D, 4 x 4 x 1, 2 mips,"), std::string::npos) << Text.Stdout;
    EXPECT_NE(Text.Stdout.find("  Repairs:     mip-chain-cut: the file ends inside mip 2: mip 2 missing, mips 0 to 1 "
                               "kept\n  Hints:       none\n"),
              std::string::npos)
        << Text.Stdout;
    EXPECT_NE(Text.Stdout.find("  Pixel data:  80 bytes"), std::string::npos);

    const FRunResult Json = RunTool({"info", Input, "--lenient", "--json"});
    ASSERT_EQ(Json.ExitCode, 0);
    EXPECT_NE(Json.Stdout.find("\"repairs\": [\n    {\n      \"repair\": \"mip-chain-cut\","), std::string::npos)
        << Json.Stdout;
    EXPECT_NE(Json.Stdout.find("\"hints\": []"), std::string::npos);

    // A strict read says nothing of repairs.
    const FRunResult Strict = RunTool({"info", SamplePath("Gradient.dds")});
    EXPECT_EQ(Strict.Stdout.find("Repairs"), std::string::npos);
}

// Grey with alpha, not red and green with an opaque alpha: stats sees the alpha vary.
TEST_F(ToolLenientTest, LuminanceWithAlphaIsGreyWithAlpha)
{
    const std::vector<uint8_t> A8L8 =
        BuildDDS(LegacyHeader(2, 1, 1, LegacyMasks(0x20001, 16, 0xFF, 0, 0, 0xFF00)), {51, 0, 102, 255});
    const std::string Input = WriteScratch("in.dds", A8L8);
    const FRunResult Strict = RunTool({"stats", Input});
    EXPECT_NE(Strict.Stdout.find("alpha absent"), std::string::npos) << Strict.Stdout;
    const FRunResult Lenient = RunTool({"stats", Input, "--lenient", "--json"});
    ASSERT_EQ(Lenient.ExitCode, 0) << Lenient.Stderr;
    EXPECT_NE(Lenient.Stderr.find("hint (luminance-alpha)"), std::string::npos);

    // Preview: the stored grey and alpha bytes, as RGBA.
    const std::string Png = Scratch("out.png");
    const FRunResult Preview = RunTool({"preview", Input, Png, "--lenient"});
    ASSERT_EQ(Preview.ExitCode, 0) << Preview.Stderr;
    FPng Read;
    ASSERT_TRUE(ReadPng(Png, Read));
    EXPECT_EQ(Read.Pixels, (std::vector<uint8_t>{51, 51, 51, 0, 102, 102, 102, 255}));
}

// The 8-bit colour of a legacy header: stored bytes in a preview unless --input-gamma Linear says
// to encode it; the sRGB flag of a lenient read counts as sRGB; a recorded gamma stands.
TEST_F(ToolLenientTest, InputGammaAndThePreviewOfEightBitColour)
{
    const std::vector<uint8_t> Pixels = {0, 128, 255, 255};
    const std::string Input = WriteScratch("in.dds", BuildDDS(LegacyHeader(1, 1, 1, Bgra8), Pixels));
    const std::string Png = Scratch("out.png");
    FPng Read;
    ASSERT_EQ(RunTool({"preview", Input, Png}).ExitCode, 0);
    ASSERT_TRUE(ReadPng(Png, Read));
    EXPECT_EQ(Read.Pixels, (std::vector<uint8_t>{255, 128, 0, 255}));
    // Linear 128/255 encodes as sRGB 188 (1.055 * 0.50196^(1/2.4) - 0.055 = 0.7369 of 255).
    ASSERT_EQ(RunTool({"preview", Input, Png, "--input-gamma", "Linear"}).ExitCode, 0);
    ASSERT_TRUE(ReadPng(Png, Read));
    EXPECT_EQ(Read.Pixels, (std::vector<uint8_t>{255, 188, 0, 255}));

    const FRunResult Stats = RunTool({"stats", Input, "--input-gamma", "sRGB"});
    EXPECT_NE(Stats.Stdout.find("read as BGRA8 sRGB"), std::string::npos) << Stats.Stdout;
    FDdsHeader Flagged = LegacyHeader(1, 1, 1, Bgra8);
    Flagged.PixelFormat.Flags |= 0x40000000;
    const std::string FlaggedInput = WriteScratch("flagged.dds", BuildDDS(Flagged, Pixels));
    const FRunResult Hinted = RunTool({"stats", FlaggedInput, "--lenient"});
    EXPECT_NE(Hinted.Stdout.find("read as BGRA8 sRGB"), std::string::npos) << Hinted.Stdout;
    EXPECT_NE(Hinted.Stderr.find("hint (srgb-flag)"), std::string::npos) << Hinted.Stderr;
    EXPECT_NE(RunTool({"stats", FlaggedInput}).Stdout.find("read as BGRA8 Linear"), std::string::npos);

    const std::string Recorded = WriteScratch("dx10.dds", BuildDDS(ExtensionHeader(87, 1, 1, 1), Pixels));
    const FRunResult Kept = RunTool({"stats", Recorded, "--input-gamma", "sRGB"});
    EXPECT_NE(Kept.Stdout.find("read as BGRA8 Linear"), std::string::npos) << Kept.Stdout;
    EXPECT_NE(Kept.Stderr.find("records its gamma (Linear); --input-gamma is not applied"), std::string::npos);

    // A TGA records no gamma either; a PNG read by its codec keeps what the codec says.
    const std::vector<uint8_t> Tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 0, 128, 255, 255};
    const std::string TgaInput = WriteScratch("in.tga", Tga);
    EXPECT_NE(RunTool({"stats", TgaInput}).Stdout.find("read as BGRA8 sRGB"), std::string::npos);
    EXPECT_NE(RunTool({"stats", TgaInput, "--input-gamma", "Linear"}).Stdout.find("read as BGRA8 Linear"),
              std::string::npos);
    const FRunResult FromPng = RunTool({"stats", SamplePath("Albedo.png"), "--input-gamma", "Linear"});
    EXPECT_NE(FromPng.Stdout.find("read as BGRA8 sRGB"), std::string::npos);
    EXPECT_NE(FromPng.Stderr.find("--input-gamma applies to 8-bit colour in DDS, TGA and BMP files"),
              std::string::npos);

    const FRunResult Wrong = RunTool({"stats", Input, "--input-gamma", "Pow22"});
    EXPECT_EQ(Wrong.ExitCode, 2);
    EXPECT_NE(Wrong.Stderr.find("invalid --input-gamma 'Pow22'; choose sRGB or Linear"), std::string::npos);
}

TEST_F(ToolLenientTest, LegacyHeaderWritesCubesAndRefusesArrays)
{
    FDdsHeader Cube = ExtensionHeader(87, 2, 2, 1, 1, 0x4);
    const std::vector<uint8_t> Faces(6 * 16, 7);
    const std::string Input = WriteScratch("cube.dds", BuildDDS(Cube, Faces));
    const std::string Output = Scratch("out.dds");
    const FRunResult Written = RunTool({"convert", Input, Output, "--header", "legacy"});
    ASSERT_EQ(Written.ExitCode, 0) << Written.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
    EXPECT_FALSE(Parsed.Header.bExtension);
    EXPECT_EQ(Parsed.Header.Caps2, 0xFE00u);
    EXPECT_EQ(Parsed.Data, Faces);

    const std::string Array = WriteScratch("array.dds", BuildDDS(ExtensionHeader(87, 2, 2, 1, 3), Faces));
    ExpectOneProblemLine(RunTool({"convert", Array, Output, "--header", "legacy"}), Output,
                         "cannot write with header legacy: a legacy header cannot describe an array of 3 textures: "
                         "only the extension header records arrays");
}

// Read leniently and written with the legacy header: the tool's sRGB flag and a partial cube's
// faces come back as they were, with the same pixel bytes.
TEST_F(ToolLenientTest, LegacyHeaderWritesBackWhatALenientReadKept)
{
    FDdsHeader Flagged = LegacyHeader(2, 1, 1, Bgra8);
    Flagged.PixelFormat.Flags |= 0x40000000;
    FDdsHeader Partial = LegacyHeader(1, 1, 1, Bgra8);
    Partial.Caps2 = 0x200 | 0x800 | 0x4000;
    const std::vector<uint8_t> Pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    for (const FDdsHeader& Header : {Flagged, Partial})
    {
        const std::string Input = WriteScratch("in.dds", BuildDDS(Header, Pixels));
        const std::string Output = Scratch("out.dds");
        const FRunResult Written = RunTool({"convert", Input, Output, "--lenient", "--header", "legacy"});
        ASSERT_EQ(Written.ExitCode, 0) << Written.Stderr;
        FParsedDDS Parsed;
        ASSERT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
        EXPECT_EQ(Parsed.Header.PixelFormat.Flags, Header.PixelFormat.Flags);
        EXPECT_EQ(Parsed.Header.Caps2, Header.Caps2);
        EXPECT_EQ(Parsed.Data, Pixels);
    }
}
} // namespace
} // namespace PixmillToolTest
