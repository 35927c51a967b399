// Resampling and mip chains, on one thread and on all, beside the peers this build found (the same
// work through their libraries, in the same run) and beside the memory floor of a chain: reading
// the source and writing every level once.
#include "PlainCopyBaseline.h"
#include "ResamplePeers.h"

#include "HostTesting.h"
#include "MipChain.h"
#include "Resample.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
using namespace Pixmill::Companion;
using PixmillBenchmark::FResamplePeer;

// A power of two, so every halving down to 1 is exact: 4096, 2048 and so on, 13 levels in all. The
// registered names spell out 4096 and 2048 as text, so they must change with it.
constexpr int32 Size = 4096;

// The static is built on the first call and then shared by every float benchmark. The fixed seed
// gives the same pixels in every run, so results can be compared.
const FImage& FloatSource()
{
    static const FImage Image = [] {
        FImage Made(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        std::mt19937 Random(1);
        std::uniform_real_distribution<float> Value(0.0f, 1.0f);
        for (FLinearColor& Pixel : Made.AsRGBA32F())
        {
            Pixel = FLinearColor(Value(Random), Value(Random), Value(Random), Value(Random));
        }
        return Made;
    }();
    return Image;
}

const FImage& SrgbSource()
{
    static const FImage Image = [] {
        FImage Made(Size, Size, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        std::mt19937 Random(2);
        for (uint8& Byte : Made.RawData)
        {
            // The generator yields 32 bits, so the shift keeps the top 8 and the cast loses
            // nothing.
            Byte = static_cast<uint8>(Random() >> 24);
        }
        return Made;
    }();
    return Image;
}

// Sums all levels of a square chain, the full-size one included. With 4 bytes per pixel,
// 67,108,864 bytes for level 0 grow to 89,478,484 for the whole chain, about 4/3.
uint64 ChainBytes(int64 BytesPerPixel)
{
    uint64 Bytes = 0;
    // Ends after the 1 x 1 level, because 1 / 2 is 0 in integers.
    for (int32 Side = Size; Side >= 1; Side /= 2)
    {
        Bytes += uint64(Side) * uint64(Side) * uint64(BytesPerPixel);
    }
    return Bytes;
}

// Switches the host's threading for the library's own benchmarks. Peers do not go through it: they
// receive bAllThreads and set their own thread count.
void SetThreads(bool bAllThreads)
{
    Orv::Testing::SetThreadingEnabled(bAllThreads);
}

void ResampleLanczos3(benchmark::State& State, bool bAllThreads)
{
    SetThreads(bAllThreads);
    FResampleOptions Options;
    Options.Filter = FResampleFilter::Lanczos3();
    FImage Dest;
    for (auto _ : State)
    {
        // The source was already built by main, so this call only fetches it. Dest lives outside
        // the loop and is handed back to Resample on every iteration.
        if (Resample(FloatSource(), Dest, Size / 2, Size / 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear,
                     Options) != EResampleError::None)
        {
            State.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(Dest.RawData.GetData());
    }
    // Threading goes back on, so that a one-thread run does not leave the setting behind for a
    // later benchmark such as PlainCopy over all threads.
    SetThreads(true);
}

// bReuse: the chain goes into the vector of the last run, as the floor's copy goes into memory
// it wrote before; otherwise every run's levels are new pages.
void MipChain(benchmark::State& State, FResampleFilter Filter, bool bAllThreads, bool bReuse)
{
    SetThreads(bAllThreads);
    FMipChainOptions Options;
    Options.Resample.Filter = Filter;
    std::vector<FImage> Mips;
    for (auto _ : State)
    {
        if (!bReuse)
        {
            // This destroys the last run's images inside the timed loop, so releasing them is part
            // of what the NewPages variant measures.
            Mips.clear();
        }
        if (GenerateMipChain(SrgbSource(), false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, Options, Mips) !=
            EResampleError::None)
        {
            State.SkipWithError("refused");
        }
        benchmark::DoNotOptimize(Mips.data());
    }
    SetThreads(true);
}

void PeerHalve(benchmark::State& State, const FResamplePeer* Peer, bool bAllThreads)
{
    // The vector is zero-filled here, so its memory has been written once before timing starts.
    std::vector<float> Dest(size_t(Size / 2) * (Size / 2) * 4);
    // An RGBA32F pixel is four floats side by side, which is the tightly packed layout HalveFloat
    // takes.
    const float* Source = reinterpret_cast<const float*>(FloatSource().RawData.GetData());
    for (auto _ : State)
    {
        if (!Peer->HalveFloat(Source, Size, Size, Dest.data(), bAllThreads))
        {
            State.SkipWithError("peer failed");
        }
        benchmark::DoNotOptimize(Dest.data());
    }
}

// Levels outlives the iterations, but each peer clears it first, so the level buffers are
// allocated anew in every run and that cost is timed.
void PeerMipChain(benchmark::State& State, const FResamplePeer* Peer, bool bAllThreads)
{
    std::vector<std::vector<uint8_t>> Levels;
    for (auto _ : State)
    {
        if (!Peer->MipChainSrgb8(SrgbSource().RawData.GetData(), Size, Size, Levels, bAllThreads))
        {
            State.SkipWithError("peer failed");
        }
        benchmark::DoNotOptimize(Levels.data());
    }
}

void Register(const std::string& Name, auto Function, auto... Arguments)
{
    // Real time is used because work done on other threads does not show in the main thread's CPU
    // time. Each benchmark repeats five times, for at least half a second each, and only the
    // aggregates are printed.
    benchmark::RegisterBenchmark(Name.c_str(), Function, Arguments...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
} // namespace

int main(int Argc, char** Argv)
{
    // Touch the sources outside the timings.
    FloatSource();
    SrgbSource();
    for (const bool bAll : {false, true})
    {
        const std::string Threads = bAll ? "/all" : "/one";
        Register("Resample/Lanczos3/RGBA32F/4096to2048" + Threads, ResampleLanczos3, bAll);
        for (const FResamplePeer& Peer : PixmillBenchmark::ResamplePeers())
        {
            // The address is of the element in the static peer vector, not of a loop copy. It must
            // stay valid after this loop, since nothing runs until RunSpecifiedBenchmarks.
            Register(std::string("Peer/") + Peer.Name + "/" + Peer.Filter + "/RGBA32F/4096to2048" + Threads, PeerHalve,
                     &Peer, bAll);
        }
        Register("MipChain/Kaiser/BGRA8sRGB/4096" + Threads, MipChain, FResampleFilter::Kaiser(), bAll, true);
        Register("MipChain/Box/BGRA8sRGB/4096" + Threads, MipChain, FResampleFilter::Box(), bAll, true);
        Register("MipChain/Box/BGRA8sRGB/4096/NewPages" + Threads, MipChain, FResampleFilter::Box(), bAll, false);
        for (const FResamplePeer& Peer : PixmillBenchmark::ResamplePeers())
        {
            Register(std::string("Peer/") + Peer.Name + "/" + Peer.MipFilter + "/MipChain/BGRA8sRGB/4096" + Threads,
                     PeerMipChain, &Peer, bAll);
        }
        // The memory floor of a chain: the source read and every level written, once.
        Register("MemoryFloor/MipChain/BGRA8/4096" + Threads, PixmillBenchmark::PlainCopy, size_t(Size) * Size * 4,
                 size_t(ChainBytes(4)), bAll);
    }
    // Registration comes first, because RunSpecifiedBenchmarks runs only what is registered by
    // then, filtered by the options Initialize reads.
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
