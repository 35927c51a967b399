// Loading any container into images, with the tool's options and reports.
#include "TextureInput.h"

#include "MemoryEstimate.h"
#include "ReadingOptions.h"

namespace Pixmill::Tool
{
const FImage* FTextureInput::GetImage(uint32 Element, uint32 Mip, FImage& Scratch) const
{
    FStatus Status;
    const FImage* Image = FTexture::GetImage(Element, Mip, Scratch, Status);
    ReportStatus(Path, Status);
    // The pointer is passed on exactly as FTexture::GetImage gave it, whereas GetView below
    // returns the outcome of ReportStatus.
    return Image;
}

bool FTextureInput::GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView) const
{
    FStatus Status;
    FTexture::GetView(Element, Mip, Scratch, OutView, Status);
    return ReportStatus(Path, Status);
}

bool LoadTextureInput(const std::string& Path, FTextureInput& Out, const FDDSEstimate& Estimate)
{
    Out.Path = Path;
    FStatus Status;
    // Handed to ReadTextureFile, which calls it with the headers. A caller's Estimate replaces the
    // default check entirely; it is not an addition to it.
    const auto Judge = [&](const FTexture& Headers, FStatus& JudgeStatus) {
        if (Estimate)
        {
            return Estimate(Headers, JudgeStatus);
        }
        FMemoryEstimate Held;
        return CheckMemoryEstimate(Held.Add(Headers.DescribedSize()), JudgeStatus);
    };
    // Out is filled in two parts, the input's bytes in Out.Input and the texture in Out itself, so
    // both must be kept together for as long as the images are used.
    Companion::ReadTextureFile(Path, TextureReadOptions(), Out.Input, Out, Status, Judge);
    return ReportStatus(Path, Status);
}

std::string DescribeSize(uint32 Width, uint32 Height, uint32 Depth)
{
    std::string Text = std::to_string(Width) + " x " + std::to_string(Height);
    // A depth of 0 or 1 is left out: 64, 32, 1 gives "64 x 32".
    return Depth > 1 ? Text + " x " + std::to_string(Depth) : Text;
}
} // namespace Pixmill::Tool
