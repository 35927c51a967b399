// A small set of retained large blocks behind one lock: large requests are few (whole images,
// file storage), so the lock is never contended the way a small-object allocator's would be.
#include "RetainedBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_RETAINED_BLOCKS_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORV_RETAINED_BLOCKS_POISON 1
#endif
#if defined(ORV_RETAINED_BLOCKS_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace Orv::Core::Private
{
namespace
{
constexpr size_t MaxRetainedBlocks = 16;
// Bytes kept idle at most: a host that has just resized an 8192 x 8192 float image keeps its
// temporaries; one that has finished its work holds no more than this.
constexpr size_t MaxRetainedBytes = size_t{2} << 30;

// Under AddressSanitizer a retained block stays unaddressable until it is handed out again, so a
// use after free is still reported.
void MarkRetained([[maybe_unused]] void* Block, [[maybe_unused]] size_t Size)
{
#if defined(ORV_RETAINED_BLOCKS_POISON)
    ASAN_POISON_MEMORY_REGION(Block, Size);
#endif
}

void MarkHandedOut([[maybe_unused]] void* Block, [[maybe_unused]] size_t Size)
{
#if defined(ORV_RETAINED_BLOCKS_POISON)
    ASAN_UNPOISON_MEMORY_REGION(Block, Size);
#endif
}

struct FRetainedBlock
{
    void* Block;
    size_t UsableSize;
};

class FRetainedBlocks
{
public:
    void* Take(size_t Size, size_t Alignment)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        const size_t MostUsable = Size + Size / 4;
        // Best fit; among equal sizes the most recently freed, whose pages are likeliest cached.
        size_t Best = NumBlocks;
        for (size_t Index = 0; Index < NumBlocks; ++Index)
        {
            const FRetainedBlock& Candidate = Blocks[Index];
            const bool bFits = Candidate.UsableSize >= Size && Candidate.UsableSize <= MostUsable &&
                               reinterpret_cast<uintptr_t>(Candidate.Block) % Alignment == 0;
            if (bFits && (Best == NumBlocks || Candidate.UsableSize <= Blocks[Best].UsableSize))
            {
                Best = Index;
            }
        }
        if (Best == NumBlocks)
        {
            ReleaseOldest(NumBlocks);
            return nullptr;
        }
        void* const Block = Blocks[Best].Block;
        RetainedBytes -= Blocks[Best].UsableSize;
        MarkHandedOut(Block, Blocks[Best].UsableSize);
        RemoveAt(Best);
        return Block;
    }

    void Retain(void* Block, size_t UsableSize)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        if (UsableSize > MaxRetainedBytes)
        {
            std::free(Block);
            return;
        }
        size_t NumToRelease = 0;
        size_t BytesAfter = RetainedBytes + UsableSize;
        while (NumToRelease < NumBlocks &&
               (BytesAfter > MaxRetainedBytes || NumBlocks - NumToRelease == MaxRetainedBlocks))
        {
            BytesAfter -= Blocks[NumToRelease].UsableSize;
            ++NumToRelease;
        }
        ReleaseOldest(NumToRelease);
        MarkRetained(Block, UsableSize);
        Blocks[NumBlocks++] = {Block, UsableSize};
        RetainedBytes += UsableSize;
    }

private:
    // Blocks are kept oldest first.
    void ReleaseOldest(size_t Count)
    {
        for (size_t Index = 0; Index < Count; ++Index)
        {
            RetainedBytes -= Blocks[Index].UsableSize;
            MarkHandedOut(Blocks[Index].Block, Blocks[Index].UsableSize);
            std::free(Blocks[Index].Block);
        }
        for (size_t Index = Count; Index < NumBlocks; ++Index)
        {
            Blocks[Index - Count] = Blocks[Index];
        }
        NumBlocks -= Count;
    }

    void RemoveAt(size_t Position)
    {
        for (size_t Index = Position + 1; Index < NumBlocks; ++Index)
        {
            Blocks[Index - 1] = Blocks[Index];
        }
        --NumBlocks;
    }

    std::mutex Mutex;
    FRetainedBlock Blocks[MaxRetainedBlocks] = {};
    size_t NumBlocks = 0;
    size_t RetainedBytes = 0;
};

// Never destroyed: frees may arrive from other objects' destructors during exit. What is retained
// then stays reachable from here and goes back with the process.
FRetainedBlocks& GetRetainedBlocks()
{
    alignas(FRetainedBlocks) static unsigned char Storage[sizeof(FRetainedBlocks)];
    static FRetainedBlocks* const Blocks = new (Storage) FRetainedBlocks();
    return *Blocks;
}
} // namespace

void* TakeRetainedBlock(size_t Size, size_t Alignment)
{
    return GetRetainedBlocks().Take(Size, Alignment);
}

void RetainOrFree(void* Block, size_t UsableSize)
{
    GetRetainedBlocks().Retain(Block, UsableSize);
}
} // namespace Orv::Core::Private
