// Per-channel differences between two images of one size: largest absolute difference, RMSE,
// PSNR, the pixels that differ by more than a tolerance, and a heat map of where they are.
//
// Pure arithmetic on memory: no state, no process-wide settings; any thread, each with its own
// FComparison. Nothing fails: images of different sizes are the caller's to refuse.
#pragma once

#include "CompanionApi.h"
#include "Pixmill.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// Values compare as stored (8- and 16-bit channels as fractions of their largest code, floats as
// they are) when both images carry the same gamma space; as linear values otherwise.
enum class EComparedValues
{
    AsStored,
    Linear,
};

PIXMILL_COMPANION_API EComparedValues ChooseComparedValues(const FImageInfo& A, const FImageInfo& B);

struct FPixelPlace
{
    uint32 Element = 0;
    uint32 Mip = 0;
    int32 X = 0;
    int32 Y = 0;
    int32 Z = 0;
};

// Sums over every pair of images compared, channels R, G, B, A.
struct FComparison
{
    double MaxDifference[4] = {0, 0, 0, 0}; // infinite where one side is NaN or infinite and the other not
    double SumOfSquares[4] = {0, 0, 0, 0};
    int64 NumPixels = 0;
    int64 NumDifferingPixels = 0; // by more than the tolerance in some channel
    bool bHasFirstDifference = false;
    FPixelPlace FirstDifference;
    FLinearColor FirstA;
    FLinearColor FirstB;

    PIXMILL_COMPANION_API double Rmse(int Channel) const;
    // 20 log10(1 / RMSE): the largest value taken as 1. Infinite for equal channels.
    PIXMILL_COMPANION_API double Psnr(int Channel) const;
};

// A heat map of one pair: per pixel the largest channel difference, black within the tolerance,
// from dark red through yellow to white (the largest difference of the pair) beyond it. Pixels of
// a BGRA8 sRGB image (blue first), rows top to bottom, the depth slices of a volume one below the
// other.
struct FHeatMap
{
    uint32 Width = 0;
    uint32 Height = 0;
    std::vector<uint8_t> Pixels;
};

// Adds the differences of A and B (same size) to InOutComparison; fills OutHeatMap when given
// (eight bytes a pixel while it is made; the rest of the work takes a few megabytes).
PIXMILL_COMPANION_API void CompareImages(const FImageView& A, const FImageView& B, EComparedValues Values,
                                         double Tolerance, uint32 Element, uint32 Mip, FComparison& InOutComparison,
                                         FHeatMap* OutHeatMap);
} // namespace Pixmill::Companion
