// Where outputs go: pipes, devices, symlinks to them and '-' are written as streams; regular files
// are replaced whole, through symlinks, keeping mode, owner and group, with no temporary left
// behind by a kill and none too long for a name that fits; inputs are not replaced unasked.
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PixmillToolTest
{
namespace
{
constexpr uint32_t RGBA32F = 2;

class ToolOutputTargetTest : public FToolTest
{
protected:
    void SetUp() override
    {
        FToolTest::SetUp();
        Input = WriteScratch("in.dds", ReadFileBytes(SamplePath("Gradient.dds")));
        // What a conversion writes, made into a plain new file.
        const FRunResult Result = RunTool({"convert", Input, Scratch("expected.dds"), "--format", "RGBA16F"});
        ASSERT_EQ(Result.ExitCode, 0) << Result.Stderr;
        Expected = ReadFileBytes(Scratch("expected.dds"));
        ASSERT_GT(Expected.size(), 148u);
    }

    FRunResult Convert(const std::string& Output, const std::vector<std::string>& More = {}) const
    {
        std::vector<std::string> Arguments = {"convert", Input, Output, "--format", "RGBA16F"};
        Arguments.insert(Arguments.end(), More.begin(), More.end());
        return RunTool(Arguments);
    }

    FRunResult RunShell(const std::string& Shell) const
    {
        return RunProgram("/bin/sh", {"-c", "cd \"$1\" || exit 99\n" + Shell, "sh", ScratchDir, PIXMILL_TOOL});
    }

    std::string Input;
    std::vector<uint8_t> Expected;
};

mode_t ModeOf(const std::string& Path, bool bFollow = true)
{
    struct stat Status = {};
    EXPECT_EQ(bFollow ? stat(Path.c_str(), &Status) : lstat(Path.c_str(), &Status), 0) << Path;
    return Status.st_mode;
}

std::string AsText(const std::vector<uint8_t>& Bytes)
{
    return std::string(Bytes.begin(), Bytes.end());
}

// A pipe's reader gets the bytes, and the pipe stays a pipe; standard output gets them through
// '-' and through a symlink to /proc/self/fd/1; a symlink to /dev/null leaves both as they were.
TEST_F(ToolOutputTargetTest, StreamsAreWrittenDirectly)
{
    ASSERT_EQ(mkfifo(Scratch("pipe.dds").c_str(), 0600), 0);
    const FRunResult Piped = RunShell("cat pipe.dds > got.dds & \"$2\" convert in.dds pipe.dds --format RGBA16F; wait");
    EXPECT_EQ(Piped.ExitCode, 0) << Piped.Stderr;
    EXPECT_TRUE(S_ISFIFO(ModeOf(Scratch("pipe.dds"))));
    EXPECT_TRUE(ReadFileBytes(Scratch("got.dds")) == Expected);

    const FRunResult Dash = Convert("-");
    EXPECT_EQ(Dash.ExitCode, 0) << Dash.Stderr;
    EXPECT_TRUE(Dash.Stdout == AsText(Expected)) << Dash.Stdout.size() << " bytes";

    ASSERT_EQ(symlink("/proc/self/fd/1", Scratch("stdout.dds").c_str()), 0);
    const FRunResult Linked = Convert(Scratch("stdout.dds"));
    EXPECT_EQ(Linked.ExitCode, 0) << Linked.Stderr;
    EXPECT_TRUE(Linked.Stdout == AsText(Expected)) << Linked.Stdout.size() << " bytes";
    EXPECT_TRUE(S_ISLNK(ModeOf(Scratch("stdout.dds"), false)));

    ASSERT_EQ(symlink("/dev/null", Scratch("null.dds").c_str()), 0);
    const FRunResult Null = Convert(Scratch("null.dds"));
    EXPECT_EQ(Null.ExitCode, 0) << Null.Stderr;
    EXPECT_TRUE(S_ISLNK(ModeOf(Scratch("null.dds"), false)));
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));

    // A directory is no output at all.
    ASSERT_EQ(mkdir(Scratch("dir.dds").c_str(), 0755), 0);
    ExpectOneProblemLine(Convert(Scratch("dir.dds")), Scratch("dir.dds"), "is a directory");
}

// A symlinked output stays a symlink and its target gets the bytes (a dangling one is created);
// a replaced file keeps its mode, and as root its owner and group.
TEST_F(ToolOutputTargetTest, RegularTargetsKeepLinksModesAndOwners)
{
    ASSERT_EQ(mkdir(Scratch("real").c_str(), 0755), 0);
    WriteScratch("real/target.dds", {'o', 'l', 'd'});
    ASSERT_EQ(symlink("real/target.dds", Scratch("link.dds").c_str()), 0);
    ASSERT_EQ(symlink("real/new.dds", Scratch("dangling.dds").c_str()), 0);
    for (const char* Name : {"link.dds", "dangling.dds"})
    {
        SCOPED_TRACE(Name);
        const FRunResult Result = Convert(Scratch(Name));
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
        EXPECT_TRUE(S_ISLNK(ModeOf(Scratch(Name), false)));
    }
    EXPECT_TRUE(ReadFileBytes(Scratch("real/target.dds")) == Expected);
    EXPECT_TRUE(ReadFileBytes(Scratch("real/new.dds")) == Expected);
    EXPECT_EQ(ListDirectory(Scratch("real")), (std::vector<std::string>{"new.dds", "target.dds"}));

    for (const mode_t Mode : {mode_t(0600), mode_t(0640), mode_t(0444)})
    {
        SCOPED_TRACE(Mode);
        const std::string Output = WriteScratch("private.dds", {'x'});
        ASSERT_EQ(chmod(Output.c_str(), Mode), 0);
        const FRunResult Result = Convert(Output);
        EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
        EXPECT_EQ(ModeOf(Output) & 07777, Mode);
        EXPECT_TRUE(ReadFileBytes(Output) == Expected);
        ASSERT_EQ(unlink(Output.c_str()), 0);
    }

    if (geteuid() != 0)
    {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    const std::string Owned = WriteScratch("owned.dds", {'x'});
    ASSERT_EQ(chown(Owned.c_str(), 12345, 23456), 0);
    EXPECT_EQ(Convert(Owned).ExitCode, 0);
    struct stat Status = {};
    ASSERT_EQ(stat(Owned.c_str(), &Status), 0);
    EXPECT_EQ(Status.st_uid, 12345u);
    EXPECT_EQ(Status.st_gid, 23456u);
}

// Names of 240 to 255 bytes are written, new and replaced, with nothing left beside them.
// An empty name, as an output or an input, is named as one ("pixmill: : cannot replace" said
// nothing), and nothing is written.
TEST_F(ToolOutputTargetTest, EmptyNamesAreNamed)
{
    const std::string Sample = SamplePath("Albedo.png");
    for (const std::vector<std::string>& Arguments :
         {std::vector<std::string>{"convert", Sample, ""}, {"preview", Sample, ""}, {"convert", "", Scratch("o.dds")}})
    {
        const FRunResult Result = RunTool(Arguments);
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_EQ(Result.Stderr.rfind("pixmill: \"\": ", 0), 0u) << Result.Stderr;
        EXPECT_NE(Result.Stderr.find("an empty name names no file\n"), std::string::npos) << Result.Stderr;
    }
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"expected.dds", "in.dds"}));
}

TEST_F(ToolOutputTargetTest, LongNamesFit)
{
    for (const size_t Length : {240u, 250u, 255u})
    {
        SCOPED_TRACE(Length);
        const std::string Name = std::string(Length - 4, 'n') + ".dds";
        for (int Round = 0; Round < 2; ++Round) // new, then replacing
        {
            const FRunResult Result = Convert(Scratch(Name));
            EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
            EXPECT_TRUE(ReadFileBytes(Scratch(Name)) == Expected);
        }
        ASSERT_EQ(unlink(Scratch(Name).c_str()), 0);
    }
    EXPECT_EQ(ListDirectory(ScratchDir), (std::vector<std::string>{"expected.dds", "in.dds"}));
}

// SIGKILL at any moment of a large write leaves either the old output or the complete new one,
// and never a partial temporary. Replacing an existing output needs a name to rename from, which
// the complete file gets just before the rename: a kill between the two leaves that complete
// copy, and nothing less.
TEST_F(ToolOutputTargetTest, KillLeavesNoTemporary)
{
    // 1024 x 1024 RGBA32F with its mips: 22 MB in, 11 MB out.
    const std::vector<uint8_t> Pixels(16u * (1024 * 1024 + 512 * 512 + 256 * 256 + 128 * 128 + 64 * 64 + 32 * 32 +
                                             16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1),
                                      0x3F);
    const std::string Big = WriteScratch("big.dds", BuildDDS(ExtensionHeader(RGBA32F, 1024, 1024, 11), Pixels));
    const FRunResult Whole = RunTool({"convert", Big, Scratch("whole.dds"), "--format", "RGBA16F"});
    ASSERT_EQ(Whole.ExitCode, 0) << Whole.Stderr;
    const std::vector<uint8_t> Complete = ReadFileBytes(Scratch("whole.dds"));
    for (int Trial = 0; Trial < 8; ++Trial)
    {
        SCOPED_TRACE(Trial);
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0)
        {
            execl(PIXMILL_TOOL, PIXMILL_TOOL, "convert", Big.c_str(), Scratch("out.dds").c_str(), "--format", "RGBA16F",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        usleep(static_cast<useconds_t>(2000 + Trial * 4000));
        kill(Child, SIGKILL);
        int Status = 0;
        waitpid(Child, &Status, 0);
        for (const std::string& Name : ListDirectory(ScratchDir))
        {
            if (Name[0] == '.')
            {
                EXPECT_TRUE(ReadFileBytes(Scratch(Name)) == Complete) << Name << " is a partial temporary";
                unlink(Scratch(Name).c_str());
            }
        }
    }
}

// With --overwrite an output may replace an input; without, an output directory that is the
// input folder, an output named as its input, or a hard link of it is refused, and the
// inputs stay as they were.
TEST_F(ToolOutputTargetTest, InputsAreReplacedOnlyWhenAsked)
{
    const std::string Other = WriteScratch("other.dds", ReadFileBytes(SamplePath("SkyCube.dds")));
    const FRunResult Batch = RunTool({"convert", Input, Other, "--output-dir", ScratchDir, "--format", "RGBA32F"});
    EXPECT_EQ(Batch.ExitCode, 1);
    EXPECT_EQ(Batch.Stderr, "pixmill: " + ScratchDir +
                                "/in.dds: is an input of this command; give --overwrite to replace it\n"
                                "pixmill: " +
                                ScratchDir +
                                "/other.dds: is an input of this command; give --overwrite to replace it\n");
    EXPECT_TRUE(ReadFileBytes(Input) == ReadFileBytes(SamplePath("Gradient.dds")));

    ASSERT_EQ(link(Input.c_str(), Scratch("hard.dds").c_str()), 0);
    ExpectOneProblemLine(Convert(Scratch("hard.dds")), Scratch("hard.dds"), "is an input of this command");
    ExpectOneProblemLine(RunTool({"resize", Input, Input, "--size", "8x8"}), Input, "is an input of this command");

    const FRunResult Allowed =
        RunTool({"convert", Input, Other, "--output-dir", ScratchDir, "--format", "RGBA16F", "--overwrite"});
    EXPECT_EQ(Allowed.ExitCode, 0) << Allowed.Stderr;
    EXPECT_TRUE(ReadFileBytes(Input) == Expected);
    // The replace broke the hard link: the other name keeps the old contents, as the help says.
    EXPECT_TRUE(ReadFileBytes(Scratch("hard.dds")) == ReadFileBytes(SamplePath("Gradient.dds")));
    EXPECT_NE(RunTool({"convert", "--help"}).Stdout.find("a hard link is broken by the replace"), std::string::npos);

    // A PNG under another container's name is refused.
    ExpectOneProblemLine(RunTool({"preview", Input, Scratch("out.dds")}), Scratch("out.dds"),
                         "the name says DDS, but preview writes PNG; give the output a .png name");
}

// On a full file system the output fails with the system's reason before any work, and leaves
// nothing: made as a 64 KiB tmpfs in a mount namespace of its own (root only).
TEST_F(ToolOutputTargetTest, FullFileSystem)
{
    if (RunProgram("/usr/bin/unshare", {"-m", "/bin/true"}).ExitCode != 0)
    {
        GTEST_SKIP() << "no mount namespace here";
    }
    ASSERT_EQ(mkdir(Scratch("small").c_str(), 0755), 0);
    const FRunResult Result =
        RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c",
                                        "mount -t tmpfs -o size=64k tmpfs \"$1/small\" || exit 99\n"
                                        "\"$2\" convert \"$1/in.dds\" \"$1/small/out.dds\" --format RGBA32F\n"
                                        "echo \"status $?\"; ls -A \"$1/small\"",
                                        "sh", ScratchDir, PIXMILL_TOOL});
    if (Result.ExitCode == 99)
    {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    }
    EXPECT_EQ(Result.Stdout, "status 1\n");
    EXPECT_EQ(Result.Stderr, "pixmill: " + ScratchDir + "/small/out.dds: cannot write: No space left on device\n");
}
} // namespace
} // namespace PixmillToolTest
