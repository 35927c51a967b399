// Taking the mips of a DDS file into images: the choice of raw format, gamma and method per file,
// and the read of each mip.
#include "DDSMipImages.h"

#include "DDSDecode.h"
#include "DDSLenientReader.h"
#include "RawFormatNames.h"

#include <utility>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// The one place where a file's format (after the in-place fixes; Original before them) decides
// how its mips are read.
bool ChooseMipImageSource(const FDDSFile& File, EDXGIFormat Original, FMipImageSource& OutSource, std::string& OutError)
{
    // Reset first, so that a failed choice leaves the default source and not one from an earlier
    // file.
    OutSource = FMipImageSource();
    bool bExact = false;
    const ERawImageFormat::Type Raw = DXGIFormatGetClosestRawFormat(File.DXGIFormat, &bExact);
    bool bFits = Raw != ERawImageFormat::Invalid;
    // A file without mips skips the size check, so its format alone decides.
    if (bFits && !File.Mips.IsEmpty())
    {
        // Only mip 0 is measured. A 4 x 4 BGRA8 mip needs 4 * 4 * 4 = 64 bytes; any other DataSize
        // rules out the plain copy and sends the file to the decoder.
        const FDDSMip& Mip = File.Mips[0];
        const FImageInfo Info(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height),
                              static_cast<int32>(Mip.Depth), Raw, EGammaSpace::Linear);
        bFits = Info.GetImageSizeBytes() == Mip.DataSize;
    }
    if (bExact && bFits)
    {
        OutSource.Format = Raw;
        // Only BGRA8 carries the file's sRGB flag over; a copy in any other raw format is marked
        // linear.
        OutSource.GammaSpace = (Raw == ERawImageFormat::BGRA8 && DXGIFormatIsSRGB(File.DXGIFormat))
                                   ? EGammaSpace::sRGB
                                   : EGammaSpace::Linear;
        OutSource.Method = EMipImageMethod::Copy;
        return true;
    }
    FDDSDecodeTarget Target;
    if (!GetDDSDecodeTarget(File.DXGIFormat, Target))
    {
        // Named as the file states it, before the in-place fixes.
        GetDDSDecodeTarget(Original, Target, &OutError);
        return false;
    }
    OutSource.Format = Target.Format;
    OutSource.GammaSpace = Target.GammaSpace;
    OutSource.Method = EMipImageMethod::Decode;
    return true;
}
} // namespace

// Changes File in place, so it has to run before ReadMipImage, which needs both the converted File
// and the source chosen for it.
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
    if (Source.Method == EMipImageMethod::Decode)
    {
        const bool bDecoded = DecodeDDSMip(File, MipIndex, OutImage, &OutError);
        // Set after the decode, so that the gamma chosen for the whole file wins over whatever the
        // decoder left in the image.
        OutImage.GammaSpace = Source.GammaSpace;
        return bDecoded;
    }
    // ChooseMipImageSource picks only Copy or Decode; this method applies when the caller sets it
    // in Source.
    if (Source.Method == EMipImageMethod::LuminanceAlpha)
    {
        const bool bRead = GetLuminanceAlphaMipImage(File, MipIndex, Source.GammaSpace, OutImage);
        if (!bRead)
        {
            OutError = "cannot take mip " + std::to_string(MipIndex) + " as grey with alpha";
        }
        return bRead;
    }
    const FDDSMip& Mip = File.Mips[MipIndex];
    // GetMipImage is passed no format, so the image must already have its size and format.
    OutImage.Init(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth),
                  Source.Format, Source.GammaSpace);
    if (!File.GetMipImage(OutImage, MipIndex))
    {
        OutError = "cannot take mip " + std::to_string(MipIndex) + " as a " + RawFormatName(Source.Format) + " image";
        return false;
    }
    return true;
}

// Stops at the first mip that fails and keeps the earlier ones: a failure at mip 2 returns false
// with two images in OutImages. A file with a usable format but no mips succeeds with an empty
// list.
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
