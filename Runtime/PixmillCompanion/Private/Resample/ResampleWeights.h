// One axis of a separable resample: for every output position, the source positions it reads
// (edge mode applied) and their weights.
#pragma once

#include "Resample.h"

#include <vector>

namespace Pixmill::Companion::Private
{
struct FAxisWeights
{
    int32 NumOut = 0;
    int32 MaxTaps = 0;
    std::vector<int32> Start; // NumOut + 1 offsets into Index and Weight
    std::vector<int32> Index; // source positions, each in [0, source size)
    std::vector<float> Weight;
};

// The source position that Position (any integer) reads under Edge, for a size of at least 1.
int32 MapEdgePosition(int64 Position, int32 Size, EResampleEdge Edge);

// Output position I is centred on source position (I + 1/2) * Scale - 1/2, Scale = SrcSize /
// DstSize. The filter is widened by Scale when Scale > 1. Box weights are the overlap of the output
// pixel's footprint with each source pixel; the others are the filter sampled at source pixel
// centres. Weights are worked out in double, positions that the edge mode maps together merged,
// normalised to sum to 1 and rounded to float; zero weights are dropped.
FAxisWeights BuildAxisWeights(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize, EResampleEdge Edge);

// An upper bound of the taps BuildAxisWeights makes, without building them.
uint64 EstimateNumTaps(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize);
} // namespace Pixmill::Companion::Private
