// The conversion hub: gamma repairs, byte copies, the choice of a one-pass kernel or two passes
// through linear float, the parallel kernel runs, and the FImage members built on them.
#include "PixmillConversion.h"
#include "PixmillPrivate.h"
#include "PixmillReadableSource.h"
#include "RawFormatTable.h"

#include "ImageParallelFor.h"
#include "Kernels/PixelKernels.h"
#include "ParallelFor.h"

#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

using Pixmill::Private::Kernels::EPixelKernel;

using Pixmill::Private::CarriesGamma;
using Pixmill::Private::FindRawFormat;
using Pixmill::Private::FRawFormatFacts;
using Pixmill::Private::NoPixelKernel;

// Each is -1 for no kernel: the choice has then reported what it had to and nothing is written.
constexpr int32 NoKernel = -1;

int32 KernelIndex(EPixelKernel Kernel)
{
    return static_cast<int32>(Kernel);
}

int32 ChooseEncodeKernel(ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace)
{
    const FRawFormatFacts* Facts = FindRawFormat(DestFormat);
    if (Facts == nullptr || Facts->EncodeLinear == NoPixelKernel)
    {
        PIXMILL_CHECK(0);
        return NoKernel;
    }
    // Every non-Linear gamma, Pow22 and the invalid values included, is written with the sRGB curve.
    return KernelIndex(DestGammaSpace == EGammaSpace::Linear ? Facts->EncodeLinear : Facts->EncodeGamma);
}

int32 ChooseDecodeKernel(ERawImageFormat::Type SourceFormat, EGammaSpace SourceGammaSpace)
{
    const FRawFormatFacts* Facts = FindRawFormat(SourceFormat);
    if (Facts == nullptr || Facts->DecodeLinear == NoPixelKernel)
    {
        PIXMILL_CHECK(0);
        return NoKernel;
    }
    if (!Facts->bCarriesGamma)
    {
        return KernelIndex(Facts->DecodeLinear);
    }
    switch (SourceGammaSpace)
    {
    case EGammaSpace::Linear:
        return KernelIndex(Facts->DecodeLinear);
    case EGammaSpace::Pow22:
        return KernelIndex(Facts->DecodePow22);
    case EGammaSpace::sRGB:
        return KernelIndex(Facts->DecodeSrgb);
    default:
        return NoKernel;
    }
}

// What the two-pass path is chosen by: no one-pass kernel joins the pair.
constexpr int32 TwoPasses = -2;

// The path rules in order, the first match winning (after the gamma repairs, so only G8 and
// BGRA8 carry a gamma space other than Linear here).
int32 ChooseKernel(const FImageView& SrcImage, const FImageView& DestImage)
{
    const ERawImageFormat::Type SrcFormat = SrcImage.Format;
    const ERawImageFormat::Type DestFormat = DestImage.Format;
    if (SrcFormat == ERawImageFormat::RGBA32F)
    {
        if (DestImage.GammaSpace == EGammaSpace::Pow22)
        {
            Pixmill::Private::LogPow22DestinationWarning();
        }
        if (DestFormat == ERawImageFormat::RGBA32F)
        {
            PIXMILL_CHECK(0);
            return NoKernel;
        }
        return ChooseEncodeKernel(DestFormat, DestImage.GammaSpace);
    }
    if (DestFormat == ERawImageFormat::RGBA32F)
    {
        return ChooseDecodeKernel(SrcFormat, SrcImage.GammaSpace);
    }
    const Pixmill::Private::FOnePassPair* Pair =
        Pixmill::Private::FindOnePassPair(SrcFormat, SrcImage.GammaSpace, DestFormat, DestImage.GammaSpace);
    if (Pair != nullptr)
    {
        return KernelIndex(Pair->Kernel);
    }
    return TwoPasses;
}

// Runs one kernel over the pixel job split. The table is read once per conversion so that every
// job of one call uses the same forms, and the kernel is called once per job span.
void RunKernel(int32 Kernel, const FImageView& SrcImage, const FImageView& DestImage, int64 NumPixels, int32 NumJobs,
               int64 PixelsPerJob)
{
    const Pixmill::Private::Kernels::FPixelKernel Function =
        Pixmill::Private::Kernels::GetActiveTable().Kernels[Kernel];
    const int64 SrcBytesPerPixel = ERawImageFormat::GetBytesPerPixel(SrcImage.Format);
    const int64 DestBytesPerPixel = ERawImageFormat::GetBytesPerPixel(DestImage.Format);
    uint8* const Dest = static_cast<uint8*>(DestImage.RawData);
    const uint8* const Source = static_cast<const uint8*>(SrcImage.RawData);
    ParallelFor(
        u"Texture.CopyImage.PF", NumJobs, PixmillParallelForMinBatchSize,
        [=](int32 JobIndex) {
            const int64 Start = static_cast<int64>(JobIndex) * PixelsPerJob;
            const int64 End = Start + PixelsPerJob < NumPixels ? Start + PixelsPerJob : NumPixels;
            if (Start < End)
            {
                Function(Dest + Start * DestBytesPerPixel, Source + Start * SrcBytesPerPixel, End - Start);
            }
        },
        EParallelForFlags::Unbalanced);
}

void ConvertInTwoPasses(const FImageView& SrcImage, const FImageView& DestImage)
{
    FImage Linear(SrcImage.SizeX, SrcImage.SizeY, SrcImage.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    if (!Pixmill::Private::IsDecodedToLinearFloat(SrcImage))
    {
        // The first pass will write nothing; encode zeros rather than whatever the allocator left.
        std::memset(Linear.RawData.GetData(), 0, static_cast<size_t>(Linear.RawData.Num()));
    }
    FPixmill::CopyImage(SrcImage, Linear);
    FPixmill::CopyImage(Linear, DestImage);
}

// A view of the image's pixels that stays valid only as long as its storage is not reallocated.
FImageView ViewOf(const FImage& Image)
{
    return FImageView(Image);
}

// True when the bytes a view describes overlap the storage of Image.
bool Overlaps(const FImageView& View, const FImage& Image)
{
    const int64 Bytes = Pixmill::Private::GetDescribedBytes(View);
    if (View.RawData == nullptr || Image.RawData.Num() == 0 || Bytes <= 0)
    {
        return false;
    }
    const uint8* const ViewStart = static_cast<const uint8*>(View.RawData);
    const uint8* const ImageStart = Image.RawData.GetData();
    return ViewStart < ImageStart + Image.RawData.Num() && ImageStart < ViewStart + Bytes;
}
} // namespace

void Pixmill::Private::LogPow22DestinationWarning()
{
    PIXMILL_LOG(LogPixmill, Warning,
                "Pow22 should not be used as a Dest GammaSpace.  Pow22 Source should encode to sRGB Dest.");
}

int64 Pixmill::Private::GetDescribedBytes(const FImageInfo& Info)
{
    const FRawFormatFacts* Facts = FindRawFormat(Info.Format);
    const int64 BytesPerPixel = Facts != nullptr ? Facts->BytesPerPixel : 0;
    int64 Bytes = 0;
    if (__builtin_mul_overflow(Info.GetNumPixels(), BytesPerPixel, &Bytes))
    {
        return -1;
    }
    return Bytes;
}

EGammaSpace Pixmill::Private::ApplyPow22DestinationRule(EGammaSpace SourceGammaSpace, EGammaSpace DestGammaSpace)
{
    if (DestGammaSpace == EGammaSpace::Pow22 && SourceGammaSpace != EGammaSpace::Pow22)
    {
        LogPow22DestinationWarning();
        return EGammaSpace::sRGB;
    }
    return DestGammaSpace;
}

bool Pixmill::Private::RepairCopySourceGamma(FImageView& InOutSource)
{
    if (InOutSource.GammaSpace == EGammaSpace::Linear || CarriesGamma(InOutSource.Format))
    {
        return false;
    }
    PIXMILL_LOG(LogPixmill, Warning, "CopyImage: SrcImage has invalid gamma settings %s %s",
                ERawImageFormat::GetName(InOutSource.Format), GammaSpaceName(InOutSource.GammaSpace));
    InOutSource.GammaSpace = EGammaSpace::Linear;
    return true;
}

void FPixmill::CopyImage(const FImageView& SrcImage, const FImageView& DestImage)
{
    FImageView RepairedSrc = SrcImage;
    if (Pixmill::Private::RepairCopySourceGamma(RepairedSrc))
    {
        CopyImage(RepairedSrc, DestImage);
        return;
    }
    if (DestImage.GammaSpace != EGammaSpace::Linear && !CarriesGamma(DestImage.Format))
    {
        PIXMILL_LOG(LogPixmill, Warning, "CopyImage: DestImage has invalid gamma settings %s %s",
                    ERawImageFormat::GetName(DestImage.Format), GammaSpaceName(DestImage.GammaSpace));
        FImageView RepairedDest = DestImage;
        RepairedDest.GammaSpace = EGammaSpace::Linear;
        CopyImage(SrcImage, RepairedDest);
        return;
    }

    PIXMILL_CHECK(SrcImage.IsImageInfoValid());
    PIXMILL_CHECK(DestImage.IsImageInfoValid());
    PIXMILL_CHECK(SrcImage.GetNumPixels() == DestImage.GetNumPixels());

    if (SrcImage.Format == DestImage.Format && SrcImage.GammaSpace == DestImage.GammaSpace)
    {
        const int64 Bytes = SrcImage.GetImageSizeBytes();
        PIXMILL_CHECK(DestImage.GetImageSizeBytes() == Bytes);
        // Copying the source's bytes into a smaller destination would write past it.
        if (Bytes > 0 && Pixmill::Private::GetDescribedBytes(DestImage) >= Bytes)
        {
            std::memcpy(DestImage.RawData, SrcImage.RawData, static_cast<size_t>(Bytes));
        }
        return;
    }

    PIXMILL_LOG(LogPixmill, Verbose, "CopyImage: %s %s -> %s %s %dx%d", ERawImageFormat::GetName(SrcImage.Format),
                GammaSpaceName(SrcImage.GammaSpace), ERawImageFormat::GetName(DestImage.Format),
                GammaSpaceName(DestImage.GammaSpace), SrcImage.SizeX, SrcImage.SizeY);

    const int64 NumPixels = SrcImage.GetNumPixels();
    int64 PixelsPerJob = 0;
    const int32 NumJobs = ImageParallelForComputeNumJobsForPixels(PixelsPerJob, NumPixels);

    const int32 Kernel = ChooseKernel(SrcImage, DestImage);
    // Every path writes the source's pixel count into the destination: after the reports above,
    // convert nothing into one that holds fewer pixels, nor from a negative or overflowing size
    // (for which the two-pass path could not even size its temporary).
    if (NumPixels < 0 || DestImage.GetNumPixels() < NumPixels)
    {
        return;
    }
    if (Kernel == TwoPasses)
    {
        ConvertInTwoPasses(SrcImage, DestImage);
    }
    else if (Kernel != NoKernel)
    {
        RunKernel(Kernel, SrcImage, DestImage, NumPixels, NumJobs, PixelsPerJob);
    }
}

void FImage::ChangeFormat(ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace)
{
    if (Format == DestFormat && (GammaSpace == DestGammaSpace || !CarriesGamma(DestFormat)))
    {
        return;
    }
    const EGammaSpace ResultGammaSpace = Pixmill::Private::ApplyPow22DestinationRule(GammaSpace, DestGammaSpace);
    FImage Converted(SizeX, SizeY, NumSlices, DestFormat, ResultGammaSpace);
    FPixmill::CopyImage(ViewOf(*this), ViewOf(Converted));
    Swap(Converted);
}

void FImageView::CopyTo(FImage& DestImage, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const
{
    // Re-initialising DestImage may free the pixels this view reads; convert into a fresh image
    // then and replace DestImage's storage only afterwards.
    if (Overlaps(*this, DestImage))
    {
        FImage Result;
        CopyTo(Result, DestFormat, DestGammaSpace);
        DestImage.Swap(Result);
        return;
    }
    const EGammaSpace ResultGammaSpace = Pixmill::Private::ApplyPow22DestinationRule(GammaSpace, DestGammaSpace);
    DestImage.Init(SizeX, SizeY, NumSlices, DestFormat, ResultGammaSpace);
    FPixmill::CopyImage(*this, ViewOf(DestImage));
}

void FImage::CopyTo(FImage& DestImage, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const
{
    ViewOf(*this).CopyTo(DestImage, DestFormat, DestGammaSpace);
}
