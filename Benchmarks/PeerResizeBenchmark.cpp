// Resizing beside a plain copy of the source and destination bytes and beside the peers: an
// 8-bit sRGB image doubled to 8192 x 8192 in linear light, and a float image halved. The peers are
// asked for the same work a user would ask of them: decode sRGB, interpolate bilinearly (their
// triangle filter), encode sRGB. stb and libvips widen the triangle when shrinking (a prefilter
// that Pixmill does not apply), so the halving does more work there.
#include "PeerLibraries.h"
#include "Pixmill.h"

#include <cstring>

namespace
{
using namespace PixmillBenchmark;

// The libvips runs state their scale factors as literals (2.0 and 0.5), so changing this or a
// DestSize means changing those too.
constexpr int32 SourceSize = 4096;

// Counts the source plus a square destination in the source's format. Both cases come to 320 MiB:
// 64 + 256 when growing BGRA8, 256 + 64 when shrinking RGBA32F.
int64_t CaseBytes(const FImage& Source, int32 DestSize)
{
    // The cast comes first so that the whole product is 64-bit; a 16384 x 16384 float image would
    // already be 4 GiB.
    return Source.RawData.Num() +
           static_cast<int64_t>(DestSize) * DestSize * ERawImageFormat::GetBytesPerPixel(Source.Format);
}

// The memcpy baseline and Pixmill's runs of a case; the peers follow in each case's function.
void RegisterPixmillResize(const std::string& Case, const FImage& Source, int32 DestSize)
{
    const int64_t Bytes = CaseBytes(Source, DestSize);
    // Taking the source back out of the total leaves the destination's bytes, so the baseline
    // reads and writes the same amounts as the resize.
    RegisterPlainCopyBothThreads(Case, static_cast<size_t>(Source.RawData.Num()),
                                 static_cast<size_t>(Bytes - Source.RawData.Num()));
    // Starts empty, with the target size and format passed to ResizeTo on each call. It is never
    // freed, because the registered runs use it after this function returns.
    FImage* const Dest = new FImage();
    for (EThreads Threads : {EThreads::One, EThreads::All})
    {
        // Source is captured by reference, so callers must pass an image that outlives the runs;
        // both callers pass a function-level static.
        RegisterRun(Case, Threads, "Pixmill", Bytes, [&Source, Dest, DestSize](EThreads) {
            FPixmill::ResizeTo(Source, *Dest, DestSize, DestSize, Source.Format, Source.GammaSpace);
            benchmark::DoNotOptimize(Dest->RawData.GetData());
        });
    }
}

// Registers every contender for the doubling. Except for stb, which does it all in one call, the
// peers spell out decode, resize and encode as separate steps, because interpolating the encoded
// sRGB values would blend them outside linear light.
void RegisterGrowSrgb()
{
    const std::string Case = "Resize_BGRA8sRGB_4096_to_8192";
    constexpr int32 DestSize = 8192;
    // Being static keeps the image alive until the runs execute and lets the peers' lambdas use it
    // without capturing it.
    static const FImage Source = MakePatternImage(SourceSize, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    RegisterPixmillResize(Case, Source, DestSize);
    const int64_t Bytes = CaseBytes(Source, DestSize);
    for (EThreads Threads : {EThreads::One, EThreads::All})
    {
#if PIXMILL_PEER_OIIO
        RegisterRun(Case, Threads, "OIIO", Bytes, [](EThreads RunThreads) {
            // The float intermediates are static, so the warm-up call allocates them and the timed
            // iterations reuse them. They are large: 256 MiB for Linear and 1 GiB for LinearDest.
            static OIIO::ImageBuf Linear(OIIO::ImageSpec(SourceSize, SourceSize, 4, OIIO::TypeDesc::FLOAT));
            static OIIO::ImageBuf LinearDest(OIIO::ImageSpec(DestSize, DestSize, 4, OIIO::TypeDesc::FLOAT));
            static TArray64<uint8> Out;
            // Must precede the Wrap of Out below, which takes the buffer's address. After the
            // warm-up the size is already right, so the call changes nothing.
            Out.SetNumUninitialized(int64{DestSize} * DestSize * 4);
            const OIIO::ImageBuf In =
                Oiio::Wrap(const_cast<uint8*>(Source.RawData.GetData()), SourceSize, SourceSize, OIIO::TypeDesc::UINT8);
            OIIO::ImageBuf OutImage = Oiio::Wrap(Out.GetData(), DestSize, DestSize, OIIO::TypeDesc::UINT8);
            const int NumThreads = Oiio::NumThreads(RunThreads);
            OIIO::ImageBufAlgo::colorconvert(Linear, In, "sRGB", "linear", false, "", "", nullptr, {}, NumThreads);
            // The true asks for bilinear interpolation; false would pick the nearest pixel.
            OIIO::ImageBufAlgo::resample(LinearDest, Linear, true, {}, NumThreads);
            OIIO::ImageBufAlgo::colorconvert(OutImage, LinearDest, "linear", "sRGB", false, "", "", nullptr, {},
                                             NumThreads);
            benchmark::DoNotOptimize(Out.GetData());
        });
#endif
#if PIXMILL_PEER_VIPS
        RegisterRun(Case, Threads, "libvips", Bytes, [](EThreads RunThreads) {
            // The one-time library setup happens in the untimed warm-up call. The worker count is
            // global to libvips, so each run sets it again.
            Vips::Start();
            Vips::SetThreads(RunThreads);
            VipsImage* In = Vips::Wrap(Source.RawData.GetData(), SourceSize, SourceSize, VIPS_FORMAT_UCHAR,
                                       VIPS_INTERPRETATION_sRGB);
            VipsImage* Linear = nullptr;
            VipsImage* Grown = nullptr;
            VipsImage* Out = nullptr;
            // The three calls chain lazily: nothing is computed until Finish pulls the 8-bit
            // result through decode, resize and encode together, so no full-size float image has
            // to be kept here as in the OIIO run.
            Vips::Checked(vips_colourspace(In, &Linear, VIPS_INTERPRETATION_scRGB, nullptr), Linear);
            Vips::Checked(vips_resize(Linear, &Grown, 2.0, "kernel", VIPS_KERNEL_LINEAR, nullptr), Grown);
            Vips::Checked(vips_colourspace(Grown, &Out, VIPS_INTERPRETATION_sRGB, nullptr), Out);
            Vips::Finish(Out);
            // Finish releases only Out, so the references to the earlier stages are dropped here.
            g_object_unref(Grown);
            g_object_unref(Linear);
            g_object_unref(In);
        });
#endif
    }
#if PIXMILL_PEER_STB
    // stb runs on the calling thread only.
    RegisterRun(Case, EThreads::One, "stb", Bytes, [](EThreads) {
        static TArray64<uint8> Out;
        Out.SetNumUninitialized(int64{DestSize} * DestSize * 4);
        // The zero strides mean tightly packed rows, and 4, 3 means four channels with alpha at
        // index 3. The premultiplied flag keeps stb from weighting colours by alpha, and the sRGB
        // colour space makes it decode before filtering and encode afterwards.
        stbir_resize_uint8_generic(Source.RawData.GetData(), SourceSize, SourceSize, 0, Out.GetData(), DestSize,
                                   DestSize, 0, 4, 3, STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP,
                                   STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_SRGB, nullptr);
        benchmark::DoNotOptimize(Out.GetData());
    });
#endif
}

// Source and result are both linear floats, so each contender makes a single resize call with no
// colour conversion around it.
void RegisterShrinkFloat()
{
    const std::string Case = "Resize_RGBA32F_4096_to_2048";
    constexpr int32 DestSize = 2048;
    static const FImage Source = MakePatternImage(SourceSize, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    RegisterPixmillResize(Case, Source, DestSize);
    const int64_t Bytes = CaseBytes(Source, DestSize);
    for (EThreads Threads : {EThreads::One, EThreads::All})
    {
#if PIXMILL_PEER_OIIO
        RegisterRun(Case, Threads, "OIIO", Bytes, [](EThreads RunThreads) {
            static TArray64<FLinearColor> Out;
            // Counts pixels, not bytes: 2048 * 2048 = 4,194,304 elements of four floats each,
            // which matches the four FLOAT channels wrapped below.
            Out.SetNumUninitialized(int64{DestSize} * DestSize);
            const OIIO::ImageBuf In =
                Oiio::Wrap(const_cast<uint8*>(Source.RawData.GetData()), SourceSize, SourceSize, OIIO::TypeDesc::FLOAT);
            OIIO::ImageBuf OutImage = Oiio::Wrap(Out.GetData(), DestSize, DestSize, OIIO::TypeDesc::FLOAT);
            OIIO::ImageBufAlgo::resample(OutImage, In, true, {}, Oiio::NumThreads(RunThreads));
            benchmark::DoNotOptimize(Out.GetData());
        });
#endif
#if PIXMILL_PEER_VIPS
        RegisterRun(Case, Threads, "libvips", Bytes, [](EThreads RunThreads) {
            Vips::Start();
            Vips::SetThreads(RunThreads);
            VipsImage* In = Vips::Wrap(Source.RawData.GetData(), SourceSize, SourceSize, VIPS_FORMAT_FLOAT,
                                       VIPS_INTERPRETATION_scRGB);
            VipsImage* Out = nullptr;
            // The factor is 2048 / 4096, and as before the work happens in Finish.
            Vips::Checked(vips_resize(In, &Out, 0.5, "kernel", VIPS_KERNEL_LINEAR, nullptr), Out);
            Vips::Finish(Out);
            g_object_unref(In);
        });
#endif
    }
#if PIXMILL_PEER_STB
    // Registered outside the loop and for one thread only, so the "all" group of this case has no
    // stb entry.
    RegisterRun(Case, EThreads::One, "stb", Bytes, [](EThreads) {
        static TArray64<FLinearColor> Out;
        Out.SetNumUninitialized(int64{DestSize} * DestSize);
        // The casts view each FLinearColor as four consecutive floats. The linear colour space
        // leaves the values unconverted.
        stbir_resize_float_generic(reinterpret_cast<const float*>(Source.RawData.GetData()), SourceSize, SourceSize, 0,
                                   reinterpret_cast<float*>(Out.GetData()), DestSize, DestSize, 0, 4, 3,
                                   STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        benchmark::DoNotOptimize(Out.GetData());
    });
#endif
}
} // namespace

int main(int Argc, char** Argv)
{
    // Registration has to come before RunSpecifiedBenchmarks, which runs only what is registered
    // by then. It also generates both source images, outside any timing.
    RegisterGrowSrgb();
    RegisterShrinkFloat();
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
