// The assertion handler: report and let the caller go on.
#include "Check.h"

#include "HostTestingHooks.h"
#include "LogFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
// Off by default, so a failed check returns false until SetTrapOnFailedCheck turns this on.
std::atomic<bool> GTrapOnFailedCheck{false};
}

bool FDebug::CheckVerifyFailedImpl(const char* Expression, const char* File, int32 Line, void* /*ProgramCounter*/,
                                   const char16_t* Format, ...)
{
    // Opened before any recording or formatting, so that memory allocated on this thread while the
    // failure is handled does not appear among the recorder's mallocs.
    const Orv::Testing::Private::FHostInternalScope InternalScope;
    if (Orv::Testing::Private::GRecorderActive.load(std::memory_order_relaxed))
    {
        // With a recorder active the format and its arguments go unread, nothing is printed, and
        // the result is false whatever the trap flag says.
        Orv::Testing::Private::RecordCheck(Expression, File, Line);
        return false;
    }
    va_list Args;
    va_start(Args, Format);
    const std::string Message = Orv::Core::Private::FormatUtf16Printf(Format, Args);
    va_end(Args);
    std::fprintf(stderr, "Check failed: %s [%s:%d]%s%s\n", Expression, File, Line, Message.empty() ? "" : " ",
                 Message.c_str());
    return GTrapOnFailedCheck.load(std::memory_order_relaxed);
}

void FDebug::SetTrapOnFailedCheck(bool bTrap)
{
    GTrapOnFailedCheck.store(bTrap, std::memory_order_relaxed);
}
