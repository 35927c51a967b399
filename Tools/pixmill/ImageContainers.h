// The file containers the tool reads and writes (the companion's names, signatures and
// extensions), and the choice of the reader for an input.
#pragma once

#include "ImageFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Pixmill::Tool
{
using EContainer = Pixmill::Companion::EImageContainer;
using Pixmill::Companion::ContainerName;

// "dds, png, jpeg, tga, bmp, hdr, exr", for messages.
std::string ListContainerNames();
// The extension an output of the container gets (".dds", ".png", ".jpg", ...).
const char* ContainerExtension(EContainer Container);

// "dds", "png", "jpeg" or "jpg", ... in any letter case (the value of --to).
bool ParseContainerName(std::string_view Text, EContainer& OutContainer);
// The container a file name's extension names; false for none or an unknown one.
bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer);

// The container of a file's bytes: by its signature where the format has one, else by the name's
// extension (whose reader then says what is wrong with bytes that do not fit), else DDS.
EContainer IdentifyContainer(const uint8_t* Data, size_t Size, const std::string& Path);
} // namespace Pixmill::Tool
