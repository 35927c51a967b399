// Estimates of a command's peak memory, made from the headers before anything large is
// allocated or read, and the refusal of work that would not fit the memory budget.
#pragma once

#include "Pixmill.h"

#include <cstdint>
#include <string>

namespace Pixmill::Tool
{
// A sum of byte counts that saturates instead of wrapping: a header may claim absurd sizes.
class FMemoryEstimate
{
public:
    FMemoryEstimate& Add(uint64_t Bytes);
    // Counts a part that is alive only while others are not: the estimate keeps the larger.
    FMemoryEstimate& AddLargestOf(uint64_t A, uint64_t B);
    uint64_t Get() const { return Bytes; }

private:
    uint64_t Bytes = 0;
};

// A * B, saturating.
uint64_t MultiplySaturating(uint64_t A, uint64_t B);

// Bytes of an image of that size in the raw format.
uint64_t ImageBytes(uint64_t Width, uint64_t Height, uint64_t Depth, ERawImageFormat::Type Format);

// Bytes of the temporary that FPixmill::CopyImage makes for this pair of formats: a linear
// RGBA32F image of every pixel for the pairs without a one-pass kernel, nothing otherwise.
uint64_t CopyImageTemporaryBytes(ERawImageFormat::Type SourceFormat, EGammaSpace SourceGamma,
                                 ERawImageFormat::Type DestFormat, EGammaSpace DestGamma, uint64_t NumPixels);

// With --verbose, prints the estimate as a note. When it exceeds the memory budget, reports one
// line naming both ("needs about 16.0 GiB of memory, more than the budget of 7.7 GiB; --max-memory
// SIZE allows more") and returns false.
bool CheckMemoryEstimate(const std::string& Subject, const FMemoryEstimate& Estimate);
} // namespace Pixmill::Tool
