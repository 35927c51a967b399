// Filter weights per output position, worked out in double precision.
#include "ResampleWeights.h"

#include <algorithm>
#include <cmath>

namespace Pixmill::Companion::Private
{
namespace
{
// The source interval [First, Last] whose pixels may get a weight from output position Out.
struct FFootprint
{
    // Positions here are in source pixel indices, so a whole number is a pixel's centre and pixel
    // 0 spans -1/2 to 1/2.
    double Centre;
    double FilterScale;
    int64 First;
    int64 Last;
};

FFootprint ComputeFootprint(const FResampleFilter& Filter, double Scale, int32 Out)
{
    FFootprint Footprint;
    // Halving 8 pixels to 4 gives Scale 2, so output 0 is centred on 0.5 * 2 - 0.5 = 0.5, midway
    // between source pixels 0 and 1.
    Footprint.Centre = (double(Out) + 0.5) * Scale - 0.5;
    Footprint.FilterScale = std::max(Scale, 1.0);
    // Half the output pixel plus half a source pixel, so that every overlapping pixel lies in the
    // interval. For Scale 2 and output 0 it runs from ceil(0.5 - 1.5) = -1 to floor(0.5 + 1.5) =
    // 2. Pixels -1 and 2 only touch the footprint, so WeightAt gives them 0 and BuildAxisWeights
    // skips them.
    const double Support = Filter.Kind == EResampleFilterKind::Box
                               ? 0.5 * Scale + 0.5
                               : ResampleFilterRadius(Filter) * Footprint.FilterScale;
    Footprint.First = static_cast<int64>(std::ceil(Footprint.Centre - Support));
    Footprint.Last = static_cast<int64>(std::floor(Footprint.Centre + Support));
    return Footprint;
}

double WeightAt(const FResampleFilter& Filter, const FFootprint& Footprint, double Scale, int64 Source)
{
    if (Filter.Kind == EResampleFilterKind::Box)
    {
        // Source pixel Source spans [Source - 1/2, Source + 1/2) in centre coordinates.
        const double Low = std::max(Footprint.Centre - 0.5 * Scale, double(Source) - 0.5);
        const double High = std::min(Footprint.Centre + 0.5 * Scale, double(Source) + 0.5);
        return std::max(0.0, High - Low);
    }
    // Dividing the distance by FilterScale stretches the filter when shrinking. When enlarging,
    // FilterScale is 1 and the filter keeps its own width.
    return EvaluateResampleFilter(Filter, (double(Source) - Footprint.Centre) / Footprint.FilterScale);
}
} // namespace

int32 MapEdgePosition(int64 Position, int32 Size, EResampleEdge Edge)
{
    if (Position >= 0 && Position < Size)
    {
        return static_cast<int32>(Position);
    }
    switch (Edge)
    {
    case EResampleEdge::Clamp:
        return Position < 0 ? 0 : Size - 1;
    case EResampleEdge::Wrap:
        // The remainder in C++ takes the sign of Position, so Size is added before the second
        // remainder. With Size 4, position -1 gives -1, then 3, and reads pixel 3.
        return static_cast<int32>(((Position % Size) + Size) % Size);
    case EResampleEdge::Mirror:
    {
        const int64 Period = int64(Size) * 2;
        // A period is the row followed by its reverse, so the edge pixel appears twice. With Size
        // 4 the period is 8: position -1 becomes 7 and reads 8 - 1 - 7 = 0, and position 4 reads
        // 3.
        const int64 InPeriod = ((Position % Period) + Period) % Period;
        return static_cast<int32>(InPeriod < Size ? InPeriod : Period - 1 - InPeriod);
    }
    }
    return 0;
}

uint64 EstimateNumTaps(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize)
{
    if (SrcSize <= 0 || DstSize <= 0)
    {
        return 0;
    }
    const double Scale = double(SrcSize) / double(DstSize);
    const double Support = Filter.Kind == EResampleFilterKind::Box
                               ? 0.5 * Scale + 0.5
                               : ResampleFilterRadius(Filter) * std::max(Scale, 1.0);
    // An interval of length 2 * Support holds at most 2 * Support + 1 whole positions, so adding 2
    // leaves room for the cast to round down. SrcSize caps it because positions mapped to the same
    // pixel are merged into one tap.
    const double PerOutput = std::min(2.0 * Support + 2.0, double(SrcSize));
    return static_cast<uint64>(PerOutput) * static_cast<uint64>(DstSize);
}

FAxisWeights BuildAxisWeights(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize, EResampleEdge Edge)
{
    FAxisWeights Axis;
    Axis.NumOut = DstSize;
    Axis.Start.reserve(static_cast<size_t>(DstSize) + 1);
    Axis.Start.push_back(0);
    if (SrcSize <= 0 || DstSize <= 0)
    {
        Axis.Start.resize(static_cast<size_t>(std::max(DstSize, 0)) + 1, 0);
        return Axis;
    }
    const double Scale = double(SrcSize) / double(DstSize);
    // Weights of one output, accumulated per mapped source position in the order first reached.
    std::vector<double> Accumulated(static_cast<size_t>(SrcSize), 0.0);
    // Kept apart from the sums because weights of opposite sign can cancel to 0, and testing the
    // sum would then list a position twice.
    std::vector<uint8> bReached(static_cast<size_t>(SrcSize), 0);
    std::vector<int32> Reached;
    for (int32 Out = 0; Out < DstSize; ++Out)
    {
        const FFootprint Footprint = ComputeFootprint(Filter, Scale, Out);
        Reached.clear();
        double Total = 0.0;
        for (int64 Source = Footprint.First; Source <= Footprint.Last; ++Source)
        {
            const double Weight = WeightAt(Filter, Footprint, Scale, Source);
            if (Weight == 0.0)
            {
                continue;
            }
            const int32 Mapped = MapEdgePosition(Source, SrcSize, Edge);
            if (bReached[static_cast<size_t>(Mapped)] == 0)
            {
                bReached[static_cast<size_t>(Mapped)] = 1;
                Reached.push_back(Mapped);
            }
            Accumulated[static_cast<size_t>(Mapped)] += Weight;
            Total += Weight;
        }
        if (Reached.empty() || Total == 0.0)
        {
            // Nothing in reach (cannot happen for the filters here): the nearest pixel.
            for (const int32 Mapped : Reached)
            {
                // The scratch entries must be cleared before Reached is replaced, or they would
                // leak into later outputs.
                Accumulated[static_cast<size_t>(Mapped)] = 0.0;
                bReached[static_cast<size_t>(Mapped)] = 0;
            }
            Reached.assign(1, MapEdgePosition(std::llround(Footprint.Centre), SrcSize, Edge));
            Accumulated[static_cast<size_t>(Reached[0])] = 1.0;
            Total = 1.0;
        }
        for (const int32 Mapped : Reached)
        {
            const float Weight = static_cast<float>(Accumulated[static_cast<size_t>(Mapped)] / Total);
            // Clearing just the entries in Reached leaves both scratch arrays zero for the next
            // output without a pass over all SrcSize entries.
            Accumulated[static_cast<size_t>(Mapped)] = 0.0;
            bReached[static_cast<size_t>(Mapped)] = 0;
            // A weight can still be 0 here, by cancelling or by rounding to float, though each
            // single contribution was not.
            if (Weight != 0.0f)
            {
                Axis.Index.push_back(Mapped);
                Axis.Weight.push_back(Weight);
            }
        }
        // The taps of output Out are the entries from Start[Out] up to, but not including,
        // Start[Out + 1].
        Axis.Start.push_back(static_cast<int32>(Axis.Index.size()));
        Axis.MaxTaps =
            std::max(Axis.MaxTaps, Axis.Start[static_cast<size_t>(Out) + 1] - Axis.Start[static_cast<size_t>(Out)]);
    }
    return Axis;
}
} // namespace Pixmill::Companion::Private
