// The seven uncompressed format names: all created by the first lookup, whatever it asks for, and
// created once when many threads make that first lookup at the same moment.
#include "HostFixture.h"
#include "PixmillUtils.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <vector>

namespace
{
const char16_t* const NameTexts[] = {u"BGRA8", u"G8", u"G16", u"RGBA16F", u"RGBA32F", u"R16F", u"R32F"};

// The expected name text of each raw format value 0 … 8, then an out-of-range value.
const char16_t* const TextOfFormat[] = {u"G8",      u"BGRA8", u"RGBA16F", u"BGRA8", u"RGBA16F",
                                        u"RGBA32F", u"G16",   u"R16F",    u"R32F",  nullptr};
constexpr int NumFormatCases = sizeof(TextOfFormat) / sizeof(TextOfFormat[0]);

ERawImageFormat::Type FormatOfCase(int Case)
{
    return Case < 9 ? static_cast<ERawImageFormat::Type>(Case) : ERawImageFormat::Invalid;
}

// These run in a fresh process (a death-test child that runs only its own test), so the lookup
// has not been called before; a nonzero exit code and a line on stderr name the first fault.
bool NoNameExistsYet()
{
    for (const char16_t* Text : NameTexts)
    {
        if (!FName(Text, FNAME_Find).IsNone())
        {
            std::fprintf(stderr, "a format name existed before the first lookup\n");
            return false;
        }
    }
    return true;
}

bool EveryNameExists()
{
    for (const char16_t* Text : NameTexts)
    {
        if (FName(Text, FNAME_Find).IsNone())
        {
            std::fprintf(stderr, "a format name is missing after the first lookup\n");
            return false;
        }
    }
    return true;
}

int FirstLookupOfInvalidFormat()
{
    if (!NoNameExistsYet())
    {
        return 1;
    }
    const bool bNone = FPixmillUtils::ConvertToUncompressedTextureFormatName(ERawImageFormat::Invalid).IsNone();
    return bNone && EveryNameExists() ? 0 : 2;
}

int ConcurrentFirstLookups(const Orv::Testing::FHostRecorder& Recorder)
{
    if (!NoNameExistsYet())
    {
        return 1;
    }
    constexpr int NumThreads = 24;
    constexpr int NumRounds = 4;
    std::latch Start(NumThreads);
    std::vector<std::vector<FName>> Results(NumThreads);
    std::vector<std::thread> Threads;
    for (int ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        Threads.emplace_back([&, ThreadIndex] {
            Start.arrive_and_wait();
            for (int Round = 0; Round < NumRounds; ++Round)
            {
                const int Case = (ThreadIndex + Round) % NumFormatCases;
                Results[ThreadIndex].push_back(
                    FPixmillUtils::ConvertToUncompressedTextureFormatName(FormatOfCase(Case)));
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    if (!EveryNameExists())
    {
        return 2;
    }
    int NumInvalidLookups = 0;
    for (int ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
    {
        for (int Round = 0; Round < NumRounds; ++Round)
        {
            const int Case = (ThreadIndex + Round) % NumFormatCases;
            const FName Expected = TextOfFormat[Case] == nullptr ? FName() : FName(TextOfFormat[Case], FNAME_Find);
            NumInvalidLookups += TextOfFormat[Case] == nullptr ? 1 : 0;
            if (Results[ThreadIndex][Round] != Expected)
            {
                std::fprintf(stderr, "thread %d, round %d: wrong name\n", ThreadIndex, Round);
                return 3;
            }
        }
    }
    if (static_cast<int>(Recorder.GetChecks().size()) != NumInvalidLookups)
    {
        std::fprintf(stderr, "expected one failed check per out-of-range lookup\n");
        return 4;
    }
    return 0;
}

class FormatNameCreationTest : public PixmillTest::FHostTest
{
protected:
    void SetUp() override
    {
        PixmillTest::FHostTest::SetUp();
        // Re-running the test binary for the child gives it a process of its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(FormatNameCreationTest, FirstLookupCreatesAllSevenWhateverItAsks)
{
    EXPECT_EXIT(std::exit(FirstLookupOfInvalidFormat()), ::testing::ExitedWithCode(0), "");
}

TEST_F(FormatNameCreationTest, ConcurrentFirstLookupsAgree)
{
    EXPECT_EXIT(std::exit(ConcurrentFirstLookups(Recorder())), ::testing::ExitedWithCode(0), "");
}
} // namespace
