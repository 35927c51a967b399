// The tool's door to the companion library's image-file codecs: decoding a one-image container into
// an image, the raw formats each container's writer stores as they are, and encoding.
#pragma once

#include "ImageContainers.h"
#include "Pixmill.h"

#include <string>
#include <vector>

namespace Pixmill::Tool
{
// Decodes a PNG, JPEG, TGA, BMP, Radiance HDR or OpenEXR file image into the raw format that holds
// its pixels; OutStoredAs says how the file stored them. Reports (naming Path) and returns false.
bool DecodeImageFile(const std::string& Path, EContainer Container, const uint8_t* Data, size_t Size, FImage& OutImage,
                     std::string& OutStoredAs);

// True when the container's writer stores images of this raw format and gamma space without
// changing their values.
bool ImageFileHolds(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace);

// What an image of a raw format is converted to when it goes into the container and no format is
// asked for: itself when the container holds it, else the nearest format the container holds
// (16-bit for float data in PNG, float for 16-bit data in EXR, 8-bit sRGB for JPEG, TGA and BMP).
void NearestImageFileFormat(EContainer Container, ERawImageFormat::Type Format, EGammaSpace GammaSpace,
                            ERawImageFormat::Type& OutFormat, EGammaSpace& OutGammaSpace);

// "G8 sRGB, BGRA8 sRGB, G16, RGBA16", for a message that says what the container takes.
std::string ListImageFileFormats(EContainer Container);

struct FImageFileOptions
{
    int JpegQuality = 90;
};

// Encodes one slice (a format the container holds). Reports (naming Path) and returns false.
bool EncodeImageFile(const std::string& Path, EContainer Container, const FImageView& Image,
                     const FImageFileOptions& Options, std::vector<uint8_t>& OutBytes);
} // namespace Pixmill::Tool
