// Words for DDS errors, DXGI formats and header variants.
#include "DDSDescriptions.h"

#include "StringConversion.h"

#include <strings.h>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// Turns DDS errors, formats and header versions into text for people, and header version names
// back into values. One table serves both directions: parsing searches it by name and naming
// searches it by value, so each listed name parses back to the version it came from.
constexpr struct
{
    const char* Name;
    EDDSFormatVersion Version;
} GHeaderVersions[] = {
    {"auto", EDDSFormatVersion::Auto},
    {"d3d9", EDDSFormatVersion::D3D9},
    {"d3d10", EDDSFormatVersion::D3D10},
};
} // namespace

std::string DescribeDDSError(EDDSError Error)
{
    switch (Error)
    {
    case EDDSError::Ok:
        return "no error (Ok)";
    case EDDSError::NotADDS:
        return "not a DDS file (NotADDS)";
    case EDDSError::InvalidDimension:
        return "the texture is not 1D, 2D or 3D (InvalidDimension)";
    case EDDSError::UnsupportedFormat:
        return "unsupported pixel format (UnsupportedFormat)";
    case EDDSError::InvalidSize:
        return "invalid size (InvalidSize)";
    case EDDSError::InvalidMipCount:
        return "invalid mip count (InvalidMipCount)";
    case EDDSError::InvalidCubemap:
        return "invalid cube map (InvalidCubemap)";
    case EDDSError::TruncatedData:
        return "the file is truncated (TruncatedData)";
    }
    // Reached by values outside the enumeration, which are shown by number: 42 gives "DDS error
    // 42".
    return "DDS error " + std::to_string(static_cast<uint32>(Error));
}

std::string DescribeDXGIFormat(EDXGIFormat Format)
{
    const uint32 Code = static_cast<uint32>(Format);
    // 1001 to 1003 are the library's own codes for legacy layouts that DXGI lacks; a person
    // looking the number up in the DXGI list would find nothing.
    const bool bLibraryCode =
        Format == EDXGIFormat::B8G8R8 || Format == EDXGIFormat::R8G8B8 || Format == EDXGIFormat::R8G8B8X8;
    // Code 28 ends in "(28)", while 1001 ends in "(legacy layout 1001, not a DXGI code)".
    return Orv::Core::Utf16ToUtf8(DXGIFormatGetName(Format)) + " (" + (bLibraryCode ? "legacy layout " : "") +
           std::to_string(Code) + (bLibraryCode ? ", not a DXGI code)" : ")");
}

bool ParseHeaderVersion(std::string_view Text, EDDSFormatVersion& OutVersion)
{
    for (const auto& Entry : GHeaderVersions)
    {
        // The lengths must match first: the comparison stops after Text.size() characters, so
        // "d3d1" would otherwise pass for "d3d10" and empty text for "auto". It also means Text
        // needs no terminating zero.
        if (Text.size() == std::string_view(Entry.Name).size() &&
            strncasecmp(Text.data(), Entry.Name, Text.size()) == 0)
        {
            OutVersion = Entry.Version;
            return true;
        }
    }
    // OutVersion keeps the caller's value when nothing matches.
    return false;
}

std::string HeaderVersionName(EDDSFormatVersion Version)
{
    for (const auto& Entry : GHeaderVersions)
    {
        if (Entry.Version == Version)
        {
            return Entry.Name;
        }
    }
    // A version outside the table is named like Auto.
    return "auto";
}
} // namespace Pixmill::Companion
