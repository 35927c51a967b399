// Names a person types and reads for raw formats and gamma spaces, as the library spells them.
#pragma once

#include "CompanionApi.h"
#include "Pixmill.h"

#include <string>
#include <string_view>

namespace Pixmill::Companion
{
// "G8", "BGRA8", ... in any letter case to the format; false for anything else.
PIXMILL_COMPANION_API bool ParseRawFormat(std::string_view Text, ERawImageFormat::Type& OutFormat);
// "Linear", "sRGB", "Pow22" in any letter case.
PIXMILL_COMPANION_API bool ParseGammaSpace(std::string_view Text, EGammaSpace& OutGamma);

// True for the nine raw formats, false for every other value.
PIXMILL_COMPANION_API bool IsRawFormat(ERawImageFormat::Type Format);

// The library's name of the format ("G8"); "Invalid" for a value outside the nine.
PIXMILL_COMPANION_API std::string RawFormatName(ERawImageFormat::Type Format);
// "Linear", "Pow22", "sRGB"; "Invalid" otherwise.
PIXMILL_COMPANION_API std::string GammaSpaceName(EGammaSpace Gamma);
// "G8, BGRA8, BGRE8, ..." in the enumeration's order, for messages.
PIXMILL_COMPANION_API std::string ListRawFormatNames();
} // namespace Pixmill::Companion
