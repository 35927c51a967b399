// The host allocator's retained large blocks: reuse keeps the pages, alignment is honoured for
// every request, and blocks freed and taken on many threads are never handed out twice.
#include "HostFixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <thread>
#include <vector>

namespace
{
class RetainedBlocksTest : public PixmillTest::FHostTest
{
protected:
    void TearDown() override
    {
        FMemory::SetRetainedCap(DefaultCap);
        FHostTest::TearDown();
    }

    static constexpr uint64 DefaultCap = uint64{2} << 30;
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

// A host between pieces of work gets every retained byte back: the next request of the same size
// is a fresh block, not the one freed (whose bytes were stamped).
TEST_F(RetainedBlocksTest, ReleaseGivesEveryRetainedBlockBack)
{
    FMemory::ReleaseRetained();
    void* First = FMemory::Malloc(LargeSize);
    void* Second = FMemory::Malloc(2 * LargeSize);
    FMemory::Free(First);
    FMemory::Free(Second);
    const uint64 Held = FMemory::GetRetainedBytes();
    EXPECT_GE(Held, 3 * LargeSize);
    EXPECT_EQ(Held, FMemory::ReleaseRetained());
    EXPECT_EQ(0u, FMemory::GetRetainedBytes());
    EXPECT_EQ(0u, FMemory::ReleaseRetained());
}

// Rows: the cap, the blocks allocated and then freed in order (MiB), and after each free the
// blocks still retained (bit i for block i). The bytes expected are the blocks' usable sizes,
// which run past the request by what alignment takes.
TEST_F(RetainedBlocksTest, CapBoundsTheRetainedBytesOldestReleasedFirst)
{
    struct FRow
    {
        const char* Name;
        uint64 CapMiB;
        std::vector<uint64> FreedMiB;
        std::vector<uint32> Kept;
    };
    static const FRow Rows[] = {
        {"nothing kept under a cap of 0", 0, {8, 16}, {0b00, 0b00}},
        {"a block above the cap is freed", 12, {16, 8}, {0b00, 0b10}},
        // 8 + 10 + 7 passes the cap whatever the allocator adds to a block (a sanitizer adds nothing).
        {"the oldest goes to make room", 24, {8, 10, 7}, {0b001, 0b011, 0b110}},
        {"three oldest go for one large", 40, {8, 10, 12, 30}, {0b0001, 0b0011, 0b0111, 0b1000}},
    };
    for (const FRow& Row : Rows)
    {
        FMemory::ReleaseRetained();
        FMemory::SetRetainedCap(Row.CapMiB << 20);
        std::vector<void*> Blocks;
        std::vector<uint64> Usable;
        for (uint64 MiB : Row.FreedMiB)
        {
            Blocks.push_back(FMemory::Malloc(MiB << 20));
            Usable.push_back(malloc_usable_size(Blocks.back()));
        }
        for (size_t Index = 0; Index < Blocks.size(); ++Index)
        {
            FMemory::Free(Blocks[Index]);
            uint64 Expected = 0;
            for (size_t Block = 0; Block < Blocks.size(); ++Block)
            {
                Expected += (Row.Kept[Index] >> Block & 1u) != 0 ? Usable[Block] : 0;
            }
            EXPECT_EQ(Expected, FMemory::GetRetainedBytes()) << Row.Name << ", free " << Index;
        }
    }
}

TEST_F(RetainedBlocksTest, LoweringTheCapReleasesAtOnce)
{
    FMemory::ReleaseRetained();
    void* Old = FMemory::Malloc(LargeSize);
    void* New = FMemory::Malloc(LargeSize);
    FMemory::Free(Old);
    FMemory::Free(New);
    FMemory::SetRetainedCap(LargeSize + (1u << 20));
    EXPECT_EQ(LargeSize >> 20, FMemory::GetRetainedBytes() >> 20);
    // The newer block is the one kept.
    void* Again = FMemory::Malloc(LargeSize);
    EXPECT_EQ(New, Again);
    FMemory::Free(Again);
    FMemory::SetRetainedCap(0);
    EXPECT_EQ(0u, FMemory::GetRetainedBytes());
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
