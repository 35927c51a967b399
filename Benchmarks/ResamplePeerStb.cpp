// stb_image_resize as a peer: single-threaded; it has no Lanczos, so Catmull-Rom on float and its
// default (Mitchell when shrinking) for the sRGB chain, each level from the 8-bit level above.
#include "ResamplePeers.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace PixmillBenchmark
{
namespace
{
bool HalveFloat(const float* Source, int Width, int Height, float* Dest, bool)
{
    return stbir_resize_float_generic(Source, Width, Height, 0, Dest, Width / 2, Height / 2, 0, 4, 3, 0,
                                      STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr) == 1;
}

bool MipChainSrgb8(const uint8_t* Source, int Width, int Height, std::vector<std::vector<uint8_t>>& Levels, bool)
{
    Levels.clear();
    const uint8_t* Above = Source;
    while (Width > 1 || Height > 1)
    {
        const int NextWidth = Width > 1 ? Width / 2 : 1;
        const int NextHeight = Height > 1 ? Height / 2 : 1;
        Levels.emplace_back(size_t(NextWidth) * NextHeight * 4);
        if (stbir_resize_uint8_srgb(Above, Width, Height, 0, Levels.back().data(), NextWidth, NextHeight, 0, 4, 3, 0) !=
            1)
        {
            return false;
        }
        Above = Levels.back().data();
        Width = NextWidth;
        Height = NextHeight;
    }
    return true;
}
} // namespace

FResamplePeer StbPeer()
{
    return {"stb_image_resize", "catmull-rom", "mitchell", HalveFloat, MipChainSrgb8};
}
} // namespace PixmillBenchmark
