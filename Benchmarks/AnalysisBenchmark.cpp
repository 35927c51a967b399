// Alpha detection, channel statistics and resize on 4096 x 4096 images, each beside a plain copy
// of the bytes it reads and writes.
#include "PlainCopyBaseline.h"
#include "Pixmill.h"

#include <cstring>
#include <vector>

namespace
{
// Width and height of the source images. 4096 x 4096 is 16,777,216 pixels: 64 MiB as BGRA8, 128
// MiB as RGBA16F and 256 MiB as RGBA32F.
constexpr int32 Size = 4096;

// Fills the image with one colour whose alpha is fully opaque. An opaque image holds no pixel that
// could end a search for transparency early, so DetectAlpha is given its longest case.
FImage MakeOpaqueImage(ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    FImage Image(Size, Size, 1, Format, Gamma);
    if (Format == ERawImageFormat::RGBA16F)
    {
        for (FFloat16Color& Pixel : Image.AsRGBA16F())
        {
            // Read as half-float bit patterns these are 0.5, 0.25, 0.125 and 1.0, the same colour
            // that the RGBA32F branch writes.
            Pixel = FFloat16Color{FFloat16(0x3800), FFloat16(0x3400), FFloat16(0x3000), FFloat16(0x3C00)};
        }
    }
    else if (Format == ERawImageFormat::RGBA32F)
    {
        for (FLinearColor& Pixel : Image.AsRGBA32F())
        {
            Pixel = FLinearColor(0.5f, 0.25f, 0.125f, 1.0f);
        }
    }
    else
    {
        // Sets all bytes to 255, which is opaque white for BGRA8. The two float formats need their
        // own branches above because a float made of 0xFF bytes is a NaN.
        std::memset(Image.RawData.GetData(), 0xFF, static_cast<size_t>(Image.RawData.Num()));
    }
    return Image;
}

// Takes 64-bit sizes so that the product is formed in 64 bits. For 4096 x 4096 BGRA8 it gives 4096
// * 4096 * 4 = 67,108,864.
size_t ImageBytes(int64 SizeX, int64 SizeY, ERawImageFormat::Type Format)
{
    return static_cast<size_t>(SizeX * SizeY * ERawImageFormat::GetBytesPerPixel(Format));
}


void DetectAlpha(benchmark::State& State, ERawImageFormat::Type Format)
{
    const FImage Image = MakeOpaqueImage(Format, EGammaSpace::Linear);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(FPixmill::DetectAlphaChannel(Image));
    }
    // Counts the source bytes alone, since a scan produces no image. That makes the rate
    // comparable with ReadBaseline, which counts what it reads.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Image.RawData.Num());
}

void Average(benchmark::State& State, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    const FImage Image = MakeOpaqueImage(Format, Gamma);
    for (auto _ : State)
    {
        benchmark::DoNotOptimize(FPixmill::ComputeImageLinearAverage(Image));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Image.RawData.Num());
}

void MinMax(benchmark::State& State, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    const FImage Image = MakeOpaqueImage(Format, Gamma);
    // Declared outside the loop and passed to DoNotOptimize after the call, so the compiler must
    // treat both results as used.
    FLinearColor Min, Max;
    for (auto _ : State)
    {
        FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
        benchmark::DoNotOptimize(Min);
        benchmark::DoNotOptimize(Max);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Image.RawData.Num());
}

void Resize(benchmark::State& State, ERawImageFormat::Type Format, EGammaSpace Gamma, int32 DestSize)
{
    const FImage Image = MakeOpaqueImage(Format, Gamma);
    // Dest lives across the iterations, so the calls after the first receive the previous result
    // and not an empty image.
    FImage Dest;
    for (auto _ : State)
    {
        FPixmill::ResizeTo(Image, Dest, DestSize, DestSize, Format, Gamma);
        benchmark::DoNotOptimize(Dest.RawData.GetData());
    }
    // A resize is charged for what it reads plus what it writes. RGBA32F from 4096 to 2048 counts
    // 256 MiB + 64 MiB = 320 MiB per iteration.
    State.SetBytesProcessed(
        static_cast<int64_t>(State.iterations()) *
        static_cast<int64_t>(ImageBytes(Size, Size, Format) + ImageBytes(DestSize, DestSize, Format)));
}

// The scans read and write nothing: beside the plain copy of their bytes (which also writes them)
// they are measured against a plain read, one OR over every 64-bit word, on all threads.
void CopyBaseline(benchmark::State& State, ERawImageFormat::Type Format)
{
    PixmillBenchmark::PlainCopy(State, ImageBytes(Size, Size, Format), ImageBytes(Size, Size, Format), true);
}

void ReadBaseline(benchmark::State& State, ERawImageFormat::Type Format)
{
    const size_t NumWords = ImageBytes(Size, Size, Format) / sizeof(uint64);
    // Writing the words here touches their memory before timing starts, so first-use page faults
    // do not fall inside the measured loop.
    std::vector<uint64> Words(NumWords, 1);
    // A chunk is 1 MiB, or 131,072 words. The division below gives 64 chunks for BGRA8 and 256 for
    // RGBA32F with nothing left over; a new size or format must keep the image a whole number of
    // MiB, or its tail would go unread.
    const size_t WordsPerChunk = (1 << 20) / sizeof(uint64);
    const int32 NumChunks = static_cast<int32>(NumWords / WordsPerChunk);
    std::vector<uint64> ChunkResults(static_cast<size_t>(NumChunks));
    for (auto _ : State)
    {
        ParallelFor(
            u"Benchmark.PlainRead", NumChunks, 1,
            [&](int32 Chunk) {
                // The OR is gathered in a local and stored once at the end, so the inner loop
                // writes no shared memory. Chunks have separate result slots and therefore need no
                // lock.
                uint64 Any = 0;
                const uint64* First = Words.data() + static_cast<size_t>(Chunk) * WordsPerChunk;
                for (size_t Index = 0; Index < WordsPerChunk; ++Index)
                {
                    Any |= First[Index];
                }
                ChunkResults[static_cast<size_t>(Chunk)] = Any;
            },
            EParallelForFlags::Unbalanced);
        // Exposing the results and then clobbering memory keeps the compiler from dropping the
        // reads as unused.
        benchmark::DoNotOptimize(ChunkResults.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(NumWords * sizeof(uint64)));
}

void ResizeBaseline(benchmark::State& State, ERawImageFormat::Type Format, int32 DestSize)
{
    PixmillBenchmark::PlainCopy(State, ImageBytes(Size, Size, Format), ImageBytes(DestSize, DestSize, Format), false);
}
} // namespace

// UseRealTime bases the rates on wall time; the CPU time of the calling thread would miss work
// done on other threads. The baselines come first so that they print directly above the run they
// belong to.
BENCHMARK_CAPTURE(CopyBaseline, BGRA8, ERawImageFormat::BGRA8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBaseline, BGRA8, ERawImageFormat::BGRA8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectAlpha, BGRA8, ERawImageFormat::BGRA8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyBaseline, RGBA16F, ERawImageFormat::RGBA16F)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBaseline, RGBA16F, ERawImageFormat::RGBA16F)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectAlpha, RGBA16F, ERawImageFormat::RGBA16F)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(CopyBaseline, RGBA32F, ERawImageFormat::RGBA32F)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadBaseline, RGBA32F, ERawImageFormat::RGBA32F)->UseRealTime()->Unit(benchmark::kMillisecond);
// Average and MinMax on RGBA32F are read against the RGBA32F baselines just above; the BGRA8 runs
// use those at the top of the list.
BENCHMARK_CAPTURE(Average, RGBA32F, ERawImageFormat::RGBA32F, EGammaSpace::Linear)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Average, BGRA8sRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MinMax, RGBA32F, ERawImageFormat::RGBA32F, EGammaSpace::Linear)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MinMax, BGRA8sRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ResizeBaseline, RGBA32F_2048, ERawImageFormat::RGBA32F, 2048)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, RGBA32F_2048, ERawImageFormat::RGBA32F, EGammaSpace::Linear, 2048)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Enlarging to 8192 makes the written side dominate: 256 MiB read and 1 GiB written per iteration.
BENCHMARK_CAPTURE(ResizeBaseline, RGBA32F_8192, ERawImageFormat::RGBA32F, 8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, RGBA32F_8192, ERawImageFormat::RGBA32F, EGammaSpace::Linear, 8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// The baseline has no gamma argument because a copy deals in bytes; it stands beside the sRGB
// resize of the same size.
BENCHMARK_CAPTURE(ResizeBaseline, BGRA8_2048, ERawImageFormat::BGRA8, 2048)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, BGRA8sRGB_2048, ERawImageFormat::BGRA8, EGammaSpace::sRGB, 2048)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResizeBaseline, BGRA8_8192, ERawImageFormat::BGRA8, 8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, BGRA8sRGB_8192, ERawImageFormat::BGRA8, EGammaSpace::sRGB, 8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
