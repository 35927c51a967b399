// Every DXGI format that holds colour, with the raw format it decodes to and how. Targets keep the stored
// values: 8-bit unsigned normalised data stays 8-bit (G8, BGRA8 with the format's gamma), 16-bit unsigned
// normalised data 16-bit (G16, RGBA16), halves stay halves (R16F, RGBA16F, also for BC6H, whose decoded
// texels are halves by definition, and for the small floats, which halves hold exactly); signed normalised
// and integer data become binary32 values (R32F for one channel, RGBA32F otherwise): signed normalised as
// the correctly rounded value of the code (-128 and -127 both -1.0), integers as their value (exact up to
// 2^24). Missing green and blue read 0, missing alpha 1 (255, 65535, 1.0).
#include "DDSDecodeTable.h"

#include "BlockTexels.h"

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;
using namespace PixelDecode;

using namespace StridedBlockDecode;
constexpr FBlockDecodeFunction BC4U = BC4Unorm;
constexpr FBlockDecodeFunction BC4S = BC4Snorm;
constexpr FBlockDecodeFunction BC5U = BC5Unorm;
constexpr FBlockDecodeFunction BC5S = BC5Snorm;
constexpr FBlockDecodeFunction BC6U = BC6HUnsigned;
constexpr FBlockDecodeFunction BC6S = BC6HSigned;

constexpr auto G8 = ERawImageFormat::G8;
constexpr auto BGRA8 = ERawImageFormat::BGRA8;
constexpr auto RGBA16 = ERawImageFormat::RGBA16;
constexpr auto RGBA16F = ERawImageFormat::RGBA16F;
constexpr auto RGBA32F = ERawImageFormat::RGBA32F;
constexpr auto G16 = ERawImageFormat::G16;
constexpr auto R16F = ERawImageFormat::R16F;
constexpr auto R32F = ERawImageFormat::R32F;
constexpr auto Linear = EGammaSpace::Linear;
constexpr auto SRGB = EGammaSpace::sRGB;

// Format, target, gamma, stored bytes (per block or per pixel), block decoder, run decoder, mapping.
constexpr FDecodeRow GRows[] = {
    {EDXGIFormat::R32G32B32A32_FLOAT, RGBA32F, Linear, 16, nullptr, Copy16, "copied"},
    {EDXGIFormat::R32G32B32A32_UINT, RGBA32F, Linear, 16, nullptr, IntegerToFloat<uint32, false, 4>, "integer values"},
    {EDXGIFormat::R32G32B32A32_SINT, RGBA32F, Linear, 16, nullptr, IntegerToFloat<int32, false, 4>, "integer values"},
    {EDXGIFormat::R32G32B32_FLOAT, RGBA32F, Linear, 12, nullptr, RGB32FToRGBA32F, "copied, alpha 1"},
    {EDXGIFormat::R32G32B32_UINT, RGBA32F, Linear, 12, nullptr, IntegerToFloat<uint32, false, 3>,
     "integer values, alpha 1"},
    {EDXGIFormat::R32G32B32_SINT, RGBA32F, Linear, 12, nullptr, IntegerToFloat<int32, false, 3>,
     "integer values, alpha 1"},
    {EDXGIFormat::R16G16B16A16_FLOAT, RGBA16F, Linear, 8, nullptr, Copy8, "copied"},
    {EDXGIFormat::R16G16B16A16_UNORM, RGBA16, Linear, 8, nullptr, Copy8, "copied"},
    {EDXGIFormat::R16G16B16A16_UINT, RGBA32F, Linear, 8, nullptr, IntegerToFloat<uint16, false, 4>, "integer values"},
    {EDXGIFormat::R16G16B16A16_SNORM, RGBA32F, Linear, 8, nullptr, IntegerToFloat<int16, true, 4>,
     "max(v, -32767) / 32767"},
    {EDXGIFormat::R16G16B16A16_SINT, RGBA32F, Linear, 8, nullptr, IntegerToFloat<int16, false, 4>, "integer values"},
    {EDXGIFormat::R32G32_FLOAT, RGBA32F, Linear, 8, nullptr, RG32FToRGBA32F, "copied to red and green"},
    {EDXGIFormat::R32G32_UINT, RGBA32F, Linear, 8, nullptr, IntegerToFloat<uint32, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R32G32_SINT, RGBA32F, Linear, 8, nullptr, IntegerToFloat<int32, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R10G10B10A2_UNORM, RGBA16, Linear, 4, nullptr, R10G10B10A2ToRGBA16,
     "round(65535 v / 1023), alpha a * 21845"},
    {EDXGIFormat::R10G10B10A2_UINT, RGBA32F, Linear, 4, nullptr, R10G10B10A2UintToRGBA32F, "integer values"},
    {EDXGIFormat::R11G11B10_FLOAT, RGBA16F, Linear, 4, nullptr, R11G11B10FToRGBA16F,
     "each small float as the equal half, alpha 1"},
    {EDXGIFormat::R8G8B8A8_UNORM, BGRA8, Linear, 4, nullptr, RGBA8ToBGRA8, "red and blue exchanged"},
    {EDXGIFormat::R8G8B8A8_UNORM_SRGB, BGRA8, SRGB, 4, nullptr, RGBA8ToBGRA8, "red and blue exchanged"},
    {EDXGIFormat::R8G8B8A8_UINT, RGBA32F, Linear, 4, nullptr, IntegerToFloat<uint8, false, 4>, "integer values"},
    {EDXGIFormat::R8G8B8A8_SNORM, RGBA32F, Linear, 4, nullptr, IntegerToFloat<int8, true, 4>, "max(v, -127) / 127"},
    {EDXGIFormat::R8G8B8A8_SINT, RGBA32F, Linear, 4, nullptr, IntegerToFloat<int8, false, 4>, "integer values"},
    {EDXGIFormat::R16G16_FLOAT, RGBA16F, Linear, 4, nullptr, RG16FToRGBA16F, "copied to red and green"},
    {EDXGIFormat::R16G16_UNORM, RGBA16, Linear, 4, nullptr, RG16ToRGBA16, "copied to red and green"},
    {EDXGIFormat::R16G16_UINT, RGBA32F, Linear, 4, nullptr, IntegerToFloat<uint16, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R16G16_SNORM, RGBA32F, Linear, 4, nullptr, IntegerToFloat<int16, true, 2>,
     "max(v, -32767) / 32767 in red and green"},
    {EDXGIFormat::R16G16_SINT, RGBA32F, Linear, 4, nullptr, IntegerToFloat<int16, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R32_FLOAT, R32F, Linear, 4, nullptr, Copy4, "copied"},
    {EDXGIFormat::R32_UINT, R32F, Linear, 4, nullptr, IntegerToFloat<uint32, false, 1>, "integer value"},
    {EDXGIFormat::R32_SINT, R32F, Linear, 4, nullptr, IntegerToFloat<int32, false, 1>, "integer value"},
    {EDXGIFormat::R8G8_UNORM, BGRA8, Linear, 2, nullptr, RG8ToBGRA8, "red and green, blue 0, alpha 255"},
    {EDXGIFormat::R8G8_UINT, RGBA32F, Linear, 2, nullptr, IntegerToFloat<uint8, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R8G8_SNORM, RGBA32F, Linear, 2, nullptr, IntegerToFloat<int8, true, 2>,
     "max(v, -127) / 127 in red and green"},
    {EDXGIFormat::R8G8_SINT, RGBA32F, Linear, 2, nullptr, IntegerToFloat<int8, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R16_FLOAT, R16F, Linear, 2, nullptr, Copy2, "copied"},
    {EDXGIFormat::R16_UNORM, G16, Linear, 2, nullptr, Copy2, "copied"},
    {EDXGIFormat::R16_UINT, R32F, Linear, 2, nullptr, IntegerToFloat<uint16, false, 1>, "integer value"},
    {EDXGIFormat::R16_SNORM, R32F, Linear, 2, nullptr, IntegerToFloat<int16, true, 1>, "max(v, -32767) / 32767"},
    {EDXGIFormat::R16_SINT, R32F, Linear, 2, nullptr, IntegerToFloat<int16, false, 1>, "integer value"},
    {EDXGIFormat::R8_UNORM, G8, Linear, 1, nullptr, Copy1, "copied"},
    {EDXGIFormat::R8_UINT, R32F, Linear, 1, nullptr, IntegerToFloat<uint8, false, 1>, "integer value"},
    {EDXGIFormat::R8_SNORM, R32F, Linear, 1, nullptr, IntegerToFloat<int8, true, 1>, "max(v, -127) / 127"},
    {EDXGIFormat::R8_SINT, R32F, Linear, 1, nullptr, IntegerToFloat<int8, false, 1>, "integer value"},
    {EDXGIFormat::A8_UNORM, BGRA8, Linear, 1, nullptr, A8ToBGRA8, "alpha, black colour"},
    {EDXGIFormat::R9G9B9E5_SHAREDEXP, RGBA16F, Linear, 4, nullptr, R9G9B9E5ToRGBA16F,
     "m 2^(e - 24) as the equal half, alpha 1"},
    {EDXGIFormat::BC1_UNORM, BGRA8, Linear, 8, BC1, nullptr, "BC1 palette, real-valued interpolation rounded once"},
    {EDXGIFormat::BC1_UNORM_SRGB, BGRA8, SRGB, 8, BC1, nullptr, "BC1 palette, real-valued interpolation rounded once"},
    {EDXGIFormat::BC2_UNORM, BGRA8, Linear, 16, BC2, nullptr, "4-bit alpha times 17, four-colour BC1 palette"},
    {EDXGIFormat::BC2_UNORM_SRGB, BGRA8, SRGB, 16, BC2, nullptr, "4-bit alpha times 17, four-colour BC1 palette"},
    {EDXGIFormat::BC3_UNORM, BGRA8, Linear, 16, BC3, nullptr, "BC4 alpha, four-colour BC1 palette"},
    {EDXGIFormat::BC3_UNORM_SRGB, BGRA8, SRGB, 16, BC3, nullptr, "BC4 alpha, four-colour BC1 palette"},
    {EDXGIFormat::BC4_UNORM, G8, Linear, 8, BC4U, nullptr, "BC4 palette rounded to the nearest integer"},
    {EDXGIFormat::BC4_SNORM, R32F, Linear, 8, BC4S, nullptr, "signed BC4 palette, exact value rounded to binary32"},
    {EDXGIFormat::BC5_UNORM, BGRA8, Linear, 16, BC5U, nullptr, "two BC4 palettes in red and green, blue 0"},
    {EDXGIFormat::BC5_SNORM, RGBA32F, Linear, 16, BC5S, nullptr, "two signed BC4 palettes in red and green, blue 0"},
    {EDXGIFormat::B5G6R5_UNORM, BGRA8, Linear, 2, nullptr, B5G6R5ToBGRA8, "bit replication, alpha 255"},
    {EDXGIFormat::B5G5R5A1_UNORM, BGRA8, Linear, 2, nullptr, B5G5R5A1ToBGRA8, "bit replication"},
    {EDXGIFormat::B8G8R8A8_UNORM, BGRA8, Linear, 4, nullptr, Copy4, "copied"},
    {EDXGIFormat::B8G8R8X8_UNORM, BGRA8, Linear, 4, nullptr, BGRX8ToBGRA8, "copied, alpha 255"},
    {EDXGIFormat::R10G10B10_XR_BIAS_A2_UNORM, RGBA32F, Linear, 4, nullptr, R10G10B10XrBiasA2ToRGBA32F,
     "(v - 384) / 510, alpha a / 3"},
    {EDXGIFormat::B8G8R8A8_UNORM_SRGB, BGRA8, SRGB, 4, nullptr, Copy4, "copied"},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, BGRA8, SRGB, 4, nullptr, BGRX8ToBGRA8, "copied, alpha 255"},
    {EDXGIFormat::BC6H_UF16, RGBA16F, Linear, 16, BC6U, nullptr, "BPTC float, unsigned, as specified"},
    {EDXGIFormat::BC6H_SF16, RGBA16F, Linear, 16, BC6S, nullptr, "BPTC float, signed, as specified"},
    {EDXGIFormat::BC7_UNORM, BGRA8, Linear, 16, BC7, nullptr, "BPTC, as specified"},
    {EDXGIFormat::BC7_UNORM_SRGB, BGRA8, SRGB, 16, BC7, nullptr, "BPTC, as specified"},
    {EDXGIFormat::B4G4R4A4_UNORM, BGRA8, Linear, 2, nullptr, B4G4R4A4ToBGRA8, "v * 17"},
    {EDXGIFormat::B8G8R8, BGRA8, Linear, 3, nullptr, BGR8ToBGRA8, "alpha 255"},
    {EDXGIFormat::R8G8B8, BGRA8, Linear, 3, nullptr, RGB8ToBGRA8, "red and blue exchanged, alpha 255"},
    {EDXGIFormat::R8G8B8X8, BGRA8, Linear, 4, nullptr, RGBX8ToBGRA8, "red and blue exchanged, alpha 255"},
};

bool IsOneOf(EDXGIFormat Format, std::initializer_list<uint32> Codes)
{
    for (uint32 Code : Codes)
    {
        if (static_cast<uint32>(Format) == Code)
        {
            return true;
        }
    }
    return false;
}
} // namespace

const FDecodeRow* FindDecodeRow(EDXGIFormat Format)
{
    for (const FDecodeRow& Row : GRows)
    {
        if (Row.Format == Format)
        {
            return &Row;
        }
    }
    return nullptr;
}

const char* DescribeUndecodedFormat(EDXGIFormat Format)
{
    if (IsOneOf(Format, {20, 21, 22, 40, 44, 45, 46, 47, 55}))
    {
        return "holds depth and stencil values, not colour";
    }
    if (IsOneOf(Format, {1, 5, 9, 15, 19, 23, 27, 33, 39, 48, 53, 60, 70, 73, 76, 79, 82, 90, 92, 94, 97}))
    {
        return "is typeless: it does not say how its bits are to be read";
    }
    if (IsOneOf(Format, {68, 69, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 130, 131, 132}))
    {
        return "is a video (YUV) format";
    }
    if (IsOneOf(Format, {111, 112, 113, 114}))
    {
        return "holds palette indices, and DDS files carry no palette";
    }
    if (IsOneOf(Format, {66}))
    {
        return "holds one bit per pixel, which DDS files cannot store";
    }
    return "is not a format pixmill knows";
}
} // namespace Pixmill::Companion
