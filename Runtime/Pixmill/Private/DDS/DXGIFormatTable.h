// The facts about each DXGI format code, one row per code: its name, its block layout in a DDS
// file, its linear/sRGB twin, what kind of data it holds and the raw format nearest to it. The
// library's catalogue, its mip layout and the companion's decoders and layout ask this table;
// FindDXGIFormat is its only lookup.
//
// A new code needs its enumerator (DDSFile.h) and a row here, in code order; a decoder for it adds
// a row to the companion's decode table.
#pragma once

#include "DDSFile.h"
#include "Pixmill.h"

#include <iterator>

namespace Pixmill::Private::DDS
{
// What a code's bits hold. Only Colour codes are decoded; the others name why not.
enum class EDXGIFormatClass : uint8
{
    None, // UNKNOWN
    Colour,
    DepthStencil,
    Typeless, // says how many bits, not how to read them
    Video,    // YUV, often with subsampled planes
    Palette,  // indices into a palette a DDS file does not carry
    OneBit,   // one bit a pixel
};

struct FDXGIFormatFacts
{
    Orv::DDS::EDXGIFormat Format;
    const char16_t* Name; // without the DXGI_FORMAT_ prefix
    // Uncompressed codes are 1 x 1 blocks of their bytes per pixel. All zero: a DDS file cannot
    // hold the code (no whole-byte block describes it).
    uint32 BlockWidth;
    uint32 BlockHeight;
    uint32 BytesPerBlock;
    // The other code of a linear/sRGB pair (the sRGB one's name ends in _SRGB), or UNKNOWN.
    Orv::DDS::EDXGIFormat SRGBTwin;
    EDXGIFormatClass Class;
    // The raw format an unconverted copy of a mip is closest to (Invalid: none), and whether the
    // mip bytes are, unchanged, an image of it.
    ERawImageFormat::Type ClosestRawFormat;
    bool bClosestIsExact;
};

namespace DXGIFormatRows
{
using enum Orv::DDS::EDXGIFormat;
using enum EDXGIFormatClass;
namespace Raw = ERawImageFormat;

// clang-format off
// code, name, block width / height / bytes, sRGB twin, class, closest raw format / exact
inline constexpr FDXGIFormatFacts Rows[] = {
    {UNKNOWN, u"UNKNOWN", 0, 0, 0, UNKNOWN, None, Raw::Invalid, false},
    {R32G32B32A32_TYPELESS, u"R32G32B32A32_TYPELESS", 1, 1, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {R32G32B32A32_FLOAT, u"R32G32B32A32_FLOAT", 1, 1, 16, UNKNOWN, Colour, Raw::RGBA32F, true},
    {R32G32B32A32_UINT, u"R32G32B32A32_UINT", 1, 1, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32B32A32_SINT, u"R32G32B32A32_SINT", 1, 1, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32B32_TYPELESS, u"R32G32B32_TYPELESS", 1, 1, 12, UNKNOWN, Typeless, Raw::Invalid, false},
    {R32G32B32_FLOAT, u"R32G32B32_FLOAT", 1, 1, 12, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32B32_UINT, u"R32G32B32_UINT", 1, 1, 12, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32B32_SINT, u"R32G32B32_SINT", 1, 1, 12, UNKNOWN, Colour, Raw::Invalid, false},
    {R16G16B16A16_TYPELESS, u"R16G16B16A16_TYPELESS", 1, 1, 8, UNKNOWN, Typeless, Raw::Invalid, false},
    {R16G16B16A16_FLOAT, u"R16G16B16A16_FLOAT", 1, 1, 8, UNKNOWN, Colour, Raw::RGBA16F, true},
    {R16G16B16A16_UNORM, u"R16G16B16A16_UNORM", 1, 1, 8, UNKNOWN, Colour, Raw::RGBA16, true},
    {R16G16B16A16_UINT, u"R16G16B16A16_UINT", 1, 1, 8, UNKNOWN, Colour, Raw::RGBA16, true},
    {R16G16B16A16_SNORM, u"R16G16B16A16_SNORM", 1, 1, 8, UNKNOWN, Colour, Raw::RGBA16, false},
    {R16G16B16A16_SINT, u"R16G16B16A16_SINT", 1, 1, 8, UNKNOWN, Colour, Raw::RGBA16, false},
    {R32G32_TYPELESS, u"R32G32_TYPELESS", 1, 1, 8, UNKNOWN, Typeless, Raw::Invalid, false},
    {R32G32_FLOAT, u"R32G32_FLOAT", 1, 1, 8, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32_UINT, u"R32G32_UINT", 1, 1, 8, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G32_SINT, u"R32G32_SINT", 1, 1, 8, UNKNOWN, Colour, Raw::Invalid, false},
    {R32G8X24_TYPELESS, u"R32G8X24_TYPELESS", 1, 1, 8, UNKNOWN, Typeless, Raw::Invalid, false},
    {D32_FLOAT_S8X24_UINT, u"D32_FLOAT_S8X24_UINT", 1, 1, 8, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {R32_FLOAT_X8X24_TYPELESS, u"R32_FLOAT_X8X24_TYPELESS", 1, 1, 8, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {X32_TYPELESS_G8X24_UINT, u"X32_TYPELESS_G8X24_UINT", 1, 1, 8, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {R10G10B10A2_TYPELESS, u"R10G10B10A2_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::Invalid, false},
    {R10G10B10A2_UNORM, u"R10G10B10A2_UNORM", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R10G10B10A2_UINT, u"R10G10B10A2_UINT", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R11G11B10_FLOAT, u"R11G11B10_FLOAT", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    // The closest raw format of the R8G8B8A8 codes has red and blue swapped.
    {R8G8B8A8_TYPELESS, u"R8G8B8A8_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::BGRA8, false},
    {R8G8B8A8_UNORM, u"R8G8B8A8_UNORM", 1, 1, 4, R8G8B8A8_UNORM_SRGB, Colour, Raw::BGRA8, false},
    {R8G8B8A8_UNORM_SRGB, u"R8G8B8A8_UNORM_SRGB", 1, 1, 4, R8G8B8A8_UNORM, Colour, Raw::BGRA8, false},
    {R8G8B8A8_UINT, u"R8G8B8A8_UINT", 1, 1, 4, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8B8A8_SNORM, u"R8G8B8A8_SNORM", 1, 1, 4, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8B8A8_SINT, u"R8G8B8A8_SINT", 1, 1, 4, UNKNOWN, Colour, Raw::BGRA8, false},
    {R16G16_TYPELESS, u"R16G16_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::Invalid, false},
    {R16G16_FLOAT, u"R16G16_FLOAT", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R16G16_UNORM, u"R16G16_UNORM", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R16G16_UINT, u"R16G16_UINT", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R16G16_SNORM, u"R16G16_SNORM", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R16G16_SINT, u"R16G16_SINT", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R32_TYPELESS, u"R32_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::Invalid, false},
    {D32_FLOAT, u"D32_FLOAT", 1, 1, 4, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {R32_FLOAT, u"R32_FLOAT", 1, 1, 4, UNKNOWN, Colour, Raw::R32F, true},
    {R32_UINT, u"R32_UINT", 1, 1, 4, UNKNOWN, Colour, Raw::G16, false},
    {R32_SINT, u"R32_SINT", 1, 1, 4, UNKNOWN, Colour, Raw::G16, false},
    {R24G8_TYPELESS, u"R24G8_TYPELESS", 1, 1, 4, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {D24_UNORM_S8_UINT, u"D24_UNORM_S8_UINT", 1, 1, 4, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {R24_UNORM_X8_TYPELESS, u"R24_UNORM_X8_TYPELESS", 1, 1, 4, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {X24_TYPELESS_G8_UINT, u"X24_TYPELESS_G8_UINT", 1, 1, 4, UNKNOWN, DepthStencil, Raw::Invalid, false},
    // GetMipImage widens the two-channel 8-bit codes to BGRA8.
    {R8G8_TYPELESS, u"R8G8_TYPELESS", 1, 1, 2, UNKNOWN, Typeless, Raw::BGRA8, false},
    {R8G8_UNORM, u"R8G8_UNORM", 1, 1, 2, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8_UINT, u"R8G8_UINT", 1, 1, 2, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8_SNORM, u"R8G8_SNORM", 1, 1, 2, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8_SINT, u"R8G8_SINT", 1, 1, 2, UNKNOWN, Colour, Raw::BGRA8, false},
    {R16_TYPELESS, u"R16_TYPELESS", 1, 1, 2, UNKNOWN, Typeless, Raw::G16, true},
    {R16_FLOAT, u"R16_FLOAT", 1, 1, 2, UNKNOWN, Colour, Raw::R16F, true},
    {D16_UNORM, u"D16_UNORM", 1, 1, 2, UNKNOWN, DepthStencil, Raw::Invalid, false},
    {R16_UNORM, u"R16_UNORM", 1, 1, 2, UNKNOWN, Colour, Raw::G16, true},
    {R16_UINT, u"R16_UINT", 1, 1, 2, UNKNOWN, Colour, Raw::G16, true},
    {R16_SNORM, u"R16_SNORM", 1, 1, 2, UNKNOWN, Colour, Raw::G16, false},
    {R16_SINT, u"R16_SINT", 1, 1, 2, UNKNOWN, Colour, Raw::G16, false},
    {R8_TYPELESS, u"R8_TYPELESS", 1, 1, 1, UNKNOWN, Typeless, Raw::G8, true},
    {R8_UNORM, u"R8_UNORM", 1, 1, 1, UNKNOWN, Colour, Raw::G8, true},
    {R8_UINT, u"R8_UINT", 1, 1, 1, UNKNOWN, Colour, Raw::G8, true},
    {R8_SNORM, u"R8_SNORM", 1, 1, 1, UNKNOWN, Colour, Raw::G8, false},
    {R8_SINT, u"R8_SINT", 1, 1, 1, UNKNOWN, Colour, Raw::G8, false},
    {A8_UNORM, u"A8_UNORM", 1, 1, 1, UNKNOWN, Colour, Raw::G8, false},
    {R1_UNORM, u"R1_UNORM", 0, 0, 0, UNKNOWN, OneBit, Raw::Invalid, false},
    {R9G9B9E5_SHAREDEXP, u"R9G9B9E5_SHAREDEXP", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {R8G8_B8G8_UNORM, u"R8G8_B8G8_UNORM", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {G8R8_G8B8_UNORM, u"G8R8_G8B8_UNORM", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {BC1_TYPELESS, u"BC1_TYPELESS", 4, 4, 8, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC1_UNORM, u"BC1_UNORM", 4, 4, 8, BC1_UNORM_SRGB, Colour, Raw::Invalid, false},
    {BC1_UNORM_SRGB, u"BC1_UNORM_SRGB", 4, 4, 8, BC1_UNORM, Colour, Raw::Invalid, false},
    {BC2_TYPELESS, u"BC2_TYPELESS", 4, 4, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC2_UNORM, u"BC2_UNORM", 4, 4, 16, BC2_UNORM_SRGB, Colour, Raw::Invalid, false},
    {BC2_UNORM_SRGB, u"BC2_UNORM_SRGB", 4, 4, 16, BC2_UNORM, Colour, Raw::Invalid, false},
    {BC3_TYPELESS, u"BC3_TYPELESS", 4, 4, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC3_UNORM, u"BC3_UNORM", 4, 4, 16, BC3_UNORM_SRGB, Colour, Raw::Invalid, false},
    {BC3_UNORM_SRGB, u"BC3_UNORM_SRGB", 4, 4, 16, BC3_UNORM, Colour, Raw::Invalid, false},
    {BC4_TYPELESS, u"BC4_TYPELESS", 4, 4, 8, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC4_UNORM, u"BC4_UNORM", 4, 4, 8, UNKNOWN, Colour, Raw::Invalid, false},
    {BC4_SNORM, u"BC4_SNORM", 4, 4, 8, UNKNOWN, Colour, Raw::Invalid, false},
    {BC5_TYPELESS, u"BC5_TYPELESS", 4, 4, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC5_UNORM, u"BC5_UNORM", 4, 4, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {BC5_SNORM, u"BC5_SNORM", 4, 4, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {B5G6R5_UNORM, u"B5G6R5_UNORM", 1, 1, 2, UNKNOWN, Colour, Raw::Invalid, false},
    {B5G5R5A1_UNORM, u"B5G5R5A1_UNORM", 1, 1, 2, UNKNOWN, Colour, Raw::Invalid, false},
    {B8G8R8A8_UNORM, u"B8G8R8A8_UNORM", 1, 1, 4, B8G8R8A8_UNORM_SRGB, Colour, Raw::BGRA8, true},
    {B8G8R8X8_UNORM, u"B8G8R8X8_UNORM", 1, 1, 4, B8G8R8X8_UNORM_SRGB, Colour, Raw::BGRA8, false},
    {R10G10B10_XR_BIAS_A2_UNORM, u"R10G10B10_XR_BIAS_A2_UNORM", 1, 1, 4, UNKNOWN, Colour, Raw::Invalid, false},
    {B8G8R8A8_TYPELESS, u"B8G8R8A8_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::BGRA8, true},
    {B8G8R8A8_UNORM_SRGB, u"B8G8R8A8_UNORM_SRGB", 1, 1, 4, B8G8R8A8_UNORM, Colour, Raw::BGRA8, true},
    {B8G8R8X8_TYPELESS, u"B8G8R8X8_TYPELESS", 1, 1, 4, UNKNOWN, Typeless, Raw::BGRA8, false},
    {B8G8R8X8_UNORM_SRGB, u"B8G8R8X8_UNORM_SRGB", 1, 1, 4, B8G8R8X8_UNORM, Colour, Raw::BGRA8, false},
    {BC6H_TYPELESS, u"BC6H_TYPELESS", 4, 4, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC6H_UF16, u"BC6H_UF16", 4, 4, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {BC6H_SF16, u"BC6H_SF16", 4, 4, 16, UNKNOWN, Colour, Raw::Invalid, false},
    {BC7_TYPELESS, u"BC7_TYPELESS", 4, 4, 16, UNKNOWN, Typeless, Raw::Invalid, false},
    {BC7_UNORM, u"BC7_UNORM", 4, 4, 16, BC7_UNORM_SRGB, Colour, Raw::Invalid, false},
    {BC7_UNORM_SRGB, u"BC7_UNORM_SRGB", 4, 4, 16, BC7_UNORM, Colour, Raw::Invalid, false},
    {AYUV, u"AYUV", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {Y410, u"Y410", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {Y416, u"Y416", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {NV12, u"NV12", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {P010, u"P010", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {P016, u"P016", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {_420_OPAQUE, u"_420_OPAQUE", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {YUY2, u"YUY2", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {Y210, u"Y210", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {Y216, u"Y216", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {NV11, u"NV11", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {AI44, u"AI44", 0, 0, 0, UNKNOWN, Palette, Raw::Invalid, false},
    {IA44, u"IA44", 0, 0, 0, UNKNOWN, Palette, Raw::Invalid, false},
    {P8, u"P8", 0, 0, 0, UNKNOWN, Palette, Raw::Invalid, false},
    {A8P8, u"A8P8", 0, 0, 0, UNKNOWN, Palette, Raw::Invalid, false},
    {B4G4R4A4_UNORM, u"B4G4R4A4_UNORM", 1, 1, 2, UNKNOWN, Colour, Raw::Invalid, false},
    {P208, u"P208", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {V208, u"V208", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    {V408, u"V408", 0, 0, 0, UNKNOWN, Video, Raw::Invalid, false},
    // The library's own 24- and 32-bit codes; GetMipImage widens them to BGRA8.
    {B8G8R8, u"B8G8R8", 1, 1, 3, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8B8, u"R8G8B8", 1, 1, 3, UNKNOWN, Colour, Raw::BGRA8, false},
    {R8G8B8X8, u"R8G8B8X8", 1, 1, 4, UNKNOWN, Colour, Raw::BGRA8, false},
};
// clang-format on
} // namespace DXGIFormatRows

inline constexpr int32 NumDXGIFormats = static_cast<int32>(std::size(DXGIFormatRows::Rows));

// The rows are in increasing code order, which the lookup's search relies on.
constexpr bool RowsFollowTheCodes()
{
    for (int32 Index = 1; Index < NumDXGIFormats; ++Index)
    {
        if (DXGIFormatRows::Rows[Index - 1].Format >= DXGIFormatRows::Rows[Index].Format)
        {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowTheCodes());

// The row of Format, or null for a value that is not a DXGI code.
constexpr const FDXGIFormatFacts* FindDXGIFormat(Orv::DDS::EDXGIFormat Format)
{
    int32 Low = 0;
    int32 High = NumDXGIFormats;
    while (Low < High)
    {
        const int32 Middle = Low + (High - Low) / 2;
        if (DXGIFormatRows::Rows[Middle].Format < Format)
        {
            Low = Middle + 1;
        }
        else
        {
            High = Middle;
        }
    }
    return Low < NumDXGIFormats && DXGIFormatRows::Rows[Low].Format == Format ? &DXGIFormatRows::Rows[Low] : nullptr;
}

// True for the sRGB code of a linear/sRGB pair.
constexpr bool IsSRGBCode(const FDXGIFormatFacts& Facts)
{
    if (Facts.SRGBTwin == Orv::DDS::EDXGIFormat::UNKNOWN)
    {
        return false;
    }
    const char16_t* End = Facts.Name;
    while (*End != u'\0')
    {
        ++End;
    }
    constexpr char16_t Suffix[] = u"_SRGB";
    constexpr int64 SuffixLength = static_cast<int64>(std::size(Suffix)) - 1;
    if (End - Facts.Name < SuffixLength)
    {
        return false;
    }
    for (int64 Index = 0; Index < SuffixLength; ++Index)
    {
        if (End[Index - SuffixLength] != Suffix[Index])
        {
            return false;
        }
    }
    return true;
}

// Every twin names a row that names it back, and exactly one of the two is the sRGB code.
constexpr bool TwinsArePairs()
{
    for (const FDXGIFormatFacts& Row : DXGIFormatRows::Rows)
    {
        if (Row.SRGBTwin == Orv::DDS::EDXGIFormat::UNKNOWN)
        {
            continue;
        }
        const FDXGIFormatFacts* Twin = FindDXGIFormat(Row.SRGBTwin);
        if (Twin == nullptr || Twin->SRGBTwin != Row.Format || IsSRGBCode(Row) == IsSRGBCode(*Twin))
        {
            return false;
        }
    }
    return true;
}
static_assert(TwinsArePairs());

// A DDS file can hold the code: a real code with a block layout.
constexpr bool HasBlockLayout(const FDXGIFormatFacts& Facts)
{
    return Facts.BytesPerBlock != 0;
}
} // namespace Pixmill::Private::DDS
