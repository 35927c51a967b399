// Reading PNG files back with libspng: every layout expanded to 8-bit RGBA, the stored values
// unchanged (no gamma applied), as the tests' 8-bit sRGB outputs hold them.
#include "PngBytes.h"

#include <spng.h>

#include <cstdio>
#include <memory>

namespace PixmillToolTest
{
bool ReadPng(const std::string& Path, FPng& Out)
{
    std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(Path.c_str(), "rb"), &std::fclose);
    if (File == nullptr)
    {
        return false;
    }
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> Context(spng_ctx_new(0), &spng_ctx_free);
    spng_ihdr Header = {};
    size_t Size = 0;
    if (Context == nullptr || spng_set_png_file(Context.get(), File.get()) != 0 ||
        spng_get_ihdr(Context.get(), &Header) != 0 ||
        spng_decoded_image_size(Context.get(), SPNG_FMT_RGBA8, &Size) != 0)
    {
        return false;
    }
    Out.Width = Header.width;
    Out.Height = Header.height;
    Out.Pixels.resize(Size);
    return spng_decode_image(Context.get(), Out.Pixels.data(), Size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
}
} // namespace PixmillToolTest
