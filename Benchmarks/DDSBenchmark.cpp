// Reading and writing large DDS files, each beside a plain copy of the same number of bytes.
#include "DDSFile.h"
#include "Memory.h"
#include "PlainCopyBaseline.h"

#include <cstring>
#include <memory>

namespace
{
using namespace Orv::DDS;

struct FFileDeleter
{
    void operator()(FDDSFile* File) const { delete File; }
};
using FFilePtr = std::unique_ptr<FDDSFile, FFileDeleter>;

// A 4096 x 4096 B8G8R8A8_UNORM texture with its full chain (legacy header), or a 2048 x 2048
// cube of R16G16B16A16_FLOAT with its full chain (extension header).
FFilePtr MakeSubject(bool bCube)
{
    FFilePtr File(
        bCube ? FDDSFile::CreateEmpty(2, 2048, 2048, 1, 12, 6, EDXGIFormat::R16G16B16A16_FLOAT, DDSFlagCubemap, nullptr)
              : FDDSFile::CreateEmpty2D(4096, 4096, 13, EDXGIFormat::B8G8R8A8_UNORM, 0, nullptr));
    for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
    {
        File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index * 7);
    }
    return File;
}

size_t PixelBytes(bool bCube)
{
    return static_cast<size_t>(MakeSubject(bCube)->AllMipsData.Num());
}

// Reads the file image into a new object: the pixel bytes are read once and written once.
void ReadDDS(benchmark::State& State, bool bCube)
{
    TArray64<uint8> Bytes;
    MakeSubject(bCube)->WriteDDS(Bytes, EDDSFormatVersion::Auto);
    for (auto _ : State)
    {
        FFilePtr File(FDDSFile::CreateFromDDSInMemory(Bytes.GetData(), Bytes.Num(), nullptr, false));
        benchmark::DoNotOptimize(File->AllMipsData.GetData());
        benchmark::ClobberMemory();
    }
    const int64 DataBytes = Bytes.Num() - (bCube ? 148 : 128);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * 2 * DataBytes);
}

// Writes the object into an array that is reused, as a caller writing many files would.
void WriteDDS(benchmark::State& State, bool bCube)
{
    FFilePtr File = MakeSubject(bCube);
    TArray64<uint8> Bytes;
    for (auto _ : State)
    {
        File->WriteDDS(Bytes, EDDSFormatVersion::Auto);
        benchmark::DoNotOptimize(Bytes.GetData());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * 2 * File->AllMipsData.Num());
}

// The reader's storage is new memory on every call, which the first write faults in; this copy
// pays the same, to tell that cost from the reader's own.
void PlainCopyIntoNewBlock(benchmark::State& State, size_t NumBytes)
{
    TArray64<uint8> Source;
    Source.SetNum(static_cast<int64>(NumBytes));
    for (auto _ : State)
    {
        void* Block = FMemory::Malloc(NumBytes);
        std::memcpy(Block, Source.GetData(), NumBytes);
        benchmark::DoNotOptimize(Block);
        benchmark::ClobberMemory();
        FMemory::Free(Block);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * 2 * static_cast<int64_t>(NumBytes));
}

void BM_ReadB8G8R8A8Chain(benchmark::State& State)
{
    ReadDDS(State, false);
}
void BM_WriteB8G8R8A8Chain(benchmark::State& State)
{
    WriteDDS(State, false);
}
void BM_PlainCopyB8G8R8A8Chain(benchmark::State& State)
{
    PixmillBenchmark::PlainCopy(State, PixelBytes(false), PixelBytes(false), false);
}
void BM_PlainCopyIntoNewBlockB8G8R8A8Chain(benchmark::State& State)
{
    PlainCopyIntoNewBlock(State, PixelBytes(false));
}
void BM_ReadFloat16Cube(benchmark::State& State)
{
    ReadDDS(State, true);
}
void BM_WriteFloat16Cube(benchmark::State& State)
{
    WriteDDS(State, true);
}
void BM_PlainCopyFloat16Cube(benchmark::State& State)
{
    PixmillBenchmark::PlainCopy(State, PixelBytes(true), PixelBytes(true), false);
}
void BM_PlainCopyIntoNewBlockFloat16Cube(benchmark::State& State)
{
    PlainCopyIntoNewBlock(State, PixelBytes(true));
}
} // namespace

BENCHMARK(BM_ReadB8G8R8A8Chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteB8G8R8A8Chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyB8G8R8A8Chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyIntoNewBlockB8G8R8A8Chain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloat16Cube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloat16Cube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyFloat16Cube)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyIntoNewBlockFloat16Cube)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
