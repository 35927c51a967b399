// The test recorder and the scheduler switches.
#include "HostTesting.h"

#include "HostTestingHooks.h"
#include "Logging.h"
#include "StringConversion.h"

#include <mutex>

namespace Orv::Testing::Private
{
std::atomic<bool> GRecorderActive{false};
// Here and in GFreshMemoryFill, -1 means not set; the setters fold every negative value into it.
std::atomic<int32> GWorkerCountOverride{-1};
std::atomic<bool> GThreadingEnabled{true};
std::atomic<int32> GFreshMemoryFill{-1};
} // namespace Orv::Testing::Private

struct Orv::Testing::FHostRecorder::FState
{
    mutable std::mutex Mutex;
    std::vector<FCheckRecord> Checks;
    std::vector<FLogRecord> Logs;
    std::vector<FParallelForRecord> ParallelFors;
    std::vector<FMallocRecord> Mallocs;
};

namespace
{
// Points at the live recorder's state without owning it; null when there is none.
Orv::Testing::FHostRecorder::FState* GState = nullptr;
std::mutex GStateMutex; // guards GState itself and every record vector

// The recorder's own vectors allocate through the replacement operators, which come back here;
// this flag keeps a thread from recording (and recursing into) its own bookkeeping.
thread_local bool GInsideRecorder = false;
// A depth rather than a flag, so nested internal scopes on one thread end only with the outermost.
thread_local int32 GHostInternalDepth = 0;

// Remembers whether this scope raised the flag. A nested scope finds it already set and leaves it
// alone, so the outer scope stays protected until its own end.
struct FRecorderScope
{
    bool bEntered;
    FRecorderScope() : bEntered(!GInsideRecorder) { GInsideRecorder = true; }
    ~FRecorderScope()
    {
        if (bEntered)
        {
            GInsideRecorder = false;
        }
    }
};

// The flag is tested before locking because the mutex is not recursive: a push_back in Body may
// allocate, re-enter through RecordMalloc on the same thread, and would deadlock here. GState is
// tested under the lock, as the recorder may have gone since the caller looked; the event is then
// dropped.
template <typename Callback>
void WithState(Callback&& Body)
{
    if (GInsideRecorder)
    {
        return;
    }
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    if (GState != nullptr)
    {
        Body(*GState);
    }
}
} // namespace

namespace Orv::Testing
{
FHostRecorder::FHostRecorder()
{
    // Entered before the allocation below, which would otherwise be offered for recording.
    FRecorderScope Scope;
    State = new FState;
    std::lock_guard Lock(GStateMutex);
    GState = State;
    Private::GRecorderActive.store(true);
}

FHostRecorder::~FHostRecorder()
{
    // Once GState is null under the lock, no later WithState can reach this state and none is
    // still inside it, so the delete can follow outside the lock.
    FRecorderScope Scope;
    {
        std::lock_guard Lock(GStateMutex);
        Private::GRecorderActive.store(false);
        GState = nullptr;
    }
    delete State;
}

// Returns a copy made under the lock, so later events do not change it; the scope keeps the copy's
// own allocations out of Mallocs. The other getters work alike.
std::vector<FCheckRecord> FHostRecorder::GetChecks() const
{
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    return State->Checks;
}

std::vector<FLogRecord> FHostRecorder::GetLogs() const
{
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    return State->Logs;
}

std::vector<FParallelForRecord> FHostRecorder::GetParallelFors() const
{
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    return State->ParallelFors;
}

std::vector<FMallocRecord> FHostRecorder::GetMallocs() const
{
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    return State->Mallocs;
}

void FHostRecorder::Reset()
{
    FRecorderScope Scope;
    std::lock_guard Lock(GStateMutex);
    State->Checks.clear();
    State->Logs.clear();
    State->ParallelFors.clear();
    State->Mallocs.clear();
}

void SetWorkerCountOverride(int32 Count)
{
    Private::GWorkerCountOverride.store(Count < 0 ? -1 : Count);
}

void SetFreshMemoryFill(int32 Byte)
{
    // Only the low byte is kept: 0x1CD becomes 0xCD, and 256 becomes 0, which still counts as set.
    Private::GFreshMemoryFill.store(Byte < 0 ? -1 : Byte & 0xFF);
}

void SetThreadingEnabled(bool bEnabled)
{
    Private::GThreadingEnabled.store(bEnabled);
}

bool SetLogVerbosity(const char* CategoryName, int32 Verbosity)
{
    FLogCategoryBase* Category = FLogCategoryBase::Find(CategoryName);
    if (Category == nullptr)
    {
        return false;
    }
    Category->SetVerbosity(static_cast<ELogVerbosity>(Verbosity));
    return true;
}
} // namespace Orv::Testing

namespace Orv::Testing::Private
{
void RecordCheck(const char* Expression, const char* File, int32 Line)
{
    WithState([&](FHostRecorder::FState& State) { State.Checks.push_back({Expression, File, Line}); });
}

void RecordLog(const char* Category, int32 Verbosity, std::string Format, std::string Message)
{
    WithState([&](FHostRecorder::FState& State) {
        State.Logs.push_back({Category, Verbosity, std::move(Format), std::move(Message)});
    });
}

void RecordParallelFor(const char16_t* DebugName, int32 Num, int32 MinBatchSize, int32 Flags)
{
    WithState([&](FHostRecorder::FState& State) {
        // Converted inside the callback, so the string's allocation is not recorded and no
        // conversion happens without a recorder.
        State.ParallelFors.push_back({Orv::Core::Utf16ToUtf8(DebugName), Num, MinBatchSize, Flags});
    });
}

FHostInternalScope::FHostInternalScope()
{
    ++GHostInternalDepth;
}

FHostInternalScope::~FHostInternalScope()
{
    --GHostInternalDepth;
}

void RecordMalloc(uint64 Size, uint32 Alignment)
{
    // Tested first, so the host's own allocations never take the lock.
    if (GHostInternalDepth > 0)
    {
        return;
    }
    WithState([&](FHostRecorder::FState& State) { State.Mallocs.push_back({Size, Alignment}); });
}
} // namespace Orv::Testing::Private
