// What fresh memory costs on this machine, and that the allocator's retained blocks avoid it.
// Pages the kernel has just handed out must be zeroed first; on a virtual machine whose host takes
// back the guest's free memory (free page reporting, balloons), a page freed a few seconds ago
// must also be faulted in again on the host, which costs several times the zeroing and varies
// from run to run. The runs pause three seconds between iterations (not timed) to give the host
// that time.
#include "Memory.h"
#include "Pixmill.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
constexpr size_t BlockBytes = size_t{1} << 30;

void PauseForTheHost(benchmark::State& State)
{
    State.PauseTiming();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    State.ResumeTiming();
}

// A new mapping per iteration, given back at once: every page is fresh.
void BM_FillFreshMapping(benchmark::State& State)
{
    for (auto _ : State)
    {
        void* Block = mmap(nullptr, BlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Block == MAP_FAILED)
        {
            State.SkipWithError("mmap failed");
            break;
        }
        (void)madvise(Block, BlockBytes, MADV_HUGEPAGE);
        std::memset(Block, 1, BlockBytes);
        benchmark::ClobberMemory();
        munmap(Block, BlockBytes);
        PauseForTheHost(State);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * BlockBytes));
}

// The host allocator's block: retained between iterations, its pages stay in place.
void BM_FillAllocatorBlock(benchmark::State& State)
{
    for (auto _ : State)
    {
        void* Block = FMemory::Malloc(BlockBytes);
        std::memset(Block, 1, BlockBytes);
        benchmark::ClobberMemory();
        FMemory::Free(Block);
        PauseForTheHost(State);
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * BlockBytes));
}

// The resize whose two float temporaries (256 MiB and 1 GiB) spent most of their time in the
// kernel's page zeroing, and took 1.5 to 4.4 s, when each call faulted them in afresh.
void BM_ResizeBGRA8sRGB4096To8192EveryThreeSeconds(benchmark::State& State)
{
    FImage Source(4096, 4096, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Source.RawData.GetData(), 0x80, static_cast<size_t>(Source.RawData.Num()));
    FImage Dest;
    for (auto _ : State)
    {
        FPixmill::ResizeTo(Source, Dest, 8192, 8192, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        benchmark::DoNotOptimize(Dest.RawData.GetData());
        PauseForTheHost(State);
    }
}
} // namespace

BENCHMARK(BM_FillFreshMapping)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAllocatorBlock)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeBGRA8sRGB4096To8192EveryThreeSeconds)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
