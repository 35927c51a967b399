// Resampling with real filters: centre-aligned, separable, in linear light, with edge modes per
// axis and a choice of how alpha takes part. Results are the same bits for every worker count and
// every SIMD form.
#pragma once

#include "CompanionApi.h"
#include "MemoryBudget.h"
#include "Pixmill.h"

#include <string>
#include <string_view>

namespace Pixmill::Companion
{
enum class EResampleFilterKind : uint8
{
    Box,      // area average: each source pixel weighted by how much of it the output pixel covers
    Triangle, // radius 1
    Cubic,    // the B, C family of cubics, radius 2
    Lanczos3, // sinc windowed by sinc, radius 3
    Kaiser,   // sinc windowed by a Kaiser window (radius KaiserRadius, shape KaiserAlpha)
};

struct FResampleFilter
{
    EResampleFilterKind Kind = EResampleFilterKind::Cubic;
    double B = 1.0 / 3.0; // Cubic only; Mitchell-Netravali 1/3, 1/3 by default
    double C = 1.0 / 3.0;
    double KaiserRadius = 3.0;
    double KaiserAlpha = 4.0;

    static constexpr FResampleFilter Box() { return {EResampleFilterKind::Box, 0, 0, 3, 4}; }
    static constexpr FResampleFilter Triangle() { return {EResampleFilterKind::Triangle, 0, 0, 3, 4}; }
    static constexpr FResampleFilter Mitchell() { return {EResampleFilterKind::Cubic, 1.0 / 3.0, 1.0 / 3.0, 3, 4}; }
    static constexpr FResampleFilter CatmullRom() { return {EResampleFilterKind::Cubic, 0.0, 0.5, 3, 4}; }
    static constexpr FResampleFilter BSpline() { return {EResampleFilterKind::Cubic, 1.0, 0.0, 3, 4}; }
    static constexpr FResampleFilter Lanczos3() { return {EResampleFilterKind::Lanczos3, 0, 0, 3, 4}; }
    static constexpr FResampleFilter Kaiser() { return {EResampleFilterKind::Kaiser, 0, 0, 3, 4}; }
};

// "box", "triangle", "mitchell", "catmull-rom", "bspline", "lanczos3", "kaiser" in any letter
// case, or "cubic:B,C" with two decimal numbers; false for anything else.
PIXMILL_COMPANION_API bool ParseResampleFilter(std::string_view Text, FResampleFilter& OutFilter);
// The names ParseResampleFilter takes, for messages and help.
PIXMILL_COMPANION_API std::string ListResampleFilterNames();
// The filter's value at X source pixels from the centre, at scale 1 (Box: 1 inside [-1/2, 1/2)).
PIXMILL_COMPANION_API double EvaluateResampleFilter(const FResampleFilter& Filter, double X);
// Where the filter is not zero, at scale 1: |X| < radius.
PIXMILL_COMPANION_API double ResampleFilterRadius(const FResampleFilter& Filter);

// Which source pixel a position outside the image reads.
enum class EResampleEdge : uint8
{
    Clamp,  // the nearest edge pixel
    Wrap,   // the image repeats
    Mirror, // the image repeats reflected, the edge pixel twice (... 1 0 | 0 1 ...)
};

// "clamp", "wrap", "mirror" in any letter case.
PIXMILL_COMPANION_API bool ParseResampleEdge(std::string_view Text, EResampleEdge& OutEdge);

enum class EResampleAlpha : uint8
{
    Straight, // alpha is a fourth channel like the others
    Weighted, // colour is weighted by alpha while filtering, so transparent pixels lend no colour;
              // where every weighted pixel is transparent the colour is 0
};

struct FResampleOptions
{
    FResampleFilter Filter;
    EResampleEdge EdgeX = EResampleEdge::Clamp;
    EResampleEdge EdgeY = EResampleEdge::Clamp;
    EResampleEdge EdgeZ = EResampleEdge::Clamp;
    EResampleAlpha Alpha = EResampleAlpha::Straight;
    // When set, alpha is filtered with AlphaFilter (straight) and colour with Filter.
    bool bSeparateAlphaFilter = false;
    FResampleFilter AlphaFilter;
    // Filters with negative lobes (Mitchell, Catmull-Rom, Lanczos, Kaiser) ring at edges: from
    // values that are never negative they make negative ones, and overshoot past the brightest.
    // When set, each channel whose source has no negative value (and no NaN) is kept within the
    // source's minimum and maximum, in linear light; values within it keep their bits.
    bool bClampToSourceRange = true;
    // The most working memory (temporaries and the destination) a call may take; the process's
    // budget unless set.
    uint64 MemoryBudget = GetMemoryBudget();
};

enum class EResampleError : uint8
{
    None,
    InvalidSource,      // a description that is not valid, or pixels missing
    InvalidDestination, // a size below 1 or above what a description holds, or a format not valid
    OverMemoryBudget,   // the working memory estimated exceeds FResampleOptions::MemoryBudget
};

// A short English description of the error ("none" for None).
PIXMILL_COMPANION_API const char* DescribeResampleError(EResampleError Error);

// The bytes Resample would take for this call: the destination and every temporary.
PIXMILL_COMPANION_API uint64 EstimateResampleMemory(const FImageInfo& Source, int32 DestSizeX, int32 DestSizeY,
                                                    int32 DestNumSlices, ERawImageFormat::Type DestFormat,
                                                    const FResampleOptions& Options);

// Resamples Source (SizeX x SizeY x NumSlices) to DestSizeX x DestSizeY x DestNumSlices. When
// DestNumSlices equals Source.NumSlices the slices are 2D images resampled one by one; otherwise
// the source is a volume and depth is filtered too. Pixel centres align: output pixel i covers
// source positions [i, i + 1) * Size / DestSize. Colour is decoded to linear light first (the
// library's decode of the source's gamma space) and the result converted exactly to DestFormat
// and DestGammaSpace by the library's conversions. Dest is re-initialised; on an error it is
// left empty.
PIXMILL_COMPANION_API EResampleError Resample(const FImageView& Source, FImage& Dest, int32 DestSizeX, int32 DestSizeY,
                                              int32 DestNumSlices, ERawImageFormat::Type DestFormat,
                                              EGammaSpace DestGammaSpace, const FResampleOptions& Options);
} // namespace Pixmill::Companion
