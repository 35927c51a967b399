// Analysis and resize called from several threads at once, on images of their own and on one
// shared read-only source, give what one thread gives.
#include "HostFixture.h"

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
using PixmillTest::FloatBits;

// Runs the analysis and resize operations on one thread to get reference results, then repeats
// them on four threads and compares the two. In each of three rounds a thread analyses the shared
// image and a copy of its own image. Results go into per-thread lists that are read after all
// threads have joined.
class AnalysisConcurrencyTest : public PixmillTest::FHostTest
{
};

// Everything the operations give for one source, as bits.
struct FResults
{
    bool bHasAlpha = false;
    // Holds the average, the minimum and the maximum, four channels each. Stored as bits, equal
    // NaNs match and +0 differs from -0, so agreement must be exact.
    std::vector<uint32> Statistics;
    std::vector<uint8> Resized;
    // Stays empty in results from Analyse; AnalyseOwnCopy fills it.
    std::vector<uint8> MadeOpaque;

    bool operator==(const FResults&) const = default;
};

void AppendBits(std::vector<uint32>& Out, const FLinearColor& Color)
{
    for (float Channel : {Color.R, Color.G, Color.B, Color.A})
    {
        Out.push_back(FloatBits(Channel));
    }
}

FResults Analyse(const FImageView& Source)
{
    FResults Results;
    Results.bHasAlpha = FPixmill::DetectAlphaChannel(Source);
    AppendBits(Results.Statistics, FPixmill::ComputeImageLinearAverage(Source));
    FLinearColor Min, Max;
    FPixmill::ComputeChannelLinearMinMax(Source, Min, Max);
    AppendBits(Results.Statistics, Min);
    AppendBits(Results.Statistics, Max);
    FImage Resized;
    // The fixed output format and size make a float source go through conversion as well as
    // resizing.
    FPixmill::ResizeTo(Source, Resized, 97, 131, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    Results.Resized.assign(Resized.RawData.begin(), Resized.RawData.end());
    return Results;
}

// Analyses a private copy, then makes the copy opaque and keeps its bytes.
FResults AnalyseOwnCopy(const FImage& Source)
{
    // SetAlphaOpaque writes to its image, so working on a copy leaves Source unchanged for the
    // next round. Analysis comes first, so that bHasAlpha describes the original alpha.
    FImage Copy;
    Source.CopyTo(Copy, Source.Format, Source.GammaSpace);
    FResults Results = Analyse(Copy);
    FPixmill::SetAlphaOpaque(Copy);
    Results.MadeOpaque.assign(Copy.RawData.begin(), Copy.RawData.end());
    return Results;
}

FImage MakeRandomImage(ERawImageFormat::Type Format, EGammaSpace Gamma, uint32 Seed)
{
    // 40170 pixels: several jobs for detection and the average with most worker counts.
    FImage Image(206, 195, 1, Format, Gamma);
    std::mt19937 Random(Seed);
    for (uint8& Byte : Image.RawData)
    {
        Byte = static_cast<uint8>(Random());
    }
    // Random bytes taken as floats would include NaNs, infinities and huge values. They are
    // replaced by colours from -1 to 3, which still go outside the 0 to 1 range, with opaque
    // alpha.
    if (Format == ERawImageFormat::RGBA32F)
    {
        std::uniform_real_distribution<float> Value(-1.0f, 3.0f);
        for (FLinearColor& Pixel : Image.AsRGBA32F())
        {
            Pixel = FLinearColor(Value(Random), Value(Random), Value(Random), 1.0f);
        }
    }
    return Image;
}

TEST_F(AnalysisConcurrencyTest, ThreadsAgreeWithOneThread)
{
    const FImage Shared = MakeRandomImage(ERawImageFormat::BGRA8, EGammaSpace::sRGB, 100);
    std::vector<FImage> Own;
    for (uint32 Thread = 0; Thread < 4; ++Thread)
    {
        Own.push_back(MakeRandomImage(Thread % 2 ? ERawImageFormat::RGBA32F : ERawImageFormat::BGRA8,
                                      Thread % 2 ? EGammaSpace::Linear : EGammaSpace::sRGB, Thread));
    }
    const FResults SharedExpected = Analyse(Shared);
    std::vector<FResults> OwnExpected;
    for (const FImage& Image : Own)
    {
        OwnExpected.push_back(AnalyseOwnCopy(Image));
    }

    constexpr int NumRounds = 3;
    // Both outer vectors get their full size before any thread starts. Each thread then appends to
    // its own inner vector, so no lock is needed.
    std::vector<std::vector<FResults>> SharedResults(Own.size()), OwnResults(Own.size());
    std::vector<std::thread> Threads;
    for (size_t Thread = 0; Thread < Own.size(); ++Thread)
    {
        // Thread is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and must outlive the joins below.
        Threads.emplace_back([&, Thread] {
            for (int Round = 0; Round < NumRounds; ++Round)
            {
                SharedResults[Thread].push_back(Analyse(Shared));
                OwnResults[Thread].push_back(AnalyseOwnCopy(Own[Thread]));
            }
        });
    }
    for (std::thread& Thread : Threads)
    {
        Thread.join();
    }
    for (size_t Thread = 0; Thread < Own.size(); ++Thread)
    {
        for (int Round = 0; Round < NumRounds; ++Round)
        {
            EXPECT_TRUE(SharedExpected == SharedResults[Thread][Round]) << "thread " << Thread << " round " << Round;
            EXPECT_TRUE(OwnExpected[Thread] == OwnResults[Thread][Round]) << "thread " << Thread << " round " << Round;
        }
    }
    ExpectNoChecks();
}
} // namespace
