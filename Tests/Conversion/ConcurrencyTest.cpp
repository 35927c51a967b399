// Many threads converting at once, on their own images and from one shared source, under the
// host's parallel-for: results equal the single-threaded ones.
#include "ConversionTestSupport.h"

#include <thread>

namespace
{
using namespace ConversionTest;

// Compares conversions run from six threads at once with a reference made while the host's
// threading is off. For each pair of formats, every thread converts the shared source into its own
// slot and also converts a private copy in place. All threads are joined before the results are
// read, and both results have to match the reference byte for byte. The worker count and threading
// switch are global, so they are set before the threads start.
class ConversionConcurrencyTest : public PixmillTest::FHostTest
{
};

struct FPair
{
    ERawImageFormat::Type Src;
    EGammaSpace SrcGamma;
    ERawImageFormat::Type Dest;
    EGammaSpace DestGamma;
};

// one-pass encode, decode, direct kernel, two passes, and the sRGB host encoder
const FPair Pairs[] = {
    {ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::RGBA16F, EGammaSpace::Linear},
    {ERawImageFormat::RGBA16F, EGammaSpace::Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
    {ERawImageFormat::BGRA8, EGammaSpace::Linear, ERawImageFormat::RGBA16, EGammaSpace::Linear},
    {ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA16F, EGammaSpace::Linear},
    {ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
};

TEST_F(ConversionConcurrencyTest, ThreadsConvertTheirOwnAndASharedImage)
{
    // 33667 pixels: two jobs per conversion with four workers (at least 2 x 16384 pixels), the
    // last one of an odd length.
    constexpr int32 SizeX = 257;
    // 257 * 131 = 33667, just above 2 * 16384 = 32768.
    constexpr int32 SizeY = 131;
    constexpr int32 NumThreads = 6;
    for (const FPair& Pair : Pairs)
    {
        FImage Shared(SizeX, SizeY, 1, Pair.Src, Pair.SrcGamma);
        FillImage(Shared, 31);
        Orv::Testing::SetWorkerCountOverride(4);
        // The reference conversion is still split into jobs, but without threads, so the splitting
        // is the same and only the concurrency differs.
        Orv::Testing::SetThreadingEnabled(false);
        FImage Expected(SizeX, SizeY, 1, Pair.Dest, Pair.DestGamma);
        // The recorder keeps the calls of earlier pairs, so only entries from this index on belong
        // to the reference conversion.
        const size_t NumEarlierParallelFors = Recorder().GetParallelFors().size();
        FPixmill::CopyImage(Shared, Expected);
        const auto ParallelFors = Recorder().GetParallelFors();
        // Without at least one new entry the loop below would check nothing and still pass.
        ASSERT_LT(NumEarlierParallelFors, ParallelFors.size());
        for (size_t Index = NumEarlierParallelFors; Index < ParallelFors.size(); ++Index)
        {
            EXPECT_EQ(2, ParallelFors[Index].Num);
        }
        Orv::Testing::SetThreadingEnabled(true);

        // Sized before the threads start, so the vectors do not reallocate and each thread writes
        // only its own element.
        std::vector<FImage> FromShared(NumThreads);
        std::vector<FImage> FromOwn(NumThreads);
        std::vector<std::thread> Threads;
        for (int32 Thread = 0; Thread < NumThreads; ++Thread)
        {
            // Thread is captured by value because the loop goes on changing it; the rest is
            // captured by reference and outlives the joins below.
            Threads.emplace_back([&, Thread] {
                Shared.CopyTo(FromShared[static_cast<size_t>(Thread)], Pair.Dest, Pair.DestGamma);
                FImage Own(SizeX, SizeY, 1, Pair.Src, Pair.SrcGamma);
                std::memcpy(Own.RawData.GetData(), Shared.RawData.GetData(), static_cast<size_t>(Shared.RawData.Num()));
                Own.ChangeFormat(Pair.Dest, Pair.DestGamma);
                FromOwn[static_cast<size_t>(Thread)].Swap(Own);
            });
        }
        for (std::thread& Thread : Threads)
        {
            Thread.join();
        }
        const std::vector<uint8> ExpectedBytes = BytesOf(Expected);
        for (int32 Thread = 0; Thread < NumThreads; ++Thread)
        {
            EXPECT_EQ(ExpectedBytes, BytesOf(FromShared[static_cast<size_t>(Thread)]));
            EXPECT_EQ(ExpectedBytes, BytesOf(FromOwn[static_cast<size_t>(Thread)]));
        }
    }
    ExpectNoChecks();
}
} // namespace
