// resize and convert --mips keep non-negative light within its range: oiiotool's half-float
// squares of 0 and 6 (Tests/Data/Tool/Containers/make-fixtures.sh) rang under the default
// filters to -0.14 and 6.14 at mip 1; --no-clamp still gives the filter's own values.
#include "DdsBytes.h"
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
class ToolRingingTest : public FToolTest
{
};

// The half floats of a DDS file's data (RGBA16F, no other format asked) outside [0, 6]: for
// non-negative halves the bit patterns order as the values do (6.0 is 0x4600).
int CountOutside(const std::vector<uint8_t>& Data, size_t Begin, size_t End)
{
    int Outside = 0;
    for (size_t Offset = Begin; Offset + 8 <= End; Offset += 8)
    {
        for (size_t Channel = 0; Channel < 3; ++Channel)
        {
            const uint16_t Half = ReadU16(Data, Offset + Channel * 2);
            Outside += (Half & 0x8000) != 0 && Half != 0x8000 ? 1 : Half > 0x4600 ? 1 : 0;
        }
    }
    return Outside;
}

TEST_F(ToolRingingTest, DefaultFiltersKeepTheSourceRange)
{
    const std::string Input = std::string(PIXMILL_TEST_DATA_DIR) + "/Tool/Containers/checker-hdr.exr";
    struct
    {
        const char* Name;
        std::vector<std::string> Arguments; // IN and OUT go after the command
        size_t Begin, End;                  // the bytes of the data looked at: mip 1, or the resized image
    } const Rows[] = {
        {"mips kaiser", {"convert", "--mips", "all"}, 32 * 32 * 8, (32 * 32 + 16 * 16) * 8},
        {"mips lanczos3", {"convert", "--mips", "2", "--mip-filter", "lanczos3"}, 32 * 32 * 8, (32 * 32 + 16 * 16) * 8},
        {"resize mitchell", {"resize", "--size", "20x20"}, 0, 20 * 20 * 8},
        {"resize catmull-rom", {"resize", "--size", "48x48", "--filter", "catmull-rom"}, 0, 48 * 48 * 8},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        for (const bool bClamp : {true, false})
        {
            std::vector<std::string> Arguments = Row.Arguments;
            Arguments.insert(Arguments.begin() + 1, {Input, Scratch("out.dds")});
            if (!bClamp)
            {
                Arguments.push_back("--no-clamp");
            }
            const FRunResult Run = RunTool(Arguments);
            ASSERT_EQ(Run.ExitCode, 0) << Run.Stderr;
            FParsedDDS Parsed;
            ASSERT_TRUE(ParseDDS(ReadFileBytes(Scratch("out.dds")), Parsed));
            ASSERT_GE(Parsed.Data.size(), Row.End);
            const int Outside = CountOutside(Parsed.Data, Row.Begin, Row.End);
            if (bClamp)
            {
                EXPECT_EQ(Outside, 0);
            }
            else
            {
                EXPECT_GT(Outside, 0) << "the filter does not ring here: the test shows nothing";
            }
        }
    }
}

TEST_F(ToolRingingTest, HelpAndNotes)
{
    for (const char* Command : {"resize", "convert"})
    {
        EXPECT_NE(RunTool({Command, "--help"}).Stdout.find("  --no-clamp "), std::string::npos) << Command;
    }
    const std::string Input = std::string(PIXMILL_TEST_DATA_DIR) + "/Tool/Containers/checker-hdr.exr";
    const FRunResult NoMips = RunTool({"convert", Input, Scratch("out.dds"), "--no-clamp"});
    EXPECT_EQ(NoMips.ExitCode, 1);
    EXPECT_NE(NoMips.Stderr.find("--no-clamp needs --mips"), std::string::npos) << NoMips.Stderr;
    const FRunResult Bilinear =
        RunTool({"resize", Input, Scratch("out.dds"), "--size", "8x8", "--filter", "bilinear", "--no-clamp"});
    EXPECT_EQ(Bilinear.ExitCode, 0) << Bilinear.Stderr;
    EXPECT_EQ(Bilinear.Stderr, "pixmill: note: resize: --no-clamp does not apply to the bilinear filter, which never "
                               "leaves the source's range\n");
}
} // namespace
} // namespace PixmillToolTest
