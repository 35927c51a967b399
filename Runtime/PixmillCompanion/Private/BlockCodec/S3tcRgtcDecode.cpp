// BC1, BC2, BC3 (S3TC) and BC4, BC5 (RGTC) blocks: palettes from two endpoints, texels by index.
#include "BlockDecode.h"
#include "BlockDecodeForms.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Pixmill::Companion
{
namespace
{
uint32 Load16(const uint8* Bytes)
{
    return static_cast<uint32>(Bytes[0]) | static_cast<uint32>(Bytes[1]) << 8;
}

uint32 Load32(const uint8* Bytes)
{
    uint32 Value;
    std::memcpy(&Value, Bytes, 4);
    return Value;
}

uint64 Load64(const uint8* Bytes)
{
    uint64 Value;
    std::memcpy(&Value, Bytes, 8);
    return Value;
}

uint64 Load48(const uint8* Bytes)
{
    uint64 Value = 0;
    for (int32 Index = 5; Index >= 0; --Index)
    {
        Value = Value << 8 | Bytes[Index];
    }
    return Value;
}

// round(255 * Numerator / Denominator), half up, for a channel of Bits bits: the real-valued blend of
// endpoint values v / (2^Bits - 1) with weights summing to Weights, scaled to 8 bits and rounded once.
// Exact in integers: 255 * Numerator / ((2^Bits - 1) * Weights). Ties occur only for the (c0 + c1) / 2
// entry and round up.
constexpr uint8 BlendTo8(uint32 Numerator, uint32 Bits, uint32 Weights)
{
    const uint32 Denominator = ((1u << Bits) - 1) * Weights;
    return static_cast<uint8>((2 * 255 * Numerator + Denominator) / (2 * Denominator));
}

// BlendTo8 for every numerator of a channel width and weight sum, looked up instead of divided.
template <uint32 Bits, uint32 Weights>
struct TBlendTable
{
    uint8 Values[((1u << Bits) - 1) * Weights + 1] = {};

    constexpr TBlendTable()
    {
        for (uint32 Numerator = 0; Numerator < sizeof(Values); ++Numerator)
        {
            Values[Numerator] = BlendTo8(Numerator, Bits, Weights);
        }
    }
};

constexpr TBlendTable<5, 1> GEndpoint5;
constexpr TBlendTable<6, 1> GEndpoint6;
constexpr TBlendTable<5, 3> GThird5;
constexpr TBlendTable<6, 3> GThird6;
constexpr TBlendTable<5, 2> GHalf5;
constexpr TBlendTable<6, 2> GHalf6;

// An FColor's bytes (B, G, R, A in memory) as one little-endian word.
constexpr uint32 PackColor(uint32 R, uint32 G, uint32 B, uint32 A)
{
    return B | G << 8 | R << 16 | A << 24;
}

// The four palette entries of a BC1 colour block as FColor words, alpha included.
void MakeColorPalette(const uint8* Block, bool bAllowThreeColor, uint32* OutPalette)
{
    const uint32 C0 = Load16(Block);
    const uint32 C1 = Load16(Block + 2);
    const uint32 R0 = C0 >> 11, G0 = (C0 >> 5) & 63, B0 = C0 & 31;
    const uint32 R1 = C1 >> 11, G1 = (C1 >> 5) & 63, B1 = C1 & 31;
    OutPalette[0] = PackColor(GEndpoint5.Values[R0], GEndpoint6.Values[G0], GEndpoint5.Values[B0], 255);
    OutPalette[1] = PackColor(GEndpoint5.Values[R1], GEndpoint6.Values[G1], GEndpoint5.Values[B1], 255);
    if (C0 > C1 || !bAllowThreeColor)
    {
        OutPalette[2] =
            PackColor(GThird5.Values[2 * R0 + R1], GThird6.Values[2 * G0 + G1], GThird5.Values[2 * B0 + B1], 255);
        OutPalette[3] =
            PackColor(GThird5.Values[R0 + 2 * R1], GThird6.Values[G0 + 2 * G1], GThird5.Values[B0 + 2 * B1], 255);
    }
    else
    {
        OutPalette[2] = PackColor(GHalf5.Values[R0 + R1], GHalf6.Values[G0 + G1], GHalf5.Values[B0 + B1], 255);
        OutPalette[3] = 0;
    }
}

// The colour block's texels with alpha taken from AlphaOf(texel) when given.
template <typename TAlpha>
void DecodeColorBlock(const uint8* Block, bool bAllowThreeColor, uint8* Out, int64 RowStride, TAlpha AlphaOf)
{
    uint32 Palette[4];
    MakeColorPalette(Block, bAllowThreeColor, Palette);
    const uint32 Indices = Load32(Block + 4);
    const TBlockTexels<uint32> OutWords{Out, RowStride};
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        const uint32 Color = Palette[(Indices >> (2 * Texel)) & 3];
        if constexpr (std::is_same_v<TAlpha, std::nullptr_t>)
        {
            OutWords[Texel] = Color;
        }
        else
        {
            OutWords[Texel] = (Color & 0x00FFFFFFu) | uint32{AlphaOf(Texel)} << 24;
        }
    }
}

// The eight values of an unsigned BC4 block: ((n - k) r0 + k r1) / n rounded to the nearest integer
// (n = 7 or 5, so no ties occur): floor((x + 3) / 7) and floor((x + 2) / 5).
void MakeUnormPalette(const uint8* Block, uint8* OutPalette)
{
    const uint32 R0 = Block[0];
    const uint32 R1 = Block[1];
    // Both palettes are computed and one kept without a branch: the choice is as unpredictable as the
    // data.
    const bool bEight = R0 > R1;
    OutPalette[0] = static_cast<uint8>(R0);
    OutPalette[1] = static_cast<uint8>(R1);
    for (uint32 K = 1; K <= 6; ++K)
    {
        const uint32 Eight = ((7 - K) * R0 + K * R1 + 3) / 7;
        const uint32 Six = K <= 4 ? ((5 - K) * R0 + K * R1 + 2) / 5 : (K == 5 ? 0 : 255);
        OutPalette[K + 1] = static_cast<uint8>(bEight ? Eight : Six);
    }
}

// The eight values of a signed BC4 block. Stored bytes are two's complement; -128 counts as -127. The
// numerator in 127ths is an exact integer, so one binary32 division gives the correctly rounded value.
void MakeSnormPalette(const uint8* Block, float* OutPalette)
{
    const int32 Stored0 = static_cast<int8>(Block[0]);
    const int32 Stored1 = static_cast<int8>(Block[1]);
    const int32 R0 = Stored0 < -127 ? -127 : Stored0;
    const int32 R1 = Stored1 < -127 ? -127 : Stored1;
    OutPalette[0] = static_cast<float>(R0) / 127.0f;
    OutPalette[1] = static_cast<float>(R1) / 127.0f;
    if (Stored0 > Stored1)
    {
        for (int32 K = 1; K <= 6; ++K)
        {
            OutPalette[K + 1] = static_cast<float>((7 - K) * R0 + K * R1) / (7.0f * 127.0f);
        }
    }
    else
    {
        for (int32 K = 1; K <= 4; ++K)
        {
            OutPalette[K + 1] = static_cast<float>((5 - K) * R0 + K * R1) / (5.0f * 127.0f);
        }
        OutPalette[6] = -1.0f;
        OutPalette[7] = 1.0f;
    }
}
} // namespace

namespace StridedBlockDecode
{
void BC1(const uint8* Block, uint8* Out, int64 RowStride)
{
    DecodeColorBlock(Block, true, Out, RowStride, nullptr);
}

void BC2(const uint8* Block, uint8* Out, int64 RowStride)
{
    const uint64 Alphas = Load64(Block);
    DecodeColorBlock(Block + 8, false, Out, RowStride,
                     [Alphas](int32 Texel) { return static_cast<uint8>(((Alphas >> (4 * Texel)) & 15) * 17); });
}

void BC3(const uint8* Block, uint8* Out, int64 RowStride)
{
    uint8 Palette[8];
    MakeUnormPalette(Block, Palette);
    const uint64 Indices = Load48(Block + 2);
    DecodeColorBlock(Block + 8, false, Out, RowStride,
                     [&Palette, Indices](int32 Texel) { return Palette[(Indices >> (3 * Texel)) & 7]; });
}

void BC4Unorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    const TBlockTexels<uint8> OutTexels{Out, RowStride};
    uint8 Palette[8];
    MakeUnormPalette(Block, Palette);
    const uint64 Indices = Load48(Block + 2);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        OutTexels[Texel] = Palette[(Indices >> (3 * Texel)) & 7];
    }
}

void BC4Snorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    const TBlockTexels<float> OutTexels{Out, RowStride};
    float Palette[8];
    MakeSnormPalette(Block, Palette);
    const uint64 Indices = Load48(Block + 2);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        OutTexels[Texel] = Palette[(Indices >> (3 * Texel)) & 7];
    }
}

void BC5Unorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    const TBlockTexels<uint32> OutWords{Out, RowStride};
    uint8 Red[8];
    uint8 Green[8];
    MakeUnormPalette(Block, Red);
    MakeUnormPalette(Block + 8, Green);
    uint32 RedWords[8];
    uint32 GreenWords[8];
    for (int32 Entry = 0; Entry < 8; ++Entry)
    {
        RedWords[Entry] = PackColor(Red[Entry], 0, 0, 255);
        GreenWords[Entry] = PackColor(0, Green[Entry], 0, 0);
    }
    const uint64 RedIndices = Load48(Block + 2);
    const uint64 GreenIndices = Load48(Block + 10);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        OutWords[Texel] = RedWords[(RedIndices >> (3 * Texel)) & 7] | GreenWords[(GreenIndices >> (3 * Texel)) & 7];
    }
}

void BC5Snorm(const uint8* Block, uint8* Out, int64 RowStride)
{
    const TBlockTexels<FLinearColor> OutTexels{Out, RowStride};
    float Red[8];
    float Green[8];
    MakeSnormPalette(Block, Red);
    MakeSnormPalette(Block + 8, Green);
    const uint64 RedIndices = Load48(Block + 2);
    const uint64 GreenIndices = Load48(Block + 10);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        OutTexels[Texel] =
            FLinearColor(Red[(RedIndices >> (3 * Texel)) & 7], Green[(GreenIndices >> (3 * Texel)) & 7], 0.0f, 1.0f);
    }
}
} // namespace StridedBlockDecode

void DecodeBC1Block(const uint8* Block, FColor* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC1, Orv::Core::GetSimdForm())(Block, reinterpret_cast<uint8*>(OutTexels),
                                                                             4 * sizeof(FColor));
}

void DecodeBC2Block(const uint8* Block, FColor* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC2, Orv::Core::GetSimdForm())(Block, reinterpret_cast<uint8*>(OutTexels),
                                                                             4 * sizeof(FColor));
}

void DecodeBC3Block(const uint8* Block, FColor* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC3, Orv::Core::GetSimdForm())(Block, reinterpret_cast<uint8*>(OutTexels),
                                                                             4 * sizeof(FColor));
}

void DecodeBC4UnormBlock(const uint8* Block, uint8* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC4Unorm, Orv::Core::GetSimdForm())(Block, OutTexels, 4);
}

void DecodeBC4SnormBlock(const uint8* Block, float* OutTexels)
{
    StridedBlockDecode::BC4Snorm(Block, reinterpret_cast<uint8*>(OutTexels), 4 * sizeof(float));
}

void DecodeBC5UnormBlock(const uint8* Block, FColor* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC5Unorm,
                          Orv::Core::GetSimdForm())(Block, reinterpret_cast<uint8*>(OutTexels), 4 * sizeof(FColor));
}

void DecodeBC5SnormBlock(const uint8* Block, FLinearColor* OutTexels)
{
    StridedBlockDecode::BC5Snorm(Block, reinterpret_cast<uint8*>(OutTexels), 4 * sizeof(FLinearColor));
}
} // namespace Pixmill::Companion
