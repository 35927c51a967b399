// The two-channel 16-bit copy and the red/blue channel swaps.
#include "PixmillConversion.h"
#include "PixmillPrivate.h"

#include "ImageParallelFor.h"
#include "Kernels/PixelQuantize.h"
#include "ParallelFor.h"

#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

constexpr int64 PackedBytesPerPixel = 4;

struct FTo2U16Context
{
    int64 PixelsPerJob;
    int64 NumPixels;
    uint8* Dest;
    const uint8* Source;
};

void StorePair(uint8* Dest, uint16 Red, uint16 Green)
{
    const uint16 Pair[2] = {Red, Green};
    std::memcpy(Dest, Pair, sizeof(Pair));
}

// Red and green of linear floats, each clamped to [0, 1] (NaN gives 1) and scaled to 16 bits.
void PackFloatRun(const FTo2U16Context& Context, int64 Start, int64 End)
{
    for (int64 Index = Start; Index < End; ++Index)
    {
        float Channels[2];
        std::memcpy(Channels, Context.Source + Index * 16, sizeof(Channels));
        StorePair(Context.Dest + Index * PackedBytesPerPixel, Pixmill::Private::Kernels::Quantize16(Channels[0]),
                  Pixmill::Private::Kernels::Quantize16(Channels[1]));
    }
}

// Red and green bytes of a linear BGRA8 pixel, widened exactly (b * 257).
void PackByteRun(const FTo2U16Context& Context, int64 Start, int64 End)
{
    for (int64 Index = Start; Index < End; ++Index)
    {
        const uint8* Pixel = Context.Source + Index * 4;
        StorePair(Context.Dest + Index * PackedBytesPerPixel, static_cast<uint16>(Pixel[2] * 257u),
                  static_cast<uint16>(Pixel[1] * 257u));
    }
}

void RunPackJobs(const FTo2U16Context& Context, int32 NumJobs, void (*PackRun)(const FTo2U16Context&, int64, int64))
{
    ParallelFor(
        u"Texture.CopyImageTo2U16.PF", NumJobs, PixmillParallelForMinBatchSize,
        [&Context, PackRun](int32 JobIndex) {
            const int64 Start = static_cast<int64>(JobIndex) * Context.PixelsPerJob;
            const int64 End =
                Start + Context.PixelsPerJob < Context.NumPixels ? Start + Context.PixelsPerJob : Context.NumPixels;
            PackRun(Context, Start, End);
        },
        EParallelForFlags::Unbalanced);
}

// Swaps elements 0 and 2 of each four-element pixel; both are read before either is written,
// so Source may equal Dest.
template <typename ElementType>
void SwapRedBlue(void* Dest, const void* Source, int64 NumPixels)
{
    constexpr int64 PixelBytes = static_cast<int64>(4 * sizeof(ElementType));
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        ElementType Pixel[4];
        std::memcpy(Pixel, static_cast<const uint8*>(Source) + Index * PixelBytes, sizeof(Pixel));
        const ElementType Swapped[4] = {Pixel[2], Pixel[1], Pixel[0], Pixel[3]};
        std::memcpy(static_cast<uint8*>(Dest) + Index * PixelBytes, Swapped, sizeof(Swapped));
    }
}
} // namespace

void FPixmill::CopyImageTo2U16(const FImageView& SrcImage, const FImageView& DestImage)
{
    PIXMILL_CHECK(SrcImage.GetNumPixels() == DestImage.GetNumPixels());
    PIXMILL_CHECK(DestImage.Format == ERawImageFormat::BGRA8);
    PIXMILL_CHECK(SrcImage.IsImageInfoValid());
    PIXMILL_CHECK(DestImage.IsImageInfoValid());

    PIXMILL_LOG(LogPixmill, Verbose, "CopyImageTo2U16: %s %s -> %s %s %dx%d", ERawImageFormat::GetName(SrcImage.Format),
                GammaSpaceName(SrcImage.GammaSpace), ERawImageFormat::GetName(DestImage.Format),
                GammaSpaceName(DestImage.GammaSpace), SrcImage.SizeX, SrcImage.SizeY);

    const int64 NumPixels = SrcImage.GetNumPixels();
    FTo2U16Context Context{0, NumPixels, static_cast<uint8*>(DestImage.RawData),
                           static_cast<const uint8*>(SrcImage.RawData)};
    const int32 NumJobs = ImageParallelForComputeNumJobsForPixels(Context.PixelsPerJob, NumPixels);

    // The copy writes four bytes for each source pixel whatever the destination's description
    // says; after the reports, a destination whose bytes cannot hold them gets nothing.
    if (NumPixels < 0 || Pixmill::Private::GetDescribedBytes(DestImage) / PackedBytesPerPixel < NumPixels)
    {
        return;
    }

    if (SrcImage.Format == ERawImageFormat::RGBA32F)
    {
        RunPackJobs(Context, NumJobs, &PackFloatRun);
    }
    else if (SrcImage.Format == ERawImageFormat::BGRA8 && SrcImage.GammaSpace == EGammaSpace::Linear)
    {
        RunPackJobs(Context, NumJobs, &PackByteRun);
    }
    else
    {
        // Decode the source's format and gamma first; the float body then packs the result.
        FImage Linear(SrcImage.SizeX, SrcImage.SizeY, SrcImage.NumSlices, ERawImageFormat::RGBA32F,
                      EGammaSpace::Linear);
        CopyImage(SrcImage, Linear);
        CopyImageTo2U16(Linear, DestImage);
    }
}

void FPixmill::CopyImageRGBABGRA(const FImageView& SrcImage, const FImageView& DestImage)
{
    PIXMILL_CHECK(SrcImage.GetNumPixels() == DestImage.GetNumPixels());
    PIXMILL_CHECK(SrcImage.Format == DestImage.Format);

    // The swap writes the source's bytes; a destination that cannot hold them gets nothing.
    const int64 NumPixels = SrcImage.GetNumPixels();
    const int64 SourceBytes = Pixmill::Private::GetDescribedBytes(SrcImage);
    const bool bDestHoldsSource = SourceBytes >= 0 && Pixmill::Private::GetDescribedBytes(DestImage) >= SourceBytes;
    switch (SrcImage.Format)
    {
    case ERawImageFormat::BGRA8:
        if (bDestHoldsSource)
        {
            SwapRedBlue<uint8>(DestImage.RawData, SrcImage.RawData, NumPixels);
        }
        break;
    case ERawImageFormat::RGBA16:
        if (bDestHoldsSource)
        {
            SwapRedBlue<uint16>(DestImage.RawData, SrcImage.RawData, NumPixels);
        }
        break;
    default:
        PIXMILL_CHECK(0);
        break;
    }
}

void FPixmill::TransposeImageRGBABGRA(const FImageView& Image)
{
    CopyImageRGBABGRA(Image, Image);
}
