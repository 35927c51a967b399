// Box mip levels made by halving 2 x 2 blocks, every level of a band of rows from the band above
// while it is in cache, each row written to its mip as soon as it is made. No level is kept whole
// in float, and level 0 is read once.
#pragma once

#include "ResamplePasses.h"

#include <vector>

namespace Pixmill::Companion::Private
{
// The last level, at most NumLevels - 1, that halving reaches: every level above it has even
// sides. 0 when level 0 has an odd side.
int32 LastHalvingLevel(const FImageInfo& Level0, int32 NumLevels);

// Makes Mips[1] to Mips[LastLevel] (LastLevel from LastHalvingLevel, at least 1) of every slice of
// Level0 (BGRA8 sRGB or RGBA32F) as BGRA8 sRGB or RGBA32F, bit for bit what RunPass2D makes with
// box weights from the level above. Mips[0], already initialised to Level0's format, is filled
// with a copy of it when bCopyLevel0. LastFloats, when given, gets the floats of LastLevel.
void MakeHalvedLevels(const FImageView& Level0, int32 LastLevel, ERawImageFormat::Type OutFormat,
                      EGammaSpace OutGammaSpace, bool bCopyLevel0, std::vector<FImage>& Mips, FFloatBuffer* LastFloats);
} // namespace Pixmill::Companion::Private
