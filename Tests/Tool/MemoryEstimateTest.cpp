// Work is judged against the memory budget before anything large is allocated: refused with
// one line naming the estimate and the budget, and the estimate is close to the peak measured.
#include "DdsBytes.h"
#include "HostFixture.h"
#include "ToolRunner.h"

#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t RGBA32F = 2;
constexpr uint32_t RGBA16F = 10;
constexpr uint32_t BGRA8 = 87;
constexpr uint32_t BGRA8SRGB = 91;

class ToolMemoryTest : public FToolTest
{
};

// convert Gradient.dds (21992 bytes: 148 of headers, 64 x 64 BGRA8 sRGB with 7 mips, 5461
// pixels) to RGBA32F: the input, and the buffer that mip 0 is converted into, 16 x 4096 bytes
// (the output file goes out through write(2)); BGRA8 to RGBA32F is one pass, without a
// temporary. 87528 bytes, 85.4 KiB.
TEST_F(ToolMemoryTest, WorkBeyondTheBudgetIsRefusedWithOneLine)
{
    const std::string Input = SamplePath("Gradient.dds");
    ExpectOneProblemLine(
        RunTool({"convert", Input, Scratch("out.dds"), "--format", "RGBA32F", "--max-memory", "80K"}), Input,
        "needs about 85.4 KiB of memory, more than the budget of 80.0 KiB; --max-memory SIZE allows more");
    const FRunResult Fits =
        RunTool({"convert", Input, Scratch("out.dds"), "--format", "RGBA32F", "--max-memory", "86K"});
    EXPECT_EQ(Fits.ExitCode, 0) << Fits.Stderr;
    ASSERT_EQ(unlink(Scratch("out.dds").c_str()), 0);
    // 100000 x 100000 is refused by the default budget, a share of the machine's memory, before
    // anything of that size is allocated.
    ExpectOneProblemLine(RunTool({"resize", Input, Scratch("out.dds"), "--size", "100000x100000"}), Input,
                         "of memory, more than the budget of ");
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{});

    for (const char* Value : {"", "0", "lots", "-1G", "1.5"})
    {
        SCOPED_TRACE(Value);
        const FRunResult Bad = RunTool({"info", Input, "--max-memory", Value});
        EXPECT_EQ(Bad.ExitCode, 2);
        EXPECT_NE(Bad.Stderr.find("invalid --max-memory"), std::string::npos) << Bad.Stderr;
    }
}

// The "peak N" line that /usr/bin/time -f "peak %M" adds, in KiB.
double PeakKiB(const std::string& Stderr)
{
    const size_t Found = Stderr.rfind("peak ");
    EXPECT_NE(Found, std::string::npos) << Stderr;
    return Found == std::string::npos ? 0.0 : std::strtod(Stderr.c_str() + Found + 5, nullptr);
}

// An image file's header is judged as a DDS file's is: an EXR output or a preview of a 4096 x 4096
// grey PNG holds its 16 MiB decode and a converted image many times that. Only the decode was
// weighed, and a 995 KB PNG under --max-memory 1G peaked at 5 GB.
TEST_F(ToolMemoryTest, ImageFileWorkCountsItsWorkingImages)
{
    std::vector<uint8_t> Pixels(size_t(4096) * 4096);
    for (size_t Index = 0; Index < Pixels.size(); ++Index)
    {
        Pixels[Index] = uint8_t(Index % 4096 / 16);
    }
    spng_ctx* Encoder = spng_ctx_new(SPNG_CTX_ENCODER);
    ASSERT_NE(Encoder, nullptr);
    spng_set_option(Encoder, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr Ihdr = {};
    Ihdr.width = Ihdr.height = 4096;
    Ihdr.bit_depth = 8;
    Ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    size_t Size = 0;
    int Error = spng_set_ihdr(Encoder, &Ihdr);
    Error =
        Error ? Error : spng_encode_image(Encoder, Pixels.data(), Pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    void* Png = Error ? nullptr : spng_get_png_buffer(Encoder, &Size, &Error);
    spng_ctx_free(Encoder);
    ASSERT_NE(Png, nullptr) << spng_strerror(Error);
    const std::string Input =
        WriteScratch("smooth.png", std::vector<uint8_t>(static_cast<uint8_t*>(Png), static_cast<uint8_t*>(Png) + Size));
    std::free(Png);
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"convert", Input, Scratch("out.exr")}, {"preview", Input, Scratch("out.png")}})
    {
        SCOPED_TRACE(Arguments[0]);
        std::vector<std::string> Limited = Arguments;
        Limited.insert(Limited.end(), {"--max-memory", "200M"});
        ExpectOneProblemLine(RunTool(Limited), Input,
                             "of memory, more than the budget of 200.0 MiB; --max-memory SIZE allows more");
    }
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{"smooth.png"});
}

// 148 bytes claiming a 1D array of 1048575 elements of 20 mips: refused from the header's
// arithmetic before a record is made for each of its 21 million images (which took 988 MB).
TEST_F(ToolMemoryTest, ImageClaimsAreCheckedBeforeTheirRecords)
{
    if (access("/usr/bin/time", X_OK) != 0)
    {
        GTEST_SKIP() << "/usr/bin/time is not installed";
    }
    FDdsHeader Header = ExtensionHeader(61, 1048575, 1, 20, 1048575); // R8_UNORM
    Header.ResourceDimension = 2;
    const std::string Input = WriteScratch("array.dds", BuildDDS(Header, {}));
    for (const char* Command : {"info", "stats"})
    {
        SCOPED_TRACE(Command);
        const FRunResult Run = RunProgram("/usr/bin/time", {"-f", "peak %M", PIXMILL_TOOL, Command, Input});
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Stderr.rfind("pixmill: " + Input + ": the file is truncated (TruncatedData)", 0), 0u)
            << Run.Stderr;
        EXPECT_LT(PeakKiB(Run.Stderr), 64.0 * 1024) << Run.Stderr;
    }
}

// Under an address-space limit (prlimit --as) the default budget is what the limit leaves, so
// work that cannot fit is refused with the estimate, the budget and the remedy; it used to start
// and end on an allocation failure (exit 134). A machine with few cores may fit the work: then
// it succeeds. --mips of an image file and stats tell their estimates with --verbose.
TEST_F(ToolMemoryTest, AddressSpaceLimitAndVerboseEstimates)
{
    if (PIXMILL_TEST_SANITIZED)
    {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    }
    const std::string Input = Scratch("big.png");
    const FRunResult Made =
        RunTool({"resize", SamplePath("Albedo.png"), Input, "--size", "2048x2048", "--filter", "box", "--quiet"});
    ASSERT_EQ(Made.ExitCode, 0) << Made.Stderr;
    const FRunResult Limited = RunProgram(
        "/usr/bin/prlimit", {"--as=157286400", PIXMILL_TOOL, "convert", Input, Scratch("out.dds"), "--mips", "all"});
    if (Limited.ExitCode != 0)
    {
        ExpectOneProblemLine(Limited, Input, "of memory, more than the budget of ");
        EXPECT_NE(Limited.Stderr.find("; --max-memory SIZE allows more"), std::string::npos);
    }
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"convert", Input, Scratch("out.dds"), "--mips", "all", "--verbose"},
          std::vector<std::string>{"stats", Input, "--verbose"}})
    {
        SCOPED_TRACE(Arguments[0]);
        const FRunResult Run = RunTool(Arguments);
        ASSERT_EQ(Run.ExitCode, 0) << Run.Stderr;
        size_t NumEstimates = 0;
        for (const std::string& Line : SplitLines(Run.Stderr))
        {
            NumEstimates += Line.rfind("pixmill: note: " + Input + ": estimated peak memory ", 0) == 0 ? 1 : 0;
        }
        // The header's, before the decode, then the chain's or the statistics' beside the decoded
        // image.
        EXPECT_EQ(NumEstimates, 2u) << Run.Stderr;
    }
}

struct FPeakCase
{
    const char* Name;
    uint32_t Format;
    uint32_t Size;
    uint32_t NumMips;
    uint32_t BytesPerPixel;
    std::vector<std::string> Arguments; // after the command word and the input; "OUT" is the output
};

// Shapes chosen so that each part of an estimate matters: a two-pass conversion's float
// temporary, a mip chain, a resize's float result, statistics that hold no float image of the
// input's size.
const FPeakCase GPeakCases[] = {
    {"ConvertTwoPass", BGRA8SRGB, 2048, 1, 4, {"convert", "OUT", "--format", "RGBA16F"}},
    {"ConvertMipChain", RGBA32F, 1024, 11, 16, {"convert", "OUT", "--format", "BGRA8"}},
    {"ResizeUp", BGRA8, 1024, 1, 4, {"resize", "OUT", "--size", "2048x2048", "--format", "RGBA32F"}},
    {"Stats", RGBA16F, 2048, 1, 8, {"stats"}},
};

class ToolMemoryPeakTest : public ToolMemoryTest, public ::testing::WithParamInterface<FPeakCase>
{
};

// The estimate (printed with --verbose) against the peak resident set of the run, less that of
// the same program reading only the headers: within 25%. The peaks come from /usr/bin/time,
// whose child is forked from a small process: a child spawned from this test would inherit the
// test's own high-water mark across exec.
TEST_P(ToolMemoryPeakTest, EstimateIsWithinAQuarterOfTheMeasuredPeak)
{
    if (PIXMILL_TEST_SANITIZED)
    {
        GTEST_SKIP() << "a sanitizer's shadow memory is part of the peak";
    }
    if (access("/usr/bin/time", X_OK) != 0)
    {
        GTEST_SKIP() << "/usr/bin/time is not installed";
    }
    const FPeakCase& Case = GetParam();
    size_t NumBytes = 0;
    for (uint32_t Mip = 0; Mip < Case.NumMips; ++Mip)
    {
        const size_t Side = std::max<size_t>(1, Case.Size >> Mip);
        NumBytes += Side * Side * Case.BytesPerPixel;
    }
    const std::string Input =
        WriteScratch("in.dds", BuildDDS(ExtensionHeader(Case.Format, Case.Size, Case.Size, Case.NumMips),
                                        std::vector<uint8_t>(NumBytes, 0x3C)));

    std::vector<std::string> Arguments = {"-f", "peak %M", PIXMILL_TOOL, Case.Arguments[0], Input};
    for (size_t Index = 1; Index < Case.Arguments.size(); ++Index)
    {
        Arguments.push_back(Case.Arguments[Index] == "OUT" ? Scratch("out.dds") : Case.Arguments[Index]);
    }
    Arguments.push_back("--verbose");
    const FRunResult Run = RunProgram("/usr/bin/time", Arguments);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Stderr;
    const std::string Marker = "estimated peak memory ";
    const size_t Found = Run.Stderr.find(Marker);
    ASSERT_NE(Found, std::string::npos) << Run.Stderr;
    const double Estimate = std::strtod(Run.Stderr.c_str() + Found + Marker.size(), nullptr);

    const FRunResult Baseline = RunProgram("/usr/bin/time", {"-f", "peak %M", PIXMILL_TOOL, "info", Input});
    ASSERT_EQ(Baseline.ExitCode, 0);
    const double Measured = (PeakKiB(Run.Stderr) - PeakKiB(Baseline.Stderr)) * 1024.0;
    std::printf("%s: estimate %.1f MiB, measured %.1f MiB\n", Case.Name, Estimate / 1048576.0, Measured / 1048576.0);
    EXPECT_GE(Measured, Estimate * 0.75);
    EXPECT_LE(Measured, Estimate * 1.25);
}

INSTANTIATE_TEST_SUITE_P(Table, ToolMemoryPeakTest, ::testing::ValuesIn(GPeakCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace
} // namespace PixmillToolTest
