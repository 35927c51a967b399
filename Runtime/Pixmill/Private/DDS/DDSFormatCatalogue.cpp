// The DXGI format catalogue: names, linear/sRGB twins, block layouts and the closest raw formats.
#include "DDSPrivate.h"
#include "RawFormatTable.h"

#include <iterator>

namespace
{
using Orv::DDS::EDXGIFormat;
using Pixmill::Private::DDS::FClosestRawFormat;
using Pixmill::Private::DDS::FDXGIFormatLayout;

struct FDXGIFormatName
{
    EDXGIFormat Format;
    const char16_t* Name;
};

// code, name without the DXGI_FORMAT_ prefix
constexpr FDXGIFormatName FormatNames[] = {
    {EDXGIFormat::UNKNOWN, u"UNKNOWN"},
    {EDXGIFormat::R32G32B32A32_TYPELESS, u"R32G32B32A32_TYPELESS"},
    {EDXGIFormat::R32G32B32A32_FLOAT, u"R32G32B32A32_FLOAT"},
    {EDXGIFormat::R32G32B32A32_UINT, u"R32G32B32A32_UINT"},
    {EDXGIFormat::R32G32B32A32_SINT, u"R32G32B32A32_SINT"},
    {EDXGIFormat::R32G32B32_TYPELESS, u"R32G32B32_TYPELESS"},
    {EDXGIFormat::R32G32B32_FLOAT, u"R32G32B32_FLOAT"},
    {EDXGIFormat::R32G32B32_UINT, u"R32G32B32_UINT"},
    {EDXGIFormat::R32G32B32_SINT, u"R32G32B32_SINT"},
    {EDXGIFormat::R16G16B16A16_TYPELESS, u"R16G16B16A16_TYPELESS"},
    {EDXGIFormat::R16G16B16A16_FLOAT, u"R16G16B16A16_FLOAT"},
    {EDXGIFormat::R16G16B16A16_UNORM, u"R16G16B16A16_UNORM"},
    {EDXGIFormat::R16G16B16A16_UINT, u"R16G16B16A16_UINT"},
    {EDXGIFormat::R16G16B16A16_SNORM, u"R16G16B16A16_SNORM"},
    {EDXGIFormat::R16G16B16A16_SINT, u"R16G16B16A16_SINT"},
    {EDXGIFormat::R32G32_TYPELESS, u"R32G32_TYPELESS"},
    {EDXGIFormat::R32G32_FLOAT, u"R32G32_FLOAT"},
    {EDXGIFormat::R32G32_UINT, u"R32G32_UINT"},
    {EDXGIFormat::R32G32_SINT, u"R32G32_SINT"},
    {EDXGIFormat::R32G8X24_TYPELESS, u"R32G8X24_TYPELESS"},
    {EDXGIFormat::D32_FLOAT_S8X24_UINT, u"D32_FLOAT_S8X24_UINT"},
    {EDXGIFormat::R32_FLOAT_X8X24_TYPELESS, u"R32_FLOAT_X8X24_TYPELESS"},
    {EDXGIFormat::X32_TYPELESS_G8X24_UINT, u"X32_TYPELESS_G8X24_UINT"},
    {EDXGIFormat::R10G10B10A2_TYPELESS, u"R10G10B10A2_TYPELESS"},
    {EDXGIFormat::R10G10B10A2_UNORM, u"R10G10B10A2_UNORM"},
    {EDXGIFormat::R10G10B10A2_UINT, u"R10G10B10A2_UINT"},
    {EDXGIFormat::R11G11B10_FLOAT, u"R11G11B10_FLOAT"},
    {EDXGIFormat::R8G8B8A8_TYPELESS, u"R8G8B8A8_TYPELESS"},
    {EDXGIFormat::R8G8B8A8_UNORM, u"R8G8B8A8_UNORM"},
    {EDXGIFormat::R8G8B8A8_UNORM_SRGB, u"R8G8B8A8_UNORM_SRGB"},
    {EDXGIFormat::R8G8B8A8_UINT, u"R8G8B8A8_UINT"},
    {EDXGIFormat::R8G8B8A8_SNORM, u"R8G8B8A8_SNORM"},
    {EDXGIFormat::R8G8B8A8_SINT, u"R8G8B8A8_SINT"},
    {EDXGIFormat::R16G16_TYPELESS, u"R16G16_TYPELESS"},
    {EDXGIFormat::R16G16_FLOAT, u"R16G16_FLOAT"},
    {EDXGIFormat::R16G16_UNORM, u"R16G16_UNORM"},
    {EDXGIFormat::R16G16_UINT, u"R16G16_UINT"},
    {EDXGIFormat::R16G16_SNORM, u"R16G16_SNORM"},
    {EDXGIFormat::R16G16_SINT, u"R16G16_SINT"},
    {EDXGIFormat::R32_TYPELESS, u"R32_TYPELESS"},
    {EDXGIFormat::D32_FLOAT, u"D32_FLOAT"},
    {EDXGIFormat::R32_FLOAT, u"R32_FLOAT"},
    {EDXGIFormat::R32_UINT, u"R32_UINT"},
    {EDXGIFormat::R32_SINT, u"R32_SINT"},
    {EDXGIFormat::R24G8_TYPELESS, u"R24G8_TYPELESS"},
    {EDXGIFormat::D24_UNORM_S8_UINT, u"D24_UNORM_S8_UINT"},
    {EDXGIFormat::R24_UNORM_X8_TYPELESS, u"R24_UNORM_X8_TYPELESS"},
    {EDXGIFormat::X24_TYPELESS_G8_UINT, u"X24_TYPELESS_G8_UINT"},
    {EDXGIFormat::R8G8_TYPELESS, u"R8G8_TYPELESS"},
    {EDXGIFormat::R8G8_UNORM, u"R8G8_UNORM"},
    {EDXGIFormat::R8G8_UINT, u"R8G8_UINT"},
    {EDXGIFormat::R8G8_SNORM, u"R8G8_SNORM"},
    {EDXGIFormat::R8G8_SINT, u"R8G8_SINT"},
    {EDXGIFormat::R16_TYPELESS, u"R16_TYPELESS"},
    {EDXGIFormat::R16_FLOAT, u"R16_FLOAT"},
    {EDXGIFormat::D16_UNORM, u"D16_UNORM"},
    {EDXGIFormat::R16_UNORM, u"R16_UNORM"},
    {EDXGIFormat::R16_UINT, u"R16_UINT"},
    {EDXGIFormat::R16_SNORM, u"R16_SNORM"},
    {EDXGIFormat::R16_SINT, u"R16_SINT"},
    {EDXGIFormat::R8_TYPELESS, u"R8_TYPELESS"},
    {EDXGIFormat::R8_UNORM, u"R8_UNORM"},
    {EDXGIFormat::R8_UINT, u"R8_UINT"},
    {EDXGIFormat::R8_SNORM, u"R8_SNORM"},
    {EDXGIFormat::R8_SINT, u"R8_SINT"},
    {EDXGIFormat::A8_UNORM, u"A8_UNORM"},
    {EDXGIFormat::R1_UNORM, u"R1_UNORM"},
    {EDXGIFormat::R9G9B9E5_SHAREDEXP, u"R9G9B9E5_SHAREDEXP"},
    {EDXGIFormat::R8G8_B8G8_UNORM, u"R8G8_B8G8_UNORM"},
    {EDXGIFormat::G8R8_G8B8_UNORM, u"G8R8_G8B8_UNORM"},
    {EDXGIFormat::BC1_TYPELESS, u"BC1_TYPELESS"},
    {EDXGIFormat::BC1_UNORM, u"BC1_UNORM"},
    {EDXGIFormat::BC1_UNORM_SRGB, u"BC1_UNORM_SRGB"},
    {EDXGIFormat::BC2_TYPELESS, u"BC2_TYPELESS"},
    {EDXGIFormat::BC2_UNORM, u"BC2_UNORM"},
    {EDXGIFormat::BC2_UNORM_SRGB, u"BC2_UNORM_SRGB"},
    {EDXGIFormat::BC3_TYPELESS, u"BC3_TYPELESS"},
    {EDXGIFormat::BC3_UNORM, u"BC3_UNORM"},
    {EDXGIFormat::BC3_UNORM_SRGB, u"BC3_UNORM_SRGB"},
    {EDXGIFormat::BC4_TYPELESS, u"BC4_TYPELESS"},
    {EDXGIFormat::BC4_UNORM, u"BC4_UNORM"},
    {EDXGIFormat::BC4_SNORM, u"BC4_SNORM"},
    {EDXGIFormat::BC5_TYPELESS, u"BC5_TYPELESS"},
    {EDXGIFormat::BC5_UNORM, u"BC5_UNORM"},
    {EDXGIFormat::BC5_SNORM, u"BC5_SNORM"},
    {EDXGIFormat::B5G6R5_UNORM, u"B5G6R5_UNORM"},
    {EDXGIFormat::B5G5R5A1_UNORM, u"B5G5R5A1_UNORM"},
    {EDXGIFormat::B8G8R8A8_UNORM, u"B8G8R8A8_UNORM"},
    {EDXGIFormat::B8G8R8X8_UNORM, u"B8G8R8X8_UNORM"},
    {EDXGIFormat::R10G10B10_XR_BIAS_A2_UNORM, u"R10G10B10_XR_BIAS_A2_UNORM"},
    {EDXGIFormat::B8G8R8A8_TYPELESS, u"B8G8R8A8_TYPELESS"},
    {EDXGIFormat::B8G8R8A8_UNORM_SRGB, u"B8G8R8A8_UNORM_SRGB"},
    {EDXGIFormat::B8G8R8X8_TYPELESS, u"B8G8R8X8_TYPELESS"},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, u"B8G8R8X8_UNORM_SRGB"},
    {EDXGIFormat::BC6H_TYPELESS, u"BC6H_TYPELESS"},
    {EDXGIFormat::BC6H_UF16, u"BC6H_UF16"},
    {EDXGIFormat::BC6H_SF16, u"BC6H_SF16"},
    {EDXGIFormat::BC7_TYPELESS, u"BC7_TYPELESS"},
    {EDXGIFormat::BC7_UNORM, u"BC7_UNORM"},
    {EDXGIFormat::BC7_UNORM_SRGB, u"BC7_UNORM_SRGB"},
    {EDXGIFormat::AYUV, u"AYUV"},
    {EDXGIFormat::Y410, u"Y410"},
    {EDXGIFormat::Y416, u"Y416"},
    {EDXGIFormat::NV12, u"NV12"},
    {EDXGIFormat::P010, u"P010"},
    {EDXGIFormat::P016, u"P016"},
    {EDXGIFormat::_420_OPAQUE, u"_420_OPAQUE"},
    {EDXGIFormat::YUY2, u"YUY2"},
    {EDXGIFormat::Y210, u"Y210"},
    {EDXGIFormat::Y216, u"Y216"},
    {EDXGIFormat::NV11, u"NV11"},
    {EDXGIFormat::AI44, u"AI44"},
    {EDXGIFormat::IA44, u"IA44"},
    {EDXGIFormat::P8, u"P8"},
    {EDXGIFormat::A8P8, u"A8P8"},
    {EDXGIFormat::B4G4R4A4_UNORM, u"B4G4R4A4_UNORM"},
    {EDXGIFormat::P208, u"P208"},
    {EDXGIFormat::V208, u"V208"},
    {EDXGIFormat::V408, u"V408"},
    {EDXGIFormat::B8G8R8, u"B8G8R8"},
    {EDXGIFormat::R8G8B8, u"R8G8B8"},
    {EDXGIFormat::R8G8B8X8, u"R8G8B8X8"},
};
static_assert(std::size(FormatNames) == 122);

// Linear code at each even position, its sRGB twin right after it; the position is the sRGB index.
constexpr EDXGIFormat SRGBPairs[] = {
    EDXGIFormat::R8G8B8A8_UNORM,      EDXGIFormat::R8G8B8A8_UNORM_SRGB, EDXGIFormat::BC1_UNORM,
    EDXGIFormat::BC1_UNORM_SRGB,      EDXGIFormat::BC2_UNORM,           EDXGIFormat::BC2_UNORM_SRGB,
    EDXGIFormat::BC3_UNORM,           EDXGIFormat::BC3_UNORM_SRGB,      EDXGIFormat::B8G8R8A8_UNORM,
    EDXGIFormat::B8G8R8A8_UNORM_SRGB, EDXGIFormat::B8G8R8X8_UNORM,      EDXGIFormat::B8G8R8X8_UNORM_SRGB,
    EDXGIFormat::BC7_UNORM,           EDXGIFormat::BC7_UNORM_SRGB,
};
static_assert(std::size(SRGBPairs) == 14);

// code, block width, block height, bytes per block; in increasing code order
constexpr FDXGIFormatLayout FormatLayouts[] = {
    {EDXGIFormat::UNKNOWN, 1, 1, 0},
    {EDXGIFormat::R32G32B32A32_TYPELESS, 1, 1, 16},
    {EDXGIFormat::R32G32B32A32_FLOAT, 1, 1, 16},
    {EDXGIFormat::R32G32B32A32_UINT, 1, 1, 16},
    {EDXGIFormat::R32G32B32A32_SINT, 1, 1, 16},
    {EDXGIFormat::R32G32B32_TYPELESS, 1, 1, 12},
    {EDXGIFormat::R32G32B32_FLOAT, 1, 1, 12},
    {EDXGIFormat::R32G32B32_UINT, 1, 1, 12},
    {EDXGIFormat::R32G32B32_SINT, 1, 1, 12},
    {EDXGIFormat::R16G16B16A16_TYPELESS, 1, 1, 8},
    {EDXGIFormat::R16G16B16A16_FLOAT, 1, 1, 8},
    {EDXGIFormat::R16G16B16A16_UNORM, 1, 1, 8},
    {EDXGIFormat::R16G16B16A16_UINT, 1, 1, 8},
    {EDXGIFormat::R16G16B16A16_SNORM, 1, 1, 8},
    {EDXGIFormat::R16G16B16A16_SINT, 1, 1, 8},
    {EDXGIFormat::R32G32_TYPELESS, 1, 1, 8},
    {EDXGIFormat::R32G32_FLOAT, 1, 1, 8},
    {EDXGIFormat::R32G32_UINT, 1, 1, 8},
    {EDXGIFormat::R32G32_SINT, 1, 1, 8},
    {EDXGIFormat::R32G8X24_TYPELESS, 1, 1, 8},
    {EDXGIFormat::D32_FLOAT_S8X24_UINT, 1, 1, 8},
    {EDXGIFormat::R32_FLOAT_X8X24_TYPELESS, 1, 1, 8},
    {EDXGIFormat::X32_TYPELESS_G8X24_UINT, 1, 1, 8},
    {EDXGIFormat::R10G10B10A2_TYPELESS, 1, 1, 4},
    {EDXGIFormat::R10G10B10A2_UNORM, 1, 1, 4},
    {EDXGIFormat::R10G10B10A2_UINT, 1, 1, 4},
    {EDXGIFormat::R11G11B10_FLOAT, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_TYPELESS, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_UNORM, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_UNORM_SRGB, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_UINT, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_SNORM, 1, 1, 4},
    {EDXGIFormat::R8G8B8A8_SINT, 1, 1, 4},
    {EDXGIFormat::R16G16_TYPELESS, 1, 1, 4},
    {EDXGIFormat::R16G16_FLOAT, 1, 1, 4},
    {EDXGIFormat::R16G16_UNORM, 1, 1, 4},
    {EDXGIFormat::R16G16_UINT, 1, 1, 4},
    {EDXGIFormat::R16G16_SNORM, 1, 1, 4},
    {EDXGIFormat::R16G16_SINT, 1, 1, 4},
    {EDXGIFormat::R32_TYPELESS, 1, 1, 4},
    {EDXGIFormat::D32_FLOAT, 1, 1, 4},
    {EDXGIFormat::R32_FLOAT, 1, 1, 4},
    {EDXGIFormat::R32_UINT, 1, 1, 4},
    {EDXGIFormat::R32_SINT, 1, 1, 4},
    {EDXGIFormat::R24G8_TYPELESS, 1, 1, 4},
    {EDXGIFormat::D24_UNORM_S8_UINT, 1, 1, 4},
    {EDXGIFormat::R24_UNORM_X8_TYPELESS, 1, 1, 4},
    {EDXGIFormat::X24_TYPELESS_G8_UINT, 1, 1, 4},
    {EDXGIFormat::R8G8_TYPELESS, 1, 1, 2},
    {EDXGIFormat::R8G8_UNORM, 1, 1, 2},
    {EDXGIFormat::R8G8_UINT, 1, 1, 2},
    {EDXGIFormat::R8G8_SNORM, 1, 1, 2},
    {EDXGIFormat::R8G8_SINT, 1, 1, 2},
    {EDXGIFormat::R16_TYPELESS, 1, 1, 2},
    {EDXGIFormat::R16_FLOAT, 1, 1, 2},
    {EDXGIFormat::D16_UNORM, 1, 1, 2},
    {EDXGIFormat::R16_UNORM, 1, 1, 2},
    {EDXGIFormat::R16_UINT, 1, 1, 2},
    {EDXGIFormat::R16_SNORM, 1, 1, 2},
    {EDXGIFormat::R16_SINT, 1, 1, 2},
    {EDXGIFormat::R8_TYPELESS, 1, 1, 1},
    {EDXGIFormat::R8_UNORM, 1, 1, 1},
    {EDXGIFormat::R8_UINT, 1, 1, 1},
    {EDXGIFormat::R8_SNORM, 1, 1, 1},
    {EDXGIFormat::R8_SINT, 1, 1, 1},
    {EDXGIFormat::A8_UNORM, 1, 1, 1},
    {EDXGIFormat::R9G9B9E5_SHAREDEXP, 1, 1, 4},
    {EDXGIFormat::BC1_TYPELESS, 4, 4, 8},
    {EDXGIFormat::BC1_UNORM, 4, 4, 8},
    {EDXGIFormat::BC1_UNORM_SRGB, 4, 4, 8},
    {EDXGIFormat::BC2_TYPELESS, 4, 4, 16},
    {EDXGIFormat::BC2_UNORM, 4, 4, 16},
    {EDXGIFormat::BC2_UNORM_SRGB, 4, 4, 16},
    {EDXGIFormat::BC3_TYPELESS, 4, 4, 16},
    {EDXGIFormat::BC3_UNORM, 4, 4, 16},
    {EDXGIFormat::BC3_UNORM_SRGB, 4, 4, 16},
    {EDXGIFormat::BC4_TYPELESS, 4, 4, 8},
    {EDXGIFormat::BC4_UNORM, 4, 4, 8},
    {EDXGIFormat::BC4_SNORM, 4, 4, 8},
    {EDXGIFormat::BC5_TYPELESS, 4, 4, 16},
    {EDXGIFormat::BC5_UNORM, 4, 4, 16},
    {EDXGIFormat::BC5_SNORM, 4, 4, 16},
    {EDXGIFormat::B5G6R5_UNORM, 1, 1, 2},
    {EDXGIFormat::B5G5R5A1_UNORM, 1, 1, 2},
    {EDXGIFormat::B8G8R8A8_UNORM, 1, 1, 4},
    {EDXGIFormat::B8G8R8X8_UNORM, 1, 1, 4},
    {EDXGIFormat::R10G10B10_XR_BIAS_A2_UNORM, 1, 1, 4},
    {EDXGIFormat::B8G8R8A8_TYPELESS, 1, 1, 4},
    {EDXGIFormat::B8G8R8A8_UNORM_SRGB, 1, 1, 4},
    {EDXGIFormat::B8G8R8X8_TYPELESS, 1, 1, 4},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, 1, 1, 4},
    {EDXGIFormat::BC6H_TYPELESS, 4, 4, 16},
    {EDXGIFormat::BC6H_UF16, 4, 4, 16},
    {EDXGIFormat::BC6H_SF16, 4, 4, 16},
    {EDXGIFormat::BC7_TYPELESS, 4, 4, 16},
    {EDXGIFormat::BC7_UNORM, 4, 4, 16},
    {EDXGIFormat::BC7_UNORM_SRGB, 4, 4, 16},
    {EDXGIFormat::B4G4R4A4_UNORM, 1, 1, 2},
    {EDXGIFormat::B8G8R8, 1, 1, 3},
    {EDXGIFormat::R8G8B8, 1, 1, 3},
    {EDXGIFormat::R8G8B8X8, 1, 1, 4},
};
static_assert(std::size(FormatLayouts) == 101);

// code, closest raw format, exact; ends with the UNKNOWN row that stops the search
constexpr FClosestRawFormat ClosestRawFormats[] = {
    {EDXGIFormat::R32G32B32A32_FLOAT, ERawImageFormat::RGBA32F, true},
    {EDXGIFormat::R16G16B16A16_FLOAT, ERawImageFormat::RGBA16F, true},
    {EDXGIFormat::R32_FLOAT, ERawImageFormat::R32F, true},
    {EDXGIFormat::R16_FLOAT, ERawImageFormat::R16F, true},
    {EDXGIFormat::R16G16B16A16_UNORM, ERawImageFormat::RGBA16, true},
    {EDXGIFormat::R16G16B16A16_UINT, ERawImageFormat::RGBA16, true},
    {EDXGIFormat::R16G16B16A16_SNORM, ERawImageFormat::RGBA16, false},
    {EDXGIFormat::R16G16B16A16_SINT, ERawImageFormat::RGBA16, false},
    {EDXGIFormat::R8G8B8A8_TYPELESS, ERawImageFormat::BGRA8, false}, // red and blue swapped
    {EDXGIFormat::R8G8B8A8_UNORM, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8B8A8_UNORM_SRGB, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8B8A8_UINT, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8B8A8_SNORM, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8B8A8_SINT, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::B8G8R8A8_UNORM, ERawImageFormat::BGRA8, true},
    {EDXGIFormat::B8G8R8A8_TYPELESS, ERawImageFormat::BGRA8, true},
    {EDXGIFormat::B8G8R8A8_UNORM_SRGB, ERawImageFormat::BGRA8, true},
    {EDXGIFormat::B8G8R8X8_UNORM, ERawImageFormat::BGRA8, false}, // no alpha
    {EDXGIFormat::B8G8R8X8_TYPELESS, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R32_UINT, ERawImageFormat::G16, false},
    {EDXGIFormat::R32_SINT, ERawImageFormat::G16, false},
    {EDXGIFormat::R16_TYPELESS, ERawImageFormat::G16, true},
    {EDXGIFormat::R16_UNORM, ERawImageFormat::G16, true},
    {EDXGIFormat::R16_UINT, ERawImageFormat::G16, true},
    {EDXGIFormat::R16_SNORM, ERawImageFormat::G16, false},
    {EDXGIFormat::R16_SINT, ERawImageFormat::G16, false},
    {EDXGIFormat::R8_TYPELESS, ERawImageFormat::G8, true},
    {EDXGIFormat::R8_UNORM, ERawImageFormat::G8, true},
    {EDXGIFormat::R8_UINT, ERawImageFormat::G8, true},
    {EDXGIFormat::R8_SNORM, ERawImageFormat::G8, false},
    {EDXGIFormat::R8_SINT, ERawImageFormat::G8, false},
    {EDXGIFormat::A8_UNORM, ERawImageFormat::G8, false},
    {EDXGIFormat::B8G8R8, ERawImageFormat::BGRA8, false}, // widened by GetMipImage
    {EDXGIFormat::R8G8B8, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8B8X8, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8_TYPELESS, ERawImageFormat::BGRA8, false}, // widened by GetMipImage
    {EDXGIFormat::R8G8_UNORM, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8_UINT, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8_SNORM, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::R8G8_SINT, ERawImageFormat::BGRA8, false},
    {EDXGIFormat::UNKNOWN, ERawImageFormat::Invalid, false},
};
static_assert(std::size(ClosestRawFormats) == 41 + 1);

// The position of Format in SRGBPairs, or -1.
int32 FindSRGBIndex(EDXGIFormat Format)
{
    for (int32 Index = 0; Index < static_cast<int32>(std::size(SRGBPairs)); ++Index)
    {
        if (SRGBPairs[Index] == Format)
        {
            return Index;
        }
    }
    return -1;
}
} // namespace

const FDXGIFormatLayout* Pixmill::Private::DDS::FindFormatLayout(EDXGIFormat Format)
{
    for (const FDXGIFormatLayout& Row : FormatLayouts)
    {
        if (Row.Format == Format)
        {
            return &Row;
        }
    }
    return nullptr;
}

const FClosestRawFormat* Pixmill::Private::DDS::FindClosestRawFormat(EDXGIFormat Format)
{
    for (const FClosestRawFormat* Row = ClosestRawFormats; Row->Format != EDXGIFormat::UNKNOWN; ++Row)
    {
        if (Row->Format == Format)
        {
            return Row;
        }
    }
    return nullptr;
}

const char16_t* Orv::DDS::DXGIFormatGetName(EDXGIFormat Format)
{
    for (const FDXGIFormatName& Row : FormatNames)
    {
        if (Row.Format == Format)
        {
            return Row.Name;
        }
    }
    return u"UNKNOWN";
}

bool Orv::DDS::DXGIFormatIsSRGB(EDXGIFormat Format)
{
    const int32 Index = FindSRGBIndex(Format);
    return Index >= 0 && (Index & 1) != 0;
}

bool Orv::DDS::DXGIFormatHasLinearAndSRGBForm(EDXGIFormat Format)
{
    return FindSRGBIndex(Format) >= 0;
}

EDXGIFormat Orv::DDS::DXGIFormatRemoveSRGB(EDXGIFormat Format)
{
    const int32 Index = FindSRGBIndex(Format);
    return Index >= 0 ? SRGBPairs[Index & ~1] : Format;
}

EDXGIFormat Orv::DDS::DXGIFormatAddSRGB(EDXGIFormat Format)
{
    const int32 Index = FindSRGBIndex(Format);
    return Index >= 0 ? SRGBPairs[Index | 1] : Format;
}

ERawImageFormat::Type Orv::DDS::DXGIFormatGetClosestRawFormat(EDXGIFormat Format, bool* OutExact)
{
    const FClosestRawFormat* Row = Pixmill::Private::DDS::FindClosestRawFormat(Format);
    if (Row == nullptr)
    {
        return ERawImageFormat::Invalid;
    }
    if (OutExact != nullptr)
    {
        *OutExact = Row->bExact;
    }
    return Row->RawFormat;
}

EDXGIFormat Orv::DDS::DXGIFormatFromRawFormat(ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    const Pixmill::Private::FRawFormatFacts* Facts = Pixmill::Private::FindRawFormat(Format);
    if (Facts == nullptr)
    {
        return EDXGIFormat::UNKNOWN;
    }
    return GammaSpace == EGammaSpace::Linear ? Facts->DXGILinear : Facts->DXGIGamma;
}

int32 Orv::DDS::GetDDSHeaderMaximalSize()
{
    return static_cast<int32>(Pixmill::Private::DDS::DDSMaximalHeaderSize);
}

int32 Orv::DDS::GetDDSHeaderMinimalSize()
{
    return static_cast<int32>(Pixmill::Private::DDS::DDSMinimalHeaderSize);
}
