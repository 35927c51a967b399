// The gamma spaces each raw format can carry and the DXGI format that stores each pair.
#include "DDSFormatChoice.h"

#include "RawFormatNames.h"

namespace Pixmill::Companion
{
namespace
{
bool IsKnownGamma(EGammaSpace GammaSpace)
{
    return GammaSpace == EGammaSpace::Linear || GammaSpace == EGammaSpace::Pow22 || GammaSpace == EGammaSpace::sRGB;
}
} // namespace

bool RawFormatCanCarryGamma(ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    if (!IsKnownGamma(GammaSpace) || !IsRawFormat(Format))
    {
        return false;
    }
    return GammaSpace == EGammaSpace::Linear || Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8;
}

bool ChooseDXGIFormat(ERawImageFormat::Type Format, EGammaSpace GammaSpace, Orv::DDS::EDXGIFormat& OutFormat,
                      std::string& OutError)
{
    if (!IsRawFormat(Format) || !IsKnownGamma(GammaSpace))
    {
        OutError = "raw format " + std::to_string(static_cast<int32>(Format)) + " in gamma space " +
                   std::to_string(static_cast<int32>(GammaSpace)) + " has no DXGI format";
        return false;
    }
    if (Format == ERawImageFormat::BGRE8)
    {
        // The catalogue would store it as B8G8R8A8_UNORM, and every reader would then take the
        // shared exponent for alpha and the mantissas for colour.
        OutError = "BGRE8 cannot be stored in a DDS file: no DXGI format holds shared-exponent bytes; choose "
                   "RGBA16F or RGBA32F for HDR data";
        return false;
    }
    if (Format == ERawImageFormat::G8 && GammaSpace != EGammaSpace::Linear)
    {
        OutError = "G8 is stored as R8_UNORM, which has no sRGB form; use --gamma Linear, or BGRA8 for sRGB data";
        return false;
    }
    if (!RawFormatCanCarryGamma(Format, GammaSpace))
    {
        OutError = "gamma " + GammaSpaceName(GammaSpace) + " applies only to G8 and BGRA8; " + RawFormatName(Format) +
                   " is always Linear";
        return false;
    }
    OutFormat = Orv::DDS::DXGIFormatFromRawFormat(Format, GammaSpace);
    return true;
}
} // namespace Pixmill::Companion
