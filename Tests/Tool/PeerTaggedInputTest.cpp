// Files that other programs tag in their own way keep their bytes: ImageMagick's 8-bit PNGs carry
// gAMA 45455 beside sRGB's cHRM and no sRGB chunk (Tests/Data/Tool/Containers/make-fixtures.sh),
// which sRGB writers store for older readers. Read as a pure 2.2 power they came out of convert,
// --mips and resize re-encoded with the sRGB curve: up to 9 codes changed, dark ones most.
#include "DdsBytes.h"
#include "PngBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolPeerTaggedInputTest : public FToolTest
{
protected:
    static std::string Fixture(const char* Name)
    {
        return std::string(PIXMILL_TEST_DATA_DIR) + "/Tool/Containers/" + Name;
    }

    // The fixture's RGBA codes as the script that made it lays them out.
    static std::vector<uint8_t> RampCodes()
    {
        std::vector<uint8_t> Codes;
        for (int Index = 0; Index < 256; ++Index)
        {
            Codes.insert(Codes.end(), {uint8_t(Index), uint8_t(255 - Index), uint8_t((7 * Index) % 256), 255});
        }
        return Codes;
    }
};

// The codes through every command that writes them unfiltered, and no library line on the way.
TEST_F(ToolPeerTaggedInputTest, ImageMagickPngKeepsItsCodes)
{
    const std::string Input = Fixture("im-gama45455.png");
    const std::vector<uint8_t> Rgba = RampCodes();
    std::vector<uint8_t> Bgra = Rgba;
    for (size_t Pixel = 0; Pixel < 256; ++Pixel)
    {
        std::swap(Bgra[Pixel * 4], Bgra[Pixel * 4 + 2]);
    }
    struct
    {
        const char* Output;
        std::vector<std::string> Arguments;
    } const Rows[] = {
        {"out.dds", {"convert"}},
        {"mips.dds", {"convert", "--mips", "all"}},
        {"same.png", {"resize", "--size", "16x16", "--filter", "box"}},
        {"same.dds", {"resize", "--size", "16x16", "--filter", "box"}},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Output);
        std::vector<std::string> Arguments = Row.Arguments;
        Arguments.insert(Arguments.begin() + 1, {Input, Scratch(Row.Output)});
        const FRunResult Run = RunTool(Arguments);
        ASSERT_EQ(Run.ExitCode, 0) << Run.Stderr;
        EXPECT_EQ(Run.Stderr, "");
        if (std::string(Row.Output).ends_with(".png"))
        {
            FPng Png;
            ASSERT_TRUE(ReadPng(Scratch(Row.Output), Png));
            EXPECT_EQ(Png.Pixels, Rgba);
            const FRunResult Info = RunTool({"info", Scratch(Row.Output)});
            EXPECT_NE(Info.Stdout.find("  Encoding:    sRGB\n"), std::string::npos) << Info.Stdout;
            continue;
        }
        FParsedDDS Parsed;
        ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch(Row.Output)), Parsed));
        EXPECT_EQ(Parsed.Header.DXGIFormat, 91u); // B8G8R8A8_UNORM_SRGB
        ASSERT_GE(Parsed.Data.size(), Bgra.size());
        EXPECT_EQ(std::vector<uint8_t>(Parsed.Data.begin(), Parsed.Data.begin() + 1024), Bgra);
    }
}

TEST_F(ToolPeerTaggedInputTest, InfoSaysWhyTheGammaIsReadAsSrgb)
{
    const FRunResult Info = RunTool({"info", Fixture("im-gama45455.png")});
    ASSERT_EQ(Info.ExitCode, 0) << Info.Stderr;
    EXPECT_NE(Info.Stdout.find("  Encoding:    sRGB (the file's gAMA 0.45455 is what writers store for sRGB images: "
                               "read as sRGB, not as a 2.2 power curve)\n"),
              std::string::npos)
        << Info.Stdout;
    EXPECT_NE(Info.Stdout.find("  Read as:     BGRA8 sRGB (the file's values without loss)\n"), std::string::npos)
        << Info.Stdout;
    const FRunResult Json = RunTool({"info", Fixture("im-gama45455.png"), "--json"});
    EXPECT_NE(Json.Stdout.find("\"encodingNote\": \"the file's gAMA 0.45455 is"), std::string::npos) << Json.Stdout;
}
} // namespace
} // namespace PixmillToolTest
