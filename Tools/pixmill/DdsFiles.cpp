// Reading DDS files from disk, taking their mips as images, and writing new files whole.
#include "DdsFiles.h"

#include "DdsInput.h"
#include "Diagnostics.h"
#include "MemoryEstimate.h"
#include "FileIO.h"
#include "FormatNames.h"

#include <strings.h>
#include <vector>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

std::string DXGIName(EDXGIFormat Format)
{
    return Utf16ToUtf8(DXGIFormatGetName(Format));
}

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

// Red-first 8-bit formats that the in-place channel-order fix does not rename: their mips arrive
// in a BGRA8 image with red and blue exchanged, and the tool puts them back.
bool NeedsRedBlueSwap(EDXGIFormat Format)
{
    return Format == EDXGIFormat::R8G8B8A8_UINT || Format == EDXGIFormat::R8G8B8A8_SNORM ||
           Format == EDXGIFormat::R8G8B8A8_SINT;
}

bool IsSigned(EDXGIFormat Format)
{
    const std::string Name = DXGIName(Format);
    return Name.find("_SNORM") != std::string::npos || Name.find("_SINT") != std::string::npos;
}

std::string WithLibraryReason(std::string Reason, const std::string& LibraryMessage)
{
    if (!LibraryMessage.empty())
    {
        Reason += ": " + LibraryMessage;
    }
    return Reason;
}
} // namespace

std::string DescribeDDSError(EDDSError Error)
{
    switch (Error)
    {
    case EDDSError::Ok: return "no error (Ok)";
    case EDDSError::NotADDS: return "not a DDS file (NotADDS)";
    case EDDSError::InvalidDimension: return "the texture is not 1D, 2D or 3D (InvalidDimension)";
    case EDDSError::UnsupportedFormat: return "unsupported pixel format (UnsupportedFormat)";
    case EDDSError::InvalidSize: return "invalid size (InvalidSize)";
    case EDDSError::InvalidMipCount: return "invalid mip count (InvalidMipCount)";
    case EDDSError::InvalidCubemap: return "invalid cube map (InvalidCubemap)";
    case EDDSError::TruncatedData: return "the file is truncated (TruncatedData)";
    }
    return "DDS error " + std::to_string(static_cast<uint32>(Error));
}

std::string DescribeDXGIFormat(EDXGIFormat Format)
{
    return DXGIName(Format) + " (" + std::to_string(static_cast<uint32>(Format)) + ")";
}

bool ParseHeaderVersion(std::string_view Text, EDDSFormatVersion& OutVersion)
{
    static constexpr struct
    {
        const char* Name;
        EDDSFormatVersion Version;
    } Names[] = {{"auto", EDDSFormatVersion::Auto}, {"d3d9", EDDSFormatVersion::D3D9}, {"d3d10", EDDSFormatVersion::D3D10}};
    for (const auto& Entry : Names)
    {
        if (Text.size() == std::string_view(Entry.Name).size() &&
            strncasecmp(Text.data(), Entry.Name, Text.size()) == 0)
        {
            OutVersion = Entry.Version;
            return true;
        }
    }
    return false;
}

FDDSFilePtr LoadDDSFile(const std::string& Path)
{
    // The headers first, then exactly the bytes they describe, if the input and its copy fit
    // the memory budget.
    FDDSInput In;
    if (!OpenDDSInput(Path, In) || !CheckDDSFileLength(In))
    {
        return nullptr;
    }
    FMemoryEstimate Estimate;
    Estimate.Add(In.DescribedSize()).Add(In.PixelDataSize);
    if (!CheckMemoryEstimate(Path, Estimate) || !ReadDDSPixels(In))
    {
        return nullptr;
    }
    return ParseDDSPixels(In);
}

bool PrepareMipImages(const std::string& Path, FDDSFile& File, FMipImageSource& OutSource)
{
    const EDXGIFormat Original = File.DXGIFormat;
    File.ConvertChannelOrder(EChannelOrder::BGRA);
    File.ConvertRGBXtoRGBA();

    bool bExact = false;
    const ERawImageFormat::Type Raw = DXGIFormatGetClosestRawFormat(File.DXGIFormat, &bExact);
    if (Raw == ERawImageFormat::Invalid)
    {
        ReportProblem(Path, IsBlockCompressed(Original)
                                ? "format " + DescribeDXGIFormat(Original) +
                                      " is block-compressed; pixmill cannot decode it into an image"
                                : "format " + DescribeDXGIFormat(Original) +
                                      " has no raw image format that pixmill can hold it in");
        return false;
    }
    // Closest is not always close enough: a mip whose bytes do not fill an image of the raw
    // format (R32_UINT's four bytes against G16's two) cannot be taken at all.
    if (!File.Mips.IsEmpty() && !IsWidenedToBGRA8(File.DXGIFormat))
    {
        const FDDSMip& Mip = File.Mips[0];
        const FImageInfo Info(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height),
                              static_cast<int32>(Mip.Depth), Raw, EGammaSpace::Linear);
        if (Info.GetImageSizeBytes() != Mip.DataSize)
        {
            ReportProblem(Path, "format " + DescribeDXGIFormat(Original) + " does not fit its nearest raw format " +
                                    RawFormatName(Raw) + "; pixmill cannot hold it as an image");
            return false;
        }
    }
    if (!bExact && IsSigned(File.DXGIFormat))
    {
        ReportNote(Path, "format " + DescribeDXGIFormat(Original) + " holds signed values; they are read as " +
                             RawFormatName(Raw) + " unsigned values");
    }
    else if (File.DXGIFormat == EDXGIFormat::A8_UNORM)
    {
        ReportNote(Path, "format " + DescribeDXGIFormat(Original) + " holds alpha only; it is read as G8 grey");
    }

    OutSource.Format = Raw;
    OutSource.GammaSpace = (Raw == ERawImageFormat::BGRA8 && DXGIFormatIsSRGB(File.DXGIFormat))
                               ? EGammaSpace::sRGB
                               : EGammaSpace::Linear;
    OutSource.bSwapRedBlue = Raw == ERawImageFormat::BGRA8 && NeedsRedBlueSwap(File.DXGIFormat);
    return true;
}

bool ReadMipImage(const std::string& Path, const FDDSFile& File, const FMipImageSource& Source, int32 MipIndex,
                  FImage& OutImage)
{
    if (MipIndex < 0 || MipIndex >= File.Mips.Num())
    {
        ReportProblem(Path, "mip " + std::to_string(MipIndex) + " does not exist");
        return false;
    }
    const FDDSMip& Mip = File.Mips[MipIndex];
    OutImage.Init(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth),
                  Source.Format, Source.GammaSpace);
    FLibraryLogCapture Capture;
    const bool bCopied = File.GetMipImage(OutImage, MipIndex);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (!bCopied)
    {
        ReportProblem(Path, WithLibraryReason("cannot take mip " + std::to_string(MipIndex) + " as a " +
                                                  RawFormatName(Source.Format) + " image",
                                              LibraryMessage));
        return false;
    }
    if (Source.bSwapRedBlue)
    {
        uint8* Pixel = OutImage.RawData.GetData();
        for (int64 Index = 0; Index < OutImage.GetNumPixels(); ++Index, Pixel += 4)
        {
            std::swap(Pixel[0], Pixel[2]);
        }
    }
    return true;
}

FDDSFilePtr CreateOutputFile(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                             uint32 MipCount, uint32 ArraySize, EDXGIFormat Format, uint32 Flags)
{
    EDDSError Error = EDDSError::Ok;
    FLibraryLogCapture Capture;
    FDDSFilePtr File(FDDSFile::CreateEmpty(Dimension, Width, Height, Depth, MipCount, ArraySize, Format, Flags, &Error));
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (File == nullptr)
    {
        ReportProblem(Path, WithLibraryReason("cannot make a " + std::to_string(Width) + "x" + std::to_string(Height) +
                                                  "x" + std::to_string(Depth) + " " + DescribeDXGIFormat(Format) +
                                                  " file: " + DescribeDDSError(Error),
                                              LibraryMessage));
    }
    return File;
}

bool WriteDDSFile(const std::string& Path, const FDDSFile& File, EDDSFormatVersion Version)
{
    TArray64<uint8> Bytes;
    FLibraryLogCapture Capture;
    const EDDSError Error = File.WriteDDS(Bytes, Version);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Error != EDDSError::Ok)
    {
        const char* HeaderName = Version == EDDSFormatVersion::D3D9    ? "d3d9"
                                 : Version == EDDSFormatVersion::D3D10 ? "d3d10"
                                                                       : "auto";
        ReportProblem(Path, WithLibraryReason(std::string("cannot write with header ") + HeaderName + ": " +
                                                  DescribeDDSError(Error),
                                              LibraryMessage));
        return false;
    }
    std::string Reason;
    if (!WriteFileAtomically(Path, Bytes.GetData(), static_cast<size_t>(Bytes.Num()), Reason))
    {
        ReportProblem(Path, Reason);
        return false;
    }
    return true;
}

bool ChooseOutputFormat(const std::string& Subject, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                        EDXGIFormat& OutFormat)
{
    if (Format == ERawImageFormat::BGRE8)
    {
        // The catalogue would store it as B8G8R8A8_UNORM, and every reader would then take the
        // shared exponent for alpha and the mantissas for colour.
        ReportProblem(Subject, "BGRE8 cannot be stored in a DDS file: no DXGI format holds shared-exponent "
                               "bytes; choose RGBA16F or RGBA32F for HDR data");
        return false;
    }
    if (Format == ERawImageFormat::G8 && GammaSpace != EGammaSpace::Linear)
    {
        ReportProblem(Subject, "G8 is stored as R8_UNORM, which has no sRGB form; use --gamma Linear, or BGRA8 "
                               "for sRGB data");
        return false;
    }
    if (Format != ERawImageFormat::G8 && Format != ERawImageFormat::BGRA8 && GammaSpace != EGammaSpace::Linear)
    {
        ReportProblem(Subject, "gamma " + GammaSpaceName(GammaSpace) + " applies only to G8 and BGRA8; " +
                                   RawFormatName(Format) + " is always Linear");
        return false;
    }
    OutFormat = DXGIFormatFromRawFormat(Format, GammaSpace);
    return OutFormat != EDXGIFormat::UNKNOWN;
}
} // namespace Pixmill::Tool
