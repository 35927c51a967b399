// Large freed blocks kept for the next request of about their size, so that a loop of whole-image
// operations writes into pages it has already faulted in instead of fresh ones the kernel must
// zero first.
#pragma once

#include "CoreTypes.h"

#include <cstddef>

namespace Orv::Core::Private
{
// Blocks of at least this many bytes are retained on free; smaller ones go straight back to the C
// library, whose own free lists serve them well.
constexpr size_t RetainedBlockThreshold = size_t{4} << 20;

// A retained block of at least Size usable bytes at a multiple of Alignment, wasting at most a
// quarter of Size, or null. On a miss every retained block is released first: retention then
// never raises the process's peak, because the fresh block the caller allocates next is counted
// against memory that the retained blocks no longer hold.
void* TakeRetainedBlock(size_t Size, size_t Alignment);

// Keeps a C-library block of UsableSize bytes for later requests, or releases it with free when it
// would take the retained bytes past the cap (the oldest retained blocks are released first).
void RetainOrFree(void* Block, size_t UsableSize);

// Releases every retained block with free; returns the bytes they held.
size_t ReleaseRetainedBlocks();
// The most bytes retained blocks may hold from now on; the oldest beyond it are released at once.
void SetRetainedBlocksCap(size_t Bytes);
size_t GetRetainedBlocksBytes();
} // namespace Orv::Core::Private
