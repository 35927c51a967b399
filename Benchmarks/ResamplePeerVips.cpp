// libvips's vips_resize as a peer: Lanczos3 on float, and a chain in scRGB (linear light), each
// level reduced from the float level above, kept in memory.
#include "ResamplePeers.h"

#include <vips/vips.h>

#include <cstring>

namespace PixmillBenchmark
{
namespace
{
// Starts libvips once, on the first call. The result is remembered, so after a failed start every
// later call returns false without another try.
bool Started()
{
    static const bool bStarted = VIPS_INIT("ResampleBenchmark") == 0;
    return bStarted;
}

// Runs the pipeline that ends in Image into a buffer; false on failure.
bool Evaluate(VipsImage* Image, void* Dest, size_t Bytes)
{
    size_t Size = 0;
    // libvips images are lazy: the pixels of the whole pipeline are computed here.
    void* Memory = vips_image_write_to_memory(Image, &Size);
    // The size test guards the memcpy below against a result of other dimensions or another pixel
    // format. g_free accepts null, so both failures share one path.
    if (Memory == nullptr || Size != Bytes)
    {
        g_free(Memory);
        return false;
    }
    std::memcpy(Dest, Memory, Bytes);
    g_free(Memory);
    return true;
}

// Only sets up the resize; Evaluate does the computing and copies the result into Dest, so that
// copy is part of the peer's time.
bool HalveFloat(const float* Source, int Width, int Height, float* Dest, bool bAllThreads)
{
    if (!Started())
    {
        return false;
    }
    // This setting holds for the whole process, so each call sets it again. 0 means the library's
    // default.
    vips_concurrency_set(bAllThreads ? 0 : 1);
    // 16 is four channels of four bytes. The image refers to Source without copying it, so Source
    // must outlive the evaluation.
    VipsImage* From =
        vips_image_new_from_memory(Source, size_t(Width) * Height * 16, Width, Height, 4, VIPS_FORMAT_FLOAT);
    VipsImage* To = nullptr;
    const bool bDone = From != nullptr && vips_resize(From, &To, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0 &&
                       Evaluate(To, Dest, size_t(Width / 2) * (Height / 2) * 16);
    if (To != nullptr)
    {
        g_object_unref(To);
    }
    if (From != nullptr)
    {
        g_object_unref(From);
    }
    return bDone;
}

bool MipChainSrgb8(const uint8_t* Source, int Width, int Height, std::vector<std::vector<uint8_t>>& Levels,
                   bool bAllThreads)
{
    if (!Started())
    {
        return false;
    }
    vips_concurrency_set(bAllThreads ? 0 : 1);
    VipsImage* Encoded =
        vips_image_new_from_memory(Source, size_t(Width) * Height * 4, Width, Height, 4, VIPS_FORMAT_UCHAR);
    VipsImage* Linear = nullptr;
    // Raw memory does not say which colour space it holds, so the source space is given
    // explicitly.
    if (Encoded == nullptr || vips_colourspace(Encoded, &Linear, VIPS_INTERPRETATION_scRGB, "source_space",
                                               VIPS_INTERPRETATION_sRGB, nullptr) != 0)
    {
        return false;
    }
    // Linear keeps its own reference to its input, so the local one can be dropped before anything
    // is computed.
    g_object_unref(Encoded);
    // Evaluates the conversion once into memory. Left lazy, it would be computed again when the
    // levels below are evaluated.
    VipsImage* Above = vips_image_copy_memory(Linear);
    g_object_unref(Linear);
    Levels.clear();
    bool bDone = Above != nullptr;
    while (bDone && (Width > 1 || Height > 1))
    {
        const int NextWidth = Width > 1 ? Width / 2 : 1;
        const int NextHeight = Height > 1 ? Height / 2 : 1;
        VipsImage* Reduced = nullptr;
        VipsImage* Level = nullptr;
        VipsImage* Stored = nullptr;
        // The two scales are separate because the sides can shrink by different ratios: 5 x 2 to 2
        // x 1 needs 0.4 and 0.5. Level is copied to memory so that the next level starts from
        // finished pixels. A failing step leaves the later pointers null.
        bDone = vips_resize(Above, &Reduced, double(NextWidth) / Width, "vscale", double(NextHeight) / Height, "kernel",
                            VIPS_KERNEL_LANCZOS3, nullptr) == 0 &&
                (Level = vips_image_copy_memory(Reduced)) != nullptr &&
                vips_colourspace(Level, &Stored, VIPS_INTERPRETATION_sRGB, nullptr) == 0;
        if (bDone)
        {
            Levels.emplace_back(size_t(NextWidth) * NextHeight * 4);
            bDone = Evaluate(Stored, Levels.back().data(), Levels.back().size());
        }
        // Runs after success and failure alike. Level is left out because it becomes the next
        // Above.
        for (VipsImage* Image : {Reduced, Stored, Above})
        {
            if (Image != nullptr)
            {
                g_object_unref(Image);
            }
        }
        // Ownership of Level passes to Above even when a step failed. The loop then stops on
        // bDone, and the release after it handles a null or a live image.
        Above = Level;
        Width = NextWidth;
        Height = NextHeight;
    }
    if (Above != nullptr)
    {
        g_object_unref(Above);
    }
    return bDone;
}
} // namespace

FResamplePeer VipsPeer()
{
    // The filter names are only labels for the report; the kernels are set in the functions above,
    // so the two must be kept in step.
    return {"libvips", "lanczos3", "lanczos3", HalveFloat, MipChainSrgb8};
}
} // namespace PixmillBenchmark
