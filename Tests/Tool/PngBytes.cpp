// Reading PNG files back with libpng.
#include "PngBytes.h"

#include <png.h>

namespace PixmillToolTest
{
bool ReadPng(const std::string& Path, FPng& Out)
{
    png_image Image = {};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str()))
    {
        return false;
    }
    Image.format = PNG_FORMAT_RGBA;
    Out.Width = Image.width;
    Out.Height = Image.height;
    Out.Pixels.resize(PNG_IMAGE_SIZE(Image));
    const bool bOk = png_image_finish_read(&Image, nullptr, Out.Pixels.data(), 0, nullptr) != 0;
    png_image_free(&Image);
    return bOk;
}
} // namespace PixmillToolTest
