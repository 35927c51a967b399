// The peers' own calls, wrapped just enough that each case reads as the operation a user of that
// library would write. Only the peers whose packages are installed are compiled (Peers.cmake).
#pragma once

#include "PeerRuns.h"

#include <cstddef>

#if PIXMILL_PEER_OIIO
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#endif
#if PIXMILL_PEER_VIPS
#include <vips/vips.h>
#endif
#if PIXMILL_PEER_STB
#include <stb/stb_image_resize.h>
#endif

namespace PixmillBenchmark
{
#if PIXMILL_PEER_OIIO
namespace Oiio
{
// OpenImageIO's algorithms take a thread count, 0 meaning every core.
inline int NumThreads(EThreads Threads)
{
    return Threads == EThreads::One ? 1 : 0;
}

// Four-channel images over memory the case owns, so that no run allocates its pixels.
inline OIIO::ImageBuf Wrap(void* Pixels, int SizeX, int SizeY, OIIO::TypeDesc Type)
{
    return OIIO::ImageBuf(OIIO::ImageSpec(SizeX, SizeY, 4, Type), Pixels);
}
} // namespace Oiio
#endif

#if PIXMILL_PEER_VIPS
namespace Vips
{
// libvips keeps the results of identical operations; with its cache off every run computes.
inline void Start()
{
    static const bool bStarted = [] {
        if (VIPS_INIT("PixmillBenchmark") != 0)
        {
            vips_error_exit(nullptr);
        }
        vips_cache_set_max(0);
        return true;
    }();
    (void)bStarted;
}

// libvips's worker count, 0 meaning its default of every core.
inline void SetThreads(EThreads Threads)
{
    vips_concurrency_set(Threads == EThreads::One ? 1 : 0);
}

// A four-band image over the case's memory, tagged with how its values are to be read.
inline VipsImage* Wrap(const void* Pixels, int SizeX, int SizeY, VipsBandFormat Format,
                       VipsInterpretation Interpretation)
{
    const size_t BytesPerBand = Format == VIPS_FORMAT_FLOAT ? 4 : 1;
    VipsImage* Plain = vips_image_new_from_memory(Pixels, static_cast<size_t>(SizeX) * SizeY * 4 * BytesPerBand, SizeX,
                                                  SizeY, 4, Format);
    VipsImage* Tagged = nullptr;
    if (Plain == nullptr || vips_copy(Plain, &Tagged, "interpretation", Interpretation, nullptr) != 0)
    {
        vips_error_exit(nullptr);
    }
    g_object_unref(Plain);
    return Tagged;
}

// Evaluates the pipeline that ends in Image into memory, as a caller that wants the pixels would,
// and releases it.
inline void Finish(VipsImage* Image)
{
    size_t Size = 0;
    void* Pixels = vips_image_write_to_memory(Image, &Size);
    if (Pixels == nullptr)
    {
        vips_error_exit(nullptr);
    }
    g_free(Pixels);
    g_object_unref(Image);
}

// Ends the program on a failed call: a peer that did not run must not show up as fast.
inline VipsImage* Checked(int Result, VipsImage* Out)
{
    if (Result != 0)
    {
        vips_error_exit(nullptr);
    }
    return Out;
}
} // namespace Vips
#endif
} // namespace PixmillBenchmark
