// Parsing and printing of the raw format and gamma names, case-insensitively.
#include "RawFormatNames.h"

#include "RawFormatTable.h"
#include "StringConversion.h"

#include <strings.h>

namespace Pixmill::Companion
{
namespace
{
// The size test comes first because strncasecmp alone would accept a mere prefix, and the length
// passed to it means neither view needs a terminating zero.
bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
}
} // namespace

// Compares with what RawFormatName prints, so printed names parse back. OutFormat is written only
// on a match.
bool ParseRawFormat(std::string_view Text, ERawImageFormat::Type& OutFormat)
{
    for (const Pixmill::Private::FRawFormatFacts& Row : Pixmill::Private::RawFormatRows::Rows)
    {
        if (EqualsIgnoringCase(Text, RawFormatName(Row.Format)))
        {
            OutFormat = Row.Format;
            return true;
        }
    }
    return false;
}

bool ParseGammaSpace(std::string_view Text, EGammaSpace& OutGamma)
{
    // A gamma space added to the enum must be listed here and in GammaSpaceName to be parsed;
    // "Invalid" matches none of these.
    for (EGammaSpace Gamma : {EGammaSpace::Linear, EGammaSpace::sRGB, EGammaSpace::Pow22})
    {
        if (EqualsIgnoringCase(Text, GammaSpaceName(Gamma)))
        {
            OutGamma = Gamma;
            return true;
        }
    }
    return false;
}

bool IsRawFormat(ERawImageFormat::Type Format)
{
    return Pixmill::Private::FindRawFormat(Format) != nullptr;
}

std::string RawFormatName(ERawImageFormat::Type Format)
{
    // A value without a row in the format table stops here and is never passed to GetName.
    if (!IsRawFormat(Format))
    {
        return "Invalid";
    }
    return Orv::Core::Utf16ToUtf8(ERawImageFormat::GetName(Format));
}

std::string GammaSpaceName(EGammaSpace Gamma)
{
    switch (Gamma)
    {
    case EGammaSpace::Linear:
        return "Linear";
    case EGammaSpace::Pow22:
        return "Pow22";
    case EGammaSpace::sRGB:
        return "sRGB";
    default:
        return "Invalid";
    }
}

// Names follow the table's row order, the same rows ParseRawFormat searches.
std::string ListRawFormatNames()
{
    std::string Out;
    for (const Pixmill::Private::FRawFormatFacts& Row : Pixmill::Private::RawFormatRows::Rows)
    {
        // Out is empty only before the first name, so no separator leads the list.
        Out += (Out.empty() ? "" : ", ") + RawFormatName(Row.Format);
    }
    return Out;
}
} // namespace Pixmill::Companion
