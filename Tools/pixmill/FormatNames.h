// The names of raw formats, gamma spaces, DXGI formats, DDS errors and header variants come from
// the companion library; the tool adds none.
#pragma once

#include "DDSDescriptions.h"
#include "RawFormatNames.h"
#include "StringConversion.h"

namespace Pixmill::Tool
{
using Orv::Core::Utf16ToUtf8;
using Pixmill::Companion::DescribeDDSError;
using Pixmill::Companion::DescribeDXGIFormat;
using Pixmill::Companion::GammaSpaceName;
using Pixmill::Companion::HeaderVersionName;
using Pixmill::Companion::ListRawFormatNames;
using Pixmill::Companion::ParseGammaSpace;
using Pixmill::Companion::ParseHeaderVersion;
using Pixmill::Companion::ParseRawFormat;
using Pixmill::Companion::RawFormatName;
} // namespace Pixmill::Tool
