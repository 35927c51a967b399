// The worker-count query and the parallel-for of the host's scheduler.
#pragma once

#include "CoreTypes.h"
#include "FunctionRef.h"

enum class EParallelForFlags : int32
{
    None = 0,
    ForceSingleThread = 1,
    Unbalanced = 2, // every index is a batch of its own
};

class FTaskGraphInterface
{
public:
    ORV_CORE_API static FTaskGraphInterface& Get();

    // Threads that can run jobs besides the calling thread; may be 0.
    ORV_CORE_API int32 GetNumWorkerThreads() const;

    // Caps the threads that run the parallel-fors of this process at MaxThreads, the calling
    // thread included (1: every job on the calling thread); 0 lifts the cap. A host running
    // several processes on one machine (one per worker of a batch) gives each its share. The
    // cap holds for the scheduler of the whole process, so other code in it that uses the same
    // scheduler shares it. Safe from any thread; a parallel-for already running keeps its threads.
    ORV_CORE_API void SetMaxThreads(int32 MaxThreads);
    // The cap in force; 0 when there is none.
    ORV_CORE_API int32 GetMaxThreads() const;

private:
    FTaskGraphInterface() = default;
};

// Runs Body(Index) once for every Index in [0, Num) and returns when all have finished. The
// calling thread takes part; calls may nest. When fewer than two threads can take part (Num below
// 2, one core, ForceSingleThread, or threading switched off) every index runs on the calling
// thread in increasing order.
ORV_CORE_API void ParallelFor(const char16_t* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body,
                              EParallelForFlags Flags = EParallelForFlags::None);
