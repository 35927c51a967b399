// Decoders of the uncompressed DXGI formats, a run of pixels at a time.
#pragma once

#include "CoreTypes.h"

namespace Pixmill::Companion
{
// Decodes NumPixels stored pixels from Source (no alignment needed) into Out, pixels of the target
// raw format.
using FPixelDecodeFunction = void (*)(const uint8* Source, uint8* Out, int64 NumPixels);

namespace PixelDecode
{
// Plain copies: the stored bytes already are pixels of the target.
void Copy1(const uint8* Source, uint8* Out, int64 NumPixels);
void Copy2(const uint8* Source, uint8* Out, int64 NumPixels);
void Copy4(const uint8* Source, uint8* Out, int64 NumPixels);
void Copy8(const uint8* Source, uint8* Out, int64 NumPixels);
void Copy16(const uint8* Source, uint8* Out, int64 NumPixels);

// To BGRA8.
void RGBA8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void RGBX8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void BGRX8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void BGR8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void RGB8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void RG8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void A8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void B5G6R5ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void B5G5R5A1ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);
void B4G4R4A4ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels);

// To RGBA16.
void RG16ToRGBA16(const uint8* Source, uint8* Out, int64 NumPixels);
void R10G10B10A2ToRGBA16(const uint8* Source, uint8* Out, int64 NumPixels);

// To RGBA16F.
void RG16FToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels);
void R11G11B10FToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels);
void R9G9B9E5ToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels);

// To RGBA32F: float channels, and integer and signed normalised channels as their values.
void RG32FToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels);
void RGB32FToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels);
void R10G10B10A2UintToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels);
void R10G10B10XrBiasA2ToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels);

// Integer and signed normalised channels: NumChannels stored channels of one type, in R, G, B, A order,
// to RGBA32F (missing green and blue 0, missing alpha 1), or to R32F for one channel.
template <typename TChannel, bool bNormalised, int32 NumChannels>
void IntegerToFloat(const uint8* Source, uint8* Out, int64 NumPixels);
} // namespace PixelDecode
} // namespace Pixmill::Companion
