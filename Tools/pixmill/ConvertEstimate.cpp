// What converting holds at its peak: everything at once while the largest mip is converted.
#include "ConvertEstimate.h"

#include "BandedCopy.h"
#include "DdsOutput.h"
#include "ImageContainers.h"
#include "MemoryEstimate.h"

#include "ImageOperations.h"

#include <algorithm>

namespace Pixmill::Tool
{
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FDDSInput& In, bool bOperated)
{
    using namespace Orv::DDS;
    const FDDSFile& Header = *In.Header;
    const FMipImageSource Source = PredictMipImageSource(Header);
    const FOutputChoice Choice = ResolveOutputChoice(Request, Source);
    const FDDSMip& Largest = In.Mips.front();
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Largest.Width, Largest.Height), Largest.Depth);
    EContainer Container = EContainer::DDS;
    const bool bImageFile = ContainerFromExtension(Pair.Output, Container) && Container != EContainer::DDS;
    const bool bConverted = Source.Format != Choice.Format || Source.GammaSpace != Choice.GammaSpace;
    // A DDS output is converted a band at a time into a small buffer (BandedCopy.h) and written
    // with write(2), so the file's pages never count against the process; the one-image
    // containers convert the whole image at once.
    const uint64_t NumConverted = bImageFile ? NumPixels : std::min<uint64_t>(NumPixels, PixelsPerBand);

    FMemoryEstimate Estimate;
    Estimate.Add(In.DescribedSize());
    if (bImageFile)
    {
        // The converted image, its encoding and the output file, none larger than 16-bit RGBA.
        Estimate.Add(
            MultiplySaturating(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, ERawImageFormat::RGBA16), 3));
    }
    else if (bConverted)
    {
        Estimate.Add(
            MultiplySaturating(NumConverted, static_cast<uint64_t>(ERawImageFormat::GetBytesPerPixel(Choice.Format))));
    }
    if (Source.Format != ERawImageFormat::Invalid && MipImagesNeedCopy(Header, Source))
    {
        Estimate.Add(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Source.Format));
    }
    if (bOperated && Source.Format != ERawImageFormat::Invalid)
    {
        // A swizzle widens a single channel to four.
        Estimate.Add(
            ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Companion::GetSwizzledFormat(Source.Format)));
    }
    Estimate.Add(
        CopyImageTemporaryBytes(Source.Format, Source.GammaSpace, Choice.Format, Choice.GammaSpace, NumConverted));
    return CheckMemoryEstimate(Pair.Input, Estimate);
}
} // namespace Pixmill::Tool
