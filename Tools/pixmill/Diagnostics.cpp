// Problem reports, exit codes, and the capture of the library's log lines through a log sink.
#include "Diagnostics.h"

#include "Logging.h"
#include "Progress.h"
#include "TerminalText.h"

#include <cstdio>
#include <utility>

namespace Pixmill::Tool
{
namespace
{
bool GVerbose = false;
bool GQuiet = false;
// Each lane of a batch (BatchJobs.h) reports on its own input.
thread_local std::string GLastProblem;

bool EndsWith(std::string_view Text, std::string_view End)
{
    return Text.size() >= End.size() && Text.substr(Text.size() - End.size()) == End;
}

// Outside a capture the library's warnings are its own reasoning about a call the tool made on
// purpose (a Pow22 destination, say); what a user must know the tool says in its own one-line
// form. Errors still reach standard error, as the default sink writes them.
void KeepLibraryErrors(void* /*Context*/, const char* CategoryName, ELogVerbosity Verbosity, const char* Message)
{
    if (Verbosity <= ELogVerbosity::Error)
    {
        EraseProgressLine();
        std::fprintf(stderr, "%s: Error: %s\n", CategoryName, Message);
    }
}

// The sink between captures, which every capture restores when it finishes: everything with
// --verbose, errors alone otherwise.
void InstallResidentLogSink()
{
    Pixmill::Companion::SetResidentLogSink(GVerbose ? nullptr : &KeepLibraryErrors, nullptr);
    Orv::Logging::SetLogSink(GVerbose ? nullptr : &KeepLibraryErrors, nullptr);
}
} // namespace

EExitCode Worse(EExitCode A, EExitCode B)
{
    return static_cast<int>(A) >= static_cast<int>(B) ? A : B;
}

void ReportProblem(std::string_view Subject, std::string_view Reason)
{
    // "-" as an input is standard input; outputs name "standard output" themselves. An empty
    // name is shown as one, not as nothing between two colons.
    if (Subject == "-" || Subject.empty())
    {
        Subject = Subject.empty() ? "\"\"" : "standard input";
    }
    GLastProblem = Reason;
    EraseProgressLine();
    std::fprintf(stderr, "pixmill: %s: %s\n", EscapeForTerminal(Subject).c_str(), EscapeForTerminal(Reason).c_str());
}

std::string TakeLastProblem()
{
    return std::exchange(GLastProblem, std::string());
}

void ReportNote(std::string_view Subject, std::string_view Text)
{
    if (Subject == "-")
    {
        Subject = "standard input";
    }
    if (GQuiet)
    {
        return;
    }
    EraseProgressLine();
    std::fprintf(stderr, "pixmill: note: %s: %s\n", EscapeForTerminal(Subject).c_str(),
                 EscapeForTerminal(Text).c_str());
}

EExitCode ReportUsage(std::string_view Command, std::string_view Reason)
{
    const std::string Name = Command.empty() ? std::string("pixmill") : "pixmill " + std::string(Command);
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", Name.c_str(), EscapeForTerminal(Reason).c_str(), Name.c_str());
    return EExitCode::Usage;
}

void SetVerbose(bool bVerbose)
{
    GVerbose = bVerbose;
    Pixmill::Companion::SetCaptureLibraryLog(!bVerbose);
    InstallResidentLogSink();
}

bool IsVerbose()
{
    return GVerbose;
}

void SetQuiet(bool bQuiet)
{
    GQuiet = bQuiet;
}

bool IsQuiet()
{
    return GQuiet;
}

std::string DescribeStatus(const Pixmill::Companion::FStatus& Status, std::string_view Directory)
{
    using Pixmill::Companion::EStatusCode;
    const std::string& Message = Status.Message;
    switch (Status.Code)
    {
    case EStatusCode::TimedOut:
        return Message + " (--timeout)";
    case EStatusCode::OverBudget:
        return Message + "; --max-memory SIZE allows more";
    case EStatusCode::Refused:
        return "is an input of this command; give --overwrite to replace it";
    case EStatusCode::CannotCreate:
        return "cannot create a file in " + std::string(Directory) + ": " + Message;
    case EStatusCode::Unsupported:
        if (EndsWith(Message, "is a block device") || EndsWith(Message, "is a socket"))
        {
            return Message + (Message.rfind("cannot read: ", 0) == 0
                                  ? "; pixmill reads files, pipes and standard input"
                                  : "; pixmill writes regular files, pipes, character devices and standard output");
        }
        return Message;
    default:
        return Message;
    }
}

void ReportNotes(std::string_view Subject, Pixmill::Companion::FStatus& Status)
{
    for (const std::string& Note : Status.Notes)
    {
        ReportNote(Subject, Note);
    }
    Status.Notes.clear();
}

bool ReportStatus(std::string_view Subject, const Pixmill::Companion::FStatus& Status, std::string_view Directory)
{
    for (const std::string& Note : Status.Notes)
    {
        ReportNote(Subject, Note);
    }
    if (!Status.IsOk())
    {
        ReportProblem(Subject, DescribeStatus(Status, Directory));
    }
    return Status.IsOk();
}
} // namespace Pixmill::Tool
