// Exit codes and the one-line messages through which the tool tells a person what went wrong.
#pragma once

#include "CompanionStatus.h"
#include "LibraryLog.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Pixmill::Tool
{
// 0 success, 1 a problem with an input (file, format, value), 2 a command line that makes no sense.
enum class EExitCode : int
{
    Success = 0,
    InputProblem = 1,
    Usage = 2,
};

// The worse of two outcomes, so that a command over several inputs reports any failure.
EExitCode Worse(EExitCode A, EExitCode B);

// "pixmill: <Subject>: <Reason>" on standard error; Subject is usually a file name, "-" being
// called standard input. Both are escaped for the terminal (TerminalText.h), as notes and usage
// reasons are.
void ReportProblem(std::string_view Subject, std::string_view Reason);
// The Reason of the last ReportProblem since the last call, for a JSON entry of a failed file.
std::string TakeLastProblem();
// "pixmill: note: <Subject>: <Text>", for things that worked but not quite as asked.
void ReportNote(std::string_view Subject, std::string_view Text);
// "pixmill <Command>: <Reason>" and a pointer to the command's help; returns EExitCode::Usage.
EExitCode ReportUsage(std::string_view Command, std::string_view Reason);

// The library writes its log lines to standard error. While a capture is active they are kept
// instead, so that a failure can be reported as one line that carries the library's reason, and a
// success stays quiet; with verbose output (SetVerbose) nothing is captured. Between captures,
// without verbose output, only the library's errors reach standard error. One capture at a time;
// the companion's calls capture for themselves.
using Pixmill::Companion::FLibraryLogCapture;

// How a companion call went, in the tool's words: its notes against Subject, then (when it failed)
// its message as one problem line. The companion's messages name no file and none of the tool's
// options; this adds what a person at the tool needs (--timeout, --max-memory, --overwrite).
// Directory is where an output was to be made, for a CannotCreate message. Returns Status.IsOk().
bool ReportStatus(std::string_view Subject, const Pixmill::Companion::FStatus& Status, std::string_view Directory = {});
// The notes alone, emptied from Status.
void ReportNotes(std::string_view Subject, Pixmill::Companion::FStatus& Status);
// The message in the tool's words (without the notes).
std::string DescribeStatus(const Pixmill::Companion::FStatus& Status, std::string_view Directory = {});

void SetVerbose(bool bVerbose);
bool IsVerbose();
// With quiet output notes and progress are not shown; problems still are.
void SetQuiet(bool bQuiet);
bool IsQuiet();
} // namespace Pixmill::Tool
