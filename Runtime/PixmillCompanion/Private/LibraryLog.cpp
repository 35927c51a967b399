// The capture of libPixmill's log lines through the host's log sink, and the status codes' names.
#include "CompanionStatus.h"
#include "LibraryLog.h"

#include "Logging.h"

#include <atomic>
#include <mutex>

namespace Pixmill::Companion
{
// The lines of the capture in progress; the sink is installed only while one is.
struct FCapturedLines
{
    // Held both while a line is appended and while Finish takes the lines away, so the vector is
    // not touched by two threads at once.
    std::mutex Mutex;
    std::vector<std::string> Lines;
};

namespace
{
// Read when a capture is constructed; changing it later neither starts nor stops a capture already
// made.
std::atomic<bool> GCaptureLibraryLog{false};
Orv::Logging::FLogSinkFunction GResidentSink = nullptr;
void* GResidentContext = nullptr;

// Context is the FCapturedLines that was registered together with this function, so it has to stay
// allocated for as long as this sink is installed.
void CaptureLogLine(void* Context, const char* /*CategoryName*/, ELogVerbosity /*Verbosity*/, const char* Message)
{
    FCapturedLines& Captured = *static_cast<FCapturedLines*>(Context);
    std::lock_guard Lock(Captured.Mutex);
    Captured.Lines.emplace_back(Message);
}
} // namespace

const char* StatusCodeName(EStatusCode Code)
{
    switch (Code)
    {
    case EStatusCode::Ok:
        return "ok";
    case EStatusCode::CannotRead:
        return "cannot-read";
    case EStatusCode::CannotCreate:
        return "cannot-create";
    case EStatusCode::CannotWrite:
        return "cannot-write";
    case EStatusCode::TimedOut:
        return "timed-out";
    case EStatusCode::NotATexture:
        return "not-a-texture";
    case EStatusCode::Damaged:
        return "damaged";
    case EStatusCode::Truncated:
        return "truncated";
    case EStatusCode::Unsupported:
        return "unsupported";
    case EStatusCode::OverBudget:
        return "over-budget";
    case EStatusCode::BadRequest:
        return "bad-request";
    case EStatusCode::Refused:
        return "refused";
    case EStatusCode::Internal:
        return "internal";
    }
    return "unknown";
}

// Only records the pair. It is handed to the library when a capture that installed its own sink
// finishes.
void SetResidentLogSink(Orv::Logging::FLogSinkFunction Sink, void* Context)
{
    GResidentSink = Sink;
    GResidentContext = Context;
}

void SetCaptureLibraryLog(bool bCapture)
{
    GCaptureLibraryLog.store(bCapture);
}

bool GetCaptureLibraryLog()
{
    return GCaptureLibraryLog.load();
}

FLibraryLogCapture::FLibraryLogCapture()
{
    // With capturing off, Captured stays null, and Finish takes that as the sign that no sink was
    // installed and none has to be put back.
    if (!GCaptureLibraryLog.load())
    {
        return;
    }
    Captured = std::make_unique<FCapturedLines>();
    Orv::Logging::SetLogSink(&CaptureLogLine, Captured.get());
}

// Runs before the member Captured is destroyed, so the resident sink is back in place before the
// lines are freed, also on an early return or an exception.
FLibraryLogCapture::~FLibraryLogCapture()
{
    Finish();
}

std::vector<std::string> FLibraryLogCapture::Finish()
{
    // A second call returns no lines and leaves the sink alone, so the destructor can follow an
    // explicit Finish.
    if (bFinished || !Captured)
    {
        bFinished = true;
        return {};
    }
    bFinished = true;
    Orv::Logging::SetLogSink(GResidentSink, GResidentContext);
    std::lock_guard Lock(Captured->Mutex);
    // The move is written out because a member is not moved implicitly on return. It happens while
    // Lock is still held, and Captured itself remains allocated.
    return std::move(Captured->Lines);
}

std::string FLibraryLogCapture::FinishWithLastMessage()
{
    // Ends the capture as well: lines before the last are dropped.
    std::vector<std::string> Lines = Finish();
    return Lines.empty() ? std::string() : Lines.back();
}

std::string WithLibraryReason(std::string Reason, const std::string& LibraryMessage)
{
    if (!LibraryMessage.empty())
    {
        Reason += ": " + LibraryMessage;
    }
    return Reason;
}
} // namespace Pixmill::Companion
