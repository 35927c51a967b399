// The peak memory of converting a DDS input, judged from its headers.
#pragma once

#include "Commands.h"
#include "DdsInput.h"

namespace Pixmill::Tool
{
// Input, the output's band buffer (for a one-image container the converted image and its
// encoding), and for the largest mip the copy of a source that needs fixing and the
// conversion's temporary; with bOperated the copy the image operations work on. Reports and returns
// false over the budget.
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FDDSInput& In,
                     bool bOperated = false);
} // namespace Pixmill::Tool
