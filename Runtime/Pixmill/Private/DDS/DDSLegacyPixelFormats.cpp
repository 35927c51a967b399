// The pixel formats of the legacy header: the bit-mask and FourCC tables, how the reader
// recognises a DXGI code in them and which row the writer picks for one.
#include "DDSPrivate.h"

#include <iterator>

namespace
{
using Orv::DDS::EDXGIFormat;
using Pixmill::Private::DDS::FDDSPixelFormat;
using Pixmill::Private::DDS::MakeFourCC;
using namespace Pixmill::Private::DDS;

struct FBitMaskRow
{
    uint32 Flags;
    uint32 BitCount;
    uint32 RedMask;
    uint32 GreenMask;
    uint32 BlueMask;
    uint32 AlphaMask;
    EDXGIFormat Format;
    bool bAuto; // the writer may choose the row without being asked for the legacy header
};

// flags, bits per pixel, red, green, blue, alpha masks, DXGI code, automatic
constexpr FBitMaskRow BitMaskRows[] = {
    {DDPF_RGB, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, EDXGIFormat::R8G8B8A8_UNORM, true},
    {DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, EDXGIFormat::B8G8R8A8_UNORM, true},
    {DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, EDXGIFormat::B8G8R8X8_UNORM, true},
    // Red in the high bits, taken as R10G10B10A2 without moving any bits.
    {DDPF_RGB, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, EDXGIFormat::R10G10B10A2_UNORM, false},
    {DDPF_RGB, 32, 0x0000FFFF, 0xFFFF0000, 0, 0, EDXGIFormat::R16G16_UNORM, true},
    {DDPF_RGB, 32, 0xFFFFFFFF, 0, 0, 0, EDXGIFormat::R32_FLOAT, false},
    {DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, EDXGIFormat::B5G5R5A1_UNORM, true},
    {DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0, EDXGIFormat::B5G6R5_UNORM, true},
    {DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, EDXGIFormat::B4G4R4A4_UNORM, true},
    {DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, EDXGIFormat::R8_UNORM, true},
    {DDPF_LUMINANCE, 16, 0xFFFF, 0, 0, 0, EDXGIFormat::R16_UNORM, true},
    {DDPF_LUMINANCE, 16, 0x00FF, 0, 0, 0xFF00, EDXGIFormat::R8G8_UNORM, true},
    // Luminance-alpha headers that state 8 bits for a 16-bit pixel.
    {DDPF_LUMINANCE, 8, 0x00FF, 0, 0, 0xFF00, EDXGIFormat::R8G8_UNORM, false},
    {DDPF_ALPHA, 8, 0, 0, 0, 0xFF, EDXGIFormat::A8_UNORM, true},
    {DDPF_BUMPDUDV, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, EDXGIFormat::R8G8B8A8_SNORM, false},
    // States 2 bits per pixel, and is written so.
    {DDPF_BUMPDUDV, 2, 0x0000FFFF, 0xFFFF0000, 0, 0, EDXGIFormat::R16G16_SNORM, false},
    {DDPF_BUMPDUDV, 16, 0x00FF, 0xFF00, 0, 0, EDXGIFormat::R8G8_SNORM, false},
    {DDPF_RGB, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, EDXGIFormat::R8G8B8X8, true},
    {DDPF_RGB, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, EDXGIFormat::R8G8B8, true},
    {DDPF_RGB, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, EDXGIFormat::B8G8R8, true},
};
static_assert(std::size(BitMaskRows) == 20);

struct FFourCCRow
{
    uint32 FourCC;
    EDXGIFormat Format;
    bool bAuto;
};

// FourCC (characters, or a Direct3D 9 format number), DXGI code, automatic
constexpr FFourCCRow FourCCRows[] = {
    {MakeFourCC('D', 'X', 'T', '1'), EDXGIFormat::BC1_UNORM, true},
    {MakeFourCC('D', 'X', 'T', '3'), EDXGIFormat::BC2_UNORM, true},
    {MakeFourCC('D', 'X', 'T', '2'), EDXGIFormat::BC2_UNORM, true}, // premultiplied, read as plain
    {MakeFourCC('D', 'X', 'T', '5'), EDXGIFormat::BC3_UNORM, true},
    {MakeFourCC('D', 'X', 'T', '4'), EDXGIFormat::BC3_UNORM, true}, // premultiplied, read as plain
    {MakeFourCC('B', 'C', '4', 'U'), EDXGIFormat::BC4_UNORM, false},
    {MakeFourCC('B', 'C', '4', 'S'), EDXGIFormat::BC4_SNORM, false},
    {MakeFourCC('A', 'T', 'I', '1'), EDXGIFormat::BC4_UNORM, false},
    {MakeFourCC('B', 'C', '5', 'U'), EDXGIFormat::BC5_UNORM, false},
    {MakeFourCC('B', 'C', '5', 'S'), EDXGIFormat::BC5_SNORM, false},
    {MakeFourCC('A', 'T', 'I', '2'), EDXGIFormat::BC5_UNORM, false},
    {MakeFourCC('B', 'C', '6', 'H'), EDXGIFormat::BC6H_UF16, false},
    {MakeFourCC('B', 'C', '7', 'L'), EDXGIFormat::BC7_UNORM, false},
    {MakeFourCC('B', 'C', '7', '\0'), EDXGIFormat::BC7_UNORM, false},
    {36, EDXGIFormat::R16G16B16A16_UNORM, true},   // A16B16G16R16
    {110, EDXGIFormat::R16G16B16A16_SNORM, false}, // Q16W16V16U16
    {111, EDXGIFormat::R16_FLOAT, true},           // R16F
    {112, EDXGIFormat::R16G16_FLOAT, true},        // G16R16F
    {113, EDXGIFormat::R16G16B16A16_FLOAT, true},  // A16B16G16R16F
    {114, EDXGIFormat::R32_FLOAT, true},           // R32F
    {115, EDXGIFormat::R32G32_FLOAT, true},        // G32R32F
    {116, EDXGIFormat::R32G32B32A32_FLOAT, true},  // A32B32G32R32F
};
static_assert(std::size(FourCCRows) == 22);

// The pixel-format flag bits a bit-mask row is matched on; alpha-pixels among others is ignored.
constexpr uint32 MatchedBitMaskFlags = DDPF_BUMPDUDV | DDPF_LUMINANCE | DDPF_RGB | DDPF_ALPHA;
} // namespace

EDXGIFormat Pixmill::Private::DDS::DXGIFormatFromLegacyPixelFormat(const FDDSPixelFormat& PixelFormat)
{
    if ((PixelFormat.Flags & DDPF_FOURCC) != 0)
    {
        for (const FFourCCRow& Row : FourCCRows)
        {
            if (Row.FourCC == PixelFormat.FourCC)
            {
                return Row.Format;
            }
        }
        return EDXGIFormat::UNKNOWN;
    }
    const uint32 Flags = PixelFormat.Flags & MatchedBitMaskFlags;
    for (const FBitMaskRow& Row : BitMaskRows)
    {
        if (Row.Flags == Flags && Row.BitCount == PixelFormat.RGBBitCount && Row.RedMask == PixelFormat.RBitMask &&
            Row.GreenMask == PixelFormat.GBitMask && Row.BlueMask == PixelFormat.BBitMask &&
            Row.AlphaMask == PixelFormat.ABitMask)
        {
            return Row.Format;
        }
    }
    return EDXGIFormat::UNKNOWN;
}

bool Pixmill::Private::DDS::LegacyPixelFormatFromDXGIFormat(EDXGIFormat Format, bool bAllRows,
                                                            FDDSPixelFormat& OutPixelFormat)
{
    for (const FBitMaskRow& Row : BitMaskRows)
    {
        if (Row.Format == Format && (Row.bAuto || bAllRows))
        {
            // Colour and luminance layouts with an alpha mask say so, as other readers expect;
            // the alpha-only and bump rows carry no such bit.
            const bool bAlphaPixels = (Row.Flags & (DDPF_RGB | DDPF_LUMINANCE)) != 0 && Row.AlphaMask != 0;
            OutPixelFormat.Flags = Row.Flags | (bAlphaPixels ? DDPF_ALPHAPIXELS : 0);
            OutPixelFormat.FourCC = 0;
            OutPixelFormat.RGBBitCount = Row.BitCount;
            OutPixelFormat.RBitMask = Row.RedMask;
            OutPixelFormat.GBitMask = Row.GreenMask;
            OutPixelFormat.BBitMask = Row.BlueMask;
            OutPixelFormat.ABitMask = Row.AlphaMask;
            return true;
        }
    }
    for (const FFourCCRow& Row : FourCCRows)
    {
        if (Row.Format == Format && (Row.bAuto || bAllRows))
        {
            OutPixelFormat.Flags = DDPF_FOURCC;
            OutPixelFormat.FourCC = Row.FourCC;
            OutPixelFormat.RGBBitCount = 0;
            OutPixelFormat.RBitMask = 0;
            OutPixelFormat.GBitMask = 0;
            OutPixelFormat.BBitMask = 0;
            OutPixelFormat.ABitMask = 0;
            return true;
        }
    }
    return false;
}
