// Every DXGI format that holds colour, with the raw format it decodes to and how. Targets keep the stored
// values: 8-bit unsigned normalised data stays 8-bit (G8, BGRA8 with the format's gamma), 16-bit unsigned
// normalised data 16-bit (G16, RGBA16), halves stay halves (R16F, RGBA16F, also for BC6H, whose decoded
// texels are halves by definition, and for the small floats, which halves hold exactly); signed normalised
// and integer data become binary32 values (R32F for one channel, RGBA32F otherwise): signed normalised as
// the correctly rounded value of the code (-128 and -127 both -1.0), integers as their value (exact up to
// 2^24). Missing green and blue read 0, missing alpha 1 (255, 65535, 1.0).
#include "DDSDecodeTable.h"

#include "BlockTexels.h"
#include "DXGIFormatTable.h"

#include <iterator>

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;
namespace DDS = Pixmill::Private::DDS;
using DDS::EDXGIFormatClass;
using namespace PixelDecode;

using namespace StridedBlockDecode;
// Short names for the table below. BC1, BC2, BC3 and BC7 need none, as the using directive brings
// them in under the names the rows use.
constexpr FBlockDecodeFunction BC4U = BC4Unorm;
constexpr FBlockDecodeFunction BC4S = BC4Snorm;
constexpr FBlockDecodeFunction BC5U = BC5Unorm;
constexpr FBlockDecodeFunction BC5S = BC5Snorm;
constexpr FBlockDecodeFunction BC6U = BC6HUnsigned;
constexpr FBlockDecodeFunction BC6S = BC6HSigned;

// Holds the two one-channel 8-bit formats, R8_UNORM and BC4_UNORM. A8_UNORM goes to BGRA8 instead,
// so that its value stays alpha rather than turning into grey.
constexpr auto G8 = ERawImageFormat::G8;
// Blue comes first in memory. That is why the B8G8R8A8 rows are plain copies while the R8G8B8A8
// rows exchange red and blue. Narrower channels are widened to the full range: a 4-bit 15 times 17
// is 255.
constexpr auto BGRA8 = ERawImageFormat::BGRA8;
// Ten-bit channels come here because 8 bits would lose some of their steps. By the row's mapping
// 1023 becomes 65535 and 512 becomes 32800, while the 2-bit alpha 3 becomes 3 * 21845 = 65535.
constexpr auto RGBA16 = ERawImageFormat::RGBA16;
// Halves have enough range for the shared-exponent format too: by m 2^(e - 24) its largest value
// is 511 * 2^7 = 65408, below the largest half of 65504, and its smallest nonzero value, 2^-24, is
// the smallest subnormal half.
constexpr auto RGBA16F = ERawImageFormat::RGBA16F;
// Also takes the XR_BIAS format, whose values leave the range 0 to 1: by (v - 384) / 510, code 384
// is 0, 894 is 1.0 and 1023 is about 1.25, while 0 is about -0.75. For the 32-bit integer formats
// binary32 is the limit: 16777217 has no exact float and rounds to 16777216.
constexpr auto RGBA32F = ERawImageFormat::RGBA32F;
constexpr auto G16 = ERawImageFormat::G16;
// R16_FLOAT and R16_UNORM share the same two-byte copy. Only the target, R16F here and G16 above,
// tells a reader of the image how to take the bits.
constexpr auto R16F = ERawImageFormat::R16F;
constexpr auto R32F = ERawImageFormat::R32F;
constexpr auto Linear = EGammaSpace::Linear;
// The gamma is a label on the image, not a conversion: an _SRGB row uses the same decoder as its
// linear twin, and the bytes stay sRGB-encoded.
constexpr auto SRGB = EGammaSpace::sRGB;

// Format, target, gamma, block decoder (4x4 blocks), run decoder (pixels), mapping.
constexpr FDecodeRow GRows[] = {
    {EDXGIFormat::R32G32B32A32_FLOAT, RGBA32F, Linear, nullptr, Copy16, "copied"},
    {EDXGIFormat::R32G32B32A32_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint32, false, 4>, "integer values"},
    {EDXGIFormat::R32G32B32A32_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int32, false, 4>, "integer values"},
    {EDXGIFormat::R32G32B32_FLOAT, RGBA32F, Linear, nullptr, RGB32FToRGBA32F, "copied, alpha 1"},
    {EDXGIFormat::R32G32B32_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint32, false, 3>,
     "integer values, alpha 1"},
    {EDXGIFormat::R32G32B32_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int32, false, 3>, "integer values, alpha 1"},
    {EDXGIFormat::R16G16B16A16_FLOAT, RGBA16F, Linear, nullptr, Copy8, "copied"},
    {EDXGIFormat::R16G16B16A16_UNORM, RGBA16, Linear, nullptr, Copy8, "copied"},
    {EDXGIFormat::R16G16B16A16_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint16, false, 4>, "integer values"},
    {EDXGIFormat::R16G16B16A16_SNORM, RGBA32F, Linear, nullptr, IntegerToFloat<int16, true, 4>,
     "max(v, -32767) / 32767"},
    {EDXGIFormat::R16G16B16A16_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int16, false, 4>, "integer values"},
    {EDXGIFormat::R32G32_FLOAT, RGBA32F, Linear, nullptr, RG32FToRGBA32F, "copied to red and green"},
    {EDXGIFormat::R32G32_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint32, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R32G32_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int32, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R10G10B10A2_UNORM, RGBA16, Linear, nullptr, R10G10B10A2ToRGBA16,
     "round(65535 v / 1023), alpha a * 21845"},
    {EDXGIFormat::R10G10B10A2_UINT, RGBA32F, Linear, nullptr, R10G10B10A2UintToRGBA32F, "integer values"},
    {EDXGIFormat::R11G11B10_FLOAT, RGBA16F, Linear, nullptr, R11G11B10FToRGBA16F,
     "each small float as the equal half, alpha 1"},
    {EDXGIFormat::R8G8B8A8_UNORM, BGRA8, Linear, nullptr, RGBA8ToBGRA8, "red and blue exchanged"},
    {EDXGIFormat::R8G8B8A8_UNORM_SRGB, BGRA8, SRGB, nullptr, RGBA8ToBGRA8, "red and blue exchanged"},
    {EDXGIFormat::R8G8B8A8_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint8, false, 4>, "integer values"},
    {EDXGIFormat::R8G8B8A8_SNORM, RGBA32F, Linear, nullptr, IntegerToFloat<int8, true, 4>, "max(v, -127) / 127"},
    {EDXGIFormat::R8G8B8A8_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int8, false, 4>, "integer values"},
    {EDXGIFormat::R16G16_FLOAT, RGBA16F, Linear, nullptr, RG16FToRGBA16F, "copied to red and green"},
    {EDXGIFormat::R16G16_UNORM, RGBA16, Linear, nullptr, RG16ToRGBA16, "copied to red and green"},
    {EDXGIFormat::R16G16_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint16, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R16G16_SNORM, RGBA32F, Linear, nullptr, IntegerToFloat<int16, true, 2>,
     "max(v, -32767) / 32767 in red and green"},
    {EDXGIFormat::R16G16_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int16, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R32_FLOAT, R32F, Linear, nullptr, Copy4, "copied"},
    {EDXGIFormat::R32_UINT, R32F, Linear, nullptr, IntegerToFloat<uint32, false, 1>, "integer value"},
    {EDXGIFormat::R32_SINT, R32F, Linear, nullptr, IntegerToFloat<int32, false, 1>, "integer value"},
    {EDXGIFormat::R8G8_UNORM, BGRA8, Linear, nullptr, RG8ToBGRA8, "red and green, blue 0, alpha 255"},
    {EDXGIFormat::R8G8_UINT, RGBA32F, Linear, nullptr, IntegerToFloat<uint8, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R8G8_SNORM, RGBA32F, Linear, nullptr, IntegerToFloat<int8, true, 2>,
     "max(v, -127) / 127 in red and green"},
    {EDXGIFormat::R8G8_SINT, RGBA32F, Linear, nullptr, IntegerToFloat<int8, false, 2>,
     "integer values in red and green"},
    {EDXGIFormat::R16_FLOAT, R16F, Linear, nullptr, Copy2, "copied"},
    {EDXGIFormat::R16_UNORM, G16, Linear, nullptr, Copy2, "copied"},
    {EDXGIFormat::R16_UINT, R32F, Linear, nullptr, IntegerToFloat<uint16, false, 1>, "integer value"},
    {EDXGIFormat::R16_SNORM, R32F, Linear, nullptr, IntegerToFloat<int16, true, 1>, "max(v, -32767) / 32767"},
    {EDXGIFormat::R16_SINT, R32F, Linear, nullptr, IntegerToFloat<int16, false, 1>, "integer value"},
    {EDXGIFormat::R8_UNORM, G8, Linear, nullptr, Copy1, "copied"},
    {EDXGIFormat::R8_UINT, R32F, Linear, nullptr, IntegerToFloat<uint8, false, 1>, "integer value"},
    {EDXGIFormat::R8_SNORM, R32F, Linear, nullptr, IntegerToFloat<int8, true, 1>, "max(v, -127) / 127"},
    {EDXGIFormat::R8_SINT, R32F, Linear, nullptr, IntegerToFloat<int8, false, 1>, "integer value"},
    {EDXGIFormat::A8_UNORM, BGRA8, Linear, nullptr, A8ToBGRA8, "alpha, black colour"},
    {EDXGIFormat::R9G9B9E5_SHAREDEXP, RGBA16F, Linear, nullptr, R9G9B9E5ToRGBA16F,
     "m 2^(e - 24) as the equal half, alpha 1"},
    {EDXGIFormat::BC1_UNORM, BGRA8, Linear, BC1, nullptr, "BC1 palette, real-valued interpolation rounded once"},
    {EDXGIFormat::BC1_UNORM_SRGB, BGRA8, SRGB, BC1, nullptr, "BC1 palette, real-valued interpolation rounded once"},
    {EDXGIFormat::BC2_UNORM, BGRA8, Linear, BC2, nullptr, "4-bit alpha times 17, four-colour BC1 palette"},
    {EDXGIFormat::BC2_UNORM_SRGB, BGRA8, SRGB, BC2, nullptr, "4-bit alpha times 17, four-colour BC1 palette"},
    {EDXGIFormat::BC3_UNORM, BGRA8, Linear, BC3, nullptr, "BC4 alpha, four-colour BC1 palette"},
    {EDXGIFormat::BC3_UNORM_SRGB, BGRA8, SRGB, BC3, nullptr, "BC4 alpha, four-colour BC1 palette"},
    {EDXGIFormat::BC4_UNORM, G8, Linear, BC4U, nullptr, "BC4 palette rounded to the nearest integer"},
    {EDXGIFormat::BC4_SNORM, R32F, Linear, BC4S, nullptr, "signed BC4 palette, exact value rounded to binary32"},
    {EDXGIFormat::BC5_UNORM, BGRA8, Linear, BC5U, nullptr, "two BC4 palettes in red and green, blue 0"},
    {EDXGIFormat::BC5_SNORM, RGBA32F, Linear, BC5S, nullptr, "two signed BC4 palettes in red and green, blue 0"},
    {EDXGIFormat::B5G6R5_UNORM, BGRA8, Linear, nullptr, B5G6R5ToBGRA8, "bit replication, alpha 255"},
    {EDXGIFormat::B5G5R5A1_UNORM, BGRA8, Linear, nullptr, B5G5R5A1ToBGRA8, "bit replication"},
    {EDXGIFormat::B8G8R8A8_UNORM, BGRA8, Linear, nullptr, Copy4, "copied"},
    {EDXGIFormat::B8G8R8X8_UNORM, BGRA8, Linear, nullptr, BGRX8ToBGRA8, "copied, alpha 255"},
    {EDXGIFormat::R10G10B10_XR_BIAS_A2_UNORM, RGBA32F, Linear, nullptr, R10G10B10XrBiasA2ToRGBA32F,
     "(v - 384) / 510, alpha a / 3"},
    {EDXGIFormat::B8G8R8A8_UNORM_SRGB, BGRA8, SRGB, nullptr, Copy4, "copied"},
    {EDXGIFormat::B8G8R8X8_UNORM_SRGB, BGRA8, SRGB, nullptr, BGRX8ToBGRA8, "copied, alpha 255"},
    {EDXGIFormat::BC6H_UF16, RGBA16F, Linear, BC6U, nullptr, "BPTC float, unsigned, as specified"},
    {EDXGIFormat::BC6H_SF16, RGBA16F, Linear, BC6S, nullptr, "BPTC float, signed, as specified"},
    {EDXGIFormat::BC7_UNORM, BGRA8, Linear, BC7, nullptr, "BPTC, as specified"},
    {EDXGIFormat::BC7_UNORM_SRGB, BGRA8, SRGB, BC7, nullptr, "BPTC, as specified"},
    {EDXGIFormat::B4G4R4A4_UNORM, BGRA8, Linear, nullptr, B4G4R4A4ToBGRA8, "v * 17"},
    {EDXGIFormat::B8G8R8, BGRA8, Linear, nullptr, BGR8ToBGRA8, "alpha 255"},
    {EDXGIFormat::R8G8B8, BGRA8, Linear, nullptr, RGB8ToBGRA8, "red and blue exchanged, alpha 255"},
    {EDXGIFormat::R8G8B8X8, BGRA8, Linear, nullptr, RGBX8ToBGRA8, "red and blue exchanged, alpha 255"},
};

// Block decoders take 4x4 blocks, run decoders single pixels, of the format's layout; the rows are
// exactly the formats that hold colour.
constexpr bool RowsMatchTheFormatTable()
{
    int32 NumColour = 0;
    for (const DDS::FDXGIFormatFacts& Facts : DDS::DXGIFormatRows::Rows)
    {
        NumColour += Facts.Class == EDXGIFormatClass::Colour ? 1 : 0;
    }
    // Catches a colour format that is added to the format table without a row here. The loop below
    // looks only at rows that exist and would not notice it.
    if (NumColour != static_cast<int32>(std::size(GRows)))
    {
        return false;
    }
    for (const FDecodeRow& Row : GRows)
    {
        const DDS::FDXGIFormatFacts* Facts = DDS::FindDXGIFormat(Row.Format);
        // The format table describes an uncompressed format as blocks of 1x1, so one comparison
        // serves both kinds of row.
        const uint32 BlockSize = Row.Block != nullptr ? 4 : 1;
        // Facts is tested first, as the later conditions read through it. The two null tests are
        // equal when a row has both decoders or neither, and both cases are refused:
        // DecodeDDSPixels chooses its path by Block alone, so a row with neither would end in a
        // call through a null Pixels.
        if (Facts == nullptr || Facts->Class != EDXGIFormatClass::Colour ||
            (Row.Block != nullptr) == (Row.Pixels != nullptr) || Facts->BlockWidth != BlockSize ||
            Facts->BlockHeight != BlockSize)
        {
            return false;
        }
    }
    return true;
}
// Checked while compiling, so a wrong row stops the build instead of failing on the first file of
// that format. GetStoredBytes relies on it.
static_assert(RowsMatchTheFormatTable());
} // namespace

// Null is how callers learn that a format cannot be decoded; they can then ask
// DescribeUndecodedFormat why. A row that is found lives in the constant table, so its address
// stays valid for the life of the program and the jobs can share it freely.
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

// The size of the unit a row's decoder reads: a 4x4 block for a block decoder, a single pixel for
// a run decoder. BC1 gives 8 bytes for 16 texels, R32G32B32A32_FLOAT 16 bytes for one.
int64 GetStoredBytes(const FDecodeRow& Row)
{
    // Not tested for null, so Row has to come from this table, where the assertion above has shown
    // that each format is known.
    return DDS::FindDXGIFormat(Row.Format)->BytesPerBlock;
}

// Returns the middle of a sentence: GetDDSDecodeTarget puts "format" and the label in front and ";
// it cannot be decoded into an image" behind. A new text should therefore start with a verb and
// end without a full stop. The strings are literals, so nobody has to free them.
const char* DescribeUndecodedFormat(EDXGIFormat Format)
{
    const DDS::FDXGIFormatFacts* Facts = DDS::FindDXGIFormat(Format);
    // A code missing from the format table is treated as class None, so a number read from a
    // damaged file still gets an answer.
    switch (Facts != nullptr ? Facts->Class : EDXGIFormatClass::None)
    {
    case EDXGIFormatClass::DepthStencil:
        return "holds depth and stencil values, not colour";
    case EDXGIFormatClass::Typeless:
        // The same bits could be floats, integers or normalised values, so any choice of target
        // would be a guess.
        return "is typeless: it does not say how its bits are to be read";
    case EDXGIFormatClass::Video:
        return "is a video (YUV) format";
    case EDXGIFormatClass::Palette:
        return "holds palette indices, and DDS files carry no palette";
    case EDXGIFormatClass::OneBit:
        return "holds one bit per pixel, which DDS files cannot store";
    case EDXGIFormatClass::None:
    // A colour format has a row, so GetDDSDecodeTarget does not get as far as asking about one.
    // The case is listed so that the switch names the class, and it shares the general answer
    // below.
    case EDXGIFormatClass::Colour:
        break;
    }
    // Reached by leaving the switch rather than from a default label, which lets a compiler warn
    // when a new class has no case.
    return "is not a format pixmill knows";
}
} // namespace Pixmill::Companion
