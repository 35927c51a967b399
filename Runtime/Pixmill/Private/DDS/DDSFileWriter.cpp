// The DDS writer: serialises a file object with the legacy header alone or followed by the
// extension header.
#include "DDSPrivate.h"

#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::DDSFile;

using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

// Grows OutData and copies to its new end. Bytes must not point into OutData, because growing may
// move the array. An empty block returns early, so a mip with no data and a null pointer never
// reaches memcpy.
void AppendBytes(TArray64<uint8>& OutData, const void* Bytes, int64 NumBytes)
{
    if (NumBytes <= 0)
    {
        return;
    }
    const int64 Offset = OutData.Num();
    OutData.SetNumUninitialized(Offset + NumBytes);
    std::memcpy(OutData.GetData() + Offset, Bytes, static_cast<size_t>(NumBytes));
}
} // namespace

// Emits magic, header, optional extension header and then the mips. OutData keeps its old contents
// if validation fails, but is already emptied when a D3D9 request is refused further down.
EDDSError FDDSFile::WriteDDS(TArray64<uint8>& OutData, EDDSFormatVersion InFormatVersion) const
{
    const EDDSError ValidateError = Validate();
    if (ValidateError != EDDSError::Ok)
    {
        return ValidateError;
    }

    int64 AllMipsSize = 0;
    for (const FDDSMip& Mip : Mips)
    {
        AllMipsSize += Mip.DataSize;
    }
    OutData.SetNumUninitialized(0);
    // Reserves for the larger header pair whichever is chosen, so the appends below need not
    // reallocate.
    OutData.Reserve(DDSMaximalHeaderSize + AllMipsSize);

    const bool bD3D9 = InFormatVersion == EDDSFormatVersion::D3D9;
    // The legacy header has no sRGB forms: an sRGB file goes out as its linear twin.
    const EDXGIFormat LegacyFormat = bD3D9 ? DXGIFormatRemoveSRGB(DXGIFormat) : DXGIFormat;
    FDDSPixelFormat PixelFormat{};
    // bD3D9 opens all table rows; otherwise only the automatic ones match. BC5_UNORM therefore
    // gets a FourCC when D3D9 is asked for, and the extension header otherwise.
    const bool bHasLegacyForm = LegacyPixelFormatFromDXGIFormat(LegacyFormat, bD3D9, PixelFormat);

    bool bDX10 = true;
    if (bD3D9)
    {
        if (!bHasLegacyForm)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "Unsupported pixel format %s for D3D9 DDS.",
                        DXGIFormatGetName(LegacyFormat));
            return EDDSError::UnsupportedFormat;
        }
        // This also stops cube maps, whose array size is at least 6.
        if (ArraySize != 1)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "D3D9 .DDS does not support arrays.");
            return EDDSError::InvalidSize;
        }
        bDX10 = false;
    }
    else if (InFormatVersion != EDDSFormatVersion::D3D10)
    {
        // Without a demanded version, the legacy header is used when it can express the file.
        // One-dimensional textures need the extension, as the reader takes a legacy header for 2D
        // or 3D. An explicit D3D10 request skips this and keeps bDX10 true.
        bDX10 = !((Dimension == 2 || Dimension == 3) && ArraySize == 1 && bHasLegacyForm);
    }

    const bool bVolume = Dimension == 3;
    const bool bCube = (Flags & DDSFlagCubemap) != 0;

    FDDSHeader Header{};
    Header.Size = DDSHeaderSize;
    Header.Flags =
        DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT | (bVolume ? DDSD_DEPTH : 0);
    Header.Height = Height;
    Header.Width = Width;
    Header.Depth = Depth;
    Header.MipMapCount = MipCount;
    if (bDX10)
    {
        Header.PixelFormat.Flags = DDPF_FOURCC;
        Header.PixelFormat.FourCC = DX10FourCC;
    }
    else
    {
        Header.PixelFormat = PixelFormat;
    }
    // Set after the branches because the legacy lookup leaves Size at zero and the struct
    // assignment would overwrite an earlier value.
    Header.PixelFormat.Size = DDSPixelFormatSize;
    // Every file claims a mip chain, even of one level.
    Header.Caps = DDSCAPS_COMPLEX | DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    Header.Caps2 = (bVolume ? DDSCAPS2_VOLUME : 0) | (bCube ? DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES : 0);

    AppendBytes(OutData, &DDSMagic, DDSMagicSize);
    AppendBytes(OutData, &Header, sizeof(Header));
    if (bDX10)
    {
        PIXMILL_CHECK(InFormatVersion != EDDSFormatVersion::D3D9);
        FDDSHeaderDX10 HeaderDX10{};
        HeaderDX10.DXGIFormat = static_cast<uint32>(DXGIFormat);
        // Dimensions 1, 2, 3 are stored as 2, 3, 4; the reader subtracts one again.
        HeaderDX10.ResourceDimension = static_cast<uint32>(Dimension + 1);
        HeaderDX10.MiscFlag = bCube ? DDSResourceMiscTextureCube : 0;
        // Validated cube maps divide evenly: 12 faces are written as 2 cubes.
        HeaderDX10.ArraySize = bCube ? ArraySize / 6 : ArraySize;
        AppendBytes(OutData, &HeaderDX10, sizeof(HeaderDX10));
    }

    for (const FDDSMip& Mip : Mips)
    {
        AppendBytes(OutData, Mip.Data, Mip.DataSize);
    }
    return EDDSError::Ok;
}

EDDSError FDDSFile::WriteDDS(TArray64<uint8>& OutData, EDDSFormatVersion InFormatVersion)
{
    // The const cast selects the const overload; without it this method would call itself without
    // end.
    return static_cast<const FDDSFile&>(*this).WriteDDS(OutData, InFormatVersion);
}
