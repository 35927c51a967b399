// libPixmill gives the reasons for its refusals (of a DDS file's headers, of a shape to write) in
// its log lines. A capture keeps those lines through the host's log sink, so that a call can put the
// library's reason into its message and a success stays quiet.
#pragma once

#include "CompanionApi.h"
#include "Logging.h"

#include <memory>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// Process-wide, off by default: whether captures capture. With it off every capture is inert, the
// library's lines reach the sink the program installed (or standard error), and messages carry the
// companion's words alone. Set it before reading or writing, from one thread; while it is on, the
// program installs a sink of its own only through SetResidentLogSink, and captures (so the texture calls, Texture.h)
// run one at a time.
PIXMILL_COMPANION_API void SetCaptureLibraryLog(bool bCapture);
PIXMILL_COMPANION_API bool GetCaptureLibraryLog();

// Process-wide, default none (the host's default sink): the sink a capture puts back when it
// finishes, for a program that keeps a sink of its own between captures. Set it from one thread,
// as SetCaptureLibraryLog.
PIXMILL_COMPANION_API void SetResidentLogSink(Orv::Logging::FLogSinkFunction Sink, void* Context);

struct FCapturedLines;

// While alive (and SetCaptureLibraryLog is on), the library's log lines are kept instead of shown.
// Fatal lines, failed checks and sanitizer reports still reach standard error. Captures do not nest.
class PIXMILL_COMPANION_API FLibraryLogCapture
{
public:
    FLibraryLogCapture();
    ~FLibraryLogCapture();
    FLibraryLogCapture(const FLibraryLogCapture&) = delete;
    FLibraryLogCapture& operator=(const FLibraryLogCapture&) = delete;

    // Stops capturing and returns the lines (the text after "Category: Verbosity: ").
    std::vector<std::string> Finish();
    // The last line captured, or an empty string.
    std::string FinishWithLastMessage();

private:
    std::unique_ptr<FCapturedLines> Captured;
    bool bFinished = false;
};

// Reason, followed by ": " and LibraryMessage when there is one.
PIXMILL_COMPANION_API std::string WithLibraryReason(std::string Reason, const std::string& LibraryMessage);
} // namespace Pixmill::Companion
