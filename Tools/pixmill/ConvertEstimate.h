// The peak memory of converting a DDS input, judged from its headers.
#pragma once

#include "Commands.h"
#include "TextureInput.h"

namespace Pixmill::Tool
{
// Input, the output's band buffer (for a one-image container the converted image and its
// encoding), and for the largest mip the copy of a source that needs fixing and the
// conversion's temporary; with bOperated the copy the image operations work on. Fails Status over
// the budget.
bool EstimateConvert(const FInputOutput& Pair, const FOutputRequest& Request, const FTexture& In, FStatus& Status,
                     bool bOperated = false);
} // namespace Pixmill::Tool
