// Whole-image conversions beside a plain copy of the source and destination bytes and beside the
// peers, each writing into memory the case owns. libvips has no half-float format, so it joins
// only the cases between 8-bit sRGB and linear floats.
#include "PeerLibraries.h"
#include "Pixmill.h"

namespace
{
using namespace PixmillBenchmark;

// The peers' wrappers are given this constant rather than the image's own dimensions, so every
// source and destination here has to stay Size x Size.
constexpr int32 Size = 4096;

// The libvips run derives its band format from the gamma alone, so a case without half floats must
// pair sRGB with 8-bit data and Linear with 32-bit floats. The peers' wrappers also assume four
// channels.
struct FConversionCase
{
    const char* Name;
    ERawImageFormat::Type Source;
    EGammaSpace SourceGamma;
    ERawImageFormat::Type Dest;
    EGammaSpace DestGamma;
};

const FConversionCase Cases[] = {
    {"Convert_BGRA8sRGB_to_RGBA32F", ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA32F,
     EGammaSpace::Linear},
    {"Convert_RGBA32F_to_BGRA8sRGB", ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::BGRA8,
     EGammaSpace::sRGB},
    {"Convert_RGBA32F_to_RGBA16F", ERawImageFormat::RGBA32F, EGammaSpace::Linear, ERawImageFormat::RGBA16F,
     EGammaSpace::Linear},
    {"Convert_BGRA8sRGB_to_RGBA16F", ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA16F,
     EGammaSpace::Linear},
    {"Convert_RGBA16F_to_BGRA8sRGB", ERawImageFormat::RGBA16F, EGammaSpace::Linear, ERawImageFormat::BGRA8,
     EGammaSpace::sRGB},
};

// Values in [0, 1], made through Pixmill's own conversion from one float image.
#if PIXMILL_PEER_OIIO
OIIO::TypeDesc OiioType(ERawImageFormat::Type Format)
{
    // Any format not named here falls through to FLOAT, so a new table entry with another
    // component type needs its own branch.
    return Format == ERawImageFormat::BGRA8     ? OIIO::TypeDesc::UINT8
           : Format == ERawImageFormat::RGBA16F ? OIIO::TypeDesc::HALF
                                                : OIIO::TypeDesc::FLOAT;
}
#endif

void RegisterConversion(const FConversionCase& Case)
{
    // Each case keeps its images for the program's life; the runs only convert.
    const FImage* const Source = new FImage(MakePatternImage(Size, Case.Source, Case.SourceGamma));
    FImage* const Dest = new FImage(Size, Size, 1, Case.Dest, Case.DestGamma);
    // Both sides count towards the rate: BGRA8 to RGBA32F is 4096 * 4096 * (4 + 16) = 335,544,320
    // bytes per iteration, the same figure for every contender.
    const int64_t Bytes = Source->RawData.Num() + Dest->RawData.Num();
    RegisterPlainCopyBothThreads(Case.Name, static_cast<size_t>(Source->RawData.Num()),
                                 static_cast<size_t>(Dest->RawData.Num()));
    for (EThreads Threads : {EThreads::One, EThreads::All})
    {
        // The thread argument goes unused because RegisterRun has already switched Pixmill's
        // threading on or off. The pointers are captured by value, since the runs start long after
        // this function has returned.
        RegisterRun(Case.Name, Threads, "Pixmill", Bytes, [Source, Dest](EThreads) {
            FPixmill::CopyImage(*Source, *Dest);
            benchmark::DoNotOptimize(Dest->RawData.GetData());
        });
#if PIXMILL_PEER_OIIO
        RegisterRun(Case.Name, Threads, "OIIO", Bytes, [Source, Dest](EThreads RunThreads) {
            const OIIO::ImageBuf In =
                Oiio::Wrap(const_cast<uint8*>(Source->RawData.GetData()), Size, Size, OiioType(Source->Format));
            // Out already has a size and a component type, so the algorithms below convert to that
            // type and write straight into Dest's memory.
            OIIO::ImageBuf Out = Oiio::Wrap(Dest->RawData.GetData(), Size, Size, OiioType(Dest->Format));
            const int NumThreads = Oiio::NumThreads(RunThreads);
            const bool bSrgbIn = Source->GammaSpace == EGammaSpace::sRGB;
            const bool bSrgbOut = Dest->GammaSpace == EGammaSpace::sRGB;
            // Only RGBA32F to RGBA16F is linear at both ends and takes the plain copy; the other
            // four cases need the sRGB curve on one side.
            if (bSrgbIn || bSrgbOut)
            {
                OIIO::ImageBufAlgo::colorconvert(Out, In, bSrgbIn ? "sRGB" : "linear", bSrgbOut ? "sRGB" : "linear",
                                                 false, "", "", nullptr, {}, NumThreads);
            }
            else
            {
                // TypeUnknown requests no type of its own, so the half-float type of Out decides
                // the conversion.
                OIIO::ImageBufAlgo::copy(Out, In, OIIO::TypeUnknown, {}, NumThreads);
            }
            benchmark::DoNotOptimize(Dest->RawData.GetData());
        });
#endif
#if PIXMILL_PEER_VIPS
        if (Case.Source != ERawImageFormat::RGBA16F && Case.Dest != ERawImageFormat::RGBA16F)
        {
            // Dest is not captured because Vips::Finish has libvips allocate the output and then
            // frees it, so that allocation is part of the timed work.
            RegisterRun(Case.Name, Threads, "libvips", Bytes, [Source](EThreads RunThreads) {
                Vips::Start();
                Vips::SetThreads(RunThreads);
                const bool bSrgbIn = Source->GammaSpace == EGammaSpace::sRGB;
                VipsImage* In =
                    Vips::Wrap(Source->RawData.GetData(), Size, Size, bSrgbIn ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_FLOAT,
                               bSrgbIn ? VIPS_INTERPRETATION_sRGB : VIPS_INTERPRETATION_scRGB);
                VipsImage* Out = nullptr;
                // This call only builds the pipeline; the pixels are computed when Finish writes
                // Out to memory.
                Vips::Checked(
                    vips_colourspace(In, &Out, bSrgbIn ? VIPS_INTERPRETATION_scRGB : VIPS_INTERPRETATION_sRGB, nullptr),
                    Out);
                Vips::Finish(Out);
                g_object_unref(In);
            });
        }
#endif
    }
}
} // namespace

int main(int Argc, char** Argv)
{
    // Registering builds the images of every case, even those a command-line filter later skips:
    // 320 + 320 + 384 + 192 + 192 = 1408 MiB in all.
    for (const FConversionCase& Case : Cases)
    {
        RegisterConversion(Case);
    }
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
