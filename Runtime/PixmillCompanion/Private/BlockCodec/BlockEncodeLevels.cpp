// The names of the block-encoding levels, as the tool's --quality takes them.
#include "BlockEncode.h"

#include <strings.h>

namespace Pixmill::Companion
{
namespace
{
// Indexed by the value of EBlockEncodeLevel, so the order has to follow the enum: "normal" is
// entry 2, as Normal is 2. The assertion below catches a missing name but not two swapped ones.
constexpr const char* GLevelNames[] = {"fastest", "fast", "normal", "best"};
static_assert(sizeof(GLevelNames) / sizeof(GLevelNames[0]) == NumBlockEncodeLevels);
} // namespace

const char* GetBlockEncodeLevelName(EBlockEncodeLevel Level)
{
    const int32 Index = static_cast<int32>(Level);
    // An enum with an int32 behind it can hold a number with no name, so the index is checked
    // before the lookup.
    return Index >= 0 && Index < NumBlockEncodeLevels ? GLevelNames[Index] : "?";
}

bool ParseBlockEncodeLevel(const std::string& Name, EBlockEncodeLevel& OutLevel)
{
    for (int32 Index = 0; Index < NumBlockEncodeLevels; ++Index)
    {
        // Case is ignored, so "Best" gives level 3. When no name matches, OutLevel keeps the value
        // it had.
        if (strcasecmp(Name.c_str(), GLevelNames[Index]) == 0)
        {
            OutLevel = static_cast<EBlockEncodeLevel>(Index);
            return true;
        }
    }
    return false;
}
} // namespace Pixmill::Companion
