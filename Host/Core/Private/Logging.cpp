// Log categories, their registry, and the printf-style writer of log lines.
#include "Logging.h"

#include "HostTestingHooks.h"
#include "LogCapture.h"
#include "LogFormat.h"
#include "StringConversion.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
// Formats log lines and sends them to an active recorder if there is one, otherwise to the calling
// thread's innermost capture, otherwise to the process-wide sink, with standard error as the
// fallback. Categories add themselves to a registry on construction and leave it on destruction,
// which is what lookup by name relies on. Captures form a per-thread stack linked through Outer,
// and jobs borrow the capture of the thread that started them. The registry and the sink slot each
// have their own mutex; the capture pointer is thread-local and needs none.
struct FCategoryRegistry
{
    std::mutex Mutex;
    std::vector<FLogCategoryBase*> Categories;
};

// Built on first use, so a category constructed during static initialization finds it ready
// whatever the order.
FCategoryRegistry& GetRegistry()
{
    static FCategoryRegistry* Registry = new FCategoryRegistry; // outlives every category
    return *Registry;
}

// Sink and Context change together under the mutex, so a sink is not called with another sink's
// context.
struct FLogSinkSlot
{
    std::mutex Mutex;
    Orv::Logging::FLogSinkFunction Sink = nullptr;
    void* Context = nullptr;
};

FLogSinkSlot& GetSinkSlot()
{
    static FLogSinkSlot* Slot = new FLogSinkSlot; // outlives every static that logs at exit
    return *Slot;
}

thread_local Orv::Logging::FScopedLogCapture* GThreadCapture = nullptr;

const char* VerbosityName(int32 Verbosity)
{
    switch (Verbosity)
    {
    case 1:
        return "Fatal";
    case 2:
        return "Error";
    case 3:
        return "Warning";
    case 4:
        return "Display";
    case 5:
        return "Log";
    case 6:
        return "Verbose";
    case 7:
        return "VeryVerbose";
    default:
        return "Unknown";
    }
}
} // namespace

// Lower numbers are more severe, so std::min applies the compile-time level as a ceiling: a
// default of Log (5) with a ceiling of Warning (3) starts at 3.
FLogCategoryBase::FLogCategoryBase(const FName& InName, ELogVerbosity InDefaultVerbosity,
                                   ELogVerbosity InCompileTimeVerbosity)
    : Verbosity(static_cast<uint8>(std::min(InDefaultVerbosity, InCompileTimeVerbosity))),
      DefaultVerbosity(InDefaultVerbosity), CompileTimeVerbosity(InCompileTimeVerbosity), Name(InName)
{
    FCategoryRegistry& Registry = GetRegistry();
    std::lock_guard Lock(Registry.Mutex);
    Registry.Categories.push_back(this);
}

FLogCategoryBase::~FLogCategoryBase()
{
    FCategoryRegistry& Registry = GetRegistry();
    std::lock_guard Lock(Registry.Mutex);
    // The registry holds plain pointers, so a category left in it would be read by Find after its
    // destruction.
    std::erase(Registry.Categories, this);
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity NewVerbosity)
{
    Verbosity.store(static_cast<uint8>(std::min(NewVerbosity, CompileTimeVerbosity)), std::memory_order_relaxed);
}

// Exact, linear search; the earliest registered category wins if names repeat. The lock covers
// only the search, so the result is usable only while that category lives. ToString may take the
// name table's lock inside this one, an order other code must keep.
FLogCategoryBase* FLogCategoryBase::Find(const char* Utf8Name)
{
    FCategoryRegistry& Registry = GetRegistry();
    std::lock_guard Lock(Registry.Mutex);
    for (FLogCategoryBase* Category : Registry.Categories)
    {
        if (Category->Name.ToString() == Utf8Name)
        {
            return Category;
        }
    }
    return nullptr;
}

void Orv::Logging::Private::BasicLog(const FLogCategoryBase& Category, const FStaticBasicLogRecord* Record, ...)
{
    // Declared before the strings so that it is destroyed after them and covers their whole
    // lifetime.
    const Orv::Testing::Private::FHostInternalScope InternalScope;
    va_list Args;
    va_start(Args, Record);
    std::string Message = Orv::Core::Private::FormatUtf16Printf(Record->Format, Args);
    va_end(Args);

    const std::string CategoryName = Category.GetName().ToString();
    if (Orv::Testing::Private::GRecorderActive.load(std::memory_order_relaxed))
    {
        // A recorder takes the line instead of standard error, so that tests stay readable.
        Orv::Testing::Private::RecordLog(CategoryName.c_str(), Record->Verbosity,
                                         Orv::Core::Utf16ToUtf8(Record->Format), Message);
        return;
    }
    // Built in full before the lock is taken and written with one call, for example "Net: Warning:
    // retry 3".
    const std::string Line = CategoryName + ": " + VerbosityName(Record->Verbosity) + ": " + Message + "\n";
    FLogSinkSlot& Slot = GetSinkSlot();
    std::lock_guard Lock(Slot.Mutex);
    // The lock is held through the sink call, which serializes sinks across threads; a sink must
    // therefore not log or call SetLogSink itself.
    const Orv::Logging::FScopedLogCapture* const Capture = GThreadCapture;
    const Orv::Logging::FLogSinkFunction Sink = Capture != nullptr ? Capture->GetSink() : Slot.Sink;
    void* const Context = Capture != nullptr ? Capture->GetContext() : Slot.Context;
    // A capture with a null sink writes here and does not fall back to Slot.Sink. Fatal lines come
    // here even when a sink also receives them.
    if (Sink == nullptr || Record->Verbosity == static_cast<int32>(ELogVerbosity::Fatal))
    {
        std::fwrite(Line.data(), 1, Line.size(), stderr);
    }
    if (Sink != nullptr)
    {
        Sink(Context, CategoryName.c_str(), static_cast<ELogVerbosity>(Record->Verbosity), Message.c_str());
    }
}

// Captures must end in reverse order on the thread that made them, since each destructor restores
// the Outer it saw.
Orv::Logging::FScopedLogCapture::FScopedLogCapture(FLogSinkFunction InSink, void* InContext)
    : Sink(InSink), Context(InContext), Outer(GThreadCapture)
{
    GThreadCapture = this;
}

Orv::Logging::FScopedLogCapture::~FScopedLogCapture()
{
    GThreadCapture = Outer;
}

Orv::Logging::FScopedLogCapture* Orv::Logging::Private::GetThreadLogCapture()
{
    return GThreadCapture;
}

// A null Capture is valid and sends the job's lines to the process-wide sink. The capture is
// borrowed and must outlive the job.
Orv::Logging::Private::FInheritedLogCapture::FInheritedLogCapture(FScopedLogCapture* Capture) : Saved(GThreadCapture)
{
    GThreadCapture = Capture;
}

Orv::Logging::Private::FInheritedLogCapture::~FInheritedLogCapture()
{
    GThreadCapture = Saved;
}

// Waits for a sink call in progress, so once this returns the previous process-wide sink is no
// longer running with its old context.
void Orv::Logging::SetLogSink(FLogSinkFunction Sink, void* Context)
{
    FLogSinkSlot& Slot = GetSinkSlot();
    std::lock_guard Lock(Slot.Mutex);
    Slot.Sink = Sink;
    Slot.Context = Context;
}
