// convert's operations on images: --height-to-normal, --invert-y, --reconstruct-z, --swizzle,
// --premultiply, --unpremultiply, --flip-horizontal and --flip-vertical, applied to every image
// written (to mip 0 before --mips makes the chain).
#pragma once

#include "Commands.h"
#include "TextureOutput.h"

#include "ImageOperations.h"
#include "NormalMaps.h"

#include <optional>

namespace Pixmill::Tool
{
struct FImageOperationRequest
{
    // A normal map made from the height in a channel (or the luminance), stored in NormalFormat:
    // the four-channel kin of the source's format, or --format's; unsigned-encoded unless that is
    // a float format, as --normal-map's mips take them.
    bool bHeightToNormal = false;
    Companion::FHeightToNormalOptions Normals;
    std::optional<ERawImageFormat::Type> RequestedFormat;
    // Fixes of existing normal maps, in the encoding of the image's format.
    bool bInvertY = false;
    bool bReconstructZ = false;
    bool bSwizzle = false;
    Companion::FSwizzle Swizzle;
    bool bPremultiply = false;
    bool bUnpremultiply = false;
    bool bFlipHorizontal = false;
    bool bFlipVertical = false;

    bool Any() const
    {
        return bHeightToNormal || bInvertY || bReconstructZ || bSwizzle || bPremultiply || bUnpremultiply ||
               bFlipHorizontal || bFlipVertical;
    }
};

// Reports (one line) and returns false for a value it cannot take, or both alpha directions.
bool ParseImageOperations(const FParsedArguments& Arguments, const FOutputRequest& Output,
                          FImageOperationRequest& OutRequest);

// What the images of Source are after the operations: a normal map made from height is linear in
// its normal format, and a swizzle widens a single channel.
Companion::FMipImageSource OperatedSource(const Companion::FMipImageSource& Source,
                                          const FImageOperationRequest& Request);

// Height to normal, the normal fixes, swizzle, then premultiply or unpremultiply, then flips:
// into Out, a copy of Image (or the normal map made from it).
void ApplyImageOperations(const FImageOperationRequest& Request, const FImageView& Image, FImage& Out);

// Writes every image of Input as WriteTexture does, each through the operations.
bool WriteOperatedTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FImageOperationRequest& Request);
} // namespace Pixmill::Tool
