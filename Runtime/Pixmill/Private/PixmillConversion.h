// What the conversion entry points share with the other operations that allocate a destination.
#pragma once

#include "Pixmill.h"

namespace Pixmill::Private
{
// A requested Pow22 destination becomes sRGB (with a warning when LogPixmill admits it) unless
// the source is Pow22 itself: 8-bit data is only ever written with the sRGB curve.
EGammaSpace ApplyPow22DestinationRule(EGammaSpace SourceGammaSpace, EGammaSpace DestGammaSpace);

// The warning of the rule, also logged when a Pow22 destination reaches the encode kernels.
void LogPow22DestinationWarning();

// How CopyImage reads a source: a format that carries no gamma space but whose view names one is
// read as Linear, with a warning when LogPixmill admits it. True when InOutSource was repaired;
// an operation that copies a source in parts repairs it once here, so the warning comes once.
bool RepairCopySourceGamma(FImageView& InOutSource);

// GetImageSizeBytes() for the guards that keep writes inside a buffer, without the failed check
// that an undefined format reports in its byte lookup: such a format counts 0 bytes here, so
// nothing is written into it. Negative for negative sizes, -1 when the product overflows.
int64 GetDescribedBytes(const FImageInfo& Info);
} // namespace Pixmill::Private
