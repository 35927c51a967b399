// What converting holds at its peak: everything at once while the largest mip is converted.
#include "ConvertEstimate.h"

#include "DdsOutput.h"
#include "ImageContainers.h"
#include "MemoryEstimate.h"

namespace Pixmill::Tool
{
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FDDSInput& In)
{
    using namespace Orv::DDS;
    const FDDSFile& Header = *In.Header;
    const FMipImageSource Source = PredictMipImageSource(Header);
    const FOutputChoice Choice = ResolveOutputChoice(Request, Source);
    const FDDSMip& Largest = In.Mips.front();
    const uint64_t NumPixels = MultiplySaturating(MultiplySaturating(Largest.Width, Largest.Height), Largest.Depth);
    const uint64_t OutputMipBytes = ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Choice.Format);
    EContainer Container = EContainer::DDS;
    const bool bImageFile = ContainerFromExtension(Pair.Output, Container) && Container != EContainer::DDS;

    FMemoryEstimate Estimate;
    Estimate.Add(In.DescribedSize());
    if (bImageFile)
    {
        // The converted image, its encoding and the output file, none larger than 16-bit RGBA.
        Estimate.Add(
            MultiplySaturating(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, ERawImageFormat::RGBA16), 3));
    }
    else
    {
        Estimate.Add(Pair.Output == "-" ? OutputMipBytes
                                        : DDSOutputFileSize(Header.Dimension, Header.Width, Header.Height, Header.Depth,
                                                            Header.MipCount, Header.ArraySize,
                                                            DXGIFormatFromRawFormat(Choice.Format, Choice.GammaSpace),
                                                            Header.Flags & DDSFlagCubemap));
    }
    if (Source.Format != ERawImageFormat::Invalid && MipImagesNeedCopy(Header, Source))
    {
        Estimate.Add(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Source.Format));
    }
    Estimate.Add(
        CopyImageTemporaryBytes(Source.Format, Source.GammaSpace, Choice.Format, Choice.GammaSpace, NumPixels));
    return CheckMemoryEstimate(Pair.Input, Estimate);
}
} // namespace Pixmill::Tool
