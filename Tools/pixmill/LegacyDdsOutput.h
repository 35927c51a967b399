// --header: the library's three variants and "legacy", the companion's legacy-compatible header
// (Texture.h LegacyCompatibleHeader), which readers without the extension header open.
#pragma once

#include "DDSFile.h"
#include "Texture.h"

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
using Pixmill::Companion::LegacyCompatibleHeader;

// "auto", "d3d9", "d3d10" (the library's variants) or "legacy", in any letter case.
bool ParseHeaderChoice(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion);
// "auto", "d3d9", "d3d10" or "legacy".
std::string HeaderChoiceName(Orv::DDS::EDDSFormatVersion Version);
} // namespace Pixmill::Tool
