// Problem reports, exit codes, and the capture of the library's log lines.
#include "Diagnostics.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Pixmill::Tool
{
namespace
{
bool GVerbose = false;

// The library writes "Category: Verbosity: message"; a person needs only the message. Anything
// else (a failed check of the library, a sanitizer report) is not ours to hide: false.
bool StripLogPrefix(const std::string& Line, std::string& OutMessage)
{
    static constexpr std::string_view Verbosities[] = {": Fatal: ", ": Error: ", ": Warning: ", ": Display: ",
                                                       ": Log: ", ": Verbose: ", ": VeryVerbose: "};
    for (std::string_view Marker : Verbosities)
    {
        const size_t Position = Line.find(Marker);
        if (Position != std::string::npos && Line.compare(0, 3, "Log") == 0)
        {
            OutMessage = Line.substr(Position + Marker.size());
            return true;
        }
    }
    return false;
}
} // namespace

EExitCode Worse(EExitCode A, EExitCode B)
{
    return static_cast<int>(A) >= static_cast<int>(B) ? A : B;
}

void ReportProblem(std::string_view Subject, std::string_view Reason)
{
    std::fprintf(stderr, "pixmill: %.*s: %.*s\n", static_cast<int>(Subject.size()), Subject.data(),
                 static_cast<int>(Reason.size()), Reason.data());
}

void ReportNote(std::string_view Subject, std::string_view Text)
{
    std::fprintf(stderr, "pixmill: note: %.*s: %.*s\n", static_cast<int>(Subject.size()), Subject.data(),
                 static_cast<int>(Text.size()), Text.data());
}

EExitCode ReportUsage(std::string_view Command, std::string_view Reason)
{
    const std::string Name = Command.empty() ? std::string("pixmill") : "pixmill " + std::string(Command);
    std::fprintf(stderr, "%s: %.*s\nTry '%s --help'.\n", Name.c_str(), static_cast<int>(Reason.size()),
                 Reason.data(), Name.c_str());
    return EExitCode::Usage;
}

void SetVerbose(bool bVerbose)
{
    GVerbose = bVerbose;
}

bool IsVerbose()
{
    return GVerbose;
}

FLibraryLogCapture::FLibraryLogCapture()
{
    if (GVerbose)
    {
        return;
    }
    CaptureFd = memfd_create("pixmill-library-log", MFD_CLOEXEC);
    if (CaptureFd < 0)
    {
        return; // Without a capture the lines simply reach the terminal.
    }
    std::fflush(stderr);
    SavedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (SavedStderr < 0 || dup2(CaptureFd, STDERR_FILENO) < 0)
    {
        if (SavedStderr >= 0)
        {
            close(SavedStderr);
            SavedStderr = -1;
        }
        close(CaptureFd);
        CaptureFd = -1;
    }
}

FLibraryLogCapture::~FLibraryLogCapture()
{
    Finish();
}

std::vector<std::string> FLibraryLogCapture::Finish()
{
    std::vector<std::string> Messages;
    if (bFinished || CaptureFd < 0)
    {
        bFinished = true;
        return Messages;
    }
    bFinished = true;
    std::fflush(stderr);
    dup2(SavedStderr, STDERR_FILENO);
    close(SavedStderr);

    std::string Text;
    char Buffer[4096];
    ssize_t Count = 0;
    off_t Offset = 0;
    while ((Count = pread(CaptureFd, Buffer, sizeof(Buffer), Offset)) > 0)
    {
        Text.append(Buffer, static_cast<size_t>(Count));
        Offset += Count;
    }
    close(CaptureFd);

    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
        {
            End = Text.size();
        }
        const std::string Line = Text.substr(Start, End - Start);
        std::string Message;
        if (StripLogPrefix(Line, Message))
        {
            Messages.push_back(std::move(Message));
        }
        else if (!Line.empty())
        {
            std::fprintf(stderr, "%s\n", Line.c_str());
        }
        Start = End + 1;
    }
    return Messages;
}

std::string FLibraryLogCapture::FinishWithLastMessage()
{
    std::vector<std::string> Messages = Finish();
    return Messages.empty() ? std::string() : Messages.back();
}
} // namespace Pixmill::Tool
