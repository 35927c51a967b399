// DDS inputs read with --lenient: the companion's lenient reader on the headers and the input's
// length, a note per repair and hint, and the report for 'info'.
#pragma once

#include "DdsInput.h"

namespace Pixmill::Tool
{
class FJsonWriter;

// ParseDDSHeaders under --lenient, for an input whose first bytes (the headers, or all of a
// shorter file) have been read and start with the DDS magic. Sets the repaired headers, the mip
// records and where each lies in the input, and Out.Lenient; notes every repair and hint.
// Reports and returns false when even a lenient read cannot make a file of it.
bool ParseDDSHeadersLeniently(FDDSInput& Out);

// For a strict read that failed: "; --lenient reads it (repairs: mip-chain-cut)" when a lenient
// read of the input's headers and length would succeed; empty otherwise, and under --lenient.
std::string SuggestLenientReading(const FInputFile& Input);

// "  Repairs:     mip-chain-cut: ..." lines (and "  Hints:") for info's text; empty for a strict read.
std::string FormatLenientReport(const FDDSInput& In);
// "repairs" and "hints" arrays for info's JSON object (none for a strict read).
void WriteLenientReport(FJsonWriter& Json, const FDDSInput& In);
} // namespace Pixmill::Tool
