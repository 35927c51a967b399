// What only tests use: a recorder of what the library reports, and switches for the scheduler.
#pragma once

#include "CoreTypes.h"
#include "CpuFeatures.h"

#include <string>
#include <vector>

namespace Orv::Testing
{
struct FCheckRecord
{
    std::string Expression;
    std::string File;
    int32 Line;
};

struct FLogRecord
{
    std::string Category;
    int32 Verbosity;
    std::string Format;  // the call site's format text, UTF-8
    std::string Message; // the formatted message, UTF-8
};

struct FParallelForRecord
{
    std::string DebugName;
    int32 Num;
    int32 MinBatchSize;
    int32 Flags;
};

struct FMallocRecord
{
    uint64 Size;
    uint32 Alignment;
};

// From construction to destruction, records from every thread every failed check, every log
// line its category let through, every parallel-for call and every FMemory::Malloc. While one
// exists, failed checks and recorded log lines are not printed, and checks ask for no trap.
// Only one exists at a time.
class ORV_CORE_API FHostRecorder
{
public:
    FHostRecorder();
    ~FHostRecorder();
    FHostRecorder(const FHostRecorder&) = delete;
    FHostRecorder& operator=(const FHostRecorder&) = delete;

    std::vector<FCheckRecord> GetChecks() const;
    std::vector<FLogRecord> GetLogs() const;
    std::vector<FParallelForRecord> GetParallelFors() const;
    std::vector<FMallocRecord> GetMallocs() const;
    void Reset();

    struct FState;

private:
    FState* State;
};

// What the worker-count query answers from now on; a negative value restores the real count.
ORV_CORE_API void SetWorkerCountOverride(int32 Count);

// False makes every parallel-for run on the calling thread, in increasing order.
ORV_CORE_API void SetThreadingEnabled(bool bEnabled);

// Caps every SIMD dispatch at Form from now on, so that tests and benchmarks run each form the
// CPU supports; returns false, changing nothing, when the CPU or the build lacks Form. Not meant
// to be switched while conversions run on other threads.
ORV_CORE_API bool SetSimdForm(Orv::Core::ESimdForm Form);
// The widest supported form again.
ORV_CORE_API void ResetSimdForm();

// From now on every block FMemory hands out (Malloc, Realloc's new block) is filled with Byte
// before it is returned, or left as it comes for a negative Byte; so that a test that fills with
// two different bytes sees any byte that a reader returns without having written it.
ORV_CORE_API void SetFreshMemoryFill(int32 Byte);

// False when no category has that name.
ORV_CORE_API bool SetLogVerbosity(const char* CategoryName, int32 Verbosity);
} // namespace Orv::Testing
