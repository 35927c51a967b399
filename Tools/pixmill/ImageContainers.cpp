// Container names for messages and outputs, and the reader chosen for an input.
#include "ImageContainers.h"

namespace Pixmill::Tool
{
namespace
{
constexpr struct
{
    EContainer Container;
    const char* Extension;
} GExtensions[] = {
    {EContainer::DDS, ".dds"}, {EContainer::PNG, ".png"}, {EContainer::JPEG, ".jpg"}, {EContainer::TGA, ".tga"},
    {EContainer::BMP, ".bmp"}, {EContainer::HDR, ".hdr"}, {EContainer::EXR, ".exr"},
};
} // namespace

std::string ListContainerNames()
{
    std::string Text;
    for (const auto& Row : GExtensions)
    {
        Text += (Text.empty() ? "" : ", ") + std::string(Row.Extension + 1);
    }
    return Text;
}

const char* ContainerExtension(EContainer Container)
{
    for (const auto& Row : GExtensions)
    {
        if (Row.Container == Container)
        {
            return Row.Extension;
        }
    }
    return "";
}

bool ParseContainerName(std::string_view Text, EContainer& OutContainer)
{
    OutContainer = Pixmill::Companion::ParseContainer(Text);
    return OutContainer != EContainer::Unknown;
}

bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer)
{
    OutContainer = Pixmill::Companion::ContainerFromExtension(Path);
    return OutContainer != EContainer::Unknown;
}

EContainer IdentifyContainer(const uint8_t* Data, size_t Size, const std::string& Path)
{
    EContainer Container = Pixmill::Companion::DetectContainer(std::span<const uint8>(Data, Size), Path);
    if (Container == EContainer::Unknown && !ContainerFromExtension(Path, Container))
    {
        Container = EContainer::DDS;
    }
    return Container;
}
} // namespace Pixmill::Tool
