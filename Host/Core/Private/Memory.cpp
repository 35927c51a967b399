// The host allocator on the C library's aligned allocation.
#include "Memory.h"

#include "Array.h"
#include "HostTestingHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32 DefaultAlignment = 16;

[[noreturn]] void OutOfMemory(uint64 Size, uint32 Alignment)
{
    // No allocation here: the heap is what failed.
    std::fprintf(stderr, "FMemory: out of memory allocating %llu bytes (alignment %u)\n",
                 static_cast<unsigned long long>(Size), Alignment);
    std::abort();
}
} // namespace

void* FMemory::Malloc(uint64 Size, uint32 Alignment)
{
    if (Orv::Testing::Private::GRecorderActive.load(std::memory_order_relaxed))
    {
        Orv::Testing::Private::RecordMalloc(Size, Alignment);
    }
    uint32 EffectiveAlignment = Alignment < DefaultAlignment ? DefaultAlignment : Alignment;
    if ((EffectiveAlignment & (EffectiveAlignment - 1)) != 0)
    {
        OutOfMemory(Size, Alignment);
    }
    void* Block = nullptr;
    // posix_memalign blocks are released with free, which replacement operators may do.
    if (posix_memalign(&Block, EffectiveAlignment, Size == 0 ? 1 : static_cast<size_t>(Size)) != 0 || Block == nullptr)
    {
        OutOfMemory(Size, Alignment);
    }
    return Block;
}

void FMemory::Free(void* Block)
{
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

void Orv::Core::Private::OnInvalidArrayNum(uint64 NewNum)
{
    std::fprintf(stderr, "Invalid array num: %lld (0x%llx)\n", static_cast<long long>(NewNum),
                 static_cast<unsigned long long>(NewNum));
    std::abort();
}
