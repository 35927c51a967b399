// Taking the mips of a DDS file into images: the choice of raw format, gamma and method per file,
// and the read of each mip.
#include "DDSMipImages.h"

#include "DDSDescriptions.h"
#include "RawFormatNames.h"

#include <utility>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// The block-compressed families, for a message that says why such a file cannot be opened.
bool IsBlockCompressed(EDXGIFormat Format)
{
    const uint32 Code = static_cast<uint32>(Format);
    return (Code >= 70 && Code <= 84) || (Code >= 94 && Code <= 99);
}

// The formats whose mips GetMipImage widens to BGRA8 instead of copying them.
bool IsWidenedToBGRA8(EDXGIFormat Format)
{
    const uint32 Code = static_cast<uint32>(Format);
    return Format == EDXGIFormat::B8G8R8 || Format == EDXGIFormat::R8G8B8 || (Code >= 48 && Code <= 52);
}

// Red-first 8-bit formats that the in-place channel-order fix does not rename.
bool NeedsRedBlueSwap(EDXGIFormat Format)
{
    return Format == EDXGIFormat::R8G8B8A8_UINT || Format == EDXGIFormat::R8G8B8A8_SNORM ||
           Format == EDXGIFormat::R8G8B8A8_SINT;
}

bool IsSigned(EDXGIFormat Format)
{
    const std::string Name = DescribeDXGIFormat(Format);
    return Name.find("_SNORM") != std::string::npos || Name.find("_SINT") != std::string::npos;
}

// The one place where a file's format (after the in-place fixes; Original before them) decides
// how its mips are read.
bool ChooseMipImageSource(const FDDSFile& File, EDXGIFormat Original, FMipImageSource& OutSource, std::string& OutError)
{
    bool bExact = false;
    const ERawImageFormat::Type Raw = DXGIFormatGetClosestRawFormat(File.DXGIFormat, &bExact);
    if (Raw == ERawImageFormat::Invalid)
    {
        OutError = IsBlockCompressed(Original) ? "format " + DescribeDXGIFormat(Original) +
                                                     " is block-compressed; pixmill cannot decode it into an image"
                                               : "format " + DescribeDXGIFormat(Original) +
                                                     " has no raw image format that pixmill can hold it in";
        return false;
    }
    // Closest is not always close enough: a mip whose bytes do not fill an image of the raw
    // format cannot be taken at all.
    if (!File.Mips.IsEmpty() && !IsWidenedToBGRA8(File.DXGIFormat))
    {
        const FDDSMip& Mip = File.Mips[0];
        const FImageInfo Info(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height),
                              static_cast<int32>(Mip.Depth), Raw, EGammaSpace::Linear);
        if (Info.GetImageSizeBytes() != Mip.DataSize)
        {
            OutError = "format " + DescribeDXGIFormat(Original) + " does not fit its nearest raw format " +
                       RawFormatName(Raw) + "; pixmill cannot hold it as an image";
            return false;
        }
    }
    OutSource = FMipImageSource();
    if (!bExact && IsSigned(File.DXGIFormat))
    {
        OutSource.Note = "format " + DescribeDXGIFormat(Original) + " holds signed values; they are read as " +
                         RawFormatName(Raw) + " unsigned values";
    }
    else if (File.DXGIFormat == EDXGIFormat::A8_UNORM)
    {
        OutSource.Note = "format " + DescribeDXGIFormat(Original) + " holds alpha only; it is read as G8 grey";
    }
    OutSource.Format = Raw;
    OutSource.GammaSpace =
        (Raw == ERawImageFormat::BGRA8 && DXGIFormatIsSRGB(File.DXGIFormat)) ? EGammaSpace::sRGB : EGammaSpace::Linear;
    OutSource.Method = Raw == ERawImageFormat::BGRA8 && NeedsRedBlueSwap(File.DXGIFormat)
                           ? EMipImageMethod::CopySwappingRedBlue
                           : EMipImageMethod::Copy;
    return true;
}

void SwapRedBlue(FImage& Image)
{
    uint8* Pixel = Image.RawData.GetData();
    for (int64 Index = 0; Index < Image.GetNumPixels(); ++Index, Pixel += 4)
    {
        std::swap(Pixel[0], Pixel[2]);
    }
}
} // namespace

bool PrepareMipImages(FDDSFile& File, FMipImageSource& OutSource, std::string& OutError)
{
    const EDXGIFormat Original = File.DXGIFormat;
    File.ConvertChannelOrder(EChannelOrder::BGRA);
    File.ConvertRGBXtoRGBA();
    return ChooseMipImageSource(File, Original, OutSource, OutError);
}

bool ReadMipImage(const FDDSFile& File, const FMipImageSource& Source, int32 MipIndex, FImage& OutImage,
                  std::string& OutError)
{
    if (MipIndex < 0 || MipIndex >= File.Mips.Num())
    {
        OutError = "mip " + std::to_string(MipIndex) + " does not exist";
        return false;
    }
    const FDDSMip& Mip = File.Mips[MipIndex];
    OutImage.Init(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth),
                  Source.Format, Source.GammaSpace);
    if (!File.GetMipImage(OutImage, MipIndex))
    {
        OutError = "cannot take mip " + std::to_string(MipIndex) + " as a " + RawFormatName(Source.Format) + " image";
        return false;
    }
    switch (Source.Method)
    {
    case EMipImageMethod::Copy:
        break;
    case EMipImageMethod::CopySwappingRedBlue:
        SwapRedBlue(OutImage);
        break;
    }
    return true;
}

bool ReadMipImages(FDDSFile& File, std::vector<FImage>& OutImages, FMipImageSource& OutSource, std::string& OutError)
{
    OutImages.clear();
    if (!PrepareMipImages(File, OutSource, OutError))
    {
        return false;
    }
    OutImages.reserve(static_cast<size_t>(File.Mips.Num()));
    for (int32 MipIndex = 0; MipIndex < File.Mips.Num(); ++MipIndex)
    {
        FImage Image;
        if (!ReadMipImage(File, OutSource, MipIndex, Image, OutError))
        {
            return false;
        }
        OutImages.push_back(std::move(Image));
    }
    return true;
}
} // namespace Pixmill::Companion
