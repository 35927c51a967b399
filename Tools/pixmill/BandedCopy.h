// Conversions into a DDS output run a band of rows at a time. The library's conversion between
// two formats without a one-pass kernel goes through a linear float copy of every pixel it is
// given (16 bytes a pixel, fresh memory each call); given a band at a time, that copy stays
// small and in cache, and the band is converted where it will be stored. Every pixel is
// converted on its own, so the bytes are the same as for the whole image at once.
#pragma once

#include <cstdint>

namespace Pixmill::Tool
{
// Pixels per band: the float copy of a band is 4 MiB, and a band still splits into many jobs.
inline constexpr int64_t PixelsPerBand = int64_t(1) << 17;
} // namespace Pixmill::Tool
