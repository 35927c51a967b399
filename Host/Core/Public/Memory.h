// The host allocator: aligned blocks that never come back null.
#pragma once

#include "CoreTypes.h"

struct FMemory
{
    // Returns a block of at least Size bytes aligned to Alignment (a power of two; 0 means the
    // default of 16). Never returns null: on exhaustion the process is told the size and aborts.
    // Blocks are compatible with the C library's free, because replacement global operators in
    // the process may hand them to code that releases with free.
    ORV_CORE_API static void* Malloc(uint64 Size, uint32 Alignment = 0);

    // Accepts null.
    ORV_CORE_API static void Free(void* Block);

    // Grows or shrinks a block, keeping min(old, new) bytes; alignment as for Malloc.
    ORV_CORE_API static void* Realloc(void* Block, uint64 OldSize, uint64 NewSize, uint32 Alignment = 0);

    // Freed blocks of 4 MiB and more are kept for the next request of about their size, up to a
    // cap (2 GiB unless set), so that a loop of whole-image operations reuses pages it has already
    // faulted in. A long-lived host between pieces of work wants them back: ReleaseRetained frees
    // every retained block and asks the C library to return its free pages to the system
    // (malloc_trim); it returns the bytes the retained blocks held. SetRetainedCap sets the most
    // bytes kept from now on (0 keeps none), releasing the oldest blocks beyond it at once.
    // GetRetainedBytes is what they hold now. All three are safe from any thread.
    ORV_CORE_API static uint64 ReleaseRetained();
    ORV_CORE_API static void SetRetainedCap(uint64 Bytes);
    ORV_CORE_API static uint64 GetRetainedBytes();
};
