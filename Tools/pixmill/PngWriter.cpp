// PNG encoding through libpng's simplified interface, which reports errors by return value
// rather than by longjmp, so no C++ object is ever jumped over.
#include "PngWriter.h"

#include <png.h>

namespace Pixmill::Tool
{
bool EncodePngRGBA8(const std::vector<uint8_t>& Pixels, uint32_t Width, uint32_t Height, std::vector<uint8_t>& OutFile,
                    std::string& OutReason)
{
    if (Width == 0 || Height == 0 || Pixels.size() != static_cast<size_t>(Width) * Height * 4)
    {
        OutReason = "no pixels to write";
        return false;
    }
    png_image Image = {};
    Image.version = PNG_IMAGE_VERSION;
    Image.width = Width;
    Image.height = Height;
    // PNG_FORMAT_RGBA without PNG_FORMAT_FLAG_LINEAR: 8-bit channels, written with the sRGB chunk.
    Image.format = PNG_FORMAT_RGBA;

    png_alloc_size_t Size = 0;
    if (!png_image_write_to_memory(&Image, nullptr, &Size, 0, Pixels.data(), 0, nullptr))
    {
        OutReason = std::string("PNG encoding failed: ") + Image.message;
        png_image_free(&Image);
        return false;
    }
    OutFile.resize(Size);
    if (!png_image_write_to_memory(&Image, OutFile.data(), &Size, 0, Pixels.data(), 0, nullptr))
    {
        OutReason = std::string("PNG encoding failed: ") + Image.message;
        png_image_free(&Image);
        return false;
    }
    OutFile.resize(Size);
    png_image_free(&Image);
    return true;
}
} // namespace Pixmill::Tool
