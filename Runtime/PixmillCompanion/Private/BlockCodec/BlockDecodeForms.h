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
} // namespace StridedBlockDecode::Avx2

// The form of the scalar decoder Scalar (one of StridedBlockDecode's) that is the widest at or
// below Form; Scalar itself when it has no other.
FBlockDecodeFunction ChooseBlockDecodeForm(FBlockDecodeFunction Scalar, Orv::Core::ESimdForm Form);
} // namespace Pixmill::Companion
