// The fixed vocabulary of the lenient reader's report: repair and hint names, cube face names.
#include "DDSLenientReader.h"

#include <iterator>

namespace Pixmill::Companion
{
namespace
{
// In the order of EDDSRepair.
constexpr const char* RepairNames[] = {
    "header-size",         "pixel-format-size",     "array-size-zero",           "resource-dimension-zero",
    "cube-count-in-faces", "mip-count-zero",        "mip-count-beyond-chain",    "mip-chain-cut",
    "array-cut",           "luminance-flagged-rgb", "luminance-alpha-bit-count", "luminance-rgb-layout",
    "partial-cube",
};
static_assert(std::size(RepairNames) == static_cast<size_t>(EDDSRepair::PartialCube) + 1);

// In the order of EDDSHint.
constexpr const char* HintNames[] = {"srgb-flag", "premultiplied-alpha", "luminance-alpha"};
static_assert(std::size(HintNames) == static_cast<size_t>(EDDSHint::LuminanceAlpha) + 1);

constexpr const char* FaceNames[] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
} // namespace

const char* DDSRepairName(EDDSRepair Repair)
{
    const size_t Index = static_cast<size_t>(Repair);
    return Index < std::size(RepairNames) ? RepairNames[Index] : "unknown";
}

const char* DDSHintName(EDDSHint Hint)
{
    const size_t Index = static_cast<size_t>(Hint);
    return Index < std::size(HintNames) ? HintNames[Index] : "unknown";
}

const char* DDSCubeFaceName(int32 FaceIndex)
{
    return FaceIndex >= 0 && FaceIndex < 6 ? FaceNames[FaceIndex] : "unknown";
}
} // namespace Pixmill::Companion
