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
// Bytes kept idle at most unless a host sets another cap: a host that has just resized an 8192 x
// 8192 float image keeps its temporaries; one that has finished its work holds no more than this.
constexpr size_t DefaultMaxRetainedBytes = size_t{2} << 30;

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
        ReleaseOldestBeyond(MaxRetainedBytes - UsableSize, MaxRetainedBlocks - 1);
        MarkRetained(Block, UsableSize);
        Blocks[NumBlocks++] = {Block, UsableSize};
        RetainedBytes += UsableSize;
    }

    size_t ReleaseAll()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        const size_t Released = RetainedBytes;
        ReleaseOldest(NumBlocks);
        return Released;
    }

    void SetCap(size_t Bytes)
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        MaxRetainedBytes = Bytes;
        ReleaseOldestBeyond(Bytes, MaxRetainedBlocks);
    }

    size_t GetBytes()
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        return RetainedBytes;
    }

private:
    // Releases the oldest blocks until at most MostBytes and MostBlocks remain.
    void ReleaseOldestBeyond(size_t MostBytes, size_t MostBlocks)
    {
        size_t NumToRelease = 0;
        size_t BytesAfter = RetainedBytes;
        while (NumToRelease < NumBlocks && (BytesAfter > MostBytes || NumBlocks - NumToRelease > MostBlocks))
        {
            BytesAfter -= Blocks[NumToRelease].UsableSize;
            ++NumToRelease;
        }
        ReleaseOldest(NumToRelease);
    }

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
    size_t MaxRetainedBytes = DefaultMaxRetainedBytes;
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

size_t ReleaseRetainedBlocks()
{
    return GetRetainedBlocks().ReleaseAll();
}

void SetRetainedBlocksCap(size_t Bytes)
{
    GetRetainedBlocks().SetCap(Bytes);
}

size_t GetRetainedBlocksBytes()
{
    return GetRetainedBlocks().GetBytes();
}
} // namespace Orv::Core::Private
