// OpenImageIO's ImageBufAlgo::resize as a peer: Lanczos3 on float, and a chain through its sRGB
// conversion, each level resized from the float level above.
#include "ResamplePeers.h"

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

namespace PixmillBenchmark
{
namespace
{
// Both ImageBufs wrap the caller's memory, so resize writes straight into Dest without a copy. The
// const_cast is there for the constructor's signature; From is only read.
bool HalveFloat(const float* Source, int Width, int Height, float* Dest, bool bAllThreads)
{
    const OIIO::ImageBuf From(OIIO::ImageSpec(Width, Height, 4, OIIO::TypeDesc::FLOAT), const_cast<float*>(Source));
    OIIO::ImageBuf To(OIIO::ImageSpec(Width / 2, Height / 2, 4, OIIO::TypeDesc::FLOAT), Dest);
    // A filter width of 0 selects the filter's default. A thread count of 0 means OpenImageIO's
    // own default, and 1 keeps the work on one thread.
    return OIIO::ImageBufAlgo::resize(To, From, "lanczos3", 0.0f, {}, bAllThreads ? 0 : 1);
}

bool MipChainSrgb8(const uint8_t* Source, int Width, int Height, std::vector<std::vector<uint8_t>>& Levels,
                   bool bAllThreads)
{
    const int Threads = bAllThreads ? 0 : 1;
    const OIIO::ImageBuf Encoded(OIIO::ImageSpec(Width, Height, 4, OIIO::TypeDesc::UINT8),
                                 const_cast<uint8_t*>(Source));
    // Kept in float so that rounding to 8 bits does not build up from level to level.
    OIIO::ImageBuf Above(OIIO::ImageSpec(Width, Height, 4, OIIO::TypeDesc::FLOAT));
    if (!OIIO::ImageBufAlgo::colorconvert(Above, Encoded, "sRGB", "linear", true, "", "", nullptr, {}, Threads))
    {
        return false;
    }
    Levels.clear();
    while (Width > 1 || Height > 1)
    {
        // Each side halves, rounding down, and stays at 1 once there: 5 x 2 becomes 2 x 1, then 1
        // x 1.
        Width = Width > 1 ? Width / 2 : 1;
        Height = Height > 1 ? Height / 2 : 1;
        OIIO::ImageBuf Level(OIIO::ImageSpec(Width, Height, 4, OIIO::TypeDesc::FLOAT));
        if (!OIIO::ImageBufAlgo::resize(Level, Above, "lanczos3", 0.0f, {}, Threads))
        {
            return false;
        }
        Levels.emplace_back(size_t(Width) * Height * 4);
        // Stored wraps the new vector's memory, so the conversion to sRGB writes directly into the
        // caller's level.
        OIIO::ImageBuf Stored(OIIO::ImageSpec(Width, Height, 4, OIIO::TypeDesc::UINT8), Levels.back().data());
        if (!OIIO::ImageBufAlgo::colorconvert(Stored, Level, "linear", "sRGB", true, "", "", nullptr, {}, Threads))
        {
            return false;
        }
        // The float level becomes the next source without a copy, and the old one is freed when
        // Level goes out of scope.
        Above.swap(Level);
    }
    return true;
}
} // namespace

FResamplePeer OpenImageIOPeer()
{
    return {"OpenImageIO", "lanczos3", "lanczos3", HalveFloat, MipChainSrgb8};
}
} // namespace PixmillBenchmark
