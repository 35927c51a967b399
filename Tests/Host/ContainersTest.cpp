// Host allocator, arrays, names and checked narrowing.
#include "HostFixture.h"
#include "IntCast.h"
#include "Name.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Exercises the host's allocator, arrays, array views, interned names and checked integer casts.
// Misuse shows up in two ways: a bad index, a negative view count or a lossy cast is recorded as a
// failed check and execution goes on, while a negative array size ends the process. The first kind
// is read back through the fixture's recorder; the second needs death tests, which run without the
// fixture.
class ContainersTest : public PixmillTest::FHostTest
{
};

TEST_F(ContainersTest, MallocHonoursAlignmentAndRecords)
{
    for (uint32 Alignment : {0u, 1u, 16u, 64u, 4096u})
    {
        void* Block = FMemory::Malloc(100, Alignment);
        // Requests below 16, including 0, are raised to 16; larger ones are honoured as given.
        const uint32 Expected = Alignment < 16 ? 16 : Alignment;
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(Block) % Expected) << Alignment;
        FMemory::Free(Block);
    }
    // Freeing null must be accepted.
    FMemory::Free(nullptr);
    const auto Mallocs = Recorder().GetMallocs();
    ASSERT_EQ(5u, Mallocs.size());
    // Entry 3 belongs to the fourth request of the loop, with alignment 64.
    EXPECT_EQ(100u, Mallocs[3].Size);
    EXPECT_EQ(64u, Mallocs[3].Alignment);
}

TEST_F(ContainersTest, ArrayCountsAndCapacity)
{
    TArray<int32> Small;
    EXPECT_EQ(0, Small.Num());
    for (int32 Value = 0; Value < 100; ++Value)
    {
        EXPECT_EQ(Value, Small.Add(Value));
    }
    EXPECT_EQ(100, Small.Num());
    EXPECT_GE(Small.Max(), 100);
    const int32 More[3] = {7, 8, 9};
    Small.Append(More, 3);
    // The 100 values fill indices 0 to 99, so the appended 7, 8, 9 land at 100 to 102.
    EXPECT_EQ(9, Small[102]);

    Small.SetNum(5);
    EXPECT_EQ(5, Small.Num());
    // Slot 7 held the value 7 before the array shrank to 5. Reading 0 after growing again shows
    // that SetNum initialises regained slots instead of exposing old contents.
    Small.SetNum(8);
    EXPECT_EQ(0, Small[7]); // value-initialised

    Small.Empty(32);
    EXPECT_EQ(0, Small.Num());
    EXPECT_EQ(32, Small.Max());
    const int32* Storage = Small.GetData();
    Small.Empty(32); // same capacity: the storage is kept
    EXPECT_EQ(Storage, Small.GetData());
    // Without a capacity argument, Empty gives the storage up and the data pointer becomes null.
    Small.Empty();
    EXPECT_EQ(nullptr, Small.GetData());

    TArray64<uint8> Bytes;
    static_assert(sizeof(decltype(Bytes.Num())) == 8);
    // The elements are left unset, so the test looks at the count and reads no byte.
    Bytes.SetNumUninitialized(int64{3} << 20);
    EXPECT_EQ(int64{3} << 20, Bytes.Num());

    TArray64<uint8> Moved(std::move(Bytes));
    // The source of a move must report itself empty, which a standard moved-from object need not
    // do.
    EXPECT_EQ(0, Bytes.Num());
    EXPECT_EQ(int64{3} << 20, Moved.Num());
    ExpectNoChecks();
}

TEST_F(ContainersTest, AddingElementsOfTheArrayItselfAcrossGrowth)
{
    // Long enough to live on the heap, so a read of a moved-from or released element shows.
    const std::string Text(40, 'x');
    TArray<std::string> Texts;
    Texts.Add(Text);
    for (int32 Round = 0; Round < 20; ++Round) // the storage grows several times on the way
    {
        // The argument refers to storage that Add may replace. The new element has to be built
        // before the old block is released.
        Texts.Add(Texts[0]);
        Texts.Emplace(Texts[Texts.Num() - 1]);
    }
    // One first element plus two in each of 20 rounds makes 41.
    ASSERT_EQ(41, Texts.Num());
    for (const std::string& Copy : Texts)
    {
        EXPECT_EQ(Text, Copy);
    }

    TArray<int32> Values;
    Values.Add(7);
    Values.Add(9);
    for (int32 Round = 0; Round < 6; ++Round)
    {
        // Source and destination are the same array, so the source count and address must survive
        // the growth. Six doublings of 2 elements give 128, with 7 and 9 still alternating.
        Values.Append(Values);
    }
    ASSERT_EQ(128, Values.Num());
    for (int32 Index = 0; Index < Values.Num(); ++Index)
    {
        EXPECT_EQ(Index % 2 == 0 ? 7 : 9, Values[Index]);
    }
}

TEST_F(ContainersTest, OutOfRangeIndexIsReported)
{
    TArray<int32> Values;
    Values.Add(1);
    (void)Values[0];
    ExpectNoChecks();
    // The volatile read hides the value from the compiler, so the index is tested at run time.
    volatile int32 Index = 1;
    // Takes the address without reading the element, since execution continues after the failed
    // check.
    int32* Element = &Values[Index];
    (void)Element;
    ExpectChecks({"(Index >= 0) & (Index < ArrayNum)"});
}

TEST_F(ContainersTest, ArrayViewRejectsNegativeCount)
{
    int32 Storage[1] = {};
    TArrayView64<int32> View(Storage, -1);
    (void)View;
    ExpectChecks({"ArrayNum >= 0"});
}

TEST(ContainersDeathTest, NegativeArrayCountAborts)
{
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a bare fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TArray64<uint8> Bytes;
            Bytes.SetNumUninitialized(-5);
        },
        "Invalid array num");
    EXPECT_DEATH(
        {
            TArray<uint8> Bytes;
            Bytes.Reserve(-1);
        },
        "Invalid array num");
}

TEST_F(ContainersTest, NamesInternAndCompare)
{
    const FName First(u"LogSomething");
    const FName Second(u"LogSomething", FNAME_Add);
    EXPECT_EQ(First, Second);
    EXPECT_FALSE(First.IsNone());
    EXPECT_EQ("LogSomething", First.ToString());
    // Names are case-sensitive.
    EXPECT_NE(First, FName(u"logsomething"));
    // FNAME_Find looks a name up without adding it, so an unknown text gives None.
    EXPECT_TRUE(FName(u"NeverAddedName", FNAME_Find).IsNone());
    EXPECT_TRUE(FName().IsNone());
    EXPECT_EQ("None", FName().ToString());
    // Names convert from UTF-16 to UTF-8: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", FName(u"\u00E9t\u00E9").ToString());
}

TEST_F(ContainersTest, NamesAreThreadSafe)
{
    std::vector<std::thread> Threads;
    // The vector is sized before the threads start and each thread writes its own 64 slots, so the
    // results need no lock.
    std::vector<uint32> Indices(8 * 64);
    for (int Thread = 0; Thread < 8; ++Thread)
    {
        Threads.emplace_back([&, Thread] {
            for (int Name = 0; Name < 64; ++Name)
            {
                const std::u16string Text = u"Concurrent" + std::u16string(1, static_cast<char16_t>(u'A' + Name));
                Indices[static_cast<size_t>(Thread * 64 + Name)] = FName(Text.c_str()).GetIndex();
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    for (int Thread = 1; Thread < 8; ++Thread)
    {
        for (int Name = 0; Name < 64; ++Name)
        {
            // Thread 0's row is the reference: a text interned by several threads at once must get
            // one index.
            EXPECT_EQ(Indices[static_cast<size_t>(Name)], Indices[static_cast<size_t>(Thread * 64 + Name)]);
        }
    }
}

TEST_F(ContainersTest, CheckedNarrowingKeepsLowBits)
{
    EXPECT_EQ(5, IntCastChecked<int32>(int64{5}));
    EXPECT_EQ(-7, IntCastChecked<int32>(int64{-7}));
    ExpectNoChecks();
    // 2^32 + 1 does not fit in int32; its low 32 bits, 1, are returned after the failure is
    // recorded.
    EXPECT_EQ(1, IntCastChecked<int32>((int64{1} << 32) + 1));
    ExpectChecks({"IntFitsIn<OutType>(In)"});
    EXPECT_EQ("Host/Core/Public/IntCast.h", Recorder().GetChecks()[0].File);
}
} // namespace
