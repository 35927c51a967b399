// The SIMD forms of the block decoders and the choice of form. Each form writes the same bits as
// StridedBlockDecode's scalar decoder of its name; a decoder without a form of its own at a level
// runs its next narrower one. Included by the SIMD files too, so it only declares.
#pragma once

#include "BlockTexels.h"
#include "CpuFeatures.h"

namespace Pixmill::Companion
{
// Decodes one 4x4 block into texels of the target format: Out is texel 0, rows RowStride bytes apart.
using FBlockDecodeFunction = void (*)(const uint8* Block, uint8* Out, int64 RowStride);

namespace StridedBlockDecode::Avx2
{
void BC1(const uint8* Block, uint8* Out, int64 RowStride);
void BC2(const uint8* Block, uint8* Out, int64 RowStride);
void BC3(const uint8* Block, uint8* Out, int64 RowStride);
void BC4Unorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC5Unorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC7(const uint8* Block, uint8* Out, int64 RowStride);
} // namespace StridedBlockDecode::Avx2

// The palette of one BC7 subset: entry e (of NumEntries, 4, 8 or 16) as the FColor word of the
// widened endpoints E0, E1 (R, G, B, A) blended by Weights[e] in 64ths, each channel
// ((64 - w) e0 + w e1 + 32) >> 6.
using FBC7PaletteFunction = void (*)(const uint32* E0, const uint32* E1, const uint8* Weights, uint32 NumEntries,
                                     uint32* OutWords);

// The BC7 decoder with the palette of its single-index modes made by MakeSubsetPalette: every form
// shares the reading of the block and the texel loop, and differs in that arithmetic only.
void DecodeBC7WithPalette(const uint8* Block, uint8* Out, int64 RowStride, FBC7PaletteFunction MakeSubsetPalette);

// The form of the scalar decoder Scalar (one of StridedBlockDecode's) that is the widest at or
// below Form; Scalar itself when it has no other.
FBlockDecodeFunction ChooseBlockDecodeForm(FBlockDecodeFunction Scalar, Orv::Core::ESimdForm Form);
} // namespace Pixmill::Companion
