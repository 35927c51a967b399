// Decoding of single 4x4 blocks of the block-compressed DXGI formats into texels of a raw image format.
//
// Each function reads one block (8 or 16 bytes, no alignment needed) and writes its 16 texels in row-major
// order (texel x, y of the block at index 4 * y + x). The arithmetic of each format is stated with its
// decoder; every result is exact to the bit, and the same on every CPU and in every build.
#pragma once

#include "CompanionApi.h"
#include "Pixmill.h"

namespace Pixmill::Companion
{
// BC1 (8 bytes) to BGRA8. Endpoints c0, c1 are 5:6:5; each channel of each palette entry is the real-valued
// Direct3D interpolation of the endpoint values v / (2^n - 1) rounded once to the nearest 8-bit value. With
// c0 > c1 the palette is c0, c1, (2 c0 + c1) / 3, (c0 + 2 c1) / 3, all opaque; otherwise c0, c1,
// (c0 + c1) / 2 and transparent black.
PIXMILL_COMPANION_API void DecodeBC1Block(const uint8* Block, FColor* OutTexels);
// BC2 (16 bytes): 4-bit explicit alpha (a * 17), then a BC1 colour block read in four-colour mode whatever
// the order of its endpoints.
PIXMILL_COMPANION_API void DecodeBC2Block(const uint8* Block, FColor* OutTexels);
// BC3 (16 bytes): a BC4 unsigned block for alpha, then a BC1 colour block in four-colour mode.
PIXMILL_COMPANION_API void DecodeBC3Block(const uint8* Block, FColor* OutTexels);
// BC4 unsigned (8 bytes) to G8. With r0 > r1 the palette is r0, r1 and ((7 - k) r0 + k r1) / 7 for k = 1..6;
// otherwise r0, r1, ((5 - k) r0 + k r1) / 5 for k = 1..4, 0 and 255; each rounded to the nearest integer.
PIXMILL_COMPANION_API void DecodeBC4UnormBlock(const uint8* Block, uint8* OutTexels);
// BC4 signed (8 bytes) to R32F values. The endpoints are signed bytes, -128 read as -127 (both are -1.0);
// the mode is chosen by comparing the stored bytes. Each palette entry is the exact value of the
// interpolation above in units of 1/127, rounded once to binary32; the six-value mode adds -1.0 and 1.0.
PIXMILL_COMPANION_API void DecodeBC4SnormBlock(const uint8* Block, float* OutTexels);
// BC5 unsigned (16 bytes): two BC4 blocks, red then green, to BGRA8 with blue 0 and alpha 255.
PIXMILL_COMPANION_API void DecodeBC5UnormBlock(const uint8* Block, FColor* OutTexels);
// BC5 signed (16 bytes): two signed BC4 blocks to RGBA32F (red, green, 0, 1).
PIXMILL_COMPANION_API void DecodeBC5SnormBlock(const uint8* Block, FLinearColor* OutTexels);
// BC6H (16 bytes), unsigned (UF16) or signed (SF16), to RGBA16F with alpha 1.0, bit for bit as the BPTC
// float format is specified; reserved modes give (0, 0, 0, 1).
PIXMILL_COMPANION_API void DecodeBC6HBlock(const uint8* Block, bool bSigned, FFloat16Color* OutTexels);
// BC7 (16 bytes) to BGRA8, bit for bit as the BPTC format is specified; a block whose first byte is 0 (no
// valid mode) gives (0, 0, 0, 0) in every texel.
PIXMILL_COMPANION_API void DecodeBC7Block(const uint8* Block, FColor* OutTexels);
} // namespace Pixmill::Companion
