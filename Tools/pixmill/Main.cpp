// The pixmill command: finds the command named by the first word and runs it.
#include "Commands.h"
#include "CommonOptions.h"
#include "Diagnostics.h"
#include "FileIO.h"
#include "LibraryLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Tool;

const FCommand* const GCommands[] = {&InfoCommand(),    &ConvertCommand(), &ResizeCommand(),  &StatsCommand(),
                                     &PreviewCommand(), &CompareCommand(), &AssembleCommand()};

void PrintToolHelp()
{
    std::string Text = "Usage: pixmill COMMAND [ARGUMENTS...]\n"
                       "\n"
                       "Inspects, converts, resizes, compares and assembles textures in DDS, PNG, JPEG, TGA, BMP,\n"
                       "Radiance HDR and OpenEXR files.\n"
                       "\n"
                       "Commands:\n";
    for (const FCommand* Command : GCommands)
    {
        std::string Left = std::string("  ") + Command->Name;
        Left.resize(12, ' ');
        Text += Left + Command->Summary + "\n";
    }
    Text += "\n"
            "Run 'pixmill COMMAND --help' for a command's arguments and options.\n"
            "Exit status: 0 on success, 1 when an input or a value is wrong, 2 on a usage mistake.\n";
    PrintText(Text);
}

// Under an address-space or data limit glibc's per-thread malloc arenas, 64 MiB of address space
// each, reserved as each worker first allocates, take the room the memory budget leaves for the
// work (a 1024 x 1024 --mips aborted under 200 MiB): one arena then serves every thread. Large
// blocks are mapped on their own either way.
void ShareOneArenaUnderLimits()
{
    rlimit AddressSpace = {};
    rlimit Data = {};
    if ((getrlimit(RLIMIT_AS, &AddressSpace) == 0 && AddressSpace.rlim_cur != RLIM_INFINITY) ||
        (getrlimit(RLIMIT_DATA, &Data) == 0 && Data.rlim_cur != RLIM_INFINITY))
    {
        mallopt(M_ARENA_MAX, 1);
    }
}

// A person at a terminal should know why nothing happens.
void NoteWaitingForData(const std::string& Path)
{
    ReportNote(Path == "-" ? "standard input" : Path,
               std::string("waiting for ") + (Path == "-" ? "data" : "a writer to send data on this pipe") +
                   (Pixmill::Companion::GetReadTimeout() < 0 ? " (--timeout SECONDS gives up)" : ""));
}
} // namespace

int main(int Argc, char** Argv)
{
    ShareOneArenaUnderLimits();
    Pixmill::Companion::InstallInterruptCleanup("pixmill: an input file shrank while it was being read\n");
    Pixmill::Companion::SetReadWaitNotice(&NoteWaitingForData);
    // The library's reasons go into the tool's one-line messages (--verbose shows them as they come).
    Pixmill::Companion::SetCaptureLibraryLog(true);
    if (Argc < 2)
    {
        PrintToolHelp();
        return static_cast<int>(EExitCode::Usage);
    }
    const std::string First = Argv[1];
    if (First == "--help" || First == "-h" || First == "help")
    {
        if (First == "help" && Argc > 2)
        {
            for (const FCommand* Command : GCommands)
            {
                if (std::strcmp(Argv[2], Command->Name) == 0)
                {
                    PrintText(FormatCommandHelp(*Command));
                    return 0;
                }
            }
            return static_cast<int>(ReportUsage("", std::string("unknown command '") + Argv[2] + "'"));
        }
        PrintToolHelp();
        return 0;
    }
    if (First == "--version")
    {
        PrintText("pixmill " PIXMILL_VERSION "\n");
        return 0;
    }
    for (const FCommand* Command : GCommands)
    {
        if (First != Command->Name)
        {
            continue;
        }
        const std::vector<std::string> Words(Argv + 2, Argv + Argc);
        FParsedArguments Arguments;
        std::string Error;
        if (!ParseArguments(*Command, Words, Arguments, Error))
        {
            return static_cast<int>(ReportUsage(Command->Name, Error));
        }
        if (Arguments.Has("--help"))
        {
            PrintText(FormatCommandHelp(*Command));
            return 0;
        }
        const EExitCode OptionsResult = ApplyCommonOptions(*Command, Arguments);
        if (OptionsResult != EExitCode::Success)
        {
            return static_cast<int>(OptionsResult);
        }
        const EExitCode Result = Command->Run(Arguments);
        // Results that never reached standard output (a full disk, a closed pipe) are a failure,
        // which compare, like cmp, calls trouble.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
        {
            ReportProblem("standard output", std::string("cannot write: ") + std::strerror(errno));
            return std::strcmp(Command->Name, "compare") == 0 ? 2 : static_cast<int>(EExitCode::InputProblem);
        }
        return static_cast<int>(Result);
    }
    return static_cast<int>(
        ReportUsage("", First[0] == '-' ? "unknown option '" + First + "'" : "unknown command '" + First + "'"));
}
