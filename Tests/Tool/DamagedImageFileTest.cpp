// Damaged image files other than DDS: every command refuses them with one line that names the
// damage, including info, which reads no further than the headers.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
std::vector<uint8_t> AlbedoPng()
{
    return ReadFileBytes(SamplePath("Albedo.png"));
}

struct FDamagedFileCase
{
    const char* Name;
    const char* FileName;
    std::vector<uint8_t> (*MakeBytes)();
    const char* Reason; // the end of the one problem line
};

const FDamagedFileCase GDamagedFileCases[] = {
    // The IHDR chunk's CRC (its last byte at offset 32) no longer matches.
    {"PngHeaderChecksum", "checksum.png",
     [] {
         std::vector<uint8_t> Bytes = AlbedoPng();
         Bytes[32] ^= 1;
         return Bytes;
     },
     "PNG: invalid chunk checksum"},
    // The signature and the whole IHDR chunk, then nothing.
    {"PngEndsAfterHeader", "cut.png",
     [] {
         std::vector<uint8_t> Bytes = AlbedoPng();
         Bytes.resize(33);
         return Bytes;
     },
     "PNG: end of stream"},
    // Start and end of image with no frame between them.
    {"JpegWithoutFrame", "empty.jpg",
     [] {
         return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xD9};
     },
     "JPEG: no frame header: the file ends before the image's size"},
    // A JFIF marker segment, then the end of the file.
    {"JpegEndsAfterJfif", "cut.jpg",
     [] {
         return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                                     0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
     },
     "JPEG: no frame header: the file ends before the image's size"},
};

class ToolDamagedImageFileTest : public FToolTest, public ::testing::WithParamInterface<FDamagedFileCase>
{
};

TEST_P(ToolDamagedImageFileTest, EveryCommandNamesTheDamage)
{
    const FDamagedFileCase& Case = GetParam();
    const std::string Path = WriteScratch(Case.FileName, Case.MakeBytes());
    const std::string Output = Scratch("out.dds");
    for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"info", Path},
                                                      {"stats", Path},
                                                      {"convert", Path, Output},
                                                      {"convert", Path, Output, "--mips", "all"},
                                                      {"resize", Path, Output, "--size", "2x2"},
                                                      {"preview", Path, Scratch("out.png")},
                                                      {"assemble", "--array", Path, "--output", Output}})
    {
        SCOPED_TRACE(Arguments[0] + " " + Arguments[1]);
        const FRunResult Result = RunTool(Arguments);
        ExpectOneProblemLine(Result, Path, Case.Reason);
        EXPECT_EQ(Result.Stderr, "pixmill: " + Path + ": " + Case.Reason + "\n");
    }
    const FRunResult Compare = RunTool({"compare", Path, SamplePath("Albedo.png")});
    EXPECT_EQ(Compare.ExitCode, 2);
    EXPECT_EQ(Compare.Stderr, "pixmill: " + Path + ": " + Case.Reason + "\n");
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{Case.FileName});
}

// A Radiance header claiming 100000 x 100000 pixels over no pixel data: refused from the data's
// size, before 40 GB are asked of the allocator, however large the budget.
class ToolDamagedHdrTest : public FToolTest
{
};

TEST_F(ToolDamagedHdrTest, RowsBeyondTheDataAreRefusedUnallocated)
{
    const std::string Header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 100000 +X 100000\n";
    const std::string Path = WriteScratch("huge.hdr", std::vector<uint8_t>(Header.begin(), Header.end()));
    const std::string Reason = "HDR: truncated pixel data: 100000 scanlines need at least 400000 bytes, the file has 0";
    for (const std::vector<std::string>& Arguments : {std::vector<std::string>{"convert", Path, Scratch("out.dds")},
                                                      {"stats", Path},
                                                      {"preview", Path, Scratch("out.png")}})
    {
        SCOPED_TRACE(Arguments[0]);
        std::vector<std::string> WithBudget = Arguments;
        WithBudget.insert(WithBudget.end(), {"--max-memory", "1T"});
        const FRunResult Result = RunTool(WithBudget);
        ExpectOneProblemLine(Result, Path, Reason);
        EXPECT_EQ(Result.Stderr, "pixmill: " + Path + ": " + Reason + "\n");
    }
    EXPECT_EQ(ListDirectory(ScratchDir), std::vector<std::string>{"huge.hdr"});
}

INSTANTIATE_TEST_SUITE_P(Files, ToolDamagedImageFileTest, ::testing::ValuesIn(GDamagedFileCases),
                         [](const ::testing::TestParamInfo<FDamagedFileCase>& Info) { return Info.param.Name; });
} // namespace
} // namespace PixmillToolTest
