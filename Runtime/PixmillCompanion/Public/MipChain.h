// Mip chains: every level down to 1 x 1 (or a given number), for 2D images, cube faces and array
// elements (slices independently) and volumes (depth halves too), in linear light.
#pragma once

#include "Resample.h"

#include <vector>

namespace Pixmill::Companion
{
enum class EMipSource : uint8
{
    PreviousLevel, // each level filtered from the level above, kept in float (faster)
    Level0,        // each level filtered from level 0 with the filter scaled to it (better)
};

enum class ENormalMapEncoding : uint8
{
    None,
    Unsigned, // components stored as n * 0.5 + 0.5 in [0, 1]
    Signed,   // components stored as they are, in [-1, 1]
};

// Resampling as mip chains usually want it: the Kaiser-windowed sinc.
inline FResampleOptions MipResampleOptions()
{
    FResampleOptions Options;
    Options.Filter = FResampleFilter::Kaiser();
    return Options;
}

struct FMipChainOptions
{
    // Levels wanted, level 0 included; 0 means every level down to 1 x 1 (x 1). More than the
    // full chain is cut to the full chain.
    int32 NumMips = 0;
    FResampleOptions Resample = MipResampleOptions();
    EMipSource Source = EMipSource::PreviousLevel;
    // Alpha coverage: the fraction of texels whose alpha is at least AlphaCoverageReference in
    // level 0 is kept in every level by scaling that level's alpha.
    bool bPreserveAlphaCoverage = false;
    float AlphaCoverageReference = 0.5f;
    // After filtering, RGB is renormalised to a unit vector in this encoding.
    ENormalMapEncoding NormalMap = ENormalMapEncoding::None;
    // A box chain from the level above halves 2 x 2 blocks while the sides are even (BGRA8 sRGB or
    // RGBA32F out): the bytes the separable passes give, made faster. False sends every level
    // through the passes, as a check of the one against the other.
    bool bHalveBoxLevels = true;
};

// Levels 1 to N of a full chain have sizes max(1, floor(Size / 2^k)) on every axis.
PIXMILL_COMPANION_API int32 ComputeNumMips(int32 SizeX, int32 SizeY, int32 SizeZ);

// The bytes GenerateMipChain would take: every level and every temporary.
PIXMILL_COMPANION_API uint64 EstimateMipChainMemory(const FImageInfo& Level0, bool bVolume,
                                                    ERawImageFormat::Type OutFormat, const FMipChainOptions& Options);

// Makes the chain from Level0. bVolume: the slices are the depth of one volume; otherwise each
// slice (cube face, array element) has its own chain and every level keeps NumSlices. OutMips[0]
// is Level0 converted to OutFormat and OutGammaSpace; on an error OutMips is left empty. Images
// already in OutMips are reused where their sizes fit, so Level0 must not be one of them.
PIXMILL_COMPANION_API EResampleError GenerateMipChain(const FImageView& Level0, bool bVolume,
                                                      ERawImageFormat::Type OutFormat, EGammaSpace OutGammaSpace,
                                                      const FMipChainOptions& Options, std::vector<FImage>& OutMips);
} // namespace Pixmill::Companion
