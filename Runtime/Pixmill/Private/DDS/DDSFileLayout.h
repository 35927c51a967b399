// The on-disk layout of a DDS file: magic, main header, pixel format and extension header, with
// the bit values the reader looks at and the writer puts in; and the layout of the mips after them.
#pragma once

#include "CoreTypes.h"
#include "DDSFile.h"
#include "DXGIFormatTable.h"

#include <bit>

namespace Pixmill::Private::DDS
{
// The private code works in the terms of the public DDS interface.
using namespace Orv::DDS;

// Headers are read and written by copying them over the file's bytes.
static_assert(std::endian::native == std::endian::little, "DDS fields are little-endian");

// Four characters, the first at the lowest address.
constexpr uint32 MakeFourCC(char A, char B, char C, char D)
{
    return static_cast<uint32>(static_cast<uint8>(A)) | (static_cast<uint32>(static_cast<uint8>(B)) << 8) |
           (static_cast<uint32>(static_cast<uint8>(C)) << 16) | (static_cast<uint32>(static_cast<uint8>(D)) << 24);
}

inline constexpr uint32 DDSMagic = MakeFourCC('D', 'D', 'S', ' ');
inline constexpr uint32 DX10FourCC = MakeFourCC('D', 'X', '1', '0');

// DDS_PIXELFORMAT.
struct FDDSPixelFormat
{
    uint32 Size;
    uint32 Flags;
    uint32 FourCC;
    uint32 RGBBitCount;
    uint32 RBitMask;
    uint32 GBitMask;
    uint32 BBitMask;
    uint32 ABitMask;
};
static_assert(sizeof(FDDSPixelFormat) == 32);

// DDS_HEADER, which follows the four-byte magic.
struct FDDSHeader
{
    uint32 Size;
    uint32 Flags;
    uint32 Height;
    uint32 Width;
    uint32 PitchOrLinearSize;
    uint32 Depth;
    uint32 MipMapCount;
    uint32 Reserved1[11];
    FDDSPixelFormat PixelFormat;
    uint32 Caps;
    uint32 Caps2;
    uint32 Caps3;
    uint32 Caps4;
    uint32 Reserved2;
};
static_assert(sizeof(FDDSHeader) == 124);

// DDS_HEADER_DXT10, present when the pixel format names the FourCC "DX10".
struct FDDSHeaderDX10
{
    uint32 DXGIFormat;
    uint32 ResourceDimension; // 2, 3, 4 for one-, two-, three-dimensional
    uint32 MiscFlag;
    uint32 ArraySize; // cubes, not faces, for a cube map
    uint32 MiscFlags2;
};
static_assert(sizeof(FDDSHeaderDX10) == 20);

inline constexpr int64 DDSMagicSize = 4;
inline constexpr int64 DDSMinimalHeaderSize = DDSMagicSize + static_cast<int64>(sizeof(FDDSHeader));
inline constexpr int64 DDSMaximalHeaderSize = DDSMinimalHeaderSize + static_cast<int64>(sizeof(FDDSHeaderDX10));
static_assert(DDSMinimalHeaderSize == 128 && DDSMaximalHeaderSize == 148);

inline constexpr uint32 DDSHeaderSize = 124;
inline constexpr uint32 DDSPixelFormatSize = 32;

// Header flags.
inline constexpr uint32 DDSD_CAPS = 0x1;
inline constexpr uint32 DDSD_HEIGHT = 0x2;
inline constexpr uint32 DDSD_WIDTH = 0x4;
inline constexpr uint32 DDSD_PIXELFORMAT = 0x1000;
inline constexpr uint32 DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr uint32 DDSD_DEPTH = 0x800000;

// Pixel format flags.
inline constexpr uint32 DDPF_ALPHAPIXELS = 0x1;
inline constexpr uint32 DDPF_ALPHA = 0x2;
inline constexpr uint32 DDPF_FOURCC = 0x4;
inline constexpr uint32 DDPF_RGB = 0x40;
inline constexpr uint32 DDPF_LUMINANCE = 0x20000;
inline constexpr uint32 DDPF_BUMPDUDV = 0x80000;

// Caps and caps2.
inline constexpr uint32 DDSCAPS_COMPLEX = 0x8;
inline constexpr uint32 DDSCAPS_TEXTURE = 0x1000;
inline constexpr uint32 DDSCAPS_MIPMAP = 0x400000;
inline constexpr uint32 DDSCAPS2_CUBEMAP = 0x200;
inline constexpr uint32 DDSCAPS2_ALLFACES = 0xFC00;
inline constexpr uint32 DDSCAPS2_VOLUME = 0x200000;

// Extension header.
inline constexpr uint32 DDSResourceDimensionTexture1D = 2;
inline constexpr uint32 DDSResourceDimensionTexture3D = 4;
inline constexpr uint32 DDSResourceMiscTextureCube = 0x4;

// Level Level of a Width x Height x Depth texture of Format as it follows the headers: whole blocks,
// rows of blocks and slices tightly packed; Data left null. Each array element stores its levels
// largest first, then the next element its own. A format without a block layout has no bytes.
constexpr FDDSMip DescribeMip(const FDXGIFormatFacts& Format, uint32 Width, uint32 Height, uint32 Depth, uint32 Level)
{
    FDDSMip Mip;
    Mip.Width = Level < 32 && Width >> Level > 1 ? Width >> Level : 1;
    Mip.Height = Level < 32 && Height >> Level > 1 ? Height >> Level : 1;
    Mip.Depth = Level < 32 && Depth >> Level > 1 ? Depth >> Level : 1;
    if (!HasBlockLayout(Format))
    {
        return Mip;
    }
    const int64 BlocksX = (int64{Mip.Width} + Format.BlockWidth - 1) / Format.BlockWidth;
    const int64 BlocksY = (int64{Mip.Height} + Format.BlockHeight - 1) / Format.BlockHeight;
    Mip.RowStride = BlocksX * Format.BytesPerBlock;
    Mip.SliceStride = Mip.RowStride * BlocksY;
    Mip.DataSize = Mip.SliceStride * Mip.Depth;
    return Mip;
}
} // namespace Pixmill::Private::DDS
