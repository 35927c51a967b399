// What an operation that reads a whole source image, converted to linear float, may rely on: the
// source's sizes, and whether FPixmill::CopyImage decodes it at all.
#pragma once

#include "Pixmill.h"
#include "RawFormatTable.h"

namespace Pixmill::Private
{
// A negative size describes no pixels (even where two negatives multiply to a positive count);
// sizing an image from it would end the process in the invalid-array-size report.
inline bool HasNegativeSize(const FImageInfo& Source)
{
    return Source.SizeX < 0 || Source.SizeY < 0 || Source.NumSlices < 0 || Source.GetNumPixels() < 0;
}

// False for a format outside the nine (9 to 255) and for G8 or BGRA8 with a gamma space of 3 or
// more: the conversion writes nothing for those. Every other format's gamma space is repaired to
// Linear by the conversion itself.
inline bool IsDecodedToLinearFloat(const FImageInfo& Source)
{
    const FRawFormatFacts* Facts = FindRawFormat(Source.Format);
    if (Facts == nullptr)
    {
        return false;
    }
    return !Facts->bCarriesGamma || static_cast<uint8>(Source.GammaSpace) < static_cast<uint8>(EGammaSpace::Invalid);
}
} // namespace Pixmill::Private
