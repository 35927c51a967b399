// The mips of a DDS file taken into images: one choice, per file, of the raw format and gamma
// space the mips arrive in and of how their bytes get there, then one image per mip.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"
#include "Pixmill.h"

#include <string>
#include <vector>

namespace Pixmill::Companion
{
// How a mip's bytes become an image of the chosen raw format.
enum class EMipImageMethod : uint8
{
    // The library's mip copy (GetMipImage), which also widens 8-bit three-channel and two-channel
    // data to BGRA8.
    Copy,
    // The copy, then red and blue exchanged: R8G8B8A8_UINT, _SNORM and _SINT keep their red-first
    // order through the file's in-place channel-order fix.
    CopySwappingRedBlue,
};

// How the mips of one file are read.
struct FMipImageSource
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    EMipImageMethod Method = EMipImageMethod::Copy;
    // What reading changes about the values ("format R8G8B8A8_SNORM (31) holds signed values;
    // ..."), for the person who asked; empty when the values are read as they are.
    std::string Note;
};

// Brings the file's 8-bit four-channel data to blue-first order with alpha, in place (File's
// format and bytes change), and chooses how its mips are read. Returns false and sets OutError
// (a sentence naming the file's format and why) for formats that cannot be held as an image:
// block-compressed ones, those without a raw format, and those whose mips do not fill an image
// of their nearest raw format (R32_UINT's four bytes a pixel against G16's two). Reads no pixel.
PIXMILL_COMPANION_API bool PrepareMipImages(Orv::DDS::FDDSFile& File, FMipImageSource& OutSource,
                                            std::string& OutError);

// The image of mip MipIndex (array element a, level m is a * MipCount + m): Depth slices of
// Width x Height pixels in Source's format and gamma. Returns false and sets OutError for an
// index outside the file, or when the library refuses the copy (its log line says why). File must
// have been prepared with PrepareMipImages, which chose Source. Costs one pass over the mip.
PIXMILL_COMPANION_API bool ReadMipImage(const Orv::DDS::FDDSFile& File, const FMipImageSource& Source, int32 MipIndex,
                                        FImage& OutImage, std::string& OutError);

// PrepareMipImages, then every mip in the file's order into OutImages (one per mip). On failure
// OutImages holds the mips read before it.
PIXMILL_COMPANION_API bool ReadMipImages(Orv::DDS::FDDSFile& File, std::vector<FImage>& OutImages,
                                         FMipImageSource& OutSource, std::string& OutError);
} // namespace Pixmill::Companion
