// The tool's door to the companion library's image-file codecs: decoding a one-image container into
// an image, the raw format each container's writer stores an image in, and encoding.
#pragma once

#include "ImageContainers.h"
#include "Pixmill.h"

#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Decodes a PNG, JPEG, TGA, BMP, Radiance HDR or OpenEXR file image into the raw format that holds
// its pixels, within the memory budget; OutStoredAs says how the file stored them ("8-bit RGBA").
// Passes the codec's notes on, and reports (naming Path) and returns false on failure.
bool DecodeImageFile(const std::string& Path, EContainer Container, const uint8_t* Data, size_t Size, FImage& OutImage,
                     std::string& OutStoredAs);

// The raw format and gamma space the container stores an image of Format and GammaSpace in: the
// same where it holds them, else the nearest it has. False for a container that cannot be written.
bool StoredImageFileFormat(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                           ERawImageFormat::Type& OutFormat, EGammaSpace& OutGammaSpace);

// True when the container stores images of this raw format and gamma space as they are.
bool ImageFileHolds(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace);

// "G8 Linear, G8 sRGB, BGRA8 Linear, ...", for a message that says what the container holds.
std::string ListImageFileFormats(EContainer Container);

using Pixmill::Companion::FImageWriteOptions;

// Encodes one slice (converted first where the container stores another format). Reports (naming
// Path) and returns false.
bool EncodeImageFile(const std::string& Path, EContainer Container, const FImageView& Image,
                     const FImageWriteOptions& Options, std::vector<uint8_t>& OutBytes);
} // namespace Pixmill::Tool
