// The host allocator's retained large blocks: reuse keeps the pages, alignment is honoured for
// every request, and blocks freed and taken on many threads are never handed out twice.
#include "HostFixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
class RetainedBlocksTest : public PixmillTest::FHostTest
{
};

constexpr uint64 LargeSize = uint64{12} << 20;

// Fresh pages read as zero, so finding the bytes written before the free proves the block (and
// its faulted-in pages) was kept rather than returned to the system and mapped again.
TEST_F(RetainedBlocksTest, FreedLargeBlockComesBackWithItsPages)
{
    uint8* Block = static_cast<uint8*>(FMemory::Malloc(LargeSize));
    std::memset(Block, 0xA5, static_cast<size_t>(LargeSize));
    FMemory::Free(Block);
    uint8* Again = static_cast<uint8*>(FMemory::Malloc(LargeSize - 4096));
    EXPECT_EQ(Block, Again);
    EXPECT_EQ(0xA5, Again[0]);
    EXPECT_EQ(0xA5, Again[LargeSize - 4097]);
    // Still a C-library block: free takes it directly.
    std::free(Again);
}

TEST_F(RetainedBlocksTest, EveryRequestGetsItsAlignmentAndSize)
{
    void* Retained = FMemory::Malloc(LargeSize);
    FMemory::Free(Retained);
    for (uint32 Alignment : {0u, 64u, 4096u, 2u << 20, 8u << 20, 32u << 20})
    {
        uint8* Block = static_cast<uint8*>(FMemory::Malloc(LargeSize, Alignment));
        const uint32 Expected = Alignment < 16 ? 16 : Alignment;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(Block) % Expected) << Alignment;
        // The whole requested size is usable (AddressSanitizer checks the ends).
        Block[0] = 1;
        Block[LargeSize - 1] = 1;
        FMemory::Free(Block);
    }
}

TEST_F(RetainedBlocksTest, ReallocKeepsTheContentsAcrossRetainedBlocks)
{
    uint8* Block = static_cast<uint8*>(FMemory::Malloc(LargeSize));
    for (uint64 Index = 0; Index < LargeSize; Index += 4096)
    {
        Block[Index] = static_cast<uint8>(Index >> 12);
    }
    uint8* Grown = static_cast<uint8*>(FMemory::Realloc(Block, LargeSize, 2 * LargeSize));
    for (uint64 Index = 0; Index < LargeSize; Index += 4096)
    {
        ASSERT_EQ(static_cast<uint8>(Index >> 12), Grown[Index]) << Index;
    }
    FMemory::Free(Grown);
}

// Each thread stamps its blocks with its own byte and checks the stamp before freeing: a block
// handed to two threads at once, or a retained set corrupted by a race, shows as a foreign byte.
TEST_F(RetainedBlocksTest, ThreadsNeverShareABlock)
{
    constexpr int NumThreads = 8;
    constexpr int Rounds = 40;
    std::vector<int> Failures(NumThreads, 0);
    std::vector<std::thread> Threads;
    for (int Thread = 0; Thread < NumThreads; ++Thread)
    {
        Threads.emplace_back([Thread, &Failures] {
            const uint8 Stamp = static_cast<uint8>(Thread + 1);
            for (int Round = 0; Round < Rounds; ++Round)
            {
                const size_t Size = (size_t{4} << 20) + static_cast<size_t>((Thread + Round) % 3) * (1u << 20);
                uint8* Block = static_cast<uint8*>(FMemory::Malloc(Size));
                for (size_t Index = 0; Index < Size; Index += 4096)
                {
                    Block[Index] = Stamp;
                }
                std::this_thread::yield();
                for (size_t Index = 0; Index < Size; Index += 4096)
                {
                    Failures[static_cast<size_t>(Thread)] += Block[Index] != Stamp;
                }
                FMemory::Free(Block);
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    for (int Thread = 0; Thread < NumThreads; ++Thread)
    {
        EXPECT_EQ(0, Failures[static_cast<size_t>(Thread)]) << Thread;
    }
}
} // namespace
