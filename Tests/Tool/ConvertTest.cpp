// pixmill convert: the bytes and headers it writes, the fixes it applies to 8-bit layouts, the
// refusals, and that outputs are written whole or not at all.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <cstring>
#include <sys/stat.h>

namespace PixmillToolTest
{
namespace
{
const FLegacyPixelFormat RGBA8Masks = LegacyMasks(0x40, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
const FLegacyPixelFormat BGRA8Masks = LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

// Two pixels R, G, B, A: (10, 20, 30, 40) and (50, 60, 70, 80).
const std::vector<uint8_t> TwoPixelsRGBA = {10, 20, 30, 40, 50, 60, 70, 80};

std::vector<uint8_t> U16Bytes(const std::vector<uint16_t>& Values)
{
    std::vector<uint8_t> Bytes;
    for (uint16_t Value : Values)
    {
        AppendU16(Bytes, Value);
    }
    return Bytes;
}

// Widens a normal, zero or subnormal binary16 (no infinities or NaNs in these tests).
float HalfToFloat(uint16_t Half)
{
    const int Exponent = (Half >> 10) & 0x1F;
    const float Mantissa = static_cast<float>(Half & 0x3FF);
    const float Magnitude = Exponent == 0 ? Mantissa * (1.0f / 16777216.0f)
                                          : (1.0f + Mantissa / 1024.0f) * static_cast<float>(1 << Exponent) / 32768.0f;
    return (Half & 0x8000) != 0 ? -Magnitude : Magnitude;
}

class ToolConvertTest : public FToolTest
{
protected:
    // Runs convert on a scratch input made of Bytes and returns the parsed output.
    FParsedDDS Convert(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options,
                       const std::string& ExpectedStderr = "")
    {
        const std::string Output = Scratch("out.dds");
        RunOnScratchInput("convert", Bytes, Output, Options, ExpectedStderr);
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(ReadFileBytes(Output), Parsed));
        return Parsed;
    }

    static void ExpectLegacyMasks(const FParsedDDS& Parsed, const FLegacyPixelFormat& Expected)
    {
        EXPECT_FALSE(Parsed.Header.bExtension);
        // Writers add the alpha-pixels bit (0x1) to a layout with an alpha mask.
        EXPECT_EQ(Parsed.Header.PixelFormat.Flags, Expected.Flags | (Expected.Masks[3] != 0 ? 0x1u : 0u));
        EXPECT_EQ(Parsed.Header.PixelFormat.Bits, Expected.Bits);
        for (int Index = 0; Index < 4; ++Index)
        {
            EXPECT_EQ(Parsed.Header.PixelFormat.Masks[Index], Expected.Masks[Index]) << "mask " << Index;
        }
    }
};

// A red-first file is brought to blue-first order before conversion, whatever the target.
TEST_F(ToolConvertTest, RedFirstEightBitToEachTarget)
{
    const std::vector<uint8_t> Input = BuildDDS(LegacyHeader(2, 1, 1, RGBA8Masks), TwoPixelsRGBA);

    const FParsedDDS ToBGRA8 = Convert(Input, {"--format", "BGRA8"});
    ExpectLegacyMasks(ToBGRA8, BGRA8Masks);
    EXPECT_EQ(ToBGRA8.Data, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));

    // Linear 8-bit to 16-bit: each byte b becomes b * 257, channels in R, G, B, A order.
    const FParsedDDS ToRGBA16 = Convert(Input, {"--format", "rgba16"});
    EXPECT_EQ(ToRGBA16.Header.PixelFormat.FourCC, 36u);
    EXPECT_EQ(ToRGBA16.Data, U16Bytes({2570, 5140, 7710, 10280, 12850, 15420, 17990, 20560}));

    const FParsedDDS ToRGBA32F = Convert(Input, {"--format", "RGBA32F"});
    EXPECT_EQ(ToRGBA32F.Header.PixelFormat.FourCC, 116u);
    EXPECT_EQ(ToRGBA32F.Data, F32Bytes({10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f, 50 / 255.0f, 60 / 255.0f,
                                        70 / 255.0f, 80 / 255.0f}));

    // G8 keeps red; it is stored as R8_UNORM with the luminance header.
    const FParsedDDS ToG8 = Convert(Input, {"--format", "G8"});
    ExpectLegacyMasks(ToG8, LegacyMasks(0x20000, 8, 0xFF, 0, 0, 0));
    EXPECT_EQ(ToG8.Data, (std::vector<uint8_t>{10, 50}));
}

TEST_F(ToolConvertTest, HeaderVariants)
{
    const std::vector<uint8_t> Input = BuildDDS(LegacyHeader(2, 1, 1, BGRA8Masks), {0, 255, 0, 255, 255, 0, 255, 0});
    const FParsedDDS Extended = Convert(Input, {"--format", "RGBA16F", "--header", "d3d10"});
    ASSERT_TRUE(Extended.Header.bExtension);
    EXPECT_EQ(Extended.Header.DXGIFormat, 10u);
    EXPECT_EQ(Extended.Header.ResourceDimension, 3u);
    // B, G, R, A = 0, 255, 0, 255 is red 0, green 1, blue 0, alpha 1; the second pixel the opposite.
    EXPECT_EQ(Extended.Data, U16Bytes({0, 0x3C00, 0, 0x3C00, 0x3C00, 0, 0x3C00, 0}));

    const FParsedDDS Legacy = Convert(Input, {"--format", "RGBA16F", "--header", "D3D9"});
    EXPECT_FALSE(Legacy.Header.bExtension);
    EXPECT_EQ(Legacy.Header.PixelFormat.FourCC, 113u);
    EXPECT_EQ(Legacy.Data, Extended.Data);
}

// Without --format the raw format is kept: an sRGB file stays sRGB, in blue-first order, and
// needs the extension header to say so.
TEST_F(ToolConvertTest, DefaultKeepsFormatAndGamma)
{
    const FParsedDDS Parsed = Convert(BuildDDS(ExtensionHeader(29, 2, 1, 1), TwoPixelsRGBA), {});
    ASSERT_TRUE(Parsed.Header.bExtension);
    EXPECT_EQ(Parsed.Header.DXGIFormat, 91u);
    EXPECT_EQ(Parsed.Data, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
}

// Layouts with no alpha or three bytes per pixel become BGRA8 with opaque alpha.
TEST_F(ToolConvertTest, PaddingAndThreeByteLayouts)
{
    const FParsedDDS FromRGB24 = Convert(
        BuildDDS(LegacyHeader(2, 1, 1, LegacyMasks(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0)), {1, 2, 3, 4, 5, 6}), {});
    ExpectLegacyMasks(FromRGB24, BGRA8Masks);
    EXPECT_EQ(FromRGB24.Data, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));

    const FParsedDDS FromBGRX = Convert(
        BuildDDS(LegacyHeader(1, 1, 1, LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)), {1, 2, 3, 0}),
        {});
    ExpectLegacyMasks(FromBGRX, BGRA8Masks);
    EXPECT_EQ(FromBGRX.Data, (std::vector<uint8_t>{1, 2, 3, 255}));

    const FParsedDDS FromRGBX = Convert(
        BuildDDS(LegacyHeader(1, 1, 1, LegacyMasks(0x40, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0)), {1, 2, 3, 0}),
        {"--format", "BGRA8", "--gamma", "Linear"});
    ExpectLegacyMasks(FromRGBX, BGRA8Masks);
    EXPECT_EQ(FromRGBX.Data, (std::vector<uint8_t>{3, 2, 1, 255}));
}

// Signed data is decoded to its values (v / 127), in the right channel order, then quantised.
TEST_F(ToolConvertTest, SignedEightBitIsDecoded)
{
    const FParsedDDS Parsed =
        Convert(BuildDDS(ExtensionHeader(31, 1, 1, 1), {1, 2, 3, 4}), {"--format", "BGRA8", "--gamma", "Linear"});
    EXPECT_EQ(Parsed.Data, (std::vector<uint8_t>{6, 4, 2, 8}));
}

TEST_F(ToolConvertTest, Pow22IsWrittenAsSRGB)
{
    const FParsedDDS Parsed =
        Convert(BuildDDS(ExtensionHeader(91, 1, 1, 1), {1, 2, 3, 4}), {"--format", "BGRA8", "--gamma", "pow22"},
                "pixmill: note: " + Scratch("out.dds") + ": Pow22 is written as sRGB (DDS has no 2.2-power form)\n");
    EXPECT_EQ(Parsed.Header.DXGIFormat, 91u);
    EXPECT_EQ(Parsed.Data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Every mip of every face arrives, in file order, with the cube's shape.
TEST_F(ToolConvertTest, CubeShapeAndEveryMip)
{
    const std::vector<uint8_t> Sample = ReadFileBytes(SamplePath("SkyCube.dds"));
    FParsedDDS Source;
    ASSERT_TRUE(ParseDDS(Sample, Source));
    const FParsedDDS Parsed = Convert(Sample, {"--format", "RGBA32F"});
    ASSERT_TRUE(Parsed.Header.bExtension);
    EXPECT_EQ(Parsed.Header.DXGIFormat, 2u);
    EXPECT_EQ(Parsed.Header.MiscFlags, 4u);
    EXPECT_EQ(Parsed.Header.ArraySize, 1u);
    EXPECT_EQ(Parsed.Header.MipCount, 5u);
    EXPECT_EQ(Parsed.Header.Caps2, 0xFE00u);
    ASSERT_EQ(Parsed.Data.size(), Source.Data.size() * 2);
    for (size_t Index = 0; Index < Source.Data.size() / 2; ++Index)
    {
        const float Expected = HalfToFloat(ReadU16(Source.Data, Index * 2));
        const float Actual = ReadF32(Parsed.Data, Index * 4);
        ASSERT_EQ(std::memcmp(&Expected, &Actual, 4), 0) << "channel " << Index << ": " << Expected << " vs " << Actual;
    }
}

TEST_F(ToolConvertTest, VolumeKeepsDepthAndMips)
{
    FDdsHeader Header = LegacyHeader(2, 2, 2, LegacyMasks(0x20000, 8, 0xFF, 0, 0, 0));
    Header.Depth = 2;
    Header.Caps2 = 0x200000;
    const FParsedDDS Parsed = Convert(BuildDDS(Header, {0, 255, 255, 0, 255, 0, 0, 255, 255}), {"--format", "R16F"});
    EXPECT_EQ(Parsed.Header.Depth, 2u);
    EXPECT_EQ(Parsed.Header.MipCount, 2u);
    EXPECT_EQ(Parsed.Header.Caps2, 0x200000u);
    EXPECT_EQ(Parsed.Header.PixelFormat.FourCC, 111u);
    EXPECT_EQ(Parsed.Data, U16Bytes({0, 0x3C00, 0x3C00, 0, 0x3C00, 0, 0, 0x3C00, 0x3C00}));
}

// Combinations a DDS file cannot record are refused before anything is written.
TEST_F(ToolConvertTest, RefusedCombinations)
{
    struct FRefusal
    {
        std::vector<std::string> Options;
        const char* Reason;
    };
    const FRefusal Cases[] = {
        {{"--format", "RGBA16F", "--gamma", "sRGB"},
         "gamma sRGB applies only to G8 and BGRA8; RGBA16F is always Linear"},
        {{"--format", "BGRE8"}, "BGRE8 cannot be stored in a DDS file"},
        {{"--format", "G8", "--gamma", "sRGB"}, "G8 is stored as R8_UNORM, which has no sRGB form"},
        {{"--header", "d3d9"},
         "cannot write with header d3d9: invalid size (InvalidSize): D3D9 .DDS does not support arrays."},
    };
    const std::string Input = WriteScratch("in.dds", ReadFileBytes(SamplePath("SkyCube.dds")));
    for (const FRefusal& Case : Cases)
    {
        std::vector<std::string> Arguments = {"convert", Input, Scratch("out.dds")};
        Arguments.insert(Arguments.end(), Case.Options.begin(), Case.Options.end());
        ExpectOneProblemLine(RunTool(Arguments), Scratch("out.dds"), Case.Reason);
    }
    // No output and no temporary beside it.
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{"in.dds"});
}

// A failed conversion leaves an existing output as it was; a good one onto its own input
// replaces it when --overwrite allows it, and is refused without.
TEST_F(ToolConvertTest, OutputsAreWrittenWholeOrNotAtAll)
{
    const std::string Output = WriteScratch("out.dds", {'k', 'e', 'e', 'p'});
    const std::string Compressed =
        WriteScratch("bc1.dds", BuildDDS(ExtensionHeader(40, 2, 1, 1), std::vector<uint8_t>(8)));
    EXPECT_EQ(RunTool({"convert", Compressed, Output}).ExitCode, 1); // depth: nothing to convert
    EXPECT_EQ(ReadFileBytes(Output), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

    const std::string InPlace = WriteScratch("gradient.dds", ReadFileBytes(SamplePath("Gradient.dds")));
    ExpectOneProblemLine(RunTool({"convert", InPlace, InPlace, "--format", "RGBA16F"}), InPlace,
                         "is an input of this command; give --overwrite to replace it");
    EXPECT_EQ(ReadFileBytes(InPlace), ReadFileBytes(SamplePath("Gradient.dds")));
    const FRunResult Result = RunTool({"convert", InPlace, InPlace, "--format", "RGBA16F", "--overwrite"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(InPlace), Parsed));
    EXPECT_EQ(Parsed.Header.PixelFormat.FourCC, 113u);
    EXPECT_EQ(Parsed.Header.MipCount, 7u);
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"bc1.dds", "gradient.dds", "out.dds"}));

    ExpectOneProblemLine(RunTool({"convert", InPlace, ScratchDir + "/missing/out.dds"}),
                         ScratchDir + "/missing/out.dds",
                         "cannot create a file in " + ScratchDir + "/missing: No such file or directory");
}

TEST_F(ToolConvertTest, SeveralInputsToADirectory)
{
    const std::string Directory = Scratch("outputs");
    const std::string First = WriteScratch("first.dds", ReadFileBytes(SamplePath("Gradient.dds")));
    const std::string Second = WriteScratch("second.dds", ReadFileBytes(SamplePath("SkyCube.dds")));
    // No directory yet: said so (it was "not a directory"); a file in its place is not one.
    const FRunResult Missing = RunTool({"convert", First, Second, "--output-dir", Directory});
    ExpectOneProblemLine(Missing, Directory, "no such directory (--output-dir makes none)");
    ExpectOneProblemLine(RunTool({"convert", First, Second, "--output-dir", First}), First, "not a directory");
    ASSERT_EQ(mkdir(Directory.c_str(), 0755), 0);
    const FRunResult Result = RunTool({"convert", First, Second, "--output-dir", Directory, "--format", "RGBA32F"});
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, ""); // not a terminal: no progress
    EXPECT_EQ(ListDirectory(Directory), (std::vector<std::string>{"first.dds", "second.dds"}));

    const FRunResult Clash = RunTool({"convert", First, Directory + "/first.dds", "--output-dir", Scratch("")});
    EXPECT_EQ(Clash.ExitCode, 2);
    // The clash names the file both would be written to, with the extension --to gives it.
    const std::string Png = WriteScratch("first.png", ReadFileBytes(SamplePath("Gradient.dds")));
    const FRunResult ClashTo = RunTool({"convert", First, Png, "--output-dir", Directory, "--to", "png"});
    EXPECT_EQ(ClashTo.ExitCode, 2);
    EXPECT_NE(ClashTo.Stderr.find("two inputs would both be written to " + Directory + "/first.png"), std::string::npos)
        << ClashTo.Stderr;
}
} // namespace
} // namespace PixmillToolTest

namespace PixmillToolTest
{
namespace
{
// --verbose lets the library's own messages through as they occur.
TEST_F(ToolConvertTest, VerboseShowsLibraryMessages)
{
    // A cube map cannot have the legacy header: the writer's warning says why.
    const std::string Input = WriteScratch("in.dds", ReadFileBytes(SamplePath("SkyCube.dds")));
    const FRunResult Quiet = RunTool({"convert", Input, Scratch("out.dds"), "--header", "d3d9"});
    EXPECT_EQ(Quiet.ExitCode, 1);
    EXPECT_EQ(Quiet.Stderr.find("LogDDSFile"), std::string::npos) << Quiet.Stderr;
    const FRunResult Verbose = RunTool({"convert", Input, Scratch("out.dds"), "--header", "d3d9", "--verbose"});
    EXPECT_EQ(Verbose.ExitCode, 1);
    EXPECT_NE(Verbose.Stderr.find("LogDDSFile: Warning: D3D9 .DDS does not support arrays."), std::string::npos)
        << Verbose.Stderr;
}
} // namespace
} // namespace PixmillToolTest
