// Process spawning with captured output (pipes or a pseudo-terminal) and scratch directories.
#include "ToolRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program to its end, captures what it prints, and gives the tests their file helpers and
// scratch directories. The fixture's run helpers write an input, go through RunTool to RunProgram,
// then check the result. RunProgram spawns the child with this process's environment, drains both
// outputs and only then collects the exit status. Failures to start are recorded as test failures
// and return a default result, so callers still get something to inspect.
extern char** environ;

namespace PixmillToolTest
{
namespace
{
// Reads both descriptors until each reports its end.
void DrainBoth(int OutFd, int ErrFd, std::string& Out, std::string& Err)
{
    // Both outputs are watched together: reading one to its end first could deadlock with a child
    // blocked on the other, full one.
    pollfd Fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
    std::string* Targets[2] = {&Out, &Err};
    int Open = 2;
    while (Open > 0)
    {
        // No timeout is set, so a child that never closes its outputs holds the test here.
        if (poll(Fds, 2, -1) < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break;
        }
        for (int Index = 0; Index < 2; ++Index)
        {
            if (Fds[Index].fd < 0 || Fds[Index].revents == 0)
            {
                continue;
            }
            char Buffer[4096];
            // Any event leads to a read, not just POLLIN, because the end may be reported as a
            // hang-up alone; the read then tells data from end.
            const ssize_t Count = read(Fds[Index].fd, Buffer, sizeof(Buffer));
            if (Count > 0)
            {
                Targets[Index]->append(Buffer, static_cast<size_t>(Count));
            }
            else if (Count == 0 || errno != EINTR)
            {
                // A pseudo-terminal reports EIO once the child has closed its side.
                Fds[Index].fd = -1;
                // poll ignores entries with a negative descriptor, so the other output can go on
                // alone. The descriptor itself is closed by RunProgram.
                --Open;
            }
        }
    }
}

// Callback for nftw: remove deletes files and empty directories alike, and a nonzero result stops
// the walk.
int RemoveEntry(const char* Path, const struct stat*, int, struct FTW*)
{
    return remove(Path);
}
} // namespace

// Program is used as a path, with no search through PATH.
FRunResult RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, EStderrKind StderrKind)
{
    FRunResult Result;
    int OutPipe[2];
    int ErrRead = -1;
    int ErrWrite = -1;
    // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes at 1 and
    // 2 lose the flag and stay open.
    if (pipe2(OutPipe, O_CLOEXEC) != 0)
    {
        ADD_FAILURE() << "pipe failed";
        return Result;
    }
    // A pseudo-terminal makes standard error a terminal in the child's eyes, which a pipe cannot
    // do.
    if (StderrKind == EStderrKind::Pipe)
    {
        int ErrPipe[2];
        if (pipe2(ErrPipe, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "pipe failed";
            return Result;
        }
        ErrRead = ErrPipe[0];
        ErrWrite = ErrPipe[1];
    }
    else if (openpty(&ErrRead, &ErrWrite, nullptr, nullptr, nullptr) != 0)
    {
        ADD_FAILURE() << "openpty failed";
        return Result;
    }
    // openpty takes no close-on-exec flag, so the reading side gets it here; for a pipe it is
    // already set.
    fcntl(ErrRead, F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // A child that reads standard input gets end of file at once instead of waiting.
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&Actions, OutPipe[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, ErrWrite, 2);

    std::vector<std::string> Words = {Program};
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    // Argv points into the strings of Words, so Words must stay unchanged until the spawn is done.
    for (std::string& Word : Words)
    {
        Argv.push_back(Word.data());
    }
    Argv.push_back(nullptr);

    pid_t Child = 0;
    const int SpawnError = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    // The parent must drop its writing ends before draining, or the reads would never see the end.
    close(OutPipe[1]);
    close(ErrWrite);
    // posix_spawn returns the error number itself and need not set errno.
    if (SpawnError != 0)
    {
        close(OutPipe[0]);
        close(ErrRead);
        ADD_FAILURE() << "cannot run " << Program << ": " << std::strerror(SpawnError);
        return Result;
    }
    // Draining comes before waiting, since a child blocked on a full pipe would never exit.
    DrainBoth(OutPipe[0], ErrRead, Result.Stdout, Result.Stderr);
    close(OutPipe[0]);
    close(ErrRead);
    int Status = 0;
    struct rusage Usage = {};
    // wait4 is used because it also reports this child's resource usage; a signal only restarts
    // the wait.
    while (wait4(Child, &Status, 0, &Usage) < 0 && errno == EINTR)
    {
    }
    Result.PeakResidentKiB = Usage.ru_maxrss;
    // Death by a signal is reported as a shell would: abort, signal 6, gives 134.
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    return Result;
}

FRunResult RunTool(const std::vector<std::string>& Arguments, EStderrKind StderrKind)
{
    return RunProgram(PIXMILL_TOOL, Arguments, StderrKind);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Stream(Path, std::ios::binary);
    Stream.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

bool FileExists(const std::string& Path)
{
    struct stat Status = {};
    return stat(Path.c_str(), &Status) == 0;
}

// Sorted because readdir promises no order and tests compare whole lists. A directory that cannot
// be opened gives an empty list.
std::vector<std::string> ListDirectory(const std::string& Path)
{
    std::vector<std::string> Names;
    DIR* Directory = opendir(Path.c_str());
    if (Directory == nullptr)
    {
        return Names;
    }
    while (const dirent* Entry = readdir(Directory))
    {
        const std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
        {
            Names.push_back(Name);
        }
    }
    closedir(Directory);
    std::sort(Names.begin(), Names.end());
    return Names;
}

// A final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> Lines;
    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
        {
            End = Text.size();
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

std::string SamplePath(const char* Name)
{
    return std::string(PIXMILL_SAMPLES_DIR) + "/" + Name;
}

void FToolTest::SetUp()
{
    const char* Base = std::getenv("TMPDIR");
    std::string Template = std::string(Base != nullptr ? Base : "/tmp") + "/pixmill-tool-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so Template is copied to ScratchDir
    // only afterwards. On failure ScratchDir stays empty and TearDown removes nothing.
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    ScratchDir = Template;
}

void FToolTest::TearDown()
{
    if (!ScratchDir.empty())
    {
        // FTW_DEPTH visits contents before their directory, which must be empty to be removed;
        // FTW_PHYS removes symbolic links rather than following them.
        nftw(ScratchDir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

std::string FToolTest::WriteScratch(const std::string& Name, const std::vector<uint8_t>& Bytes) const
{
    const std::string Path = Scratch(Name);
    WriteFileBytes(Path, Bytes);
    return Path;
}

// The input is always in.dds, so a second call in one test replaces it. Standard error must match
// exactly, and standard output must be empty.
void FToolTest::RunOnScratchInput(const char* Command, const std::vector<uint8_t>& Bytes, const std::string& Output,
                                  const std::vector<std::string>& Options, const std::string& ExpectedStderr) const
{
    std::vector<std::string> Arguments = {Command, WriteScratch("in.dds", Bytes), Output};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    const FRunResult Result = RunTool(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Stderr;
    EXPECT_EQ(Result.Stderr, ExpectedStderr);
    EXPECT_EQ(Result.Stdout, "");
}

// If the command writes no output, the returned vector is empty and the caller's parsing has to
// notice.
std::vector<uint8_t> FToolTest::RunOnScratchDDS(const char* Command, const std::vector<uint8_t>& Bytes,
                                                const std::vector<std::string>& Options) const
{
    const std::string Output = Scratch("out.dds");
    RunOnScratchInput(Command, Bytes, Output, Options);
    return ReadFileBytes(Output);
}

void FToolTest::ExpectOneProblemLine(const FRunResult& Result, const std::string& Subject,
                                     const std::string& ReasonPart)
{
    EXPECT_EQ(Result.ExitCode, 1) << Result.Stderr;
    EXPECT_EQ(Result.Stdout, "");
    const std::vector<std::string> Lines = SplitLines(Result.Stderr);
    // Fatal, because Lines[0] is read below; it leaves only this helper, and the calling test goes
    // on.
    ASSERT_EQ(Lines.size(), 1u) << Result.Stderr;
    const std::string Prefix = "pixmill: " + Subject + ": ";
    EXPECT_EQ(Lines[0].compare(0, Prefix.size(), Prefix), 0) << Lines[0];
    EXPECT_NE(Lines[0].find(ReasonPart), std::string::npos) << Lines[0];
}
} // namespace PixmillToolTest
