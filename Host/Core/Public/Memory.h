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
};
