// The tool on DDS files written by other programs: each fixture of the manifest is shown,
// refused or converted as its recorded reading says, and mip 0 arrives byte for byte.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <fstream>
#include <map>
#include <sstream>

namespace PixmillToolTest
{
namespace
{
// Checks the tool against readings recorded in a manifest. ReadManifest turns each line into a
// file name and its key=value fields, and the one test then walks through them. A fixture with a
// nonzero result must be refused by info with the matching name; the others go through info,
// convert, stats and preview, and where bgra0 is recorded the converted file is parsed with
// ParseDDS and its first bytes compared.
struct FFixture
{
    std::string File;
    std::map<std::string, std::string> Fields; // result, format, mips, array, bgra0, ...
};

// A manifest that cannot be opened gives an empty list just as an empty one does, and the test
// then skips.
std::vector<FFixture> ReadManifest()
{
    std::vector<FFixture> Fixtures;
    std::ifstream Stream(std::string(PIXMILL_FIXTURES_DIR) + "/manifest.txt");
    std::string Line;
    while (std::getline(Stream, Line))
    {
        if (Line.empty() || Line[0] == '#')
        {
            continue;
        }
        std::istringstream Words(Line);
        FFixture Fixture;
        Words >> Fixture.File;
        std::string Word;
        while (Words >> Word)
        {
            // Splits at the first '=', so a value may contain others; a word without one is
            // dropped, and a repeated key keeps its last value.
            const size_t Equals = Word.find('=');
            if (Equals != std::string::npos)
            {
                Fixture.Fields[Word.substr(0, Equals)] = Word.substr(Equals + 1);
            }
        }
        Fixtures.push_back(Fixture);
    }
    return Fixtures;
}

std::vector<uint8_t> FromHex(const std::string& Hex)
{
    std::vector<uint8_t> Bytes;
    // Takes two digits at a time and ignores an odd one at the end: "0a1f3" gives 0A 1F.
    for (size_t Index = 0; Index + 1 < Hex.size(); Index += 2)
    {
        Bytes.push_back(static_cast<uint8_t>(std::stoi(Hex.substr(Index, 2), nullptr, 16)));
    }
    return Bytes;
}

// The names the tool gives the reader's result codes.
const std::map<std::string, std::string> ResultNames = {
    {"2", "(NotADDS)"},         {"3", "(InvalidDimension)"}, {"4", "(UnsupportedFormat)"}, {"5", "(InvalidSize)"},
    {"6", "(InvalidMipCount)"}, {"7", "(InvalidCubemap)"},   {"8", "(TruncatedData)"},
};

class ToolFixtureTest : public FToolTest
{
};

TEST_F(ToolFixtureTest, EveryFixture)
{
    const std::vector<FFixture> Fixtures = ReadManifest();
    if (Fixtures.empty())
    {
        GTEST_SKIP() << "no fixture manifest in " << PIXMILL_FIXTURES_DIR;
    }
    int NumConverted = 0;
    for (const FFixture& Fixture : Fixtures)
    {
        SCOPED_TRACE(Fixture.File);
        const std::string Path = std::string(PIXMILL_FIXTURES_DIR) + "/" + Fixture.File;
        // at() throws when the field is absent, so an incomplete manifest line fails the test
        // instead of being passed over.
        const std::string Result = Fixture.Fields.at("result");
        if (Result != "0")
        {
            ExpectOneProblemLine(RunTool({"info", Path}), Path, ResultNames.at(Result));
            continue;
        }

        const FRunResult Info = RunTool({"info", "--json", Path});
        EXPECT_EQ(Info.ExitCode, 0) << Info.Stderr;
        // The comma and newline close the number, so an expected 1 does not match 10. This ties
        // the test to the JSON layout, in which another field has to follow.
        EXPECT_NE(Info.Stdout.find("\"code\": " + Fixture.Fields.at("format") + ",\n"), std::string::npos);
        EXPECT_NE(Info.Stdout.find("\"mipCount\": " + Fixture.Fields.at("mips") + ",\n"), std::string::npos);
        EXPECT_NE(Info.Stdout.find("\"arraySize\": " + Fixture.Fields.at("array") + ",\n"), std::string::npos);

        const std::string Output = Scratch("out.dds");
        const FRunResult Convert = RunTool({"convert", Path, Output, "--format", "BGRA8"});
        EXPECT_EQ(Convert.ExitCode, 0) << Convert.Stderr;
        const auto Expected = Fixture.Fields.find("bgra0");
        if (Expected != Fixture.Fields.end())
        {
            // The fixtures are linear, so BGRA8 output is the mip's BGRA8 image unchanged.
            const std::vector<uint8_t> Mip0 = FromHex(Expected->second);
            FParsedDDS Written;
            ASSERT_TRUE(ParseDDS(ReadFileBytes(Output), Written));
            // Must precede std::equal, which reads Mip0.size() bytes from Written.Data without
            // knowing its length. Data may be longer, since smaller mips can follow mip 0.
            ASSERT_GE(Written.Data.size(), Mip0.size());
            EXPECT_TRUE(std::equal(Mip0.begin(), Mip0.end(), Written.Data.begin()));
            ++NumConverted;
        }
        EXPECT_EQ(RunTool({"stats", Path}).ExitCode, 0);
        EXPECT_EQ(RunTool({"preview", Path, Scratch("out.png")}).ExitCode, 0);
    }
    // Fails a run in which no fixture reached the byte comparison, for example when no line
    // carries bgra0.
    EXPECT_GT(NumConverted, 0);
}
} // namespace
} // namespace PixmillToolTest
