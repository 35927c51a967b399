// Operations texture tools apply to every mip of every element before writing (or to level 0
// before making mips): channel swizzles, alpha premultiplication and flips. Each works on one
// image in place, allocates nothing except where it says so, and may run on different images from
// any number of threads at once. Results are exact where the stored values allow it, as each
// states.
#pragma once

#include "CompanionApi.h"
#include "Pixmill.h"

#include <string_view>

namespace Pixmill::Companion
{
// Where an output channel's value comes from.
enum class ESwizzleSource : uint8
{
    Red,
    Green,
    Blue,
    Alpha,
    Zero,
    One,
};

struct FSwizzle
{
    // Output red, green, blue and alpha.
    ESwizzleSource Channels[4] = {ESwizzleSource::Red, ESwizzleSource::Green, ESwizzleSource::Blue,
                                  ESwizzleSource::Alpha};

    bool IsIdentity() const
    {
        return Channels[0] == ESwizzleSource::Red && Channels[1] == ESwizzleSource::Green &&
               Channels[2] == ESwizzleSource::Blue && Channels[3] == ESwizzleSource::Alpha;
    }
};

// Four characters, one per output channel in the order r, g, b, a, each one of r, g, b, a, 0, 1
// (letters in any case): "bgra", "rrr1", "000r". False for anything else.
PIXMILL_COMPANION_API bool ParseSwizzle(std::string_view Text, FSwizzle& OutSwizzle);

// The raw format a swizzle leaves Format in: four-channel formats (BGRA8, RGBA16, RGBA16F, RGBA32F)
// stay; a single channel widens to its four-channel kin (G8 to BGRA8 keeping the gamma, G16 to
// RGBA16, R16F to RGBA16F, R32F to RGBA32F) and BGRE8 to linear RGBA32F.
PIXMILL_COMPANION_API ERawImageFormat::Type GetSwizzledFormat(ERawImageFormat::Type Format);

// Reorders Image's channels. Stored values move unchanged (no conversion, so the result is exact
// in every format), Zero and One are the format's 0 and 1 (255, 65535, 1.0). An image of another
// format is first widened to GetSwizzledFormat's format: a single channel v reads as (v, v, v, 1),
// exactly; BGRE8 is decoded to float as FImage::ChangeFormat does. That widening allocates the new
// storage; a four-channel image is swizzled in place.
PIXMILL_COMPANION_API void SwizzleImage(FImage& Image, const FSwizzle& Swizzle);

// Multiplies (premultiply) or divides (unpremultiply) red, green and blue by alpha, in place;
// alpha is kept. Images whose raw format has no alpha (G8, G16, R16F, R32F, BGRE8) are left as
// they are. Colour is taken in linear light:
// - BGRA8 sRGB (or Pow22): each colour value decoded with its curve to float (the host's tables),
//   times or divided by alpha / 255 in double precision and rounded to float, clamped to [0, 1]
//   and encoded with the same curve to the nearest code (sRGB: the host's exact encoder; Pow22:
//   floor(255 v^(1/2.2) + 0.5) in double);
// - BGRA8 Linear and RGBA16: the integer result rounded to nearest, round(c a / 255) (no ties
//   occur) and min(255, round(255 c / a)) with halves up; likewise with 65535;
// - RGBA16F and RGBA32F: c * a and c / a in float, rounded once (halves to the nearest half, ties
//   to even); no clamping, so values above 1 stay.
// Unpremultiplying leaves colour unchanged where alpha is 0.
PIXMILL_COMPANION_API void PremultiplyAlpha(const FImageView& Image);
PIXMILL_COMPANION_API void UnpremultiplyAlpha(const FImageView& Image);

// Mirrors every slice of Image in place: left for right (bHorizontal), top for bottom
// (bVertical), or both. Bytes move unchanged, so any raw format flips exactly.
PIXMILL_COMPANION_API void FlipImage(const FImageView& Image, bool bHorizontal, bool bVertical);
} // namespace Pixmill::Companion
