// Words for DDS errors, DXGI formats and header variants, as people read them in messages.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"

#include <string>
#include <string_view>

namespace Pixmill::Companion
{
// "not a DDS file (NotADDS)" and the like: what went wrong, then the enumerator's name. A value
// outside the enumeration gives "DDS error N".
PIXMILL_COMPANION_API std::string DescribeDDSError(Orv::DDS::EDDSError Error);

// "B8G8R8A8_UNORM (87)": the format's name and its DXGI code; the library's own codes say that
// they are none ("B8G8R8 (legacy layout 1001, not a DXGI code)").
PIXMILL_COMPANION_API std::string DescribeDXGIFormat(Orv::DDS::EDXGIFormat Format);

// "auto", "d3d9" or "d3d10" in any letter case to the header variant; false for anything else.
PIXMILL_COMPANION_API bool ParseHeaderVersion(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion);
// "auto", "d3d9" or "d3d10".
PIXMILL_COMPANION_API std::string HeaderVersionName(Orv::DDS::EDDSFormatVersion Version);
} // namespace Pixmill::Companion
