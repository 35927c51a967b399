// The legacy-compatible DDS writer: the library writes the legacy header of one element, and this
// adds what the library's forced legacy header leaves out (cube faces, the sRGB flag, a kept pixel
// format) before the pixel data goes after it unchanged.
#include "DDSLegacyWriter.h"

#include "DDSFileLayout.h"
#include "StringConversion.h"

#include <bit>
#include <cstring>
#include <memory>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

std::string FormatName(EDXGIFormat Format)
{
    return Orv::Core::Utf16ToUtf8(DXGIFormatGetName(Format));
}

// The kept block has no size field, so the constant supplies it. The initialiser is positional and
// must follow the member order of FDDSPixelFormat.
FDDSPixelFormat PixelFormatOf(const FDDSLegacyPixelFormat& Kept)
{
    return {DDSPixelFormatSize, Kept.Flags,     Kept.FourCC,   Kept.RGBBitCount,
            Kept.RedMask,       Kept.GreenMask, Kept.BlueMask, Kept.AlphaMask};
}

// The DXGI format the strict reader takes a legacy header with this pixel format for.
EDXGIFormat ReadBackFormat(const uint8* HeaderBytes, const FDDSPixelFormat& PixelFormat)
{
    // Works on a copy holding just the magic and the legacy header, so the caller's header stays
    // as the library wrote it while another pixel format is tried in it.
    uint8 Bytes[DDSMinimalHeaderSize];
    std::memcpy(Bytes, HeaderBytes, sizeof(Bytes));
    FDDSHeader Header;
    std::memcpy(&Header, Bytes + DDSMagicSize, sizeof(Header));
    Header.PixelFormat = PixelFormat;
    Header.Caps2 = 0;
    std::memcpy(Bytes + DDSMagicSize, &Header, sizeof(Header));
    // The last argument asks for a header-only read, so no pixels need to follow. A refusal yields
    // null and so UNKNOWN, which the caller treats as a mismatch.
    const std::unique_ptr<FDDSFile> Shape(FDDSFile::CreateFromDDSInMemory(Bytes, sizeof(Bytes), nullptr, true));
    return Shape != nullptr ? Shape->DXGIFormat : EDXGIFormat::UNKNOWN;
}

FDDSLegacyWrite Refuse(EDDSError Error, std::string Problem)
{
    FDDSLegacyWrite Result;
    Result.Error = Error;
    Result.Problem = std::move(Problem);
    return Result;
}
} // namespace

FDDSLegacyWrite WriteLegacyCompatibleDDS(const FDDSFile& File, TArray64<uint8>& OutData,
                                         const FDDSLegacyBlock* Original)
{
    // Emptied before any check and filled only after the last one, so a refusal leaves no bytes
    // from an earlier write.
    OutData.Empty();
    const EDDSError Invalid = File.Validate();
    if (Invalid != EDDSError::Ok)
    {
        return Refuse(Invalid, std::string());
    }
    // Guards each later use of Original, which may be null.
    const bool bKeep = Original != nullptr && Original->bPresent;
    uint32 FaceBits = 0;
    if ((File.Flags & DDSFlagCubemap) != 0)
    {
        // ArraySize counts faces here: 6 is one cube, while 12 is refused as an array of 2 cube
        // maps.
        if (File.ArraySize != 6)
        {
            return Refuse(EDDSError::InvalidSize, "a legacy header cannot describe an array of " +
                                                      std::to_string(File.ArraySize / 6) +
                                                      " cube maps: only the extension header records arrays");
        }
        FaceBits = DDSCAPS2_ALLFACES;
    }
    else if (File.ArraySize != 1)
    {
        // A partial cube read as the array of its faces goes back as the cube it came from.
        const bool bPartialCube =
            bKeep && File.Dimension == 2 && File.Width == File.Height &&
            static_cast<uint32>(std::popcount(Original->CubeFaces & DDSCAPS2_ALLFACES)) == File.ArraySize;
        // The bits must name as many faces as there are elements: three kept face bits match an
        // array of 3, but not one that has since grown to 4.
        if (!bPartialCube)
        {
            return Refuse(EDDSError::InvalidSize, "a legacy header cannot describe an array of " +
                                                      std::to_string(File.ArraySize) +
                                                      " textures: only the extension header records arrays");
        }
        FaceBits = Original->CubeFaces & DDSCAPS2_ALLFACES;
    }

    // The library's legacy header for one element of this shape, without pixels.
    const EDXGIFormat Linear = DXGIFormatRemoveSRGB(File.DXGIFormat);
    // Asks for one plain element in the linear format, whatever the file holds. Cube faces and
    // sRGB are patched into the header afterwards.
    const std::unique_ptr<FDDSFile> Shape(FDDSFile::CreateEmpty(File.Dimension, File.Width, File.Height, File.Depth,
                                                                File.MipCount, 1, Linear, DDSFlagNoStorage));
    TArray64<uint8> HeaderBytes;
    const EDDSError HeaderError =
        Shape != nullptr ? Shape->WriteDDS(HeaderBytes, EDDSFormatVersion::D3D9) : EDDSError::UnsupportedFormat;
    if (HeaderError != EDDSError::Ok || HeaderBytes.Num() != DDSMinimalHeaderSize)
    {
        return Refuse(HeaderError, "format " + FormatName(File.DXGIFormat) +
                                       " has no legacy pixel format: only the extension header records it");
    }

    FDDSLegacyWrite Result;
    FDDSHeader Header;
    std::memcpy(&Header, HeaderBytes.GetData() + DDSMagicSize, sizeof(Header));
    if (bKeep)
    {
        const FDDSPixelFormat Kept = PixelFormatOf(Original->PixelFormat);
        // Keeps the original only if it still reads back as the format being written. A DXT2
        // FourCC survives for BC2 data, but if the data is now BC3 the standard pixel format stays
        // and a note says so.
        if (ReadBackFormat(HeaderBytes.GetData(), Kept) == Linear)
        {
            Header.PixelFormat = Kept;
        }
        else
        {
            Result.Notes.push_back("the original pixel format does not describe " + FormatName(Linear) +
                                   ": written with the standard one");
        }
    }
    if (DXGIFormatIsSRGB(File.DXGIFormat))
    {
        // Must come after the kept pixel format is chosen, because that assignment replaces the
        // whole structure, flags included.
        Header.PixelFormat.Flags |= DDSPixelFormatFlagSRGB;
        Result.Notes.push_back("a legacy header cannot record sRGB: written as " + FormatName(Linear) +
                               " with the sRGB pixel-format flag 0x40000000, which most readers ignore");
    }
    if (FaceBits != 0)
    {
        // Face bits count only together with the cube-map bit, so both are set; the OR preserves
        // what the library wrote.
        Header.Caps2 |= DDSCAPS2_CUBEMAP | FaceBits;
    }
    // Puts the patched header back behind the untouched magic, before the bytes are copied out.
    std::memcpy(HeaderBytes.GetData() + DDSMagicSize, &Header, sizeof(Header));

    OutData.Reserve(HeaderBytes.Num() + File.AllMipsData.Num());
    OutData.Append(HeaderBytes.GetData(), HeaderBytes.Num());
    // Pixels follow in element order, so a partial cube's elements must already be in the order of
    // its face bits, +X to -Z.
    OutData.Append(File.AllMipsData.GetData(), File.AllMipsData.Num());
    return Result;
}
} // namespace Pixmill::Companion
