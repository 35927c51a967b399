// pixmill assemble: the headers and pixel order of the cube maps, arrays and volumes it writes,
// read back byte by byte, and its refusals.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <algorithm>

namespace PixmillToolTest
{
namespace
{
// DXGI format codes, given to ExtensionHeader for the inputs and compared with DXGIFormat in the
// parsed output.
constexpr uint32_t BGRA8 = 87;
constexpr uint32_t RGBA32F = 2;
// The cube map bit 0x200 plus the six face bits 0x400 to 0x8000. The cube test compares the whole
// mask, so one missing face bit fails it, and the array test wants all of these bits clear.
constexpr uint32_t CubeFaces = 0xFE00; // cube map and all six faces
constexpr uint32_t Volume = 0x200000;

// Fixture for the accepted and the refused cases. WriteInputs and AllPixels both build on
// PixelsOf, so the expected data comes from the same rule as the files handed to the tool.
class ToolAssembleTest : public FToolTest
{
protected:
    // Writes one 2 x 2 (or Width x Height) BGRA8 file per colour, every byte Value + channel.
    std::vector<std::string> WriteInputs(int NumInputs, uint32_t Width = 2, uint32_t Height = 2)
    {
        // Paths keep the order of the indices, which becomes the order of the inputs on the
        // command line. The names are fixed, so a second call in the same test overwrites the
        // files of the first.
        std::vector<std::string> Paths;
        for (int Index = 0; Index < NumInputs; ++Index)
        {
            Paths.push_back(
                WriteScratch("in" + std::to_string(Index) + ".dds",
                             BuildDDS(ExtensionHeader(BGRA8, Width, Height, 1), PixelsOf(Index, Width * Height))));
        }
        return Paths;
    }

    // Gives each input one colour, so the output shows which input went where: input 2 is 32, 33,
    // 34, 35 in every pixel. The bytes wrap at 256, so colours repeat from input 16 on.
    static std::vector<uint8_t> PixelsOf(int Index, uint32_t NumPixels)
    {
        std::vector<uint8_t> Pixels;
        for (uint32_t Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            for (uint8_t Channel = 0; Channel < 4; ++Channel)
            {
                Pixels.push_back(static_cast<uint8_t>(Index * 16 + Channel));
            }
        }
        return Pixels;
    }

    // Runs the tool and parses what it wrote. The checks are EXPECT because ASSERT needs a
    // function returning void; after a failed run the caller therefore still gets a header to
    // compare, and the first failure reported is the one to read.
    FParsedDDS Assemble(const char* Kind, const std::vector<std::string>& Inputs)
    {
        std::vector<std::string> Arguments = {"assemble", Kind};
        Arguments.insert(Arguments.end(), Inputs.begin(), Inputs.end());
        Arguments.insert(Arguments.end(), {"--output", Scratch("out.dds")});
        const FRunResult Result = RunTool(Arguments);
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
        EXPECT_EQ(Result.Stderr, "");
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
        return Parsed;
    }

    // The expected data of any kind: the inputs' pixels one after another in command line order,
    // with nothing between them. Three inputs of 4 pixels make 3 x 4 x 4 = 48 bytes.
    static std::vector<uint8_t> AllPixels(int NumInputs, uint32_t NumPixels)
    {
        std::vector<uint8_t> All;
        for (int Index = 0; Index < NumInputs; ++Index)
        {
            const std::vector<uint8_t> Pixels = PixelsOf(Index, NumPixels);
            All.insert(All.end(), Pixels.begin(), Pixels.end());
        }
        return All;
    }
};

// The faces in the order given, which is +X -X +Y -Y +Z -Z.
TEST_F(ToolAssembleTest, CubeMap)
{
    // Six 2 x 2 faces of 16 bytes each, so the data compared below is 96 bytes.
    const FParsedDDS Cube = Assemble("--cube", WriteInputs(6));
    EXPECT_EQ(Cube.Header.Width, 2u);
    EXPECT_EQ(Cube.Header.Height, 2u);
    EXPECT_EQ(Cube.Header.MipCount, 1u);
    EXPECT_EQ(Cube.Header.Caps2 & CubeFaces, CubeFaces);
    EXPECT_EQ(Cube.Data, AllPixels(6, 4));
}

TEST_F(ToolAssembleTest, Array)
{
    const FParsedDDS Array = Assemble("--array", WriteInputs(3));
    ASSERT_TRUE(Array.Header.bExtension); // the legacy header has no array size
    EXPECT_EQ(Array.Header.ArraySize, 3u);
    EXPECT_EQ(Array.Header.DXGIFormat, BGRA8);
    EXPECT_EQ(Array.Header.Caps2 & CubeFaces, 0u);
    EXPECT_EQ(Array.Data, AllPixels(3, 4));
}

TEST_F(ToolAssembleTest, VolumeFromSlices)
{
    const FParsedDDS Parsed = Assemble("--volume", WriteInputs(3));
    // Each input becomes one slice, so the depth equals the number of inputs. The data is laid out
    // as in the array test; the header is what tells the two apart.
    EXPECT_EQ(Parsed.Header.Depth, 3u);
    EXPECT_EQ(Parsed.Header.Caps2 & Volume, Volume);
    EXPECT_EQ(Parsed.Data, AllPixels(3, 4));
}

// The output format converts every input; here to float.
TEST_F(ToolAssembleTest, FormatOfTheOutput)
{
    // One pixel per input, so the whole output is eight floats. Input 0 holds B, G, R, A = 0, 1,
    // 2, 3 and the float format stores red first, hence 2/255, 1/255, 0, 3/255.
    const std::vector<std::string> Inputs = WriteInputs(2, 1, 1);
    // Assemble has no way to pass --format, so the tool is run directly here.
    const FRunResult Result =
        RunTool({"assemble", "--array", Inputs[0], Inputs[1], "--output", Scratch("out.dds"), "--format", "RGBA32F"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
    FParsedDDS Parsed;
    ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
    EXPECT_EQ(Parsed.Header.DXGIFormat, RGBA32F);
    // Bytes B, G, R, A of input 1 are 16, 17, 18, 19.
    EXPECT_EQ(Parsed.Data,
              F32Bytes({2 / 255.0f, 1 / 255.0f, 0.0f, 3 / 255.0f, 18 / 255.0f, 17 / 255.0f, 16 / 255.0f, 19 / 255.0f}));
}

// Arguments after "assemble", the exit status, the subject and part of the reason (for status 1),
// or part of the usage line (status 2).
struct FRefusalRow
{
    // Used unchanged as the test name suffix, so it must be unique and hold only letters, digits
    // and underscores.
    const char* Name;
    std::vector<std::string> Arguments; // "@N" is scratch input N, "@square" a 2 x 1 one, "@float" a float one
    // 2 for a command line that is wrong in itself, 1 for inputs or an output that are refused. It
    // also selects how the test below checks the message.
    int ExitCode;
    // Goes through the same placeholder lookup as the arguments. Rows with status 2 leave it
    // empty, and it is not read for them.
    const char* Subject;
    const char* Reason;
};

class ToolAssembleRefusalTest : public ToolAssembleTest, public ::testing::WithParamInterface<FRefusalRow>
{
};

// Status 1 rows may leave out --output, and the test adds it. NotSquare passes six files so that
// the number of faces is not what gets refused.
const FRefusalRow RefusalRows[] = {
    {"NoKind", {"@0", "--output", "out.dds"}, 2, "", "give one of --cube, --array and --volume"},
    {"TwoKinds", {"--cube", "--array", "@0", "--output", "out.dds"}, 2, "", "give one of"},
    {"NoOutput", {"--array", "@0"}, 2, "", "missing --output"},
    {"FiveFaces", {"--cube", "@0", "@0", "@0", "@0", "@0", "--output", "out.dds"}, 2, "", "5 inputs were given"},
    {"OtherSize", {"--array", "@0", "@wide"}, 1, "@wide", "is 2 x 1; the first input"},
    {"NotSquare", {"--cube", "@wide", "@wide", "@wide", "@wide", "@wide", "@wide"}, 1, "@wide", "must be square"},
    {"OtherFormat", {"--volume", "@0", "@float"}, 1, "@float", "give --format"},
    {"NotDDS", {"--array", "@0", "--output", "out.png"}, 1, "out.png", "only DDS holds"},
};

TEST_P(ToolAssembleRefusalTest, Refused)
{
    const FRefusalRow& Row = GetParam();
    const std::string Input = WriteInputs(1)[0];
    // 2 x 1 pixels of 4 bytes need 8 bytes; the float file below needs 2 x 2 x 16 = 64. Both match
    // their headers, so neither is refused as truncated.
    const std::string Wide =
        WriteScratch("wide.dds", BuildDDS(ExtensionHeader(BGRA8, 2, 1, 1), std::vector<uint8_t>(8, 1)));
    const std::string Float =
        WriteScratch("float.dds", BuildDDS(ExtensionHeader(RGBA32F, 2, 2, 1), std::vector<uint8_t>(64, 0)));
    // Turns a row's word into a real argument: placeholders become the files written above, other
    // words naming a .dds or .png go into the scratch folder, and options stay as they are. The
    // output must land there, since that is where the last checks look.
    auto Resolve = [&](const std::string& Word) {
        return Word == "@0"                                                                       ? Input
               : Word == "@wide"                                                                  ? Wide
               : Word == "@float"                                                                 ? Float
               : Word.find(".dds") != std::string::npos || Word.find(".png") != std::string::npos ? Scratch(Word)
                                                                                                  : Word;
    };
    std::vector<std::string> Arguments = {"assemble"};
    for (const std::string& Word : Row.Arguments)
    {
        Arguments.push_back(Resolve(Word));
    }
    // Only status 1 rows get a default output. The NoOutput row has to reach the tool without one,
    // as that is the mistake it tests.
    if (std::find(Row.Arguments.begin(), Row.Arguments.end(), "--output") == Row.Arguments.end() && Row.ExitCode == 1)
    {
        Arguments.insert(Arguments.end(), {"--output", Scratch("out.dds")});
    }
    const FRunResult Result = RunTool(Arguments);
    if (Row.ExitCode == 1)
    {
        ExpectOneProblemLine(Result, Resolve(Row.Subject), Row.Reason);
    }
    else
    {
        EXPECT_EQ(Result.ExitCode, 2) << Result.Stderr;
        EXPECT_NE(Result.Stderr.find(Row.Reason), std::string::npos) << Result.Stderr;
    }
    // A refusal must leave no output behind. Both names are checked for every row, since only
    // NotDDS writes to out.png.
    EXPECT_FALSE(FileExists(Scratch("out.dds")));
    EXPECT_FALSE(FileExists(Scratch("out.png")));
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolAssembleRefusalTest, ::testing::ValuesIn(RefusalRows),
                         [](const ::testing::TestParamInfo<FRefusalRow>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
