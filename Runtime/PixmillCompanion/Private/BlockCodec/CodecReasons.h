// How the block and pixel codecs' image calls word their refusals.
#pragma once

#include "DDSFile.h"

#include <string>

namespace Pixmill::Companion
{
// "BC1_UNORM (71)": the format's name and code.
std::string DXGIFormatLabel(Orv::DDS::EDXGIFormat Format);

// Stores Reason in *OutReason when one is asked for; returns false for the caller to return.
bool FailWithReason(std::string* OutReason, std::string Reason);
} // namespace Pixmill::Companion
