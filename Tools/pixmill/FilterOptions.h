// The filter options of resize and the mip options of convert, and the resampled images they
// make with the companion library.
#pragma once

#include "Commands.h"
#include "TextureOutput.h"

#include "MipChain.h"
#include "Resample.h"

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
// down). Reports and returns false for a name it does not know.
bool ParseResizeFilter(const FParsedArguments& Arguments, FResizeFilter& OutFilter);

// Every slice of Source (a volume's depth slices, each on its own) resampled to Width x Height
// into Out, in Format and Gamma. Reports (naming Subject) and returns false when refused.
bool ResizeSlices(const std::string& Subject, const FImageView& Source, const FResizeFilter& Filter, uint32 Width,
                  uint32 Height, ERawImageFormat::Type Format, EGammaSpace Gamma, FImage& Out);

// --mips, --mip-filter, --alpha-coverage, --normal-map and --no-clamp of convert. Normal maps
// hold vectors, not light: they are not clamped.
struct FMipRequest
{
    bool bWanted = false;
    Companion::FMipChainOptions Options;
    bool bNormalMap = false;
};

bool ParseMipRequest(const FParsedArguments& Arguments, FMipRequest& OutRequest);

// Writes Input as WriteTexture does, but with the chain generated from mip 0 of every element in
// place of any mips the input has.
bool WriteTextureWithMips(FTextureInput& Input, const std::string& Path, EContainer Container,
                          const FTextureOutputOptions& Options, const FMipRequest& Mips);
} // namespace Pixmill::Tool
