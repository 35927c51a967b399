// pixmill convert and assemble to block-compressed DDS: the DXGI code each --format and --gamma name,
// blocks equal to the companion's encoder on the same pixels and options, and the refusals.
#include "BlockEncode.h"
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
using Orv::DDS::EDXGIFormat;
using Pixmill::Companion::EBlockEncodeLevel;

constexpr uint32_t BGRA8 = 87;
constexpr uint32_t Width = 10; // edge blocks both ways
constexpr uint32_t Height = 6;
// Not a multiple of 4, so the faces have partly filled edge blocks too: 2 x 2 blocks each.
constexpr uint32_t CubeSize = 6; // faces are square

// The defaults are qualified because the parameter Width hides the constant of the same name as
// soon as it is declared; a plain Width there would name the parameter itself.
std::vector<uint8_t> InputPixels(uint32_t Width = PixmillToolTest::Width, uint32_t Height = PixmillToolTest::Height)
{
    std::vector<uint8_t> Pixels;
    for (uint32_t Index = 0; Index < Width * Height; ++Index)
    {
        // Bytes B, G, R, A. Pixel (3, 2) is 75, 83, 231, 203. At 10 x 6 the extremes are 225, 209,
        // 75 and 209, so nothing wraps; a larger image could. The top two rows are transparent,
        // which puts both kinds of alpha into the first row of blocks.
        const uint32_t X = Index % Width, Y = Index / Width;
        Pixels.insert(Pixels.end(), {static_cast<uint8_t>(X * 25), static_cast<uint8_t>(Y * 40 + X),
                                     static_cast<uint8_t>(255 - X * Y * 4), static_cast<uint8_t>(Y < 2 ? 0 : 200 + X)});
    }
    return Pixels;
}

// The blocks the companion makes of the input for Format at Level.
std::vector<uint8_t> ExpectedBlocks(EDXGIFormat Format, EBlockEncodeLevel Level,
                                    uint32_t Width = PixmillToolTest::Width, uint32_t Height = PixmillToolTest::Height)
{
    // The view is Linear even when Format is an sRGB one: the expected blocks hold the input bytes
    // as they are, so the tool must not convert values when --gamma sRGB is given.
    std::vector<uint8_t> Pixels = InputPixels(Width, Height);
    const FImageView Image(Pixels.data(), Width, Height, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    Pixmill::Companion::FBlockEncodeOptions Options;
    Options.Level = Level;
    // 10 x 6 pixels take 3 x 2 blocks: 48 bytes for BC1 at 8 bytes a block, 96 for BC3 at 16.
    const int64 Size = Pixmill::Companion::GetBlockEncodedSize(Format, Width, Height, 1);
    std::vector<uint8_t> Blocks(static_cast<size_t>(Size));
    EXPECT_TRUE(Pixmill::Companion::EncodeBlockImage(Format, Image, Options, Blocks.data(), Size));
    return Blocks;
}

// One conversion and what it must produce. Level is the effort the --quality option should lead
// to, Normal when the row has no such option.
struct FFormatRow
{
    // May hold spaces; the name generator below replaces them.
    const char* Name;
    std::vector<std::string> Options;
    EDXGIFormat Expected;
    EBlockEncodeLevel Level;
};

// --format and the other options, the DXGI code written, the level its blocks were searched at.
const FFormatRow GFormatRows[] = {
    {"BC1", {"--format", "BC1"}, EDXGIFormat::BC1_UNORM, EBlockEncodeLevel::Normal},
    {"bc1 sRGB", {"--format", "bc1", "--gamma", "sRGB"}, EDXGIFormat::BC1_UNORM_SRGB, EBlockEncodeLevel::Normal},
    {"BC1_UNORM_SRGB", {"--format", "BC1_UNORM_SRGB"}, EDXGIFormat::BC1_UNORM_SRGB, EBlockEncodeLevel::Normal},
    {"BC1 best", {"--format", "BC1", "--quality", "best"}, EDXGIFormat::BC1_UNORM, EBlockEncodeLevel::Best},
    {"BC1 fastest", {"--format", "BC1", "--quality", "FASTEST"}, EDXGIFormat::BC1_UNORM, EBlockEncodeLevel::Fastest},
    {"BC2_UNORM", {"--format", "BC2_UNORM"}, EDXGIFormat::BC2_UNORM, EBlockEncodeLevel::Normal},
    {"BC3 sRGB fast",
     {"--format", "BC3", "--gamma", "sRGB", "--quality", "fast"},
     EDXGIFormat::BC3_UNORM_SRGB,
     EBlockEncodeLevel::Fast},
    {"BC4", {"--format", "BC4"}, EDXGIFormat::BC4_UNORM, EBlockEncodeLevel::Normal},
    {"BC4_SNORM", {"--format", "BC4_SNORM"}, EDXGIFormat::BC4_SNORM, EBlockEncodeLevel::Normal},
    {"BC5", {"--format", "BC5"}, EDXGIFormat::BC5_UNORM, EBlockEncodeLevel::Normal},
    {"BC5_SNORM", {"--format", "BC5_SNORM"}, EDXGIFormat::BC5_SNORM, EBlockEncodeLevel::Normal},
    {"BC7", {"--format", "BC7"}, EDXGIFormat::BC7_UNORM, EBlockEncodeLevel::Normal},
    {"BC7 sRGB fast",
     {"--format", "BC7", "--gamma", "sRGB", "--quality", "fast"},
     EDXGIFormat::BC7_UNORM_SRGB,
     EBlockEncodeLevel::Fast},
    {"BC6H_UF16",
     {"--format", "BC6H_UF16", "--quality", "fastest"},
     EDXGIFormat::BC6H_UF16,
     EBlockEncodeLevel::Fastest},
};

class ToolBlockFormatTest : public FToolTest, public ::testing::WithParamInterface<FFormatRow>
{
};

// Compares whole blocks byte for byte, so the tool has to pass the same pixels, format and level
// to the encoder as ExpectedBlocks does. A change of the tool's default quality would fail the
// rows without --quality.
TEST_P(ToolBlockFormatTest, WritesTheCompanionsBlocks)
{
    const FFormatRow& Row = GetParam();
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8, Width, Height, 1), InputPixels()));
    // The extension header is asked for in every row because it is the one that carries the DXGI
    // code checked below.
    std::vector<std::string> Arguments = {"convert", Input, Scratch("out.dds"), "--header", "d3d10"};
    Arguments.insert(Arguments.end(), Row.Options.begin(), Row.Options.end());
    const FRunResult Result = RunTool(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
    EXPECT_EQ(Parsed.Header.DXGIFormat, static_cast<uint32_t>(Row.Expected));
    EXPECT_EQ(Parsed.Data, ExpectedBlocks(Row.Expected, Row.Level));
}

// Test names may hold only letters, digits and underscores, so "BC7 sRGB fast" becomes
// BC7_sRGB_fast. Row names must still differ after this replacement.
INSTANTIATE_TEST_SUITE_P(Rows, ToolBlockFormatTest, ::testing::ValuesIn(GFormatRows), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Character : Name)
    {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
    }
    return Name;
});

// A TEST_F on the parameterised fixture: it runs once, not per row, and must not call GetParam, as
// there is no row to return.
TEST_F(ToolBlockFormatTest, MipsAndCubeMapsOfBlocks)
{
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8, Width, Height, 1), InputPixels()));
    FRunResult Result = RunTool({"convert", Input, Scratch("mips.dds"), "--format", "BC3", "--mips", "all"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("mips.dds")), Parsed));
    // 10 x 6, 5 x 3, 2 x 1, 1 x 1: blocks of 3 x 2, 2 x 1, 1 and 1, 16 bytes each.
    EXPECT_EQ(Parsed.Header.MipCount, 4u);
    // 10 blocks in all, 160 bytes. Levels smaller than a block still take a whole one.
    EXPECT_EQ(Parsed.Data.size(), size_t{16} * (6 + 2 + 1 + 1));
    const std::string Square = WriteScratch(
        "face.dds", BuildDDS(ExtensionHeader(BGRA8, CubeSize, CubeSize, 1), InputPixels(CubeSize, CubeSize)));
    // The same file serves as all six faces, so one set of expected blocks is enough for the
    // comparison below.
    const std::vector<std::string> Faces(6, Square);
    std::vector<std::string> Arguments = {"assemble", "--cube"};
    Arguments.insert(Arguments.end(), Faces.begin(), Faces.end());
    Arguments.insert(Arguments.end(), {"--output", Scratch("cube.dds"), "--format", "BC1", "--header", "d3d10"});
    Result = RunTool(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("cube.dds")), Parsed));
    // Normal, because the command above gives no --quality.
    const std::vector<uint8_t> Face =
        ExpectedBlocks(EDXGIFormat::BC1_UNORM, EBlockEncodeLevel::Normal, CubeSize, CubeSize);
    // Must stop the test on a mismatch: the loop below reads six faces' worth of data and would
    // run past the end of a shorter one. Here that is 6 faces x 4 blocks x 8 bytes = 192.
    ASSERT_EQ(Parsed.Data.size(), 6 * Face.size());
    for (int Index = 0; Index < 6; ++Index)
    {
        // Face Index starts at Index x 32 bytes; the last one begins at 160.
        EXPECT_TRUE(std::equal(Face.begin(), Face.end(), Parsed.Data.begin() + Index * Face.size())) << Index;
    }
}

// AssembleTest.cpp has a different struct of this name; the unnamed namespace keeps the two apart
// when they are linked together.
struct FRefusalRow
{
    const char* Name;
    std::vector<std::string> Options;
    const char* Output;
    // True when the output file is what cannot be accepted, as with a PNG; false when the options
    // are wrong, where the message names the command instead.
    bool bSubjectIsOutput;
    const char* Reason;
};

// Options, output name, whether the message names the output (else the command), what it says.
const FRefusalRow GRefusalRows[] = {
    {"BC4 sRGB", {"--format", "BC4", "--gamma", "sRGB"}, "out.dds", false, "BC4_UNORM has no sRGB form"},
    {"sRGB named, Linear asked",
     {"--format", "BC3_UNORM_SRGB", "--gamma", "Linear"},
     "out.dds",
     false,
     "stores sRGB values"},
    {"PNG", {"--format", "BC1"}, "out.png", true, "block-compressed formats are stored in DDS files only"},
    {"quality", {"--format", "BC1", "--quality", "good"}, "out.dds", false, "invalid --quality 'good'"},
    {"weights", {"--format", "BC1", "--bc-weights", "1,2"}, "out.dds", false, "invalid --bc-weights '1,2'"},
    {"unknown", {"--format", "BC8"}, "out.dds", false, "unknown format 'BC8'"},
};

class ToolBlockRefusalTest : public FToolTest, public ::testing::WithParamInterface<FRefusalRow>
{
};

// The input is the valid one of the format tests, so a refusal can come only from the row's
// options or output name.
TEST_P(ToolBlockRefusalTest, Refused)
{
    const FRefusalRow& Row = GetParam();
    const std::string Input = WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8, Width, Height, 1), InputPixels()));
    std::vector<std::string> Arguments = {"convert", Input, Scratch(Row.Output)};
    Arguments.insert(Arguments.end(), Row.Options.begin(), Row.Options.end());
    const FRunResult Result = RunTool(Arguments);
    // The output is named by its full scratch path, the same string that was passed as the
    // argument.
    ExpectOneProblemLine(Result, Row.bSubjectIsOutput ? Scratch(Row.Output) : std::string("convert"), Row.Reason);
    // The refusal must come without leaving an output file, not even a partial one.
    EXPECT_FALSE(FileExists(Scratch(Row.Output)));
}

// Same replacement as for the format rows: "sRGB named, Linear asked" becomes
// sRGB_named__Linear_asked, with one underscore for the comma and one for the space.
INSTANTIATE_TEST_SUITE_P(Rows, ToolBlockRefusalTest, ::testing::ValuesIn(GRefusalRows), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Character : Name)
    {
        Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
    }
    return Name;
});
} // namespace
} // namespace PixmillToolTest
