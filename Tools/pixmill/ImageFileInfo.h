// What 'pixmill info' shows of a PNG, JPEG, TGA, BMP, HDR or EXR file: its header, as the
// companion's codecs read it, and the raw format its pixels are decoded into.
#pragma once

#include "ImageContainers.h"
#include "InputFile.h"

#include <string>

namespace Pixmill::Tool
{
class FJsonWriter;

// Describes the input, read whole (Companion::OpenTextureFile): a JSON object into Json when given, else text
// into OutText. Reports and returns false when the header cannot be read.
bool DescribeImageFile(const std::string& Path, EContainer Container, const Pixmill::Companion::FInputFile& Input,
                       FJsonWriter* Json, std::string& OutText);
} // namespace Pixmill::Tool
