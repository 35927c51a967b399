// Channel minimum, maximum and average together, in linear light, beside a plain copy of the
// image's bytes and beside the peers. Pixmill's answer is per channel in linear light, so the peers
// are asked for the same: an 8-bit sRGB image is decoded to linear floats first (their usual way
// to measure light), then their statistics call runs.
#include "PeerLibraries.h"
#include "Pixmill.h"

namespace
{
using namespace PixmillBenchmark;

constexpr int32 Size = 4096;

void RegisterStatistics(const std::string& Case, const FImage& Image)
{
    const int64_t Bytes = Image.RawData.Num();
    RegisterPlainCopyBothThreads(Case, static_cast<size_t>(Bytes), static_cast<size_t>(Bytes));
    const bool bFloat = Image.Format == ERawImageFormat::RGBA32F;
    for (EThreads Threads : {EThreads::One, EThreads::All})
    {
        RegisterRun(Case, Threads, "Pixmill", Bytes, [&Image](EThreads) {
            FLinearColor Min, Max;
            FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
            const FLinearColor Average = FPixmill::ComputeImageLinearAverage(Image);
            benchmark::DoNotOptimize(Min);
            benchmark::DoNotOptimize(Max);
            benchmark::DoNotOptimize(Average);
        });
#if PIXMILL_PEER_OIIO
        RegisterRun(Case, Threads, "OIIO", Bytes, [&Image, bFloat](EThreads RunThreads) {
            const int NumThreads = Oiio::NumThreads(RunThreads);
            void* const Pixels = const_cast<uint8*>(Image.RawData.GetData());
            OIIO::ImageBufAlgo::PixelStats Stats;
            if (bFloat)
            {
                Stats = OIIO::ImageBufAlgo::computePixelStats(Oiio::Wrap(Pixels, Size, Size, OIIO::TypeDesc::FLOAT), {},
                                                              NumThreads);
            }
            else
            {
                static OIIO::ImageBuf Linear(OIIO::ImageSpec(Size, Size, 4, OIIO::TypeDesc::FLOAT));
                OIIO::ImageBufAlgo::colorconvert(Linear, Oiio::Wrap(Pixels, Size, Size, OIIO::TypeDesc::UINT8), "sRGB",
                                                 "linear", false, "", "", nullptr, {}, NumThreads);
                Stats = OIIO::ImageBufAlgo::computePixelStats(Linear, {}, NumThreads);
            }
            benchmark::DoNotOptimize(Stats.avg.data());
        });
#endif
#if PIXMILL_PEER_VIPS
        RegisterRun(Case, Threads, "libvips", Bytes, [&Image, bFloat](EThreads RunThreads) {
            Vips::Start();
            Vips::SetThreads(RunThreads);
            VipsImage* In =
                Vips::Wrap(Image.RawData.GetData(), Size, Size, bFloat ? VIPS_FORMAT_FLOAT : VIPS_FORMAT_UCHAR,
                           bFloat ? VIPS_INTERPRETATION_scRGB : VIPS_INTERPRETATION_sRGB);
            VipsImage* Linear = In;
            if (!bFloat)
            {
                Vips::Checked(vips_colourspace(In, &Linear, VIPS_INTERPRETATION_scRGB, nullptr), Linear);
            }
            VipsImage* Stats = nullptr;
            Vips::Checked(vips_stats(Linear, &Stats, nullptr), Stats);
            benchmark::DoNotOptimize(Stats);
            g_object_unref(Stats);
            if (Linear != In)
            {
                g_object_unref(Linear);
            }
            g_object_unref(In);
        });
#endif
    }
}
// The scan alone: a linear float image is scanned in place, so this is the single pass over its
// bytes on the calling thread, beside a read of them on one thread.
void RegisterMinMaxScan(const std::string& Case, const FImage& Image)
{
    const int64_t Bytes = Image.RawData.Num();
    RegisterPlainCopy(Case, EThreads::One, static_cast<size_t>(Bytes), static_cast<size_t>(Bytes));
    RegisterPlainRead(Case, static_cast<size_t>(Bytes));
    RegisterRun(Case, EThreads::One, "Pixmill", Bytes, [&Image](EThreads) {
        FLinearColor Min, Max;
        FPixmill::ComputeChannelLinearMinMax(Image, Min, Max);
        benchmark::DoNotOptimize(Min);
        benchmark::DoNotOptimize(Max);
    });
}
} // namespace

int main(int Argc, char** Argv)
{
    static const FImage Srgb = MakePatternImage(Size, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    static const FImage Float = MakePatternImage(Size, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    RegisterStatistics("Statistics_BGRA8sRGB_4096", Srgb);
    RegisterStatistics("Statistics_RGBA32F_4096", Float);
    RegisterMinMaxScan("MinMaxScan_RGBA32F_4096", Float);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
