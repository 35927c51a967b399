// The file containers the tool reads and writes, told apart by their first bytes or their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Pixmill::Tool
{
enum class EContainer
{
    DDS,
    PNG,
    JPEG,
    TGA,
    BMP,
    HDR,
    EXR,
};

// "DDS", "PNG", ...
const char* ContainerName(EContainer Container);
// "dds, png, jpeg, tga, bmp, hdr, exr", for messages.
std::string ListContainerNames();
// The extension an output of the container gets (".dds", ".png", ".jpg", ...).
const char* ContainerExtension(EContainer Container);

// "dds", "png", "jpeg" or "jpg", ... in any letter case (the value of --to).
bool ParseContainerName(std::string_view Text, EContainer& OutContainer);
// The container a file name's extension names; false for none or an unknown one.
bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer);

// The container of a file's bytes: by its signature where the format has one, else (TGA has none)
// by the name's extension (whose reader then says what is wrong with bytes that do not fit),
// else DDS.
EContainer IdentifyContainer(const uint8_t* Data, size_t Size, const std::string& Path);

// Every container but DDS holds one two-dimensional image.
inline bool HoldsOneImage(EContainer Container)
{
    return Container != EContainer::DDS;
}
} // namespace Pixmill::Tool
