// Names a person types and reads: raw formats, gamma spaces, header variants, DXGI formats.
#pragma once

#include "Pixmill.h"

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
std::string Utf16ToUtf8(const char16_t* Text);

// "G8", "BGRA8", ... (any letter case) to the format; false for anything else.
bool ParseRawFormat(std::string_view Text, ERawImageFormat::Type& OutFormat);
// "Linear", "sRGB", "Pow22" (any letter case).
bool ParseGammaSpace(std::string_view Text, EGammaSpace& OutGamma);

std::string RawFormatName(ERawImageFormat::Type Format);
std::string GammaSpaceName(EGammaSpace Gamma);
// "G8, BGRA8, BGRE8, ..." for messages.
std::string ListRawFormatNames();
} // namespace Pixmill::Tool
