// Colour processing on a 4096 x 4096 image: linearisation through the conversion (sRGB on
// 8 bits) and through the host decoder (S-Log3), and the working colour-space transform from
// Rec. 2020, each beside a plain copy of the same bytes.
#include "ColorTypes.h"
#include "PlainCopyBaseline.h"
#include "Pixmill.h"

namespace
{
constexpr int32 Size = 4096;
// The cast comes before the multiplication, so byte counts built from this value, such as 16777216
// pixels times 16 bytes, are computed in size_t rather than in 32-bit signed arithmetic.
constexpr size_t NumPixels = static_cast<size_t>(Size) * Size;

// Fills the raw bytes without regard to the pixel format, from a fixed seed, so every run and
// every integer format sees the same reproducible data.
FImage MakePatternImage(ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    FImage Image(Size, Size, 1, Format, GammaSpace);
    uint32 State = 1;
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        // The product wraps modulo 2^32, which is well defined for unsigned values. The top byte
        // is used because the low bits of such a generator repeat after short periods; the first
        // step gives 1015568748, whose top byte is 60.
        State = State * 1664525u + 1013904223u;
        Image.RawData[Index] = static_cast<uint8>(State >> 24);
    }
    return Image;
}

void Linearize(benchmark::State& State, ERawImageFormat::Type Format, Orv::Color::EEncoding Encoding)
{
    const FImage Source = MakePatternImage(Format, EGammaSpace::Linear);
    FImage Dest;
    for (auto _ : State)
    {
        // The encoding travels as an argument of the call, which is why the source image can be
        // tagged Linear whatever curve is being measured.
        Source.Linearize(static_cast<uint8>(Encoding), Dest);
        benchmark::DoNotOptimize(Dest.RawData.GetData());
        benchmark::ClobberMemory();
    }
    // Counts bytes read plus bytes written, as the plain copies do. For BGRA8 that is 4 + 16 = 20
    // bytes per pixel, or 335544320 per iteration.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                            (Source.RawData.Num() + static_cast<int64_t>(NumPixels * sizeof(FLinearColor))));
}

void BM_LinearizeSrgbBGRA8(benchmark::State& State)
{
    Linearize(State, ERawImageFormat::BGRA8, Orv::Color::EEncoding::sRGB);
}

void BM_LinearizeSLog3BGRA8(benchmark::State& State)
{
    Linearize(State, ERawImageFormat::BGRA8, Orv::Color::EEncoding::SLog3);
}

void BM_LinearizeSLog3RGBA16(benchmark::State& State)
{
    Linearize(State, ERawImageFormat::RGBA16, Orv::Color::EEncoding::SLog3);
}

void BM_PlainCopyBGRA8ToRGBA32F(benchmark::State& State)
{
    // The sizes must match what Linearize counts for BGRA8: 4 bytes read and 16 written per pixel.
    PixmillBenchmark::PlainCopy(State, NumPixels * 4, NumPixels * 16, true);
}

void BM_PlainCopyRGBA16ToRGBA32F(benchmark::State& State)
{
    PixmillBenchmark::PlainCopy(State, NumPixels * 8, NumPixels * 16, true);
}

void BM_TransformFromRec2020(benchmark::State& State)
{
    // Values in [0, 1): the transform does the same work for any finite input.
    FImage Image(Size, Size, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    float Value = 0.0f;
    for (FLinearColor& Pixel : Image.AsRGBA32F())
    {
        Value = Value < 0.99f ? Value + 0.0137f : 0.0f;
        Pixel = FLinearColor(Value, 1.0f - Value, Value * 0.5f, 1.0f);
    }
    for (auto _ : State)
    {
        // Red, green and blue primaries of Rec. 2020, then the D65 white point, each as xy
        // chromaticity.
        Image.TransformToWorkingColorSpace({0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290},
                                           Orv::Color::EChromaticAdaptationMethod::Bradford, 1e-7);
        benchmark::DoNotOptimize(Image.RawData.GetData());
        benchmark::ClobberMemory();
    }
    // The factor 2 counts the same buffer once as read and once as written, which matches the 16 +
    // 16 bytes per pixel of BM_PlainCopyRGBA32FInPlace.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Image.RawData.Num() * 2);
}

void BM_PlainCopyRGBA32FInPlace(benchmark::State& State)
{
    PixmillBenchmark::PlainCopy(State, NumPixels * 16, NumPixels * 16, true);
}
} // namespace

// Wall time is measured because CPU time of the calling thread would miss work done on other
// threads. Each plain copy is registered straight after the runs it is to be compared with.
BENCHMARK(BM_LinearizeSrgbBGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearizeSLog3BGRA8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyBGRA8ToRGBA32F)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearizeSLog3RGBA16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyRGBA16ToRGBA32F)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformFromRec2020)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCopyRGBA32FInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
