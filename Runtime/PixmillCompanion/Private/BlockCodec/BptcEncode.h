// The BPTC encoders' entry points inside the companion, with what only tests ask of them: the error
// the search predicted for the block it wrote, and a search restricted to one mode or partition.
#pragma once

#include "BlockEncode.h"
#include "BptcEncodeSearch.h"

namespace Pixmill::Companion::Bptc
{
using FUnormRestriction = FBC7Restriction;

// The BC7 search (BlockEncode.h states it). Returns the error it predicts for the block written: the
// sum over texels in TexelMask of W_c (decoded_c - source_c)^2 over R, G, B, A, with the integer
// weights W_c of GetUnormErrorWeights.
uint32 EncodeUnormBlock(const FColor* Texels, const FBlockEncodeOptions& Options, uint32 TexelMask,
                        const FUnormRestriction& Restriction, uint8* OutBlock);

// The BC6H search (BlockEncode.h states it), restricted to one mode number (the 5-bit form; 0 and 1
// for the 2-bit modes) or one partition when those are >= 0. Returns the error it predicts for the
// block written: the sum over texels in TexelMask and channels R, G, B of the squared difference of
// the source and decoded halves read as numbers (magnitude, negated for negative values; NaN 0,
// infinities the largest finite magnitude; negatives 0 for UF16), plus 2^40 per channel whose decoded
// sign differs from a nonzero source's.
uint64 EncodeFloatBlock(const FFloat16Color* Texels, bool bSigned, const FBlockEncodeOptions& Options, uint32 TexelMask,
                        int32 OnlyMode, int32 OnlyPartition, uint8* OutBlock);

// The integer weights (R, G, B, A) of the BC7 error for these options: each channel weight scaled so
// that the largest of R, G, B and alpha's 1.0 becomes 256.
void GetUnormErrorWeights(const FBlockEncodeOptions& Options, uint32 OutWeights[4]);
} // namespace Pixmill::Companion::Bptc
