// The DXGI format catalogue: answers from the format table (DXGIFormatTable.h) and, for the code
// each raw format is stored as, the raw-format table.
#include "DDSPrivate.h"
#include "RawFormatTable.h"

namespace
{
using Orv::DDS::EDXGIFormat;
using Pixmill::Private::DDS::FDXGIFormatFacts;
using Pixmill::Private::DDS::FindDXGIFormat;

// The row of a paired code, or null.
const FDXGIFormatFacts* FindPaired(EDXGIFormat Format)
{
    // A row whose SRGBTwin is UNKNOWN has no counterpart, so it yields null just like an unlisted
    // code. Callers can then use SRGBTwin without testing it.
    const FDXGIFormatFacts* Facts = FindDXGIFormat(Format);
    return Facts != nullptr && Facts->SRGBTwin != EDXGIFormat::UNKNOWN ? Facts : nullptr;
}
} // namespace

const char16_t* Orv::DDS::DXGIFormatGetName(EDXGIFormat Format)
{
    // An unlisted code gives a printable fallback instead of null, which lets log calls pass the
    // result straight on.
    const FDXGIFormatFacts* Facts = FindDXGIFormat(Format);
    return Facts != nullptr ? Facts->Name : u"UNKNOWN";
}

bool Orv::DDS::DXGIFormatIsSRGB(EDXGIFormat Format)
{
    const FDXGIFormatFacts* Facts = FindPaired(Format);
    return Facts != nullptr && IsSRGBCode(*Facts);
}

bool Orv::DDS::DXGIFormatHasLinearAndSRGBForm(EDXGIFormat Format)
{
    return FindPaired(Format) != nullptr;
}

EDXGIFormat Orv::DDS::DXGIFormatRemoveSRGB(EDXGIFormat Format)
{
    // Only the sRGB half of a pair changes: R8G8B8A8_UNORM_SRGB becomes R8G8B8A8_UNORM. Linear and
    // unpaired codes come back as they are, so repeating the call is harmless.
    const FDXGIFormatFacts* Facts = FindPaired(Format);
    return Facts != nullptr && IsSRGBCode(*Facts) ? Facts->SRGBTwin : Format;
}

EDXGIFormat Orv::DDS::DXGIFormatAddSRGB(EDXGIFormat Format)
{
    // The mirror of DXGIFormatRemoveSRGB; an unpaired code is returned unchanged, so the result is
    // not necessarily sRGB.
    const FDXGIFormatFacts* Facts = FindPaired(Format);
    return Facts != nullptr && !IsSRGBCode(*Facts) ? Facts->SRGBTwin : Format;
}

ERawImageFormat::Type Orv::DDS::DXGIFormatGetClosestRawFormat(EDXGIFormat Format, bool* OutExact)
{
    const FDXGIFormatFacts* Facts = FindDXGIFormat(Format);
    // OutExact is left untouched on this path, so a caller that reads it must set it beforehand or
    // test the result for Invalid.
    if (Facts == nullptr || Facts->ClosestRawFormat == ERawImageFormat::Invalid)
    {
        return ERawImageFormat::Invalid;
    }
    if (OutExact != nullptr)
    {
        *OutExact = Facts->bClosestIsExact;
    }
    return Facts->ClosestRawFormat;
}

EDXGIFormat Orv::DDS::DXGIFormatFromRawFormat(ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    const Pixmill::Private::FRawFormatFacts* Facts = Pixmill::Private::FindRawFormat(Format);
    if (Facts == nullptr)
    {
        return EDXGIFormat::UNKNOWN;
    }
    // Every gamma space other than Linear takes the gamma code.
    return GammaSpace == EGammaSpace::Linear ? Facts->DXGILinear : Facts->DXGIGamma;
}

int32 Orv::DDS::GetDDSHeaderMaximalSize()
{
    // 148 bytes: magic, main header and extension header.
    return static_cast<int32>(Pixmill::Private::DDS::DDSMaximalHeaderSize);
}

int32 Orv::DDS::GetDDSHeaderMinimalSize()
{
    // 128 bytes, enough for the legacy form only; a file that announces the extension header needs
    // the maximal size.
    return static_cast<int32>(Pixmill::Private::DDS::DDSMinimalHeaderSize);
}
