// Inputs are read no further than the command needs: the headers for info, then exactly the
// bytes the headers describe; pipes and standard input stop there too, and a named pipe without
// a writer says what it waits for and can be given up on.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t BGRA8Unorm = 87;
constexpr uint32_t RGBA32F = 2;
const FLegacyPixelFormat BGRA8Masks = LegacyMasks(0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);

class ToolBoundedInputTest : public FToolTest
{
protected:
    // Runs Shell with $P set to the tool and the scratch directory as working directory.
    FRunResult RunShell(const std::string& Shell) const
    {
        return RunProgram("/bin/sh", {"-c", "cd \"$1\" || exit 99\n" + Shell, "sh", ScratchDir});
    }
    static std::string Tool() { return std::string("'") + PIXMILL_TOOL + "'"; }
};

struct FPipeCase
{
    const char* Name;
    bool bExtensionHeader;
    const char* Command; // what runs on standard input; its output goes to /dev/null
    size_t NumConsumed;  // bytes the tool may take from the pipe
};

// A 4 x 4 BGRA8 file (64 pixel bytes) followed by 1000 bytes that belong to someone else.
// Legacy header 128 bytes, extension header 148.
const FPipeCase GPipeCases[] = {
    {"InfoLegacy", false, "info -", 128},
    {"InfoExtension", true, "info -", 148},
    {"StatsLegacy", false, "stats -", 128 + 64},
    {"StatsExtension", true, "stats -", 148 + 64},
    {"Convert", true, "convert - out.dds --format RGBA16F", 148 + 64},
    {"Resize", true, "resize - out.dds --size 2x2", 148 + 64},
};

class ToolPipeInputTest : public ToolBoundedInputTest, public ::testing::WithParamInterface<FPipeCase>
{
};

TEST_P(ToolPipeInputTest, TakesOnlyTheBytesTheHeadersDescribe)
{
    const FPipeCase& Case = GetParam();
    const FDdsHeader Header =
        Case.bExtensionHeader ? ExtensionHeader(BGRA8Unorm, 4, 4, 1) : LegacyHeader(4, 4, 1, BGRA8Masks);
    std::vector<uint8_t> Bytes = BuildDDS(Header, std::vector<uint8_t>(64, 0x80));
    const size_t FileSize = Bytes.size();
    Bytes.resize(FileSize + 1000, 0x55);
    WriteScratch("in.bin", Bytes);
    // The tool and wc share the pipe: wc counts what the tool left in it.
    const FRunResult Result =
        RunShell("cat in.bin | { " + Tool() + " " + Case.Command + " >/dev/null || echo failed; wc -c; }");
    EXPECT_EQ(Result.Stderr, "");
    EXPECT_EQ(Result.Stdout, std::to_string(Bytes.size() - Case.NumConsumed) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ToolPipeInputTest, ::testing::ValuesIn(GPipeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A file far larger than its headers describe is read only as far as they go: a 6 GiB sparse
// file with a 4 x 4 image, and /dev/zero, which never ends.
TEST_F(ToolBoundedInputTest, EndlessAndHugeInputsAreNotReadWhole)
{
    const std::string Sparse =
        WriteScratch("sparse.dds", BuildDDS(ExtensionHeader(BGRA8Unorm, 4, 4, 1), std::vector<uint8_t>(64, 0xFF)));
    ASSERT_EQ(truncate(Sparse.c_str(), 6ll << 30), 0);
    FRunResult Info = RunTool({"info", Sparse});
    EXPECT_EQ(Info.ExitCode, 0) << Info.Stderr;
    EXPECT_NE(Info.Stdout.find("Pixel data:  64 bytes"), std::string::npos) << Info.Stdout;
    FRunResult Stats = RunTool({"stats", Sparse});
    EXPECT_EQ(Stats.ExitCode, 0) << Stats.Stderr;
    // Neither holds more than a few MiB: the file is never read past its pixels.
    EXPECT_LT(Info.PeakResidentKiB, 64 * 1024);
    EXPECT_LT(Stats.PeakResidentKiB, 64 * 1024);

    for (const char* Command : {"info", "stats"})
    {
        ExpectOneProblemLine(RunTool({Command, "/dev/zero"}), "/dev/zero", "not a DDS file (NotADDS)");
    }
}

// Headers that claim far more than the input holds are refused before anything that large is
// allocated or read: a regular file by its size, a pipe by its length once it ends, and a claim
// beyond the memory budget by the estimate.
TEST_F(ToolBoundedInputTest, ClaimsBeyondTheInputAreRefusedCheaply)
{
    // 8192 x 8192 RGBA32F is 1 GiB of pixels; 100 bytes follow the headers.
    const std::string Large =
        WriteScratch("large.dds", BuildDDS(ExtensionHeader(RGBA32F, 8192, 8192, 1), std::vector<uint8_t>(100)));
    const FRunResult File = RunTool({"stats", Large});
    ExpectOneProblemLine(File, Large, "the file is truncated (TruncatedData): Error reading texture data.");
    EXPECT_LT(File.PeakResidentKiB, 64 * 1024);

    const FRunResult Pipe = RunShell("cat large.dds | " + Tool() + " stats - --max-memory 3G");
    ExpectOneProblemLine(Pipe, "standard input", "the file is truncated (TruncatedData): Error reading texture data.");
    EXPECT_LT(Pipe.PeakResidentKiB, 64 * 1024);

    // 1048575 x 1048575 RGBA32F is 16 TiB, held once by stats (the minimum and maximum scan float
    // input in place): 16 x (2^20 - 1)^2 bytes, 15.99998 TiB shown rounded down.
    WriteScratch("huge.dds", BuildDDS(ExtensionHeader(RGBA32F, 1048575, 1048575, 1), std::vector<uint8_t>(100)));
    const FRunResult Huge = RunShell("cat huge.dds | " + Tool() + " stats - --max-memory 1G");
    ExpectOneProblemLine(Huge, "standard input", "needs about 15.9 TiB of memory, more than the budget of 1.0 GiB");
}

// mkfifo f; pixmill info f: a pipe without a writer. On a terminal the tool says what it waits
// for; --timeout gives up with one line; a writer that comes is read.
TEST_F(ToolBoundedInputTest, NamedPipeWithoutWriter)
{
    const std::string Fifo = Scratch("f.dds");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);

    const FRunResult Piped = RunTool({"info", Fifo, "--timeout", "0.2"});
    ExpectOneProblemLine(Piped, Fifo, "cannot read: nothing arrived on the pipe within 0.2 s (--timeout)");

    const FRunResult Terminal = RunTool({"info", Fifo, "--timeout", "0.2"}, EStderrKind::Terminal);
    EXPECT_EQ(Terminal.ExitCode, 1);
    std::vector<std::string> Lines = SplitLines(Terminal.Stderr);
    ASSERT_EQ(Lines.size(), 2u) << Terminal.Stderr;
    for (std::string& Line : Lines)
    {
        Line.erase(Line.find_last_not_of('\r') + 1); // the terminal ends lines with CR LF
    }
    EXPECT_EQ(Lines[0], "pixmill: note: " + Fifo + ": waiting for a writer to send data on this pipe");
    EXPECT_EQ(Lines[1], "pixmill: " + Fifo + ": cannot read: nothing arrived on the pipe within 0.2 s (--timeout)");

    WriteScratch("in.dds", BuildDDS(ExtensionHeader(BGRA8Unorm, 4, 4, 1), std::vector<uint8_t>(64)));
    const FRunResult Written = RunShell("{ sleep 0.1; cat in.dds > f.dds; } & " + Tool() + " info f.dds; wait");
    EXPECT_EQ(Written.ExitCode, 0) << Written.Stderr;
    EXPECT_NE(Written.Stdout.find("B8G8R8A8_UNORM (87)"), std::string::npos) << Written.Stdout;
}

TEST(ToolTimeoutOption, RefusesWhatIsNotSeconds)
{
    for (const char* Value : {"", "x", "-1", "1.2.3", "100000"})
    {
        SCOPED_TRACE(Value);
        const FRunResult Result = RunTool({"info", "-", "--timeout", Value});
        EXPECT_EQ(Result.ExitCode, 2);
        EXPECT_NE(Result.Stderr.find("invalid --timeout"), std::string::npos) << Result.Stderr;
    }
}
} // namespace
} // namespace PixmillToolTest
