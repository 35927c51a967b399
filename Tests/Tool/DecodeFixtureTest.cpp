// Every block-compressed and packed fixture of the decoder's peer comparison (Tests/Data/DDS/Fixtures/
// Decode) goes through the commands that read pixels: stats, preview, and convert to a raw format.
#include "ToolRunner.h"

#include <fstream>
#include <sstream>

namespace PixmillToolTest
{
namespace
{
class ToolDecodeFixtureTest : public FToolTest
{
};

TEST_F(ToolDecodeFixtureTest, EveryFixtureIsRead)
{
    const std::string Dir = std::string(PIXMILL_FIXTURES_DIR) + "/Decode";
    std::ifstream Manifest(Dir + "/manifest.txt");
    ASSERT_TRUE(Manifest) << Dir;
    int NumFiles = 0;
    std::string Line;
    while (std::getline(Manifest, Line))
    {
        if (Line.empty() || Line[0] == '#')
        {
            continue;
        }
        const std::string Path = Dir + "/" + Line.substr(0, Line.find(' '));
        SCOPED_TRACE(Path);
        const bool bFloat = Line.find("format=95") != std::string::npos || Line.find("format=96") != std::string::npos;
        for (const std::vector<std::string>& Arguments :
             {std::vector<std::string>{"stats", Path}, std::vector<std::string>{"preview", Path, Scratch("out.png")},
              std::vector<std::string>{"convert", Path, Scratch("out.dds"), "--format", bFloat ? "RGBA16F" : "BGRA8"}})
        {
            const FRunResult Result = RunTool(Arguments);
            EXPECT_EQ(Result.ExitCode, 0) << Arguments[0] << ": " << Result.Stderr;
        }
        ++NumFiles;
    }
    EXPECT_GE(NumFiles, 17);
}
} // namespace
} // namespace PixmillToolTest
