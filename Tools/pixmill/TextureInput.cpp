// Loading any container into images.
#include "TextureInput.h"

#include "Diagnostics.h"
#include "FileIO.h"
#include "FormatNames.h"
#include "ImageFileCodecs.h"

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

bool LoadDDSTexture(const std::string& Path, const std::vector<uint8_t>& Bytes, FTextureInput& Out)
{
    Out.DDS = ParseDDSFile(Path, Bytes.data(), Bytes.size());
    if (Out.DDS == nullptr)
    {
        return false;
    }
    const EDXGIFormat Stored = Out.DDS->DXGIFormat;
    if (!PrepareMipImages(Path, *Out.DDS, Out.Source))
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

FImage FTextureInput::TakeImage()
{
    FImage Taken;
    Taken.Swap(Image);
    return Taken;
}

bool LoadTextureInput(const std::string& Path, FTextureInput& Out)
{
    Out = FTextureInput();
    Out.Path = Path;
    std::vector<uint8_t> Bytes;
    std::string Reason;
    if (!ReadWholeFile(Path, Bytes, Reason))
    {
        ReportProblem(Path, "cannot read: " + Reason);
        return false;
    }
    Out.Container = IdentifyContainer(Bytes.data(), Bytes.size(), Path);
    if (Out.Container == EContainer::DDS)
    {
        return LoadDDSTexture(Path, Bytes, Out);
    }
    if (!DecodeImageFile(Path, Out.Container, Bytes.data(), Bytes.size(), Out.Image, Out.StoredAs))
    {
        return false;
    }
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
