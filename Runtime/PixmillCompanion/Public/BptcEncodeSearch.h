// The BC6H and BC7 searches with what they predict: the error a search predicted for the block it
// wrote, and searches restricted to one mode, partition, rotation or index selection, so that every
// one of them can be reached and checked against a decode.
#pragma once

#include "BlockEncode.h"
#include "CompanionApi.h"

namespace Pixmill::Companion
{
// A BC7 search restricted to one mode, partition, rotation or index selection (-1: any). A partition
// restricts only the partitioned modes, a rotation or selection only modes 4 and 5. A restriction
// that leaves no candidate able to keep the block's alpha exact gives mode 5.
struct FBC7Restriction
{
    int32 Mode = -1;
    int32 Partition = -1;
    int32 Rotation = -1;
    int32 IndexSelection = -1;
};

// EncodeBC7Block under Restriction (with one, the single-colour shortcut is off). Returns the error
// the search predicts: the sum over texels in TexelMask of W_c (decoded_c - source_c)^2 over R, G, B,
// A, where W_c is 256 for uniform weights (each weight scaled so that the largest of R, G, B and
// alpha's 1.0 is 256, rounded).
PIXMILL_COMPANION_API uint32 EncodeBC7BlockRestricted(const FColor* Texels, const FBlockEncodeOptions& Options,
                                                      const FBC7Restriction& Restriction, uint8* OutBlock,
                                                      uint32 TexelMask = GAllBlockTexels);

// EncodeBC6HBlock restricted to one mode (its number as the block's first bits give it: 0 and 1 for
// the 2-bit modes, the 5-bit value otherwise) and one partition, each when >= 0. Returns the error
// the search predicts: the sum over texels in TexelMask and R, G, B of the squared difference of the
// source and decoded halves read as numbers (as EncodeBC6HBlock states), plus 2^40 for each channel
// whose decoded sign bit differs from that of a nonzero source.
PIXMILL_COMPANION_API uint64 EncodeBC6HBlockRestricted(const FFloat16Color* Texels, bool bSigned,
                                                       const FBlockEncodeOptions& Options, int32 Mode, int32 Partition,
                                                       uint8* OutBlock, uint32 TexelMask = GAllBlockTexels);
} // namespace Pixmill::Companion
