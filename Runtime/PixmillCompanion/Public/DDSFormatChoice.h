// Which gamma spaces a raw format can carry, and which DXGI format stores images of a raw format
// and gamma space in a DDS file.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"
#include "Pixmill.h"

#include <string>

namespace Pixmill::Companion
{
// True when images of Format may be encoded in GammaSpace: Linear for every raw format, sRGB and
// Pow22 for G8 and BGRA8 only. False for any value outside the nine formats or three spaces.
PIXMILL_COMPANION_API bool RawFormatCanCarryGamma(ERawImageFormat::Type Format, EGammaSpace GammaSpace);

// The DXGI format that stores images of Format in GammaSpace faithfully. Returns false and sets
// OutError (a sentence for a person, naming what to choose instead) for what a DDS file cannot
// record: BGRE8 (no DXGI format holds shared-exponent bytes), G8 in a gamma other than Linear
// (R8_UNORM has no sRGB form), any other format in a gamma it cannot carry, and values outside
// the enumerations. BGRA8 in Pow22 is stored as B8G8R8A8_UNORM_SRGB (DDS has no 2.2-power form).
PIXMILL_COMPANION_API bool ChooseDXGIFormat(ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                                            Orv::DDS::EDXGIFormat& OutFormat, std::string& OutError);
} // namespace Pixmill::Companion
