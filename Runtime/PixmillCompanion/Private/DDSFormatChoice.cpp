// The gamma spaces each raw format can carry and the DXGI format that stores each pair.
#include "DDSFormatChoice.h"

#include "RawFormatNames.h"
#include "RawFormatTable.h"
#include "StringConversion.h"

namespace Pixmill::Companion
{
namespace
{
bool IsKnownGamma(EGammaSpace GammaSpace)
{
    return GammaSpace == EGammaSpace::Linear || GammaSpace == EGammaSpace::Pow22 || GammaSpace == EGammaSpace::sRGB;
}

// "G8 and BGRA8": the formats that carry a gamma space.
std::string GammaFormatNames()
{
    std::string Names;
    for (const Pixmill::Private::FRawFormatFacts& Row : Pixmill::Private::RawFormatRows::Rows)
    {
        if (Row.bCarriesGamma)
        {
            Names += (Names.empty() ? "" : " and ") + RawFormatName(Row.Format);
        }
    }
    return Names;
}
} // namespace

bool RawFormatCanCarryGamma(ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    if (!IsKnownGamma(GammaSpace) || !IsRawFormat(Format))
    {
        return false;
    }
    return GammaSpace == EGammaSpace::Linear || Pixmill::Private::CarriesGamma(Format);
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
    const Pixmill::Private::FRawFormatFacts& Facts = *Pixmill::Private::FindRawFormat(Format);
    if (!Facts.bDXGIFaithful)
    {
        // BGRE8, the only such format: the catalogue would store it as B8G8R8A8_UNORM, and every
        // reader would then take the shared exponent for alpha and the mantissas for colour.
        OutError = "BGRE8 cannot be stored in a DDS file: no DXGI format holds shared-exponent bytes; choose "
                   "RGBA16F or RGBA32F for HDR data";
        return false;
    }
    if (Facts.bCarriesGamma && GammaSpace != EGammaSpace::Linear && Facts.DXGIGamma == Facts.DXGILinear)
    {
        OutError = RawFormatName(Format) + " is stored as " +
                   Orv::Core::Utf16ToUtf8(DXGIFormatGetName(Facts.DXGILinear)) +
                   ", which has no sRGB form; use --gamma Linear, or BGRA8 for sRGB data";
        return false;
    }
    if (!RawFormatCanCarryGamma(Format, GammaSpace))
    {
        OutError = "gamma " + GammaSpaceName(GammaSpace) + " applies only to " + GammaFormatNames() + "; " +
                   RawFormatName(Format) + " is always Linear";
        return false;
    }
    OutFormat = Orv::DDS::DXGIFormatFromRawFormat(Format, GammaSpace);
    return true;
}
} // namespace Pixmill::Companion
