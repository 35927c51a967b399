// The one-channel block encoder behind BC4, BC5 and BC3's alpha, for the encoders that embed it.
#pragma once

#include "BlockEncode.h"

namespace Pixmill::Companion::Private::BlockEncode
{
// Encodes 16 unsigned values into a BC4 unsigned block. With bKeepExtremes, texels of 0 and 255 decode to
// exactly 0 and 255 (BC3 alpha: opaque stays opaque, cut-out stays cut out).
void EncodeUnsignedValues(const uint8* Values, EBlockEncodeLevel Level, uint32 TexelMask, bool bKeepExtremes,
                          uint8* OutBlock);
} // namespace Pixmill::Companion::Private::BlockEncode
