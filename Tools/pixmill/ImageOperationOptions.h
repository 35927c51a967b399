// convert's operations on images: --swizzle, --premultiply, --unpremultiply, --flip-horizontal and
// --flip-vertical, applied to every image written (to mip 0 before --mips makes the chain).
#pragma once

#include "Commands.h"
#include "TextureOutput.h"

#include "ImageOperations.h"

namespace Pixmill::Tool
{
struct FImageOperationRequest
{
    bool bSwizzle = false;
    Companion::FSwizzle Swizzle;
    bool bPremultiply = false;
    bool bUnpremultiply = false;
    bool bFlipHorizontal = false;
    bool bFlipVertical = false;

    bool Any() const { return bSwizzle || bPremultiply || bUnpremultiply || bFlipHorizontal || bFlipVertical; }
};

// Reports (one line) and returns false for a swizzle it cannot take, or both alpha directions.
bool ParseImageOperations(const FParsedArguments& Arguments, FImageOperationRequest& OutRequest);

// What the images of Source are after the operations: a swizzle widens a single channel.
Companion::FMipImageSource OperatedSource(const Companion::FMipImageSource& Source,
                                          const FImageOperationRequest& Request);

// Swizzle, then premultiply or unpremultiply, then flips: into Out, a copy of Image.
void ApplyImageOperations(const FImageOperationRequest& Request, const FImageView& Image, FImage& Out);

// Writes every image of Input as WriteTexture does, each through the operations.
bool WriteOperatedTexture(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FImageOperationRequest& Request);
} // namespace Pixmill::Tool
