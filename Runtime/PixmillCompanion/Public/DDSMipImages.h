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
    // The library's mip copy (GetMipImage), for formats whose bytes already are an image of the
    // raw format.
    Copy,
    // DecodeDDSMip (DDSDecode.h): block-compressed, packed, integer and normalised formats into the
    // raw format nearest to them that keeps their values.
    Decode,
    // Luminance with alpha (R8G8_UNORM from a legacy luminance header, the lenient reader's
    // luminance-alpha hint) into BGRA8: the first byte as grey, the second as alpha.
    LuminanceAlpha,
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
// format and bytes change), and chooses how its mips are read: copied when the library holds them
// exactly, decoded otherwise. Returns false and sets OutError (a sentence naming the file's format
// and why) for formats that hold no colour (depth, typeless, video, palette). Reads no pixel.
PIXMILL_COMPANION_API bool PrepareMipImages(Orv::DDS::FDDSFile& File, FMipImageSource& OutSource,
                                            std::string& OutError);

// The image of mip MipIndex (array element a, level m is a * MipCount + m): Depth slices of
// Width x Height pixels in Source's format and gamma (a caller may choose another gamma for the
// same format, such as an 8-bit file's colour that its header does not record). Returns false and sets OutError for an
// index outside the file, or when the copy or the decode refuses the mip (data of the wrong size,
// an image beyond the memory budget). File must have been prepared with PrepareMipImages, which
// chose Source. Costs one pass over the mip.
PIXMILL_COMPANION_API bool ReadMipImage(const Orv::DDS::FDDSFile& File, const FMipImageSource& Source, int32 MipIndex,
                                        FImage& OutImage, std::string& OutError);

// PrepareMipImages, then every mip in the file's order into OutImages (one per mip). On failure
// OutImages holds the mips read before it.
PIXMILL_COMPANION_API bool ReadMipImages(Orv::DDS::FDDSFile& File, std::vector<FImage>& OutImages,
                                         FMipImageSource& OutSource, std::string& OutError);
} // namespace Pixmill::Companion
