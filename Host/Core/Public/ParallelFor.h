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

private:
    FTaskGraphInterface() = default;
};

// Runs Body(Index) once for every Index in [0, Num) and returns when all have finished. The
// calling thread takes part; calls may nest. When fewer than two threads can take part (Num below
// 2, one core, ForceSingleThread, or threading switched off) every index runs on the calling
// thread in increasing order.
ORV_CORE_API void ParallelFor(const char16_t* DebugName, int32 Num, int32 MinBatchSize, TFunctionRef<void(int32)> Body,
                              EParallelForFlags Flags = EParallelForFlags::None);
