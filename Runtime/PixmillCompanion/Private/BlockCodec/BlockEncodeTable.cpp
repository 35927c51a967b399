// Every block-compressed DXGI format with the source the image driver converts to and its encoder. The
// _SRGB twins share their encoder: the error is taken on the stored bytes, so only the conversion to the
// source (sRGB-encoded BGRA8) differs.
#include "BlockEncodeTable.h"

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;

// The encoder is a template argument rather than a run-time one, so each instantiation is a plain
// function with the one signature FBlockEncodeFunction has. That lets a single table hold encoders
// that read different texel types.
template <typename TTexel, void (*Encoder)(const TTexel*, const FBlockEncodeOptions&, uint8*, uint32)>
void EncodeBytes(const uint8* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    // The cast converts nothing: the bytes must already be TTexel values, aligned for that type.
    // Each alias below therefore has to agree with the Source of the rows that use it, such as
    // FColor with BGRA8.
    Encoder(reinterpret_cast<const TTexel*>(Texels), Options, OutBlock, TexelMask);
}

constexpr FBlockEncodeFunction BC1 = EncodeBytes<FColor, EncodeBC1Block>;
constexpr FBlockEncodeFunction BC2 = EncodeBytes<FColor, EncodeBC2Block>;
constexpr FBlockEncodeFunction BC3 = EncodeBytes<FColor, EncodeBC3Block>;
constexpr FBlockEncodeFunction BC4U = EncodeBytes<uint8, EncodeBC4UnormBlock>;
constexpr FBlockEncodeFunction BC4S = EncodeBytes<float, EncodeBC4SnormBlock>;
constexpr FBlockEncodeFunction BC5U = EncodeBytes<FColor, EncodeBC5UnormBlock>;
constexpr FBlockEncodeFunction BC5S = EncodeBytes<FLinearColor, EncodeBC5SnormBlock>;
constexpr FBlockEncodeFunction BC7 = EncodeBytes<FColor, EncodeBC7Block>;

// EncodeBC6HBlock takes the signedness as an ordinary argument, which the table's signature has no
// room for. Fixing it as a template argument gives UF16 and SF16 a function each.
template <bool bSigned>
void EncodeBC6HBytes(const uint8* Texels, const FBlockEncodeOptions& Options, uint8* OutBlock, uint32 TexelMask)
{
    EncodeBC6HBlock(reinterpret_cast<const FFloat16Color*>(Texels), bSigned, Options, OutBlock, TexelMask);
}

constexpr auto G8 = ERawImageFormat::G8;
constexpr auto BGRA8 = ERawImageFormat::BGRA8;
// The signed BC4 and BC5 rows read floats, as an unsigned byte has no place for negative values.
constexpr auto R32F = ERawImageFormat::R32F;
constexpr auto RGBA16F = ERawImageFormat::RGBA16F;
constexpr auto RGBA32F = ERawImageFormat::RGBA32F;
constexpr auto Linear = EGammaSpace::Linear;
constexpr auto SRGB = EGammaSpace::sRGB;

// Format, source raw format, source gamma, bytes per block, encoder.
constexpr FEncodeRow GRows[] = {
    {EDXGIFormat::BC1_UNORM, BGRA8, Linear, 8, BC1},
    {EDXGIFormat::BC1_UNORM_SRGB, BGRA8, SRGB, 8, BC1},
    {EDXGIFormat::BC2_UNORM, BGRA8, Linear, 16, BC2},
    {EDXGIFormat::BC2_UNORM_SRGB, BGRA8, SRGB, 16, BC2},
    {EDXGIFormat::BC3_UNORM, BGRA8, Linear, 16, BC3},
    {EDXGIFormat::BC3_UNORM_SRGB, BGRA8, SRGB, 16, BC3},
    {EDXGIFormat::BC4_UNORM, G8, Linear, 8, BC4U},
    {EDXGIFormat::BC4_SNORM, R32F, Linear, 8, BC4S},
    {EDXGIFormat::BC5_UNORM, BGRA8, Linear, 16, BC5U},
    {EDXGIFormat::BC5_SNORM, RGBA32F, Linear, 16, BC5S},
    {EDXGIFormat::BC6H_UF16, RGBA16F, Linear, 16, EncodeBC6HBytes<false>},
    {EDXGIFormat::BC6H_SF16, RGBA16F, Linear, 16, EncodeBC6HBytes<true>},
    {EDXGIFormat::BC7_UNORM, BGRA8, Linear, 16, BC7},
    {EDXGIFormat::BC7_UNORM_SRGB, BGRA8, SRGB, 16, BC7},
};
} // namespace

// The result points into the constant table, so it stays valid for the life of the program and
// must not be freed.
const FEncodeRow* FindEncodeRow(EDXGIFormat Format)
{
    for (const FEncodeRow& Row : GRows)
    {
        if (Row.Format == Format)
        {
            return &Row;
        }
    }
    return nullptr;
}
} // namespace Pixmill::Companion
