// Whole-image conversions of 4096 x 4096 pixels, each beside a plain copy of the same bytes, on
// one thread and on all; prints each conversion's throughput as a fraction of the copy's.
#include "PlainCopyBaseline.h"
#include "SimdFormArgument.h"

#include "HostTesting.h"
#include "Pixmill.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace
{
constexpr int32 Size = 4096;

// One conversion to measure. Name becomes part of the benchmark's registered name and the key
// under which its result is found again, so it has to be unique in Pairs.
struct FPair
{
    const char* Name;
    ERawImageFormat::Type Src;
    EGammaSpace SrcGamma;
    ERawImageFormat::Type Dest;
    EGammaSpace DestGamma;
};

// The lambdas registered in main hold references to these elements, so the array needs static
// storage. Its order is also the order of the runs and of the rows in the final table.
const FPair Pairs[] = {
    {"RGBA32F_to_RGBA16F", ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::RGBA16F,
     EGammaSpace::Linear},
    {"RGBA16F_to_RGBA32F", ERawImageFormat::RGBA16F, EGammaSpace::Linear, ERawImageFormat::RGBA32F,
     EGammaSpace::Linear},
    {"BGRA8sRGB_to_RGBA32F", ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
    {"RGBA32F_to_BGRA8sRGB", ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
    {"RGBA32F_to_BGRA8Linear", ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::BGRA8,
     EGammaSpace::Linear},
    {"BGRA8Linear_to_RGBA16", ERawImageFormat::BGRA8, EGammaSpace::Linear, ERawImageFormat::RGBA16,
     EGammaSpace::Linear},
    {"RGBA16_to_BGRA8Linear", ERawImageFormat::RGBA16, EGammaSpace::Linear, ERawImageFormat::BGRA8,
     EGammaSpace::Linear},
    {"G8_to_BGRA8", ERawImageFormat::G8, EGammaSpace::Linear, ERawImageFormat::BGRA8, EGammaSpace::Linear},
    {"TwoPass_BGRA8sRGB_to_RGBA16F", ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA16F,
     EGammaSpace::Linear},
    {"TwoPass_RGBA16F_to_BGRA8sRGB", ERawImageFormat::RGBA16F, EGammaSpace::Linear, ERawImageFormat::BGRA8,
     EGammaSpace::sRGB},
};

// Size of a whole image in bytes, used both for the throughput and for naming the baselines: 4
// bytes per pixel give 67108864, 16 give 268435456.
size_t ImageBytes(ERawImageFormat::Type Format)
{
    return static_cast<size_t>(Size) * Size * static_cast<size_t>(ERawImageFormat::GetBytesPerPixel(Format));
}

// Source pixels that exercise the general paths: values in [0, 1] for floats and halves.
void FillSource(FImage& Image)
{
    // The pattern is built once as linear floats and then converted, so all source formats carry
    // the same picture.
    FImage Floats(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    TArrayView64<FLinearColor> Pixels = Floats.AsRGBA32F();
    for (int64 Index = 0; Index < Pixels.Num(); ++Index)
    {
        // The remainder runs from 0 to 4098, so the quotient reaches both 0 and 1. The period is 3
        // longer than a row, so neighbouring rows do not repeat: row 1 starts at 4096 / 4098.
        const float Value = static_cast<float>(Index % 4099) / 4098.0f;
        Pixels[Index] = FLinearColor(Value, 1.0f - Value, Value * 0.5f, 1.0f);
    }
    FPixmill::CopyImage(Floats, Image);
}

// Switches threading before the images are made, so the untimed filling follows the same setting
// as the timed loop.
void Convert(benchmark::State& State, const FPair& Pair, bool bAllThreads)
{
    Orv::Testing::SetThreadingEnabled(bAllThreads);
    FImage Source(Size, Size, 1, Pair.Src, Pair.SrcGamma);
    FillSource(Source);
    // CopyImage is given no target format, so the destination is created beforehand with the
    // format and gamma it should receive. This also keeps its allocation out of the timing.
    FImage Dest(Size, Size, 1, Pair.Dest, Pair.DestGamma);
    for (auto _ : State)
    {
        FPixmill::CopyImage(Source, Dest);
        benchmark::DoNotOptimize(Dest.RawData.GetData());
        benchmark::ClobberMemory();
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            static_cast<int64_t>(ImageBytes(Pair.Src) + ImageBytes(Pair.Dest)));
    // The threading switch outlives this function, so it is turned back on for whatever runs next.
    Orv::Testing::SetThreadingEnabled(true);
}

// Keeps every run's bytes per second so that the ratios can be printed at the end.
class FRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Keyed by the full reported name, including any suffix the library adds. A later run with the
    // same name replaces the earlier value.
    std::map<std::string, double> BytesPerSecond;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& Result : Runs)
        {
            // The counter exists only for runs that set their processed bytes; others get no entry
            // here but are still printed by the base class.
            const auto Found = Result.counters.find("bytes_per_second");
            if (Found != Result.counters.end())
            {
                BytesPerSecond[Result.benchmark_name()] = Found->second.value;
            }
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

const char* ThreadsName(bool bAllThreads)
{
    return bAllThreads ? "all" : "one";
}

// Used both to register a run and to look up its result, so the two cannot drift apart. An example
// is Convert/G8_to_BGRA8/one.
std::string ConvertName(const FPair& Pair, bool bAllThreads)
{
    return std::string("Convert/") + Pair.Name + "/" + ThreadsName(bAllThreads);
}

// Named by byte counts rather than formats, so pairs that move the same amounts share one
// baseline. RGBA32F to BGRA8 gives PlainCopy/268435456+67108864/one for both the sRGB and the
// linear pair, while the opposite direction has its own name.
std::string CopyName(const FPair& Pair, bool bAllThreads)
{
    return "PlainCopy/" + std::to_string(ImageBytes(Pair.Src)) + "+" + std::to_string(ImageBytes(Pair.Dest)) + "/" +
           ThreadsName(bAllThreads);
}
} // namespace

int main(int Argc, char** Argv)
{
    // Handled before anything is registered or the library parses its own flags; a false result
    // ends the program with status 2.
    if (!PixmillBenchmark::ApplySimdFormArgument(Argc, Argv))
    {
        return 2;
    }
    std::map<std::string, bool> CopiesRegistered;
    for (const FPair& Pair : Pairs)
    {
        for (bool bAllThreads : {false, true})
        {
            const std::string Copy = CopyName(Pair, bAllThreads);
            // Indexing inserts false for a name not seen before, so each distinct baseline is
            // registered once, next to the first pair that needs it.
            if (!CopiesRegistered[Copy])
            {
                CopiesRegistered[Copy] = true;
                const size_t SrcBytes = ImageBytes(Pair.Src);
                const size_t DestBytes = ImageBytes(Pair.Dest);
                // The lambda runs later, from RunSpecifiedBenchmarks, when these loop locals are
                // gone; it therefore captures them by value.
                benchmark::RegisterBenchmark(Copy.c_str(),
                                             [=](benchmark::State& State) {
                                                 PixmillBenchmark::PlainCopy(State, SrcBytes, DestBytes, bAllThreads);
                                             })
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
            // Capturing Pair by reference is valid here because it refers to an element of the
            // static array, not to a loop copy.
            benchmark::RegisterBenchmark(
                ConvertName(Pair, bAllThreads).c_str(),
                [&Pair, bAllThreads](benchmark::State& State) { Convert(State, Pair, bAllThreads); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&Argc, Argv);
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);

    std::printf("\n%-34s %8s %8s   (conversion bytes/s over plain-copy bytes/s)\n", "Pair", "one", "all");
    for (const FPair& Pair : Pairs)
    {
        std::printf("%-34s", Pair.Name);
        for (bool bAllThreads : {false, true})
        {
            // Real-time runs carry the suffix in their reported names.
            const double Subject = Reporter.BytesPerSecond[ConvertName(Pair, bAllThreads) + "/real_time"];
            const double Baseline = Reporter.BytesPerSecond[CopyName(Pair, bAllThreads) + "/real_time"];
            // Indexing the map gives 0 for a run that was never reported, for instance one
            // excluded by a filter, and a missing baseline then prints 0.00 instead of dividing by
            // zero. A conversion at 15 GB/s beside a copy at 20 GB/s prints 0.75.
            std::printf(" %8.2f", Baseline > 0.0 ? Subject / Baseline : 0.0);
        }
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
