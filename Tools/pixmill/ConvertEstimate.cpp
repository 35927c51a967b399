// What converting holds at its peak: everything at once while the largest mip is converted.
#include "ConvertEstimate.h"

#include "ImageContainers.h"
#include "MemoryEstimate.h"

#include "ImageOperations.h"

namespace Pixmill::Tool
{
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FTexture& In, FStatus& Status,
                     bool bOperated)
{
    const FOutputChoice Choice = ResolveOutputChoice(Request, In.Source);
    EContainer Container = EContainer::DDS;
    const bool bImageFile = ContainerFromExtension(Pair.Output, Container) && Container != EContainer::DDS;
    // A DDS output is converted a band at a time into a small buffer and written with write(2),
    // so the file's pages never count against the process; the one-image containers convert the
    // whole image at once, and encode it.
    FTextureWork Work;
    Work.Format = Choice.Format;
    Work.GammaSpace = Choice.GammaSpace;
    Work.bWhole = bImageFile;
    Work.bCountConverted = !bImageFile;
    FMemoryEstimate Estimate;
    Estimate.Add(EstimateTextureWork(In, Work));
    if (bImageFile)
    {
        // The converted image, its encoding and the output file, none larger than 16-bit RGBA.
        const Orv::DDS::FDDSMip& Largest = In.Mips.front();
        Estimate.Add(
            MultiplySaturating(ImageBytes(Largest.Width, Largest.Height, Largest.Depth, ERawImageFormat::RGBA16), 3));
    }
    if (bOperated && In.Source.Format != ERawImageFormat::Invalid)
    {
        // The copy the operations work on; a swizzle widens a single channel to four.
        const Orv::DDS::FDDSMip& Largest = In.Mips.front();
        Estimate.Add(
            ImageBytes(Largest.Width, Largest.Height, Largest.Depth, Companion::GetSwizzledFormat(In.Source.Format)));
    }
    return CheckMemoryEstimate(Estimate, Status);
}
} // namespace Pixmill::Tool
