// The host's texture-source format codes and pixel-format codes, as the texture pipeline numbers them.
#pragma once

#include "CoreTypes.h"

// The formats in which the host keeps imported texture sources. Any 32-bit value may arrive; only
// 1 to 5 and 8 to 11 describe pixels that a raw image can hold.
enum class ETextureSourceFormat : int32
{
    None = 0,
    G8 = 1,
    BGRA8 = 2,
    BGRE8 = 3,
    RGBA16 = 4,
    RGBA16F = 5,
    Deprecated6 = 6, // retired by the host; kept so that old sources still carry a number
    Deprecated7 = 7, // likewise
    G16 = 8,
    RGBA32F = 9,
    R16F = 10,
    R32F = 11,
};

// The host's pixel formats of uncompressed GPU textures; only the codes the image library maps to.
enum class EHostPixelFormat : uint8
{
    Unknown = 0,
    BGRA8Unorm = 2,
    Gray8Unorm = 3,
    Gray16Unorm = 4,
    RGBAHalf = 10,
    RFloat = 13,
    RHalf = 21,
    RGBA16Uint = 62,
};
