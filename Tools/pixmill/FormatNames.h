// Names a person types and reads: raw formats, gamma spaces, header variants, DXGI formats.
#pragma once

#include "Pixmill.h"
#include "StringConversion.h"

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
using Orv::Core::Utf16ToUtf8;

// "G8", "BGRA8", ... (any letter case) to the format; false for anything else.
bool ParseRawFormat(std::string_view Text, ERawImageFormat::Type& OutFormat);
// "Linear", "sRGB", "Pow22" (any letter case).
bool ParseGammaSpace(std::string_view Text, EGammaSpace& OutGamma);

std::string RawFormatName(ERawImageFormat::Type Format);
std::string GammaSpaceName(EGammaSpace Gamma);
// "G8, BGRA8, BGRE8, ..." for messages.
std::string ListRawFormatNames();
} // namespace Pixmill::Tool
