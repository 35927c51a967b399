// Runs that run-peers.sh puts side by side. Every run is named Case/Threads/Contender: Case is
// what is measured (the same work and bytes for every contender), Threads is "one" or "all", and
// Contender is "memcpy" (a plain copy of the case's bytes), "Pixmill" or a peer's name. The table
// gives Pixmill's rate over memcpy's and over the fastest peer's of the same case and threads.
//
// A benchmark program joins the table by registering its runs through RegisterRun and
// RegisterPlainCopy; peers are compiled in under #if PIXMILL_PEER_OIIO, PIXMILL_PEER_VIPS or
// PIXMILL_PEER_STB (Peers.cmake). Each run does one warm-up call before it is timed, so that the
// first touch of fresh memory (measured on its own in FreshPagesBenchmark) is not charged to
// whichever contender happens to run first.
#pragma once

#include "HostTesting.h"
#include "Pixmill.h"
#include "PlainCopyBaseline.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

namespace PixmillBenchmark
{
enum class EThreads
{
    One,
    All
};

inline const char* ThreadsName(EThreads Threads)
{
    return Threads == EThreads::One ? "one" : "all";
}

// Work is called once per timed iteration (and once before them); it does the whole operation
// with one thread or with every thread the contender would use.
using FRunBody = std::function<void(EThreads)>;

inline void RegisterRun(const std::string& Case, EThreads Threads, const std::string& Contender, int64_t BytesPerRun,
                        FRunBody Work)
{
    const std::string Name = Case + "/" + ThreadsName(Threads) + "/" + Contender;
    benchmark::RegisterBenchmark(Name.c_str(),
                                 [Threads, BytesPerRun, Work](benchmark::State& State) {
                                     Orv::Testing::SetThreadingEnabled(Threads == EThreads::All);
                                     Work(Threads);
                                     for (auto _ : State)
                                     {
                                         Work(Threads);
                                         benchmark::ClobberMemory();
                                     }
                                     State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * BytesPerRun);
                                     Orv::Testing::SetThreadingEnabled(true);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// The case's baseline: SourceBytes read and DestBytes written by a plain copy.
inline void RegisterPlainCopy(const std::string& Case, EThreads Threads, size_t SourceBytes, size_t DestBytes)
{
    const std::string Name = Case + "/" + ThreadsName(Threads) + "/memcpy";
    benchmark::RegisterBenchmark(
        Name.c_str(),
        [=](benchmark::State& State) { PlainCopy(State, SourceBytes, DestBytes, Threads == EThreads::All); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// A Size x Size image whose values cover the format's range: every byte value for the 8-bit
// formats, a ramp in [0, 1] for the others (converted by Pixmill from floats).
inline FImage MakePatternImage(int32 Size, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    FImage Image(Size, Size, 1, Format, Gamma);
    if (Format == ERawImageFormat::BGRA8 || Format == ERawImageFormat::G8)
    {
        uint8* Bytes = Image.RawData.GetData();
        for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
        {
            Bytes[Index] = static_cast<uint8>((Index * 7) ^ (Index >> 12));
        }
        return Image;
    }
    FImage Floats(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    TArrayView64<FLinearColor> Pixels = Floats.AsRGBA32F();
    for (int64 Index = 0; Index < Pixels.Num(); ++Index)
    {
        const float Value = static_cast<float>(Index % 4099) / 4098.0f;
        Pixels[Index] = FLinearColor(Value, 1.0f - Value, Value * 0.5f, 1.0f);
    }
    if (Format == ERawImageFormat::RGBA32F)
    {
        return Floats;
    }
    FPixmill::CopyImage(Floats, Image);
    return Image;
}

// A plain read of Bytes bytes (one OR over every 64-bit word) on the calling thread, contender
// "read": the baseline of scans, which write nothing.
inline void RegisterPlainRead(const std::string& Case, size_t Bytes)
{
    const std::string Name = Case + "/one/read";
    benchmark::RegisterBenchmark(Name.c_str(),
                                 [Bytes](benchmark::State& State) {
                                     std::vector<uint64_t> Words(Bytes / sizeof(uint64_t), 1);
                                     for (auto _ : State)
                                     {
                                         uint64_t Any = 0;
                                         for (const uint64_t Word : Words)
                                         {
                                             Any |= Word;
                                         }
                                         benchmark::DoNotOptimize(Any);
                                     }
                                     State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

inline void RegisterPlainCopyBothThreads(const std::string& Case, size_t SourceBytes, size_t DestBytes)
{
    RegisterPlainCopy(Case, EThreads::One, SourceBytes, DestBytes);
    RegisterPlainCopy(Case, EThreads::All, SourceBytes, DestBytes);
}
} // namespace PixmillBenchmark
