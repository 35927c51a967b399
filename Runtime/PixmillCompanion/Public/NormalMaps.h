// Normal maps: made from a height field, and the two fixes existing ones need (the green
// convention, a blue channel to rebuild). Each call works on one image, allocates only its
// output, and may run on different images from any number of threads at once.
#pragma once

#include "CompanionApi.h"
#include "MipChain.h"
#include "Pixmill.h"
#include "Resample.h"

namespace Pixmill::Companion
{
// Where the height is read from: one channel, or the luminance 0.2126 R + 0.7152 G + 0.0722 B
// (Rec. 709 weights).
enum class EHeightSource : uint8
{
    Red,
    Green,
    Blue,
    Alpha,
    Luminance,
};

// Which way green points: up the image (OpenGL, +Y) or down it (Direct3D, -Y).
enum class ENormalConvention : uint8
{
    OpenGL,
    Direct3D,
};

struct FHeightToNormalOptions
{
    EHeightSource Source = EHeightSource::Luminance;
    // Height units per pixel step for a stored value of 1.
    float Strength = 2.0f;
    // Clamp repeats the edge pixel, Wrap reads across to the other side (tiling height fields);
    // Mirror reads the reflection.
    EResampleEdge Edge = EResampleEdge::Clamp;
    ENormalConvention Convention = ENormalConvention::OpenGL;
    // How the unit vectors are stored: n / 2 + 1/2 (Unsigned) or n (Signed). None is Unsigned.
    ENormalMapEncoding Encoding = ENormalMapEncoding::Unsigned;
};

// "r", "g", "b", "a" or "luminance" (any letter case).
PIXMILL_COMPANION_API bool ParseHeightSource(std::string_view Text, EHeightSource& OutSource);

// Out becomes a linear RGBA32F image of Height's size and slices: per pixel the unit normal of the
// surface z = Strength h(x, y), alpha 1. h is the stored value (an sRGB image's codes are taken as
// they are, not decoded: heights are data), its slopes the central differences
// (h(x + 1) - h(x - 1)) / 2 with the edge rule beyond the image, and the normal
// (-Strength dh/dx, +-Strength dh/dy, 1) normalised, the sign of green by the convention (image
// rows run down: OpenGL's green is +Strength dh/dy). Each slice is its own field. Computed in double,
// rounded to float once.
PIXMILL_COMPANION_API void HeightToNormalMap(const FImageView& Height, FImage& Out,
                                             const FHeightToNormalOptions& Options);

// Negates green in place: 1 - g of unsigned-encoded data (255 - c, 65535 - c exactly; 1 - g in
// half or float, rounded once), -g of signed data (the 8- and 16-bit formats are always unsigned). Formats without green (G8, G16, R16F, R32F)
// and BGRE8 are left alone.
PIXMILL_COMPANION_API void InvertNormalGreen(const FImageView& Image, ENormalMapEncoding Encoding);

// Rewrites blue in place as z = sqrt(max(0, 1 - x^2 - y^2)) of the red and green components x, y
// read in Encoding (unsigned: 2 v - 1 of the stored value), stored in the same encoding, computed
// in double: 8- and 16-bit data rounded to the nearest code, floats rounded once, halves through
// float. The 8- and 16-bit formats always hold unsigned data. Formats without blue (and BGRE8)
// are left alone.
PIXMILL_COMPANION_API void ReconstructNormalZ(const FImageView& Image, ENormalMapEncoding Encoding);
} // namespace Pixmill::Companion
