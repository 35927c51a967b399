// Help texts and usage mistakes: exit status 0 for help, 2 for a command line that makes no sense.
#include "ToolRunner.h"

namespace PixmillToolTest
{
namespace
{
// Rows fill these fields by position, so the order of the fields and the order of values in
// UsageCases have to change together. Each row stands for one run of the tool and ties an exit
// status to what the two output streams may hold.
struct FUsageCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores; GoogleTest rejects other names.
    const char* Name;
    // One element per word, with no program name in front. An empty list runs the tool with no
    // words at all, as the NoArguments row does.
    std::vector<std::string> Arguments;
    // Expected status: 0 for help and version, 2 for a command line that is refused, and 1 in the
    // last row, whose words are accepted as usage but whose run still fails.
    int ExitCode;
    // Must not be null, because the test reads its first character to tell an empty part from a
    // filled one. The same holds for StderrPart.
    const char* StdoutPart; // expected inside standard output; empty: standard output is empty
    const char* StderrPart; // expected inside standard error; empty: standard error is empty
};

// Name, arguments, exit status, part of standard output, part of standard error.
const FUsageCase UsageCases[] = {
    {"NoArguments", {}, 2, "Usage: pixmill COMMAND", ""},
    {"ToolHelp", {"--help"}, 0, "Commands:\n  info", ""},
    {"HelpCommand", {"help", "resize"}, 0, "Usage: pixmill resize", ""},
    {"Version", {"--version"}, 0, "pixmill ", ""},
    {"InfoHelp", {"info", "--help"}, 0, "Usage: pixmill info FILE... [--json]", ""},
    {"ConvertHelp", {"convert", "-h"}, 0, "--header H", ""},
    {"ResizeHelp", {"resize", "--help"}, 0, "--size WxH", ""},
    {"StatsHelp", {"stats", "--help"}, 0, "Usage: pixmill stats", ""},
    {"PreviewHelp", {"preview", "--help"}, 0, "--cross", ""},
    {"HelpWinsOverMissingOperands", {"convert", "--help", "--format", "nonsense"}, 0, "Usage: pixmill convert", ""},
    {"UnknownCommand", {"frobnicate"}, 2, "", "pixmill: unknown command 'frobnicate'\nTry 'pixmill --help'."},
    {"UnknownToolOption", {"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
    {"InfoWithoutFile", {"info"}, 2, "", "pixmill info: missing file operand\nTry 'pixmill info --help'."},
    {"UnknownOption", {"info", "--colour", "a.dds"}, 2, "", "pixmill info: unknown option '--colour'"},
    {"SwitchWithValue", {"info", "--json=yes", "a.dds"}, 2, "", "option '--json' takes no value"},
    {"MissingOptionValue", {"convert", "a.dds", "b.dds", "--format"}, 2, "", "option '--format' needs a value (RAW)"},
    {"OptionTwice",
     {"convert", "a.dds", "b.dds", "--format", "G8", "--format=G16"},
     2,
     "",
     "option '--format' given twice"},
    {"ConvertWithoutOutput", {"convert", "a.dds"}, 2, "", "missing output file operand"},
    {"ConvertThreeOperands", {"convert", "a.dds", "b.dds", "c.dds"}, 2, "", "several inputs need --output-dir DIR"},
    {"ResizeWithoutSize", {"resize", "a.dds", "b.dds"}, 2, "", "pixmill resize: missing --size WxH"},
    {"PreviewWithoutOutput", {"preview", "a.dds"}, 2, "", "pixmill preview: missing file operand after 'a.dds'"},
    {"PreviewExtraOperand", {"preview", "a.dds", "a.png", "b.png"}, 2, "", "unexpected operand 'b.png'"},
    // Standard input is read once: a second '-' would find it used up.
    {"CompareStandardInputTwice",
     {"compare", "-", "-"},
     2,
     "",
     "pixmill compare: '-' (standard input) can be given as one input only\nTry 'pixmill compare --help'."},
    {"AssembleStandardInputTwice",
     {"assemble", "--array", "-", "a.png", "-", "--output", "x.dds"},
     2,
     "",
     "pixmill assemble: '-' (standard input) can be given as one input only"},
    {"StatsStandardInputTwice", {"stats", "-", "-"}, 2, "", "'-' (standard input) can be given as one input only"},
    // The heat map would be mixed into the figures printed on standard output.
    {"CompareDiffToStandardOutput",
     {"compare", "a.png", "b.png", "--diff", "-"},
     2,
     "",
     "pixmill: compare: --diff cannot write to standard output, which carries the figures"},
    {"CompareDiffToDevStdout",
     {"compare", "a.png", "b.png", "--diff", "/dev/stdout"},
     2,
     "",
     "pixmill: compare: --diff cannot write to standard output, which carries the figures"},
    {"ConvertStandardInputToStandardOutput", {"convert", "-", "-", "--to", "png"}, 1, "", "standard input"},
};

// Carries no state of its own: the row reached through GetParam is all that a test needs, and each
// row becomes a separate test that can be run alone.
class UsageTest : public ::testing::TestWithParam<FUsageCase>
{
};

// Runs the tool once and checks three things: the exit status, then each stream. An empty part is
// the strict case and a filled part the loose one. NoArguments, for example, wants status 2, the
// usage text somewhere on standard output, and not one byte on standard error.
TEST_P(UsageTest, ExitStatusAndMessages)
{
    const FUsageCase& Case = GetParam();
    const FRunResult Result = RunTool(Case.Arguments);
    // Standard error is added to the failure message because it usually says why the tool left
    // with another status.
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Stderr;
    // A first character of 0 means an empty string. It needs its own branch because searching for
    // an empty string succeeds in any text, so find alone would accept unwanted output.
    if (*Case.StdoutPart == 0)
    {
        EXPECT_EQ(Result.Stdout, "");
    }
    else
    {
        // Only a part is searched for, so the rest of a help text can be reworded freely. A part
        // that spans a line break also fixes the order: "Commands:\n  info" holds only while info
        // is the first command listed under the heading.
        EXPECT_NE(Result.Stdout.find(Case.StdoutPart), std::string::npos) << Result.Stdout;
    }
    // Same rule for standard error. Parts such as the one for UnknownCommand run across a line
    // break, which ties the "Try ..." hint to the line directly after the message.
    if (*Case.StderrPart == 0)
    {
        EXPECT_EQ(Result.Stderr, "");
    }
    else
    {
        EXPECT_NE(Result.Stderr.find(Case.StderrPart), std::string::npos) << Result.Stderr;
    }
}

// The last argument replaces GoogleTest's running index with the row's name, giving names like
// Tool/UsageTest.ExitStatusAndMessages/NoArguments that stay the same when rows are inserted or
// moved.
INSTANTIATE_TEST_SUITE_P(Tool, UsageTest, ::testing::ValuesIn(UsageCases),
                         [](const ::testing::TestParamInfo<FUsageCase>& Info) { return std::string(Info.param.Name); });

// Names a person may mistype get exit status 1 and a line naming what was wrong, before any
// file is read.
TEST(ToolValues, UnknownNamesAreInputProblems)
{
    // Line holds the complete message without its line end, not a part of it as in FUsageCase.
    struct FValueCase
    {
        std::vector<std::string> Arguments;
        const char* Line;
    };
    // The test never creates in.dds, so a tool that opened its input first would report another
    // problem and fail the comparison. Several mistakes are tried with both convert and resize,
    // since the list of choices differs: only convert mentions BGRE8. The messages repeat the name
    // as typed, so 'bc3_unorm' stays in lower case while the format it stands for is printed as
    // BC3_UNORM.
    const FValueCase Cases[] = {
        // BGRE8 is offered only where it can be written.
        {{"convert", "in.dds", "out.dds", "--format", "RGB8"},
         "pixmill: convert: unknown format 'RGB8'; choose one of G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, "
         "R16F, R32F (BGRE8 too, for Radiance HDR files only)"},
        {{"resize", "in.dds", "out.dds", "--size", "4x4", "--format", "RGB8"},
         "pixmill: resize: unknown format 'RGB8'; choose one of G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, "
         "R16F, R32F"},
        // A DXGI name is known, decoded and not written: "unknown format" sent people looking.
        {{"convert", "in.dds", "out.dds", "--format", "BC7"},
         "pixmill: convert: 'BC7' is DXGI format BC7_UNORM (98), which pixmill reads and decodes but --format "
         "does not write; choose one of G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, R16F, R32F (BGRE8 too, for "
         "Radiance HDR files only)"},
        {{"resize", "in.dds", "out.dds", "--size", "4x4", "--format", "DXT1"},
         "pixmill: resize: 'DXT1' is DXGI format BC1_UNORM (71), which pixmill reads and decodes but --format "
         "does not write; choose one of G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, R16F, R32F"},
        {{"resize", "in.dds", "out.dds", "--size", "4x4", "--format", "bc3_unorm"},
         "pixmill: resize: 'bc3_unorm' is DXGI format BC3_UNORM (77), which pixmill reads and decodes but "
         "--format does not write; choose one of G8, BGRA8, RGBA16, RGBA16F, RGBA32F, G16, R16F, R32F"},
        {{"convert", "in.dds", "out.dds", "--gamma", "2.2"},
         "pixmill: convert: unknown gamma space '2.2'; choose one of Linear, sRGB, Pow22"},
        {{"convert", "in.dds", "out.dds", "--header", "dx11"},
         "pixmill: convert: unknown header variant 'dx11'; choose one of auto, d3d9, d3d10, legacy"},
        {{"resize", "in.dds", "out.dds", "--size", "0x4"},
         "pixmill: resize: invalid size '0x4'; give WxH with each side from 1 to 1048575"},
        {{"resize", "in.dds", "out.dds", "--size", "64"},
         "pixmill: resize: invalid size '64'; give WxH with each side from 1 to 1048575"},
        {{"preview", "in.dds", "out.png", "--mip", "-1"},
         "pixmill: preview: invalid --mip '-1'; give a whole number from 0"},
    };
    // All rows share one test, and the EXPECT macros do not stop it, so one run reports every row
    // that fails.
    for (const FValueCase& Case : Cases)
    {
        const FRunResult Result = RunTool(Case.Arguments);
        // The expected line is printed to identify the row, because the test name cannot.
        EXPECT_EQ(Result.ExitCode, 1) << Case.Line;
        // Compared as a whole with a single line end, so a second line, such as the "Try ..." hint
        // that usage mistakes get, would fail here.
        EXPECT_EQ(Result.Stderr, std::string(Case.Line) + "\n");
        EXPECT_EQ(Result.Stdout, "");
    }
}
} // namespace
} // namespace PixmillToolTest
