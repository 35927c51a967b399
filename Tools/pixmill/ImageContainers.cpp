// Container names, extensions and signatures.
#include "ImageContainers.h"

#include <cstring>
#include <strings.h>

namespace Pixmill::Tool
{
namespace
{
struct FContainerRow
{
    EContainer Container;
    const char* Name;
    const char* Extension;
};

// One row per container, in the enumeration's order.
constexpr FContainerRow GContainers[] = {
    {EContainer::DDS, "DDS", ".dds"}, {EContainer::PNG, "PNG", ".png"}, {EContainer::JPEG, "JPEG", ".jpg"},
    {EContainer::TGA, "TGA", ".tga"}, {EContainer::BMP, "BMP", ".bmp"}, {EContainer::HDR, "HDR", ".hdr"},
    {EContainer::EXR, "EXR", ".exr"},
};
static_assert(sizeof(GContainers) / sizeof(GContainers[0]) == static_cast<size_t>(EContainer::EXR) + 1);

// Other spellings of names and extensions.
constexpr struct
{
    const char* Name;
    EContainer Container;
} GAliases[] = {
    {"jpeg", EContainer::JPEG}, {"jpe", EContainer::JPEG}, {"pic", EContainer::HDR}, {"rgbe", EContainer::HDR}};

bool EqualsIgnoringCase(std::string_view Text, const char* Name)
{
    return Text.size() == std::strlen(Name) && strncasecmp(Text.data(), Name, Text.size()) == 0;
}

bool StartsWith(const uint8_t* Data, size_t Size, const char* Signature, size_t SignatureSize)
{
    return Size >= SignatureSize && std::memcmp(Data, Signature, SignatureSize) == 0;
}
} // namespace

const char* ContainerName(EContainer Container)
{
    return GContainers[static_cast<size_t>(Container)].Name;
}

std::string ListContainerNames()
{
    std::string Text;
    for (const FContainerRow& Row : GContainers)
    {
        Text += (Text.empty() ? "" : ", ") + std::string(Row.Extension + 1);
    }
    return Text;
}

const char* ContainerExtension(EContainer Container)
{
    return GContainers[static_cast<size_t>(Container)].Extension;
}

bool ParseContainerName(std::string_view Text, EContainer& OutContainer)
{
    for (const FContainerRow& Row : GContainers)
    {
        if (EqualsIgnoringCase(Text, Row.Extension + 1) || EqualsIgnoringCase(Text, Row.Name))
        {
            OutContainer = Row.Container;
            return true;
        }
    }
    for (const auto& Alias : GAliases)
    {
        if (EqualsIgnoringCase(Text, Alias.Name))
        {
            OutContainer = Alias.Container;
            return true;
        }
    }
    return false;
}

bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer)
{
    const size_t Slash = Path.find_last_of('/');
    const size_t Dot = Path.find_last_of('.');
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    {
        return false;
    }
    return ParseContainerName(std::string_view(Path).substr(Dot + 1), OutContainer);
}

EContainer IdentifyContainer(const uint8_t* Data, size_t Size, const std::string& Path)
{
    if (StartsWith(Data, Size, "DDS ", 4))
    {
        return EContainer::DDS;
    }
    if (StartsWith(Data, Size, "\x89PNG\r\n\x1a\n", 8))
    {
        return EContainer::PNG;
    }
    if (StartsWith(Data, Size, "\xff\xd8\xff", 3))
    {
        return EContainer::JPEG;
    }
    if (StartsWith(Data, Size, "\x76\x2f\x31\x01", 4))
    {
        return EContainer::EXR;
    }
    if (StartsWith(Data, Size, "#?", 2))
    {
        return EContainer::HDR; // "#?RADIANCE" or "#?RGBE"
    }
    if (StartsWith(Data, Size, "BM", 2))
    {
        return EContainer::BMP;
    }
    EContainer ByName = EContainer::DDS;
    return ContainerFromExtension(Path, ByName) ? ByName : EContainer::DDS;
}
} // namespace Pixmill::Tool
