// Keeping the results of filters with negative lobes inside the range of their source: a sinc,
// Lanczos or Catmull-Rom rings at edges, and from light values that are never negative (colour,
// coverage) it makes negative ones, which nothing downstream means, and overshoots past the
// brightest texel.
#pragma once

#include "Resample.h"

namespace Pixmill::Companion::Private
{
// Per channel (R, G, B, A) the bounds a result is kept within: the source's linear minimum and
// maximum for a channel whose minimum is not negative; a channel that has negative values (or
// NaN) is left alone, since its data is signed and its ringing may be meant.
struct FClampRange
{
    bool bActive = false; // some channel is clamped
    bool bChannel[4] = {false, false, false, false};
    float Min[4] = {0, 0, 0, 0};
    float Max[4] = {0, 0, 0, 0};
};

// True when Filter takes negative weights somewhere (every filter here but box, triangle and the
// B-spline cubic), so that its results can leave the source's range.
bool HasNegativeLobes(const FResampleFilter& Filter);

// The range results of Options' filters from Source (which the passes can read: RGBA32F, or
// BGRA8 sRGB) are clamped to: inactive when Options.bClampToSourceRange is off or no filter of
// Options has negative lobes.
FClampRange FindClampRange(const FImageView& Source, const FResampleOptions& Options);

// Linear RGBA floats kept within Range. A value inside the bounds keeps its bits; NaN stays NaN.
void ClampFloats(float* Floats, int64 NumPixels, const FClampRange& Range);
// BGRA8 sRGB texels kept within Range encoded by the same encoder: the encoder is monotonic, so
// this gives the bits that clamping the floats before encoding would give.
void ClampSrgb8(FColor* Texels, int64 NumPixels, const FClampRange& Range);
} // namespace Pixmill::Companion::Private
