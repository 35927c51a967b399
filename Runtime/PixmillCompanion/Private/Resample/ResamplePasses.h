// The banded 2D pass (vertical, then horizontal, per band of output rows), the depth pass of
// volumes, and the steps around them, shared by Resample and the mip chain.
#pragma once

#include "ResampleWeights.h"

#include "FunctionRef.h"

#include <memory>

namespace Pixmill::Companion::Private
{
// Floats that are written before they are read, so allocated without being zeroed (zeroing a
// level would be a serial pass over its memory).
class FFloatBuffer
{
public:
    FFloatBuffer() = default;
    explicit FFloatBuffer(int64 InNum) { Reset(InNum); }
    // Discards the contents.
    void Reset(int64 InNum)
    {
        Floats.reset(new float[static_cast<size_t>(InNum)]);
        Count = InNum;
    }
    float* GetData() { return Floats.get(); }
    const float* GetData() const { return Floats.get(); }
    int64 Num() const { return Count; }
    float& operator[](int64 Index) { return Floats[static_cast<size_t>(Index)]; }
    const float& operator[](int64 Index) const { return Floats[static_cast<size_t>(Index)]; }

private:
    std::unique_ptr<float[]> Floats;
    int64 Count = 0;
};

// A source the 2D pass reads rows from: RGBA32F (rows used in place when they need no change) or
// BGRA8 sRGB (rows decoded with the host's table, alpha times 1/255, as the library does).
struct FPassSource
{
    FImageView View;
    bool bPremultiplied = false; // RGBA32F colour already weighted by alpha
};

// Where the 2D pass puts its result: floats, or BGRA8 sRGB encoded by the host's encoder.
struct FPassTarget
{
    float* Floats = nullptr; // NumSlices x SizeY x SizeX x 4
    FColor* Srgb8 = nullptr; // NumSlices x SizeY x SizeX
    bool bKeepPremultiplied = false;
};

bool CanPassRead(const FImageInfo& Info);

// Per output axis: the taps one output reads at most, from sizes alone (an upper bound).
int64 TapsPerOutputBound(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize);

// The temporaries RunPass2D takes (not the target).
uint64 EstimatePass2DBytes(const FImageInfo& Source, int32 DestSizeX, int32 DestSizeY, const FResampleFilter& Filter,
                           EResampleAlpha Alpha, bool bToSrgb8, bool bSourcePremultiplied);

// Resamples every slice of Source to X.NumOut x Y.NumOut. Colour is weighted by alpha when
// Alpha is Weighted (or the source already is), and divided by the filtered alpha at the end
// unless the target keeps it weighted.
void RunPass2D(const FPassSource& Source, const FAxisWeights& X, const FAxisWeights& Y, EResampleAlpha Alpha,
               const FPassTarget& Target);

// Out slice z = the weighted sum of Source's slices by Z, each slice SliceFloats floats.
void RunPassZ(const float* Source, const FAxisWeights& Z, int64 SliceFloats, float* Out);

// Colour divided by alpha where alpha is positive, 0 elsewhere.
void UnpremultiplyPixels(float* Floats, int64 NumPixels);

// Floats (Linear RGBA32F, Dest's size) into Dest, already initialised: the host's sRGB encoder
// for BGRA8 sRGB, a copy for RGBA32F, the library's conversion for every other format.
void EncodeFloats(const float* Floats, const FImage& Dest);

// Runs Body(Begin, End) over [0, Num) in pieces of about Grain, on the host's parallel-for.
void ParallelRanges(int64 Num, int64 Grain, TFunctionRef<void(int64, int64)> Body);
} // namespace Pixmill::Companion::Private
