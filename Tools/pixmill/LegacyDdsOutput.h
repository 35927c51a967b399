// --header legacy: the companion's legacy-compatible writer for DDS outputs, which readers without
// the extension header open (cube maps included), saying plainly what it cannot describe.
#pragma once

#include "DDSFile.h"
#include "DDSLenientReader.h"

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
// A header choice of the tool's own beside the library's three; never handed to the library.
inline constexpr Orv::DDS::EDDSFormatVersion LegacyCompatibleHeader = static_cast<Orv::DDS::EDDSFormatVersion>(3);

// "auto", "d3d9", "d3d10" (the library's variants) or "legacy", in any letter case.
bool ParseHeaderChoice(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion);
// "auto", "d3d9", "d3d10" or "legacy".
std::string HeaderChoiceName(Orv::DDS::EDDSFormatVersion Version);

// The headers of Header (a file without storage) under the legacy header alone, with Kept's
// pixel format and faces when they still describe it. Notes what the header cannot say; reports
// (naming Path) and returns false for what it cannot describe.
bool MakeLegacyCompatibleHeaders(const std::string& Path, const Orv::DDS::FDDSFile& Header,
                                 const Pixmill::Companion::FDDSLegacyBlock* Kept, TArray64<uint8>& OutData);
} // namespace Pixmill::Tool
