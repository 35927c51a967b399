// The names of raw formats and gamma spaces come from the companion library; the tool adds none.
#pragma once

#include "RawFormatNames.h"
#include "StringConversion.h"

namespace Pixmill::Tool
{
using Orv::Core::Utf16ToUtf8;
using Pixmill::Companion::GammaSpaceName;
using Pixmill::Companion::ListRawFormatNames;
using Pixmill::Companion::ParseGammaSpace;
using Pixmill::Companion::ParseRawFormat;
using Pixmill::Companion::RawFormatName;
} // namespace Pixmill::Tool
