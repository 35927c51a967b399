// convert -j N and --report: several inputs at once in one process give the outputs of one at a
// time, a failing input leaves the others done, a budget that fits one input at a time still lets
// every input through, and the report has a line per input.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <filesystem>

namespace PixmillToolTest
{
namespace
{
class ToolBatchJobsTest : public FToolTest
{
protected:
    // Input Index: a 64 x 48 BGRA8 sRGB (DXGI 91) file whose bytes depend on Index.
    std::string WriteInput(int Index)
    {
        std::vector<uint8_t> Pixels(64 * 48 * 4);
        for (size_t Byte = 0; Byte < Pixels.size(); ++Byte)
        {
            Pixels[Byte] = static_cast<uint8_t>(Byte * (Index + 3) + Byte / 7);
        }
        return WriteScratch("in" + std::to_string(Index) + ".dds", BuildDDS(ExtensionHeader(91, 64, 48, 1), Pixels));
    }

    // Converts Inputs into the scratch folder Folder with Options; the exit status.
    FRunResult ConvertAll(const std::vector<std::string>& Inputs, const std::string& Folder,
                          const std::vector<std::string>& Options)
    {
        std::filesystem::create_directories(Scratch(Folder));
        std::vector<std::string> Arguments = {"convert"};
        Arguments.insert(Arguments.end(), Inputs.begin(), Inputs.end());
        Arguments.insert(Arguments.end(), {"--output-dir", Scratch(Folder)});
        Arguments.insert(Arguments.end(), Options.begin(), Options.end());
        return RunTool(Arguments);
    }
};

TEST_F(ToolBatchJobsTest, SameOutputsAsOneAtATime)
{
    std::vector<std::string> Inputs;
    for (int Index = 0; Index < 12; ++Index)
    {
        Inputs.push_back(WriteInput(Index));
    }
    const FRunResult Serial = ConvertAll(Inputs, "serial", {"--mips", "all"});
    ASSERT_EQ(Serial.ExitCode, 0) << Serial.Stderr;
    for (const char* Jobs : {"4", "12", "100"})
    {
        const std::string Folder = std::string("jobs") + Jobs;
        const FRunResult Parallel = ConvertAll(Inputs, Folder, {"--mips", "all", "-j", Jobs});
        ASSERT_EQ(Parallel.ExitCode, 0) << Parallel.Stderr;
        EXPECT_EQ(Parallel.Stderr, "");
        for (int Index = 0; Index < 12; ++Index)
        {
            const std::string Name = "/in" + std::to_string(Index) + ".dds";
            EXPECT_EQ(ReadFileBytes(Scratch("serial") + Name), ReadFileBytes(Scratch(Folder) + Name)) << Jobs << Name;
        }
    }
}

TEST_F(ToolBatchJobsTest, AFailingInputLeavesTheOthersDone)
{
    std::vector<std::string> Inputs = {WriteInput(0), WriteScratch("broken.dds", {'D', 'D', 'S', ' ', 1, 2}),
                                       WriteInput(2), WriteInput(3)};
    const FRunResult Result = ConvertAll(Inputs, "out", {"-j", "3"});
    EXPECT_EQ(Result.ExitCode, 1);
    const std::vector<std::string> Lines = SplitLines(Result.Stderr);
    ASSERT_EQ(Lines.size(), 1u) << Result.Stderr;
    EXPECT_NE(Lines[0].find("broken.dds"), std::string::npos) << Lines[0];
    for (int Index : {0, 2, 3})
    {
        EXPECT_TRUE(std::filesystem::exists(Scratch("out") + "/in" + std::to_string(Index) + ".dds")) << Index;
    }
    EXPECT_FALSE(std::filesystem::exists(Scratch("out") + "/broken.dds"));
}

// A budget that holds one input's estimate but not two: the inputs wait for each other instead of
// being refused, saying so with --verbose (no mips: the chain's own check asks the whole budget
// for more than the estimate).
TEST_F(ToolBatchJobsTest, InputsWaitForTheBudget)
{
    std::vector<std::string> Inputs;
    for (int Index = 0; Index < 6; ++Index)
    {
        Inputs.push_back(WriteInput(Index));
    }
    const FRunResult Alone = RunTool({"convert", Inputs[0], Scratch("alone.dds"), "--verbose"});
    ASSERT_EQ(Alone.ExitCode, 0) << Alone.Stderr;
    const size_t Found = Alone.Stderr.find("estimated peak memory ");
    ASSERT_NE(Found, std::string::npos) << Alone.Stderr;
    const uint64_t Estimate = std::stoull(Alone.Stderr.substr(Found + 22));
    const std::string Tight = std::to_string(Estimate * 3 / 2);
    const FRunResult Waited = ConvertAll(Inputs, "tight", {"-j", "6", "--verbose", "--max-memory", Tight});
    EXPECT_EQ(Waited.ExitCode, 0) << Waited.Stderr;
    EXPECT_NE(Waited.Stderr.find("an input waits for"), std::string::npos) << Waited.Stderr;
    // With room for all six none waits.
    const std::string Roomy = std::to_string(Estimate * 7);
    const FRunResult Free = ConvertAll(Inputs, "roomy", {"-j", "6", "--verbose", "--max-memory", Roomy});
    EXPECT_EQ(Free.ExitCode, 0) << Free.Stderr;
    EXPECT_EQ(Free.Stderr.find("an input waits for"), std::string::npos) << Free.Stderr;
}

// --report: one line per input, in the order they finish, with its status and the reason of a
// failure; the same with one lane and with several.
TEST_F(ToolBatchJobsTest, ReportHasALinePerInput)
{
    const std::vector<std::string> Inputs = {WriteInput(0), WriteScratch("broken.dds", {'D', 'D', 'S', ' ', 1, 2}),
                                             WriteInput(2)};
    for (const char* Jobs : {"1", "3"})
    {
        const std::string Report = Scratch(std::string("report") + Jobs + ".jsonl");
        const FRunResult Result = ConvertAll(Inputs, std::string("report") + Jobs, {"-j", Jobs, "--report", Report});
        EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
        const std::vector<uint8_t> Bytes = ReadFileBytes(Report);
        const std::vector<std::string> Lines = SplitLines(std::string(Bytes.begin(), Bytes.end()));
        ASSERT_EQ(Lines.size(), 3u) << Jobs;
        int NumFailed = 0;
        for (const std::string& Line : Lines)
        {
            const bool bBroken = Line.find("broken.dds") != std::string::npos;
            NumFailed += bBroken ? 1 : 0;
            EXPECT_EQ(Line.rfind("{\"input\": \"", 0), 0u) << Line;
            EXPECT_NE(Line.find(".dds\", \"status\""), std::string::npos) << Line; // the output written
            EXPECT_NE(Line.find(bBroken ? "\"status\": \"failed\"" : "\"status\": \"ok\""), std::string::npos) << Line;
            EXPECT_NE(Line.find("\"seconds\": "), std::string::npos) << Line;
            if (!bBroken)
            {
                EXPECT_NE(Line.find("\"error\": null"), std::string::npos) << Line;
            }
            if (bBroken)
            {
                // The reason is the one line's, after "pixmill: <input>: ".
                const std::string Reason =
                    SplitLines(Result.Stderr)
                        .at(0)
                        .substr(SplitLines(Result.Stderr).at(0).find(": ", std::string("pixmill: ").size()) + 2);
                EXPECT_NE(Line.find("\"error\": \"" + Reason + "\""), std::string::npos) << Line << "\n" << Reason;
            }
        }
        EXPECT_EQ(NumFailed, 1);
    }
}

TEST_F(ToolBatchJobsTest, RefusesAJobCountItCannotTake)
{
    for (const char* Jobs : {"0", "257", "-1", "many"})
    {
        ExpectOneProblemLine(ConvertAll({WriteInput(0), WriteInput(1)}, "refused", {"-j", Jobs}), "convert",
                             std::string("invalid job count '") + Jobs + "'");
    }
}
} // namespace
} // namespace PixmillToolTest
