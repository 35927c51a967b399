// Problem reports, exit codes, and the capture of the library's log lines through a log sink.
#include "Diagnostics.h"

#include "Logging.h"
#include "Progress.h"
#include "TerminalText.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Pixmill::Tool
{
// The messages of the capture in progress; the sink is installed only while one is.
struct FCapturedMessages
{
    std::mutex Mutex;
    std::vector<std::string> Messages;
};

namespace
{
bool GVerbose = false;
bool GQuiet = false;
std::string GLastProblem;

void CaptureLogLine(void* Context, const char* /*CategoryName*/, ELogVerbosity /*Verbosity*/, const char* Message)
{
    FCapturedMessages& Captured = *static_cast<FCapturedMessages*>(Context);
    std::lock_guard Lock(Captured.Mutex);
    Captured.Messages.emplace_back(Message);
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

// The sink between captures: everything with --verbose, errors alone otherwise.
void InstallResidentLogSink()
{
    Orv::Logging::SetLogSink(GVerbose ? nullptr : &KeepLibraryErrors, nullptr);
}
} // namespace

EExitCode Worse(EExitCode A, EExitCode B)
{
    return static_cast<int>(A) >= static_cast<int>(B) ? A : B;
}

void ReportProblem(std::string_view Subject, std::string_view Reason)
{
    // "-" as an input is standard input; outputs name "standard output" themselves.
    if (Subject == "-")
    {
        Subject = "standard input";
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

FLibraryLogCapture::FLibraryLogCapture()
{
    if (GVerbose)
    {
        return;
    }
    Captured = std::make_unique<FCapturedMessages>();
    Orv::Logging::SetLogSink(&CaptureLogLine, Captured.get());
}

FLibraryLogCapture::~FLibraryLogCapture()
{
    Finish();
}

std::vector<std::string> FLibraryLogCapture::Finish()
{
    if (bFinished || !Captured)
    {
        bFinished = true;
        return {};
    }
    bFinished = true;
    InstallResidentLogSink();
    std::lock_guard Lock(Captured->Mutex);
    return std::move(Captured->Messages);
}

std::string FLibraryLogCapture::FinishWithLastMessage()
{
    std::vector<std::string> Messages = Finish();
    return Messages.empty() ? std::string() : Messages.back();
}
} // namespace Pixmill::Tool
