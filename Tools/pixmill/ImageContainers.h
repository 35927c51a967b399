// The file containers the tool reads and writes: the companion's names, extensions and lists,
// in the words the command line uses.
#pragma once

#include "ImageFiles.h"

#include <string>
#include <string_view>

namespace Pixmill::Tool
{
using EContainer = Pixmill::Companion::EImageContainer;
using Pixmill::Companion::ContainerExtension;
using Pixmill::Companion::ContainerName;

// "dds, png, jpg, tga, bmp, hdr, exr", for messages.
std::string ListContainerNames();
// "dds, png, jpeg, tga, hdr, exr": what --to writes, for help.
std::string ListWritableContainerNames();

// "DDS, PNG, JPEG, TGA, BMP, HDR or EXR" (without DDS for bOneImageOnly), for help text.
std::string ListContainersInProse(bool bOneImageOnly);

// "dds", "png", "jpeg" or "jpg", ... in any letter case (the value of --to).
bool ParseContainerName(std::string_view Text, EContainer& OutContainer);
// The container a file name's extension names; false for none or an unknown one.
bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer);
} // namespace Pixmill::Tool
