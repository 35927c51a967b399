// Other libraries' resamplers, measured in the same run as ours: each is built only when its
// Debian development package was found when configuring.
#pragma once

#include <cstdint>
#include <vector>

namespace PixmillBenchmark
{
struct FResamplePeer
{
    const char* Name;
    const char* Filter;    // the filter it runs for the float halving (its closest to Lanczos3)
    const char* MipFilter; // and for the mip chain (none has Kaiser)
    // Four-channel float, Width x Height to half of each; false on failure.
    bool (*HalveFloat)(const float* Source, int Width, int Height, float* Dest, bool bAllThreads);
    // Every level of a four-channel 8-bit sRGB image, each from the level above in linear light.
    bool (*MipChainSrgb8)(const uint8_t* Source, int Width, int Height, std::vector<std::vector<uint8_t>>& Levels,
                          bool bAllThreads);
};

const std::vector<FResamplePeer>& ResamplePeers();

#if defined(PIXMILL_PEER_OIIO)
FResamplePeer OpenImageIOPeer();
#endif
#if defined(PIXMILL_PEER_VIPS)
FResamplePeer VipsPeer();
#endif
#if defined(PIXMILL_PEER_STB)
FResamplePeer StbPeer();
#endif
} // namespace PixmillBenchmark
