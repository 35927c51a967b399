// The host allocator on the C library's aligned allocation.
#include "Memory.h"

#include "Array.h"
#include "HostTestingHooks.h"
#include "RetainedBlocks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

namespace
{
constexpr uint32 DefaultAlignment = 16;

// Large blocks (whole images, DDS pixel storage) are filled right after allocation, and first
// touch of fresh pages costs as much as the copy itself at 4 KiB a fault. Aligning them to 2 MiB
// and asking for transparent huge pages makes that one fault per 2 MiB. The block stays an
// ordinary C-library allocation, released with free. Freed large blocks are retained for reuse
// (RetainedBlocks.h), so that a loop of such operations does not fault the pages in again.
constexpr uint64 HugePageThreshold = Orv::Core::Private::RetainedBlockThreshold;
constexpr uint32 HugePageSize = 2u << 20;

[[noreturn]] void OutOfMemory(uint64 Size, uint32 Alignment)
{
    // No allocation here: the heap is what failed.
    std::fprintf(stderr, "FMemory: out of memory allocating %llu bytes (alignment %u)\n",
                 static_cast<unsigned long long>(Size), Alignment);
    std::abort();
}

void* FillFresh(void* Block, uint64 Size)
{
    const int32 Fill = Orv::Testing::Private::GFreshMemoryFill.load(std::memory_order_relaxed);
    if (Fill >= 0)
    {
        std::memset(Block, Fill, static_cast<size_t>(Size));
    }
    return Block;
}
} // namespace

void* FMemory::Malloc(uint64 Size, uint32 Alignment)
{
    if (Orv::Testing::Private::GRecorderActive.load(std::memory_order_relaxed))
    {
        Orv::Testing::Private::RecordMalloc(Size, Alignment);
    }
    uint32 EffectiveAlignment = Alignment < DefaultAlignment ? DefaultAlignment : Alignment;
    const bool bHuge = Size >= HugePageThreshold;
    if (bHuge && EffectiveAlignment < HugePageSize)
    {
        EffectiveAlignment = HugePageSize;
    }
    if ((EffectiveAlignment & (EffectiveAlignment - 1)) != 0)
    {
        OutOfMemory(Size, Alignment);
    }
    if (bHuge)
    {
        if (void* const Retained = Orv::Core::Private::TakeRetainedBlock(static_cast<size_t>(Size), EffectiveAlignment))
        {
            return FillFresh(Retained, Size);
        }
    }
    void* Block = nullptr;
    // posix_memalign blocks are released with free, which replacement operators may do.
    if (posix_memalign(&Block, EffectiveAlignment, Size == 0 ? 1 : static_cast<size_t>(Size)) != 0 || Block == nullptr)
    {
        OutOfMemory(Size, Alignment);
    }
#if defined(MADV_HUGEPAGE)
    if (bHuge)
    {
        // Advice only: where huge pages are off or unavailable the block works the same.
        (void)madvise(Block, static_cast<size_t>(Size), MADV_HUGEPAGE);
    }
#endif
    return FillFresh(Block, Size);
}

void FMemory::Free(void* Block)
{
    if (Block == nullptr)
    {
        return;
    }
    const size_t UsableSize = malloc_usable_size(Block);
    if (UsableSize >= Orv::Core::Private::RetainedBlockThreshold)
    {
        Orv::Core::Private::RetainOrFree(Block, UsableSize);
        return;
    }
    std::free(Block);
}

void* FMemory::Realloc(void* Block, uint64 OldSize, uint64 NewSize, uint32 Alignment)
{
    void* NewBlock = Malloc(NewSize, Alignment);
    if (Block != nullptr)
    {
        std::memcpy(NewBlock, Block, static_cast<size_t>(OldSize < NewSize ? OldSize : NewSize));
        Free(Block);
    }
    return NewBlock;
}

uint64 FMemory::ReleaseRetained()
{
    const size_t Released = Orv::Core::Private::ReleaseRetainedBlocks();
    // Blocks below the C library's mapping threshold, and the small blocks of finished work, stay
    // in its heaps as free pages until trimmed.
    (void)malloc_trim(0);
    return Released;
}

void FMemory::SetRetainedCap(uint64 Bytes)
{
    static_assert(sizeof(size_t) == sizeof(uint64), "a 64-bit host");
    Orv::Core::Private::SetRetainedBlocksCap(static_cast<size_t>(Bytes));
}

uint64 FMemory::GetRetainedBytes()
{
    return Orv::Core::Private::GetRetainedBlocksBytes();
}

void Orv::Core::Private::OnInvalidArrayNum(uint64 NewNum)
{
    std::fprintf(stderr, "Invalid array num: %lld (0x%llx)\n", static_cast<long long>(NewNum),
                 static_cast<unsigned long long>(NewNum));
    std::abort();
}
