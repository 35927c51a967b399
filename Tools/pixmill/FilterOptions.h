// The filter options of resize and the mip options of convert, and the resampled images they
// make with the companion library.
#pragma once

#include "Commands.h"
#include "ImageOperationOptions.h"
#include "TextureOutput.h"

#include "MipChain.h"
#include "Resample.h"
#include "TextureSizes.h"

namespace Pixmill::Tool
{
// --no-clamp's help, for resize and convert --mips.
inline constexpr const char* NoClampHelp =
    "keep the ringing of mitchell, catmull-rom, lanczos3 and kaiser: without it a channel with no negative "
    "value is kept within the source's range (colour, and alpha)";

// --filter, --edge and --no-clamp of resize. The library's bilinear resize is a filter name of its own.
struct FResizeFilter
{
    bool bLibraryBilinear = false;
    Companion::FResampleOptions Options;
};

// "mitchell" unless --filter names another; --edge is one mode or two ("wrap,clamp": across,
// down). Reports (naming Command) and returns false for a name it does not know.
bool ParseResizeFilter(const char* Command, const FParsedArguments& Arguments, FResizeFilter& OutFilter);

// An edge mode for both axes, or two as "ACROSS,DOWN", into Options' EdgeX and EdgeY.
bool ParseEdgeModes(const std::string& Text, Companion::FResampleOptions& Options);

// Every slice of Source (a volume's depth slices, each on its own) resampled to Width x Height
// into Out, in Format and Gamma. Reports (naming Subject) and returns false when refused.
bool ResizeSlices(const std::string& Subject, const FImageView& Source, const FResizeFilter& Filter, uint32 Width,
                  uint32 Height, ERawImageFormat::Type Format, EGammaSpace Gamma, FImage& Out);

// --max-size, --pow2 and --multiple-of-4 of convert, and --filter, the filter that fits mip 0 to
// them (with --mip-edge's edges).
struct FSizeRequest
{
    Companion::FTextureSizeRules Rules;
    FResizeFilter Filter;
};

// --mips, --mip-filter, --mip-edge, --alpha-coverage, --normal-map, --no-clamp and the sizes of
// convert. Normal maps hold vectors, not light: they are not clamped. A size that changes mip 0
// makes the chain anew too, with the input's number of mips unless --mips says otherwise.
struct FMipRequest
{
    bool bWanted = false;
    Companion::FMipChainOptions Options;
    bool bNormalMap = false;
    FSizeRequest Sizes;
};

bool ParseMipRequest(const FParsedArguments& Arguments, FMipRequest& OutRequest);

// Whether the sizes asked for change Shape's mip 0, so that the chain is made anew.
bool ChangesTheSize(const FMipRequest& Mips, const FTextureShape& Shape);

// Writes Input as WriteTexture does, but with the chain generated from mip 0 of every element in
// place of any mips the input has, after the operations on mip 0.
bool WriteTextureWithMips(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FMipRequest& Mips,
                          const FImageOperationRequest& Operations);
} // namespace Pixmill::Tool
