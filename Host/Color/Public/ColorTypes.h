// Enumerations and export macro of the host colour library.
#pragma once

#include "CoreTypes.h"

#if defined(ORV_COLOR_BUILDING)
#define ORV_COLOR_API ORV_EXPORT
#else
#define ORV_COLOR_API
#endif

namespace Orv::Color
{
// Transfer functions by code; 17 and above name none.
enum class EEncoding : uint8
{
    None = 0,
    Linear = 1,
    sRGB = 2,
    ST2084 = 3,
    Gamma22 = 4,
    BT1886 = 5,
    Gamma26 = 6,
    Cineon = 7,
    REDLog = 8,
    REDLog3G10 = 9,
    SLog1 = 10,
    SLog2 = 11,
    SLog3 = 12,
    LogC3 = 13,
    CanonLog = 14,
    Protune = 15,
    VLog = 16,
    Max = 17,
};

enum class EChromaticAdaptationMethod : uint8
{
    None = 0,
    Bradford = 1,
    CAT02 = 2,
};
} // namespace Orv::Color
