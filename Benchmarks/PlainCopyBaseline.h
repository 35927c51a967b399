// The baseline every benchmark reports beside its subject: a plain copy that reads and writes
// the same number of bytes, on one thread or split over the host scheduler's threads.
#pragma once

#include "ParallelFor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace PixmillBenchmark
{
// Copies SourceBytes bytes into a buffer of DestBytes (the smaller of the two is copied,
// repeated to cover the larger), so that bytes read + bytes written match the subject's.
inline void PlainCopy(benchmark::State& State, size_t SourceBytes, size_t DestBytes, bool bAllThreads)
{
    std::vector<unsigned char> Source(SourceBytes, 1);
    std::vector<unsigned char> Dest(DestBytes, 0);
    const size_t Chunk = 1 << 20;
    for (auto _ : State)
    {
        const size_t Total = SourceBytes > DestBytes ? SourceBytes : DestBytes;
        const int32 NumChunks = static_cast<int32>((Total + Chunk - 1) / Chunk);
        auto Body = [&](int32 Index) {
            const size_t Offset = static_cast<size_t>(Index) * Chunk;
            const size_t SrcOffset = Offset % SourceBytes;
            const size_t DstOffset = Offset % DestBytes;
            size_t Length = Chunk;
            Length = Length < SourceBytes - SrcOffset ? Length : SourceBytes - SrcOffset;
            Length = Length < DestBytes - DstOffset ? Length : DestBytes - DstOffset;
            std::memcpy(Dest.data() + DstOffset, Source.data() + SrcOffset, Length);
        };
        if (bAllThreads)
        {
            ParallelFor(u"Benchmark.PlainCopy", NumChunks, 1, Body, EParallelForFlags::Unbalanced);
        }
        else
        {
            for (int32 Index = 0; Index < NumChunks; ++Index)
            {
                Body(Index);
            }
        }
        benchmark::DoNotOptimize(Dest.data());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(SourceBytes + DestBytes));
}
} // namespace PixmillBenchmark
