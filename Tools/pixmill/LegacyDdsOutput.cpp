// The header choice: parsing it and naming it.
#include "LegacyDdsOutput.h"

#include "DDSDescriptions.h"

#include <strings.h>

namespace Pixmill::Tool
{
namespace
{
constexpr const char* LegacyName = "legacy";
} // namespace

bool ParseHeaderChoice(std::string_view Text, Orv::DDS::EDDSFormatVersion& OutVersion)
{
    // The lengths are compared first because a string_view need not end in a zero byte:
    // strncasecmp then stays within Text, and neither "leg" nor "legacy2" matches.
    if (Text.size() == std::string_view(LegacyName).size() && strncasecmp(Text.data(), LegacyName, Text.size()) == 0)
    {
        OutVersion = LegacyCompatibleHeader;
        return true;
    }
    // Other words, the empty one included, get the companion's verdict.
    return Pixmill::Companion::ParseHeaderVersion(Text, OutVersion);
}

std::string HeaderChoiceName(Orv::DDS::EDDSFormatVersion Version)
{
    return Version == LegacyCompatibleHeader ? std::string(LegacyName) : Pixmill::Companion::HeaderVersionName(Version);
}
} // namespace Pixmill::Tool
