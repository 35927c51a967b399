// Files that cannot be used: one line naming the file and the reason, exit status 1, no output
// file left behind, and the other inputs of the command still handled.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
// Damaged or unusable inputs are built in memory, written to the scratch directory and given to
// the tool's commands, whose exit status, problem line and leftover files are then checked. A
// table pairs each broken file with a part of the reason expected, and one test runs every entry
// through info, stats, convert, resize and preview, so the commands must agree on the wording. The
// later tests draw the border from the other side: files that info can describe but that have no
// image to decode, formats that must decode, and a bad file between good ones. Reasons are matched
// as literal text, including the library's own messages, so a change of wording there shows up
// here.
const FLegacyPixelFormat BGRA8Masks = LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

struct FBadFileCase
{
    // Also the stem of the scratch file's name, so it must be usable as a file name.
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Reason; // part of the one problem line
};

// A complete 2 x 2 file with all its 16 pixel bytes; only the first byte of the magic differs, so
// nothing but the magic can be the reason for refusing it.
std::vector<uint8_t> NotADDSBytes()
{
    std::vector<uint8_t> Bytes = BuildDDS(LegacyHeader(2, 2, 1, BGRA8Masks), std::vector<uint8_t>(16, 0));
    Bytes[0] = 'X';
    return Bytes;
}

std::vector<FBadFileCase> BadFileCases()
{
    // Each entry is meant to fail for one reason, so the data is otherwise long enough.
    // TooManyMips asks for 4 levels where 4 x 4 allows 3 (4, 2, 1), yet brings bytes for a fourth,
    // 64 + 16 + 4 + 4, so that it is not reported as truncated. PixelsMissing is the reverse: a
    // sound header for 16 bytes of pixels, followed by 15.
    return {
        // Without the magic a file is not a DDS file, however short; with it, a short one is truncated.
        {"Empty", {}, "not a DDS file (NotADDS)"},
        {"ShorterThanHeader", std::vector<uint8_t>(127, 0), "not a DDS file (NotADDS)"},
        {"ShortText", std::vector<uint8_t>(120, 'a'), "not a DDS file (NotADDS)"},
        {"MagicThenNothing", {'D', 'D', 'S', ' ', 0, 0}, "the file is truncated (TruncatedData)"},
        {"WrongMagic", NotADDSBytes(), "not a DDS file (NotADDS)"},
        {"PixelsMissing", BuildDDS(LegacyHeader(2, 2, 1, BGRA8Masks), std::vector<uint8_t>(15, 0)),
         "the file is truncated (TruncatedData): Error reading texture data."},
        // What the headers hold follows the library's reason, so that a person can see why.
        {"UnknownFourCC", BuildDDS(LegacyHeader(4, 4, 1, LegacyFourCC(FourCCValue("ABCD"))), std::vector<uint8_t>(64)),
         "unsupported pixel format (UnsupportedFormat): Unsupported format 0 (UNKNOWN); legacy pixel format: flags "
         "0x4, "
         "FourCC 'ABCD' (0x44434241), 0 bits, masks R 0x0 G 0x0 B 0x0 A 0x0"},
        {"UnknownMaskLayout",
         BuildDDS(LegacyHeader(4, 4, 1, LegacyMasks(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
                  std::vector<uint8_t>(48)),
         "unsupported pixel format (UnsupportedFormat): Unsupported format 0 (UNKNOWN); legacy pixel format: flags "
         "0x40, "
         "FourCC none (0x0), 24 bits, masks R 0xFF G 0xFF00 B 0xFF0000 A 0xFF000000"},
        {"FormatCodeAboveTwoToThe31", BuildDDS(ExtensionHeader(0xFFFFFFFF, 4, 4, 1), std::vector<uint8_t>(64)),
         "Unsupported format -1 (UNKNOWN); extension header: DXGI format 4294967295 (-1 as a signed number), resource "
         "dimension 3, misc flags 0x0, array size 1"},
        {"HugeArraySize", BuildDDS(ExtensionHeader(87, 4, 4, 1, 0xFFFFFFFF), std::vector<uint8_t>(64)),
         "ArraySize 4294967295x of DDS exceed maximum of 1048575.; extension header: DXGI format 87, resource "
         "dimension 3, "
         "misc flags 0x0, array size 4294967295"},
        {"TooManyMips", BuildDDS(LegacyHeader(4, 4, 4, BGRA8Masks), std::vector<uint8_t>(64 + 16 + 4 + 4)),
         "invalid mip count (InvalidMipCount): Invalid mipmap count of 4 for 4x4x1 image."},
        {"NonSquareCube", BuildDDS(ExtensionHeader(87, 4, 2, 1, 1, 0x4), std::vector<uint8_t>(32 * 6)),
         "invalid cube map (InvalidCubemap): Cubemap has non-square faces or non-1 depth!"},
        {"BadResourceDimension",
         [] {
             FDdsHeader Header = ExtensionHeader(87, 2, 2, 1);
             // The valid values name 1D, 2D or 3D and the helper sets 3; 7 is none of them, while
             // the size and the 16 bytes of pixels still agree.
             Header.ResourceDimension = 7;
             return BuildDDS(Header, std::vector<uint8_t>(16));
         }(),
         "the texture is not 1D, 2D or 3D (InvalidDimension): D3D10 resource dimension in DDS is neither 1D, 2D, nor "
         "3D."},
    };
}

// Needs no scratch directory and so no fixture. The whole line is compared, and its last part is
// the system's own text for a file that does not exist.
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
    // The fixture's scratch directory exists, so the reason has to be that it is a directory, not
    // that it is missing.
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
        // With --json the failed file still gets its entry, with the problem the line names.
        const FRunResult Json = RunTool({"info", "--json", Path});
        EXPECT_EQ(Json.ExitCode, 1);
        const std::vector<std::string> Lines = SplitLines(Json.Stderr);
        // Stops the test here, because Lines[0] is read next and would be out of range if nothing
        // had been printed.
        ASSERT_EQ(Lines.size(), 1u) << Json.Stderr;
        const std::string Prefix = "pixmill: " + Path + ": ";
        // Also has to stop the test: the substr below starts at the prefix's length and would
        // throw on a shorter line.
        ASSERT_EQ(Lines[0].compare(0, Prefix.size(), Prefix), 0) << Lines[0];
        EXPECT_NE(Lines[0].find(Case.Reason), std::string::npos) << Lines[0];
        // Rebuilds the JSON string from the printed reason, putting a backslash before each quote
        // and backslash. Control characters are not handled, so a reason holding one would need
        // more here.
        std::string Escaped;
        for (const char Character : Lines[0].substr(Prefix.size()))
        {
            Escaped +=
                Character == '"' || Character == '\\' ? std::string("\\") + Character : std::string(1, Character);
        }
        // On failure the object has just the file and the error, and the error is the problem line
        // without its "pixmill: path: " prefix. Path is not escaped, so the case names must not
        // contain quotes or backslashes.
        EXPECT_EQ(Json.Stdout, "{\n  \"file\": \"" + Path + "\",\n  \"error\": \"" + Escaped + "\"\n}\n");
        // The options are ones the commands accept, so that the input is what fails. All five must
        // give the same reason as info --json did.
        for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"info", Path},
                                                          {"stats", Path},
                                                          {"convert", Path, Output, "--format", "RGBA16F"},
                                                          {"resize", Path, Output, "--size", "2x2"},
                                                          {"preview", Path, Scratch("out.png")}})
        {
            SCOPED_TRACE(Arguments[0]);
            ExpectOneProblemLine(RunTool(Arguments), Path, Case.Reason);
        }
        // Checked once all commands have run. The output names are shared by all cases, so a file
        // left by one case would fail the later ones as well.
        EXPECT_FALSE(FileExists(Output));
        EXPECT_FALSE(FileExists(Scratch("out.png")));
    }
}

// Formats the library keeps in a DDS file but that hold no colour are named in the message.
TEST_F(ToolInputErrorTest, FormatsWithoutAnImageAreNamed)
{
    struct FFormatCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Reason;
    };
    // The pixel data has its full size, which keeps truncation out of it: 2 x 4 = 8 bytes for
    // D32_FLOAT, one 16-byte block for BC7 and 2 x 8 = 16 bytes for the typeless half format.
    const FFormatCase Cases[] = {
        {"Depth", BuildDDS(ExtensionHeader(40, 2, 1, 1), std::vector<uint8_t>(8)),
         "format D32_FLOAT (40) holds depth and stencil values, not colour; it cannot be decoded into an image"},
        {"TypelessBC7", BuildDDS(ExtensionHeader(97, 4, 4, 1), std::vector<uint8_t>(16)),
         "format BC7_TYPELESS (97) is typeless"},
        {"TypelessHalf", BuildDDS(ExtensionHeader(9, 2, 1, 1), std::vector<uint8_t>(16)),
         "format R16G16B16A16_TYPELESS (9) is typeless"},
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
        // info reads the headers without decoding, so the same file that the three commands above
        // refuse is no error here.
        EXPECT_EQ(Info.ExitCode, 0) << Info.Stderr;
        EXPECT_EQ(Info.Stderr, "");
    }
    // The exact listing shows that neither out.dds nor out.png was left, nor any other file. It
    // names every input in order, so a new case above needs its file added here.
    EXPECT_EQ(ListDirectory(ScratchDir),
              (std::vector<std::string>{"Depth.dds", "TypelessBC7.dds", "TypelessHalf.dds"}));
}

// Block-compressed, two-channel float and integer formats decode: every command that reads
// pixels takes them.
TEST_F(ToolInputErrorTest, DecodedFormatsAreTaken)
{
    // Each entry has exactly the bytes its format needs: one 4 x 4 block of 8 bytes for BC1 and of
    // 16 for BC7, then two pixels of 8 and of 4 bytes. BC7 takes its mode from the lowest set bit
    // of a block's first byte, so 0x40 gives mode 6, whereas zeros would give no valid mode.
    const std::pair<const char*, std::vector<uint8_t>> Cases[] = {
        {"BC1", BuildDDS(LegacyHeader(4, 4, 1, LegacyFourCC(FourCCValue("DXT1"))), std::vector<uint8_t>(8))},
        {"BC7", BuildDDS(ExtensionHeader(98, 4, 4, 1), std::vector<uint8_t>(16, 0x40))},
        {"R32G32Float", BuildDDS(ExtensionHeader(16, 2, 1, 1), std::vector<uint8_t>(16))},
        {"R32Uint", BuildDDS(ExtensionHeader(42, 2, 1, 1), std::vector<uint8_t>(8))},
    };
    for (const auto& [Name, Bytes] : Cases)
    {
        SCOPED_TRACE(Name);
        const std::string Path = WriteScratch(std::string(Name) + ".dds", Bytes);
        for (const std::vector<std::string>& Arguments :
             {std::vector<std::string>{"convert", Path, Scratch("out.dds"), "--format", "RGBA32F"},
              std::vector<std::string>{"stats", Path}, std::vector<std::string>{"preview", Path, Scratch("out.png")}})
        {
            // Output names are the same for every case, so from the second case on the commands
            // must also accept an output that already exists.
            const FRunResult Result = RunTool(Arguments);
            EXPECT_EQ(Result.ExitCode, 0) << Arguments[0] << ": " << Result.Stderr;
        }
    }
}

// One bad input among good ones: the good ones are handled, the status is 1.
TEST_F(ToolInputErrorTest, OtherInputsStillHandled)
{
    // Ten zero bytes have no magic, so the reason is NotADDS and not truncation. The file is given
    // between two good ones, to show that the inputs after it are still read.
    const std::string Bad = WriteScratch("bad.dds", std::vector<uint8_t>(10, 0));
    const FRunResult Result = RunTool({"info", SamplePath("Gradient.dds"), Bad, SamplePath("SkyCube.dds")});
    EXPECT_EQ(Result.ExitCode, 1);
    // Comparing all of the error output also shows that the two good files add nothing to it.
    EXPECT_EQ(Result.Stderr, "pixmill: " + Bad + ": not a DDS file (NotADDS)\n");
    EXPECT_NE(Result.Stdout.find("Gradient.dds\n"), std::string::npos);
    EXPECT_NE(Result.Stdout.find("SkyCube.dds\n"), std::string::npos);
}
} // namespace
} // namespace PixmillToolTest
