// One fuzz input through the DDS reader, the writer and the mip transfers, with their invariants.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PixmillFuzz
{
// Reads Data as a DDS file (headers only and whole), writes every accepted file back with each
// header variant and reads that again, and moves every mip into an image; reads it leniently too,
// and writes that result with the legacy-compatible writer and reads it again. Aborts, naming the
// broken rule, when a result contradicts another; the caller looks for failed checks.
void RunDDSReaderHarness(const uint8_t* Data, size_t Size);
} // namespace PixmillFuzz
