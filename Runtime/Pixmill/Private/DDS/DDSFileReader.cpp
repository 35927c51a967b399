// The DDS reader: parses both header variants of a file image held in memory, validates the
// shape and copies the pixel data into a new file object.
#include "DDSPrivate.h"

#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::DDSFile;

using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

uint32 ReadUInt32(const uint8* Data, int64 Offset)
{
    uint32 Value;
    std::memcpy(&Value, Data + Offset, sizeof(Value));
    return Value;
}

bool AnnouncesDX10Header(const FDDSPixelFormat& PixelFormat)
{
    return (PixelFormat.Flags & DDPF_FOURCC) != 0 && PixelFormat.FourCC == DX10FourCC;
}

void SetResult(EDDSError Error, EDDSError* OutError)
{
    if (OutError != nullptr)
    {
        *OutError = Error;
    }
}
} // namespace

bool FDDSFile::IsADDS(const uint8* InData, int64 InDataSize)
{
    if (InData == nullptr || InDataSize < DDSMinimalHeaderSize || ReadUInt32(InData, 0) != DDSMagic)
    {
        return false;
    }
    FDDSHeader Header;
    std::memcpy(&Header, InData + DDSMagicSize, sizeof(Header));
    return !AnnouncesDX10Header(Header.PixelFormat) || InDataSize >= DDSMaximalHeaderSize;
}

FDDSFile* FDDSFile::CreateFromDDSInMemory(const uint8* InData, int64 InDataSize, EDDSError* OutError, bool bHeaderOnly)
{
    if (InData == nullptr || InDataSize < DDSMinimalHeaderSize)
    {
        SetResult(EDDSError::TruncatedData, OutError);
        return nullptr;
    }
    if (ReadUInt32(InData, 0) != DDSMagic)
    {
        SetResult(EDDSError::NotADDS, OutError);
        return nullptr;
    }
    FDDSHeader Header;
    std::memcpy(&Header, InData + DDSMagicSize, sizeof(Header));

    const bool bDX10 = AnnouncesDX10Header(Header.PixelFormat);
    FDDSHeaderDX10 HeaderDX10{};
    int64 DataStart = DDSMinimalHeaderSize;
    if (bDX10)
    {
        if (InDataSize < DDSMaximalHeaderSize)
        {
            PIXMILL_LOG(LogDDSFile, Display, "Failed to read DX10 DDS header");
            SetResult(EDDSError::TruncatedData, OutError);
            return nullptr;
        }
        std::memcpy(&HeaderDX10, InData + DDSMinimalHeaderSize, sizeof(HeaderDX10));
        DataStart = DDSMaximalHeaderSize;
    }

    // The shape is parsed and checked here; nothing is allocated until the buffer is known to hold
    // every byte that shape asks for.
    FDDSFile Parsed;
    bool bCube = false;
    if (bDX10)
    {
        if (HeaderDX10.ResourceDimension < DDSResourceDimensionTexture1D ||
            HeaderDX10.ResourceDimension > DDSResourceDimensionTexture3D)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "D3D10 resource dimension in DDS is neither 1D, 2D, nor 3D.");
            SetResult(EDDSError::InvalidDimension, OutError);
            return nullptr;
        }
        Parsed.Dimension = static_cast<int32>(HeaderDX10.ResourceDimension - 1);
        Parsed.DXGIFormat = static_cast<EDXGIFormat>(HeaderDX10.DXGIFormat);
        bCube = (HeaderDX10.MiscFlag & DDSResourceMiscTextureCube) != 0;
    }
    else
    {
        Parsed.Dimension = (Header.Caps2 & DDSCAPS2_VOLUME) != 0 ? 3 : 2;
        Parsed.DXGIFormat = DXGIFormatFromLegacyPixelFormat(Header.PixelFormat);
        bCube = (Header.Caps2 & DDSCAPS2_CUBEMAP) != 0;
    }

    Parsed.Width = Header.Width;
    Parsed.Height = Header.Height;
    Parsed.Depth = Parsed.Dimension == 3 ? Header.Depth : 1;
    Parsed.MipCount = (Header.Caps & DDSCAPS_MIPMAP) != 0 ? Header.MipMapCount : 1;
    Parsed.ArraySize = bDX10 ? HeaderDX10.ArraySize : 1;
    Parsed.Flags = bDX10 ? 0 : DDSFlagLegacyHeader;
    if (bCube)
    {
        // The header counts cubes; six faces each must fit the array limit, and must not wrap in
        // 32 bits on the way (2^31 + 1 cubes would otherwise come out as 6 faces).
        if (static_cast<uint64>(Parsed.ArraySize) * 6 > DDSMaxDimension)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "ArraySize %ux of DDS exceed maximum of %u.", Parsed.ArraySize,
                        DDSMaxDimension);
            SetResult(EDDSError::InvalidSize, OutError);
            return nullptr;
        }
        Parsed.Flags |= DDSFlagCubemap;
        Parsed.ArraySize *= 6;
    }

    const EDDSError ValidateError = Parsed.Validate();
    if (ValidateError != EDDSError::Ok)
    {
        SetResult(ValidateError, OutError);
        return nullptr;
    }

    const int64 AllMipsSize = bHeaderOnly ? 0 : ComputeAllMipsSize(Parsed);
    if (InDataSize - DataStart < AllMipsSize)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Error reading texture data.");
        SetResult(EDDSError::TruncatedData, OutError);
        return nullptr;
    }

    FDDSFile* File = new FDDSFile;
    File->Dimension = Parsed.Dimension;
    File->Width = Parsed.Width;
    File->Height = Parsed.Height;
    File->Depth = Parsed.Depth;
    File->MipCount = Parsed.MipCount;
    File->ArraySize = Parsed.ArraySize;
    File->DXGIFormat = Parsed.DXGIFormat;
    File->Flags = Parsed.Flags;
    if (!bHeaderOnly)
    {
        LayOutMips(*File, File->Flags);
        // The mips tile AllMipsData in file order, so one block copy fills them all.
        std::memcpy(File->AllMipsData.GetData(), InData + DataStart, static_cast<size_t>(AllMipsSize));
    }
    SetResult(EDDSError::Ok, OutError);
    return File;
}
