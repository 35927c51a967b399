// Saturating byte arithmetic, the conversion's temporary as the raw-format table has it, and the
// peak of reading a texture and converting its largest image.
#include "TexturePrivate.h"

#include "RawFormatTable.h"

#include <algorithm>

namespace Pixmill::Companion
{
// Dividing first finds an overflow without causing one: for A and B both 2^32, UINT64_MAX / A is
// 2^32 - 1, less than B, so the result is UINT64_MAX. The test for 0 guards the division.
uint64_t MultiplySaturating(uint64_t A, uint64_t B)
{
    return (A != 0 && B > UINT64_MAX / A) ? UINT64_MAX : A * B;
}

uint64_t ImageBytes(uint64_t Width, uint64_t Height, uint64_t Depth, ERawImageFormat::Type Format)
{
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Width, Height), Depth);
    return MultiplySaturating(NumPixels, static_cast<uint64_t>(ERawImageFormat::GetBytesPerPixel(Format)));
}

// A conversion that cannot run in one pass goes through an RGBA32F copy of all its pixels, so
// NumPixels must be the size of one CopyImage call: a band or a whole image.
uint64_t CopyImageTemporaryBytes(ERawImageFormat::Type SourceFormat, EGammaSpace SourceGamma,
                                 ERawImageFormat::Type DestFormat, EGammaSpace DestGamma, uint64_t NumPixels)
{
    if (Pixmill::Private::ConvertsInOnePass(SourceFormat, SourceGamma, DestFormat, DestGamma))
    {
        return 0;
    }
    return MultiplySaturating(NumPixels,
                              static_cast<uint64_t>(ERawImageFormat::GetBytesPerPixel(ERawImageFormat::RGBA32F)));
}

uint64_t EstimateTextureWork(const FTexture& Headers, const FTextureWork& Work)
{
    const FMipImageSource& Source = Headers.Source;
    uint64_t Width = Headers.Shape.Width;
    uint64_t Height = Headers.Shape.Height;
    uint64_t Depth = Headers.Shape.Depth;
    FMemoryEstimate Estimate;
    if (Headers.DDS != nullptr && !Headers.Mips.empty())
    {
        // The first record is the top mip, so its size bounds every later image.
        const Orv::DDS::FDDSMip& Largest = Headers.Mips.front();
        Width = Largest.Width;
        Height = Largest.Height;
        Depth = Largest.Depth;
        Estimate.Add(Headers.DescribedSize());
        // This copy is needed only when the stored bytes cannot be viewed directly as
        // Source.Format.
        if (Source.Format != ERawImageFormat::Invalid && Headers.ViewNeedsCopy())
        {
            Estimate.Add(ImageBytes(Width, Height, Depth, Source.Format));
        }
    }
    else
    {
        // An image file is held whole (its DescribedSize while judged) beside its decode.
        Estimate.Add(Headers.DescribedSize()).Add(ImageBytes(Width, Height, Depth, Source.Format));
    }
    // Invalid means there is no conversion to count, so the reading cost is the whole answer.
    if (Work.Format == ERawImageFormat::Invalid)
    {
        return Estimate.Get();
    }
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Width, Height), Depth);
    // A band of an uncompressed output is at most TextureBandPixels (BandRows).
    const uint64_t NumConverted =
        Work.bWhole ? NumPixels : std::min<uint64_t>(NumPixels, static_cast<uint64_t>(TextureBandPixels));
    const bool bConverted = Source.Format != Work.Format || Source.GammaSpace != Work.GammaSpace;
    // A whole conversion always holds a second image. In bands, a buffer is counted only when
    // format or gamma changes.
    if (Work.bCountConverted && (Work.bWhole || bConverted))
    {
        Estimate.Add(
            MultiplySaturating(NumConverted, static_cast<uint64_t>(ERawImageFormat::GetBytesPerPixel(Work.Format))));
    }
    Estimate.Add(CopyImageTemporaryBytes(Source.Format, Source.GammaSpace, Work.Format, Work.GammaSpace, NumConverted));
    return Estimate.Get();
}
} // namespace Pixmill::Companion
