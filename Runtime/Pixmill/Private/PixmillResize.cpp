// Bilinear resampling to a new size, through linear float pixels.
#include "Kernels/BilinearRow.h"
#include "PixmillPrivate.h"
#include "PixmillReadableSource.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

// floor() of a non-negative sample position, as an index and as a float. Truncation equals
// floor there, and the float of the index is exactly floor's result, so the fraction
// Position - floor(Position) comes out bit for bit the same.
struct FSampleTap
{
    int64 Lower;
    int64 Upper;
    float Fraction;
};

FSampleTap MakeTap(int64 Index, float Scale, int64 LastIndex)
{
    const float Position = static_cast<float>(Index) * Scale;
    int64 Lower = static_cast<int64>(Position);
    const float Fraction = Position - static_cast<float>(Lower);
    // Only positions rounded up past the last pixel (destinations millions wide) get here; the
    // clamp keeps their reads inside the source.
    Lower = Lower < LastIndex ? Lower : LastIndex;
    const int64 Upper = Lower + 1 < LastIndex ? Lower + 1 : LastIndex;
    return {Lower, Upper, Fraction};
}

// Destination columns whose taps are kept on the stack at a time: 32 KiB of taps, and a row
// segment of 16 KiB that the writes stream through.
constexpr int64 ColumnsPerBand = 1024;

// Destinations at least this large are written past the caches: far larger than them, and read
// back (by the conversion to the destination format) only after the whole pass.
constexpr int64 StreamingThreshold = int64{32} << 20;

// Fills every pixel of DestImage from the 2 x 2 source pixels around x * ScaleX, y * ScaleY of
// SrcImage's first slice, with no half-pixel offset; the upper neighbours clamp to the last column
// and row. Per channel: ((P00 * w00 + P01 * w01) + P10 * w10) + P11 * w11, all four terms always.
void ResampleBilinear(const FImageView& SrcImage, const FImageView& DestImage)
{
    const bool bSourceIsFloat = PIXMILL_ENSURE(SrcImage.Format == ERawImageFormat::RGBA32F);
    const bool bDestIsFloat = PIXMILL_ENSURE(DestImage.Format == ERawImageFormat::RGBA32F);
    // Any other format has fewer bytes per pixel than the float pixels would be read or written as.
    if (!bSourceIsFloat || !bDestIsFloat)
    {
        return;
    }
    const int64 DestSizeX = DestImage.SizeX;
    const int64 DestSizeY = DestImage.SizeY;
    if (DestSizeX <= 0 || DestSizeY <= 0)
    {
        return;
    }
    FLinearColor* const Dest = static_cast<FLinearColor*>(DestImage.RawData);
    const int64 SrcSizeX = SrcImage.SizeX;
    const int64 SrcSizeY = SrcImage.SizeY;
    // A source without pixels has no neighbours to blend (the clamped index would be -1).
    if (SrcSizeX <= 0 || SrcSizeY <= 0 || SrcImage.NumSlices <= 0)
    {
        std::memset(static_cast<void*>(Dest), 0, static_cast<size_t>(DestSizeX * DestSizeY) * sizeof(FLinearColor));
        return;
    }
    const FLinearColor* const Src = static_cast<const FLinearColor*>(SrcImage.RawData);
    const float ScaleX = static_cast<float>(SrcSizeX) / static_cast<float>(DestSizeX);
    const float ScaleY = static_cast<float>(SrcSizeY) / static_cast<float>(DestSizeY);

    // The column taps of a band of columns are computed once and serve every row; each pixel's
    // arithmetic is unchanged, only the order in which pixels are written differs.
    using Pixmill::Private::Kernels::FBilinearColumn;
    const Pixmill::Private::Kernels::FBilinearRow ResampleRow =
        Pixmill::Private::Kernels::GetBilinearRow(Orv::Core::GetSimdForm());
    // Streaming stores need every row segment 32-byte aligned.
    const bool bStream = DestSizeX * DestSizeY * static_cast<int64>(sizeof(FLinearColor)) >= StreamingThreshold &&
                         reinterpret_cast<uintptr_t>(Dest) % 32 == 0 && DestSizeX % 2 == 0;
    FBilinearColumn ColumnTaps[ColumnsPerBand];
    for (int64 BandBegin = 0; BandBegin < DestSizeX; BandBegin += ColumnsPerBand)
    {
        const int64 BandColumns = DestSizeX - BandBegin < ColumnsPerBand ? DestSizeX - BandBegin : ColumnsPerBand;
        for (int64 Column = 0; Column < BandColumns; ++Column)
        {
            const FSampleTap Tap = MakeTap(BandBegin + Column, ScaleX, SrcSizeX - 1);
            const float OneMinusFx = 1.0f - Tap.Fraction;
            ColumnTaps[Column] = {{OneMinusFx, OneMinusFx, Tap.Fraction, Tap.Fraction}, Tap.Lower, Tap.Upper};
        }
        for (int64 Y = 0; Y < DestSizeY; ++Y)
        {
            const FSampleTap RowTap = MakeTap(Y, ScaleY, SrcSizeY - 1);
            ResampleRow(Src + RowTap.Lower * SrcSizeX, Src + RowTap.Upper * SrcSizeX, ColumnTaps, BandColumns,
                        RowTap.Fraction, Dest + Y * DestSizeX + BandBegin, bStream);
        }
    }
    if (bStream)
    {
        Pixmill::Private::Kernels::FenceStreamingStores();
    }
}

// True when View's first byte lies inside Image's storage.
bool ViewsStorageOf(const FImageView& View, const FImage& Image)
{
    const uintptr_t First = reinterpret_cast<uintptr_t>(View.RawData);
    const uintptr_t Begin = reinterpret_cast<uintptr_t>(Image.RawData.GetData());
    return First >= Begin && First - Begin < static_cast<uintptr_t>(Image.RawData.Num());
}
} // namespace

void FPixmill::ResizeTo(const FImageView& SourceImage, FImage& DestImage, int32 DestSizeX, int32 DestSizeY,
                        ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace)
{
    PIXMILL_CHECK(SourceImage.NumSlices == 1);

    // A source inside DestImage's storage would be freed when DestImage is re-initialised: the old
    // storage is kept alive until the call returns.
    FImage FormerDestImage;
    if (ViewsStorageOf(SourceImage, DestImage))
    {
        FormerDestImage.Swap(DestImage);
    }

    FImage LinearSource;
    FImageView ResampleSource = SourceImage;
    if (SourceImage.Format == ERawImageFormat::RGBA32F)
    {
        if (SourceImage.GammaSpace != EGammaSpace::Linear)
        {
            PIXMILL_LOG(LogPixmill, Warning,
                        "Resize from source Format RGBA32F was called but source GammaSpace is not Linear");
        }
    }
    else if (Pixmill::Private::HasNegativeSize(SourceImage))
    {
        // Nothing to convert; the resampler sees a source without pixels.
        ResampleSource = FImageView(nullptr, 0, 0, 0, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    }
    else
    {
        LinearSource.Init(SourceImage.SizeX, SourceImage.SizeY, SourceImage.NumSlices, ERawImageFormat::RGBA32F,
                          EGammaSpace::Linear);
        // What the conversion does not decode it leaves unwritten: resample black instead.
        if (!Pixmill::Private::IsDecodedToLinearFloat(SourceImage))
        {
            std::memset(LinearSource.RawData.GetData(), 0, static_cast<size_t>(LinearSource.RawData.Num()));
        }
        CopyImage(SourceImage, LinearSource);
        ResampleSource = LinearSource;
    }

    if (DestFormat == ERawImageFormat::RGBA32F)
    {
        if (DestGammaSpace != EGammaSpace::Linear)
        {
            PIXMILL_LOG(LogPixmill, Warning,
                        "Resize to DestFormat RGBA32F was called but DestGammaSpace is not Linear");
        }
        DestImage.Init(DestSizeX, DestSizeY, 1, ERawImageFormat::RGBA32F, DestGammaSpace);
        ResampleBilinear(ResampleSource, DestImage);
        return;
    }

    FImage LinearDest(DestSizeX, DestSizeY, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    ResampleBilinear(ResampleSource, LinearDest);
    if (DestGammaSpace == EGammaSpace::Pow22)
    {
        PIXMILL_LOG(LogPixmill, Warning, "Resize incorrectly used with Pow22 Dest Gamma");
    }
    LinearDest.CopyTo(DestImage, DestFormat, DestGammaSpace);
}

void FImage::ResizeTo(FImage& DestImage, int32 DestSizeX, int32 DestSizeY, ERawImageFormat::Type DestFormat,
                      EGammaSpace DestGammaSpace) const
{
    FPixmill::ResizeTo(*this, DestImage, DestSizeX, DestSizeY, DestFormat, DestGammaSpace);
}
