// Loading any container into images.
#include "TextureInput.h"

#include "Diagnostics.h"
#include "FileIO.h"
#include "FormatNames.h"
#include "ImageFileCodecs.h"
#include "MemoryBudget.h"
#include "MemoryEstimate.h"

#include <algorithm>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

bool LoadDDSTexture(const std::string& Path, const FDDSEstimate& Estimate, FTextureInput& Out)
{
    FDDSInput& In = *Out.DDSInput;
    if (!ParseDDSHeaders(In) || !CheckDDSFileLength(In))
    {
        return false;
    }
    if (Estimate)
    {
        if (!Estimate(In))
        {
            return false;
        }
    }
    else
    {
        FMemoryEstimate Held;
        if (!CheckMemoryEstimate(Path, Held.Add(In.DescribedSize())))
        {
            return false;
        }
    }
    if (!ReadDDSPixels(In))
    {
        return false;
    }
    Out.DDS = std::move(In.Header);
    const EDXGIFormat Stored = Out.DDS->DXGIFormat;
    if (!PrepareInputMipImages(Path, In, *Out.DDS, Out.Source))
    {
        return false;
    }
    const FDDSFile& File = *Out.DDS;
    Out.StoredAs = DescribeDXGIFormat(Stored);
    Out.Shape.Dimension = File.Dimension;
    Out.Shape.bCubemap = (File.Flags & DDSFlagCubemap) != 0;
    Out.Shape.Width = File.Width;
    Out.Shape.Height = File.Height;
    Out.Shape.Depth = File.Depth;
    Out.Shape.NumMips = File.MipCount;
    Out.Shape.NumElements = File.ArraySize;
    Out.Shape.Legacy = Out.DDSInput->Lenient.Legacy;
    return true;
}
} // namespace

const FImage* FTextureInput::GetImage(uint32 Element, uint32 Mip, FImage& Scratch) const
{
    if (DDS == nullptr)
    {
        return &Image;
    }
    const int32 MipIndex = static_cast<int32>(Element * Shape.NumMips + Mip);
    return ReadMipImage(Path, *DDS, Source, MipIndex, Scratch) ? &Scratch : nullptr;
}

bool FTextureInput::GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView) const
{
    if (DDS == nullptr)
    {
        OutView = FImageView(Image);
        return true;
    }
    return ViewMipImage(Path, *DDS, Source, static_cast<int32>(Element * Shape.NumMips + Mip), Scratch, OutView);
}

FImage FTextureInput::TakeImage()
{
    FImage Taken;
    Taken.Swap(Image);
    return Taken;
}

bool OpenInput(const std::string& Path, FInputFile& Input, EContainer& OutContainer)
{
    std::string Reason;
    // Enough to tell the container; a stream is never read past what its container needs.
    if (!Input.Open(Path, Reason) || !Input.Read(16, Reason))
    {
        ReportProblem(Path, "cannot read: " + Reason);
        return false;
    }
    OutContainer = IdentifyContainer(Input.Data(), static_cast<size_t>(Input.Size()), Path);
    return true;
}

bool ReadWholeImageInput(const std::string& Path, FInputFile& Input)
{
    // The codecs take whole files; a file larger than the budget is refused unread.
    const uint64_t Budget = Pixmill::Companion::GetMemoryBudget();
    std::string Reason;
    if (!Input.Read(Input.IsStream() ? Budget + 1 : std::min(Input.FileSize(), Budget + 1), Reason))
    {
        ReportProblem(Path, "cannot read: " + Reason);
        return false;
    }
    if (Input.Size() > Budget)
    {
        ReportProblem(Path, "needs more than the memory budget of " + Pixmill::Companion::FormatMemorySize(Budget) +
                                " to read; --max-memory SIZE allows more");
        return false;
    }
    return true;
}

bool LoadTextureInput(const std::string& Path, FTextureInput& Out, const FDDSEstimate& Estimate)
{
    Out = FTextureInput();
    Out.Path = Path;
    Out.DDSInput = std::make_unique<FDDSInput>();
    FInputFile& Input = Out.DDSInput->Input;
    if (!OpenInput(Path, Input, Out.Container))
    {
        return false;
    }
    if (Out.Container == EContainer::DDS)
    {
        return LoadDDSTexture(Path, Estimate, Out);
    }
    if (!ReadWholeImageInput(Path, Input))
    {
        return false;
    }
    const bool bDecoded =
        DecodeImageFile(Path, Out.Container, Input.Data(), static_cast<size_t>(Input.Size()), Out.Image, Out.StoredAs);
    Out.DDSInput.reset();
    if (!bDecoded)
    {
        return false;
    }
    ApplyInputGammaToImage(Path, Out.Container, Out.Image);
    Out.Source.Format = Out.Image.Format;
    Out.Source.GammaSpace = Out.Image.GammaSpace;
    Out.Shape.Width = static_cast<uint32>(Out.Image.SizeX);
    Out.Shape.Height = static_cast<uint32>(Out.Image.SizeY);
    return true;
}

std::string DescribeSize(uint32 Width, uint32 Height, uint32 Depth)
{
    std::string Text = std::to_string(Width) + " x " + std::to_string(Height);
    return Depth > 1 ? Text + " x " + std::to_string(Depth) : Text;
}
} // namespace Pixmill::Tool
