// Mapping between raw image formats and the host's texture-source formats, pixel formats and
// texture-format names; import size limits and mip counts.
#pragma once

#include "CoreTypes.h"
#include "Name.h"
#include "Pixmill.h"
#include "TextureFormats.h"

namespace FPixmillUtils
{
// True when both sizes are in 1 … 2147483647 and SizeX * SizeY is below 2^32.
PIXMILL_API bool IsImageImportPossible(int64 SizeX, int64 SizeY);

// The levels of a chain that halves the largest dimension (SizeZ only for volumes) down to 1.
PIXMILL_API int32 GetMipCountFromDimensions(int32 SizeX, int32 SizeY, int32 SizeZ, bool bVolume);

// The pixel format that stores RawFormat; OutEquivalentRawFormat (may be null) receives the raw
// format whose pixels it holds, which differs for BGRE8 and RGBA32F (both stored as RGBA16F).
PIXMILL_API EHostPixelFormat GetPixelFormatForRawImageFormat(ERawImageFormat::Type RawFormat,
                                                             ERawImageFormat::Type* OutEquivalentRawFormat);

// Invalid for None, the deprecated formats (with a warning) and unknown values.
PIXMILL_API ERawImageFormat::Type ConvertToRawImageFormat(ETextureSourceFormat Format);

// None for a value outside G8 … R32F.
PIXMILL_API ETextureSourceFormat ConvertToTextureSourceFormat(ERawImageFormat::Type Format);

// "G8", "BGRA8", "G16", "RGBA16F", "RGBA32F", "R16F" or "R32F"; RGBA16 has no name of its own and
// gets "BGRA8". The none name for a value outside G8 … R32F.
PIXMILL_API FName ConvertToUncompressedTextureFormatName(ERawImageFormat::Type Format);

// A source format that can hold the content of both. Symmetric over the nine mapped formats;
// with None, a deprecated or an unknown value the answer depends on the order.
PIXMILL_API ETextureSourceFormat GetCommonSourceFormat(ETextureSourceFormat Format1, ETextureSourceFormat Format2);
} // namespace FPixmillUtils
