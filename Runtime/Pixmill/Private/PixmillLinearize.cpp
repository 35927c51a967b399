// Linearisation of an image by its source encoding: through the ordinary conversion where a
// gamma space says the same, otherwise through the host's decoder for that encoding.
#include "HalfRangeClamp.h"
#include "ParallelFor.h"
#include "Kernels/PixelDecode.h"
#include "PixmillPrivate.h"
#include "RawFormatTable.h"
#include "TransferFunctions.h"

#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

using Orv::Color::EEncoding;
using Pixmill::Private::Decode::DivideBy255;
using Pixmill::Private::Decode::DivideBy65535;

constexpr uint8 FirstInvalidEncoding = static_cast<uint8>(EEncoding::Max);

// What every job reads. The decoder is a plain function pointer copied once for all jobs.
struct FLinearizeJobContext
{
    int64 PixelsPerJob;
    int64 NumPixels;
    FLinearColor* DestPixels;
    Orv::Color::FColorDecodeFunction DecodeFunction;
};

// One reader per source format: the stored pixel Index as the colour handed to the decoder.
// Integer channels are divided by their maximum (a true division, not a reciprocal product).
struct FReadG8
{
    const uint8* Pixels;
    FLinearColor operator()(int64 Index) const
    {
        const float Grey = DivideBy255(Pixels[Index]);
        return FLinearColor(Grey, Grey, Grey, 1.0f);
    }
};

struct FReadG16
{
    const uint16* Pixels;
    FLinearColor operator()(int64 Index) const
    {
        const float Grey = DivideBy65535(Pixels[Index]);
        return FLinearColor(Grey, Grey, Grey, 1.0f);
    }
};

struct FReadBGRA8
{
    const FColor* Pixels;
    FLinearColor operator()(int64 Index) const
    {
        const FColor& Pixel = Pixels[Index];
        return FLinearColor(DivideBy255(Pixel.R), DivideBy255(Pixel.G), DivideBy255(Pixel.B), DivideBy255(Pixel.A));
    }
};

struct FReadBGRE8
{
    const FColor* Pixels;
    FLinearColor operator()(int64 Index) const { return Pixels[Index].FromRGBE(); }
};

struct FReadRGBA16
{
    const uint16* Channels; // R, G, B, A per pixel
    FLinearColor operator()(int64 Index) const
    {
        const uint16* Pixel = Channels + 4 * Index;
        return FLinearColor(DivideBy65535(Pixel[0]), DivideBy65535(Pixel[1]), DivideBy65535(Pixel[2]),
                            DivideBy65535(Pixel[3]));
    }
};

struct FReadRGBA16F
{
    const FFloat16Color* Pixels;
    FLinearColor operator()(int64 Index) const
    {
        const FFloat16Color& Pixel = Pixels[Index];
        return FLinearColor(Pixmill::Private::Decode::HalfToFloatQuiet(Pixel.R.Encoded),
                            Pixmill::Private::Decode::HalfToFloatQuiet(Pixel.G.Encoded),
                            Pixmill::Private::Decode::HalfToFloatQuiet(Pixel.B.Encoded),
                            Pixmill::Private::Decode::HalfToFloatQuiet(Pixel.A.Encoded));
    }
};

struct FReadRGBA32F
{
    const FLinearColor* Pixels;
    FLinearColor operator()(int64 Index) const { return Pixels[Index]; }
};

// The single-channel float formats keep a NaN's payload as it is.
struct FReadR16F
{
    const FFloat16* Pixels;
    FLinearColor operator()(int64 Index) const
    {
        return FLinearColor(Pixmill::Private::Decode::HalfToFloatKeepNaN(Pixels[Index].Encoded), 0.0f, 0.0f, 1.0f);
    }
};

struct FReadR32F
{
    const float* Pixels;
    FLinearColor operator()(int64 Index) const { return FLinearColor(Pixels[Index], 0.0f, 0.0f, 1.0f); }
};

// The loop that all formats share: read, decode, clamp to the half range, store.
template <typename ReadPixelType>
void DecodeInJobs(const FLinearizeJobContext& Context, int32 NumJobs, ReadPixelType ReadPixel)
{
    ParallelFor(
        u"Texture.Linearize.PF", NumJobs, PixmillParallelForMinBatchSize,
        [&Context, &ReadPixel](int32 JobIndex) {
            const int64 Begin = static_cast<int64>(JobIndex) * Context.PixelsPerJob;
            const int64 End =
                Begin + Context.PixelsPerJob < Context.NumPixels ? Begin + Context.PixelsPerJob : Context.NumPixels;
            for (int64 Index = Begin; Index < End; ++Index)
            {
                Context.DestPixels[Index] =
                    Pixmill::Private::HalfRange::ClampColor(Context.DecodeFunction(ReadPixel(Index)));
            }
        },
        EParallelForFlags::Unbalanced);
}

// Converts the source, its gamma space taken as GammaSpace, with the ordinary conversion.
void CopyAs(const FImage& SrcImage, EGammaSpace GammaSpace, FImage& DestImage)
{
    FImageView SourceView(SrcImage);
    SourceView.GammaSpace = GammaSpace;
    FPixmill::CopyImage(SourceView, FImageView(DestImage));
}

// Where decoding cannot go on, the caller gets black rather than stale heap bytes.
void ClearPixels(FImage& Image)
{
    if (Image.RawData.Num() > 0)
    {
        std::memset(Image.RawData.GetData(), 0, static_cast<size_t>(Image.RawData.Num()));
    }
}
} // namespace

void FImage::Linearize(uint8 SourceEncoding, FImage& DestImage) const
{
    if (&DestImage == this)
    {
        // Re-initialising the destination would discard the source pixels before they are read.
        FImage Linear;
        Linearize(SourceEncoding, Linear);
        DestImage.Swap(Linear);
        return;
    }
    const FImage& SrcImage = *this;
    DestImage.Init(SrcImage.SizeX, SrcImage.SizeY, SrcImage.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    PIXMILL_CHECK(SrcImage.SizeX == DestImage.SizeX);
    PIXMILL_CHECK(SrcImage.SizeY == DestImage.SizeY);
    PIXMILL_CHECK(SrcImage.NumSlices == DestImage.NumSlices);

    const bool bSourceCarriesGamma = Pixmill::Private::CarriesGamma(SrcImage.Format);
    if (SourceEncoding == static_cast<uint8>(EEncoding::None))
    {
        FPixmill::CopyImage(FImageView(SrcImage), FImageView(DestImage));
        return;
    }
    if (SourceEncoding >= FirstInvalidEncoding)
    {
        PIXMILL_LOG(LogPixmill, Warning, "Invalid encoding %d, falling back to linearization using CopyImage.",
                    static_cast<int32>(SourceEncoding));
        FPixmill::CopyImage(FImageView(SrcImage), FImageView(DestImage));
        return;
    }
    if (SourceEncoding == static_cast<uint8>(EEncoding::Linear))
    {
        CopyAs(SrcImage, EGammaSpace::Linear, DestImage);
        return;
    }
    if (SourceEncoding == static_cast<uint8>(EEncoding::Gamma22) && bSourceCarriesGamma)
    {
        CopyAs(SrcImage, EGammaSpace::Pow22, DestImage);
        return;
    }
    if (SourceEncoding == static_cast<uint8>(EEncoding::sRGB) && bSourceCarriesGamma)
    {
        CopyAs(SrcImage, EGammaSpace::sRGB, DestImage);
        return;
    }

    const int64 NumPixels = static_cast<int64>(SrcImage.SizeX) * SrcImage.SizeY * SrcImage.NumSlices;
    int64 PixelsPerJob = 0;
    const int32 NumJobs = ImageParallelForComputeNumJobsForItems(PixelsPerJob, NumPixels);

    const Orv::Color::FColorDecodeFunction DecodeFunction =
        Orv::Color::GetColorDecodeFunction(static_cast<EEncoding>(SourceEncoding));
    PIXMILL_CHECK(DecodeFunction != nullptr);
    if (DecodeFunction == nullptr)
    {
        ClearPixels(DestImage);
        return;
    }

    const FLinearizeJobContext Context{PixelsPerJob, NumPixels, DestImage.AsRGBA32F().GetData(), DecodeFunction};
    // The readers index the source by its description; storage that does not cover it (an image
    // whose fields were changed by hand) would be overrun.
    const bool bKnownFormat = Pixmill::Private::FindRawFormat(SrcImage.Format) != nullptr;
    if (!bKnownFormat || !PIXMILL_ENSURE(SrcImage.RawData.Num() >= SrcImage.GetImageSizeBytes()))
    {
        ClearPixels(DestImage);
        return;
    }
    switch (SrcImage.Format)
    {
    case ERawImageFormat::G8:
        DecodeInJobs(Context, NumJobs, FReadG8{SrcImage.AsG8().GetData()});
        break;
    case ERawImageFormat::BGRA8:
        DecodeInJobs(Context, NumJobs, FReadBGRA8{SrcImage.AsBGRA8().GetData()});
        break;
    case ERawImageFormat::BGRE8:
        DecodeInJobs(Context, NumJobs, FReadBGRE8{SrcImage.AsBGRE8().GetData()});
        break;
    case ERawImageFormat::RGBA16:
        DecodeInJobs(Context, NumJobs, FReadRGBA16{SrcImage.AsRGBA16().GetData()});
        break;
    case ERawImageFormat::RGBA16F:
        DecodeInJobs(Context, NumJobs, FReadRGBA16F{SrcImage.AsRGBA16F().GetData()});
        break;
    case ERawImageFormat::RGBA32F:
        DecodeInJobs(Context, NumJobs, FReadRGBA32F{SrcImage.AsRGBA32F().GetData()});
        break;
    case ERawImageFormat::G16:
        DecodeInJobs(Context, NumJobs, FReadG16{SrcImage.AsG16().GetData()});
        break;
    case ERawImageFormat::R16F:
        DecodeInJobs(Context, NumJobs, FReadR16F{SrcImage.AsR16F().GetData()});
        break;
    case ERawImageFormat::R32F:
        DecodeInJobs(Context, NumJobs, FReadR32F{SrcImage.AsR32F().GetData()});
        break;
    default:
        break;
    }
}
