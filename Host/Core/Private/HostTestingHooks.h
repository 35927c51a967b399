// Internal hooks through which the host services feed an active test recorder.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <string>

namespace Orv::Testing::Private
{
// True while a recorder exists; read on every hook, so it is a plain atomic flag.
extern std::atomic<bool> GRecorderActive;

void RecordCheck(const char* Expression, const char* File, int32 Line);
void RecordLog(const char* Category, int32 Verbosity, std::string Format, std::string Message);
void RecordParallelFor(const char16_t* DebugName, int32 Num, int32 MinBatchSize, int32 Flags);
void RecordMalloc(uint64 Size, uint32 Alignment);

// Host bookkeeping (formatting a log line or a check message, the name table) allocates too; a
// scope of this type keeps those allocations out of the recorder's malloc list.
struct FHostInternalScope
{
    FHostInternalScope();
    ~FHostInternalScope();
    FHostInternalScope(const FHostInternalScope&) = delete;
    FHostInternalScope& operator=(const FHostInternalScope&) = delete;
};

// The worker-count override (negative: none) and the threading switch.
extern std::atomic<int32> GWorkerCountOverride;
extern std::atomic<bool> GThreadingEnabled;
// The byte fresh blocks are filled with, or negative for none.
extern std::atomic<int32> GFreshMemoryFill;
} // namespace Orv::Testing::Private
