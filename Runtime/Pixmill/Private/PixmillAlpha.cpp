// Alpha detection over the formats that carry alpha, and the two repairs that rewrite it in place.
#include "ImageParallelFor.h"
#include "ParallelFor.h"
#include "PixmillPrivate.h"
#include "RawFormatTable.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::Pixmill;

// 254.5 / 255: a float alpha above it quantises to 255 in 8 bits, so it counts as opaque.
constexpr float OpaqueAlphaThreshold = std::bit_cast<float>(0x3F7F7F7Fu);

// Half alphas that widen to at most the threshold: +0 up to 0x3BFB (0.99755859375), and every
// negative pattern from -0 down to -infinity. Negative NaNs (above 0xFC00) compare false, so they
// count as opaque like the positive ones.
constexpr uint16 FirstOpaquePositiveHalf = 0x3BFC;
constexpr uint16 NegativeZeroHalf = 0x8000;
constexpr uint16 NegativeInfinityHalf = 0xFC00;
static_assert(std::bit_cast<float>(0x3F7F8000u) > OpaqueAlphaThreshold, "0x3BFC widens above the threshold");
static_assert(std::bit_cast<float>(0x3F7F6000u) <= OpaqueAlphaThreshold, "0x3BFB widens to at most it");

constexpr uint16 OpaqueHalf = 0x3C00;
constexpr uint16 LargestFiniteHalf = 0x7BFF;
constexpr uint16 PositiveInfinityHalf = 0x7C00;

// Pixels tested between two looks at the result. A full block has a fixed length and no early
// exit, so the compiler vectorises it even under its cheapest cost model; a job still stops
// within one block of its first non-opaque pixel.
constexpr int64 ScanBlockPixels = 512;

// Each scanner gives a mark per pixel, and tells from the OR of the marks of any run of pixels
// whether one of them has alpha. The marks are plain integer arithmetic on whole pixels loaded
// from contiguous memory, the form that the compiler vectorises, in the narrowest width that
// holds a pixel; memcpy loads need no alignment from the caller's bytes.
template <typename PixelWordType>
PixelWordType LoadPixelWord(const uint8* Pixels, int64 Index)
{
    PixelWordType Word;
    std::memcpy(&Word, Pixels + Index * static_cast<int64>(sizeof(Word)), sizeof(Word));
    return Word;
}

struct FBGRA8AlphaScan
{
    const uint8* Pixels;
    // The complement's alpha byte is non-zero exactly when the alpha is not 255.
    uint32 Mark(int64 Index) const { return ~LoadPixelWord<uint32>(Pixels, Index); }
    static bool HasAlpha(uint32 Marks) { return (Marks >> 24) != 0; }
};

struct FRGBA16AlphaScan
{
    const uint8* Pixels;
    uint64 Mark(int64 Index) const { return ~LoadPixelWord<uint64>(Pixels, Index); }
    static bool HasAlpha(uint64 Marks) { return (Marks >> 48) != 0; }
};

struct FRGBA16FAlphaScan
{
    const uint8* Pixels;
    // Two range tests by borrow: a - Limit wraps to a value with the top bit set exactly when
    // a < Limit, so neither test needs a compare instruction on 64-bit lanes.
    uint64 Mark(int64 Index) const
    {
        const uint64 Alpha = LoadPixelWord<uint64>(Pixels, Index) >> 48;
        const uint64 BelowOpaque = Alpha - FirstOpaquePositiveHalf;
        const uint64 NegativeNotNaN =
            ((Alpha - NegativeZeroHalf) & 0xFFFFu) - (NegativeInfinityHalf - NegativeZeroHalf + 1u);
        return BelowOpaque | NegativeNotNaN;
    }
    static bool HasAlpha(uint64 Marks) { return (Marks >> 63) != 0; }
};

struct FRGBA32FAlphaScan
{
    const FLinearColor* Pixels;
    // An ordered comparison: a NaN alpha is not below the threshold and counts as opaque.
    uint32 Mark(int64 Index) const { return Pixels[Index].A <= OpaqueAlphaThreshold; }
    static bool HasAlpha(uint32 Marks) { return Marks != 0; }
};

template <typename FScan>
bool RunHasAlpha(const FScan& Scan, int64 Begin, int64 End)
{
    int64 BlockBegin = Begin;
    for (; End - BlockBegin >= ScanBlockPixels; BlockBegin += ScanBlockPixels)
    {
        decltype(Scan.Mark(0)) Marks = 0;
        for (int64 Offset = 0; Offset < ScanBlockPixels; ++Offset)
        {
            Marks |= Scan.Mark(BlockBegin + Offset);
        }
        if (FScan::HasAlpha(Marks))
        {
            return true;
        }
    }
    for (int64 Index = BlockBegin; Index < End; ++Index)
    {
        if (FScan::HasAlpha(Scan.Mark(Index)))
        {
            return true;
        }
    }
    return false;
}

// Job j scans its run of the pixel split; a job that finds alpha raises the shared flag and
// stops, the others scan on (they never look at the flag).
template <typename FScan>
bool DetectInJobs(const FScan& Scan, int64 NumTexels, int64 TexelsPerJob, int32 NumJobs)
{
    std::atomic<bool> bHasAlpha{false};
    ParallelFor(
        u"Texture.DetectAlphaChannel.PF", NumJobs, PixmillParallelForMinBatchSize,
        [&](int32 JobIndex) {
            const int64 Begin = JobIndex * TexelsPerJob;
            const int64 End = NumTexels - Begin < TexelsPerJob ? NumTexels : Begin + TexelsPerJob;
            if (RunHasAlpha(Scan, Begin, End))
            {
                bHasAlpha.store(true, std::memory_order_relaxed);
            }
        },
        EParallelForFlags::Unbalanced);
    return bHasAlpha.load(std::memory_order_relaxed);
}

// BC6H takes only non-negative finite halves: +infinity saturates to the largest finite value,
// and every pattern above it (positive NaNs, anything with the sign bit) becomes +0.
uint16 SanitizeHalfForBC6H(uint16 Half)
{
    if (Half < PositiveInfinityHalf)
    {
        return Half;
    }
    return Half == PositiveInfinityHalf ? LargestFiniteHalf : uint16(0);
}
} // namespace

bool FPixmill::DetectAlphaChannel(const FImageView& InImage)
{
    const int64 NumTexels = InImage.GetNumPixels();
    int64 TexelsPerJob = 0;
    const int32 NumJobs = ImageParallelForComputeNumJobsForPixels(TexelsPerJob, NumTexels);

    switch (InImage.Format)
    {
    case ERawImageFormat::BGRA8:
    {
        const TArrayView64<FColor> SrcColorArray(static_cast<FColor*>(InImage.RawData), NumTexels);
        PIXMILL_CHECK(SrcColorArray.Num() == NumTexels);
        const FBGRA8AlphaScan Scan{reinterpret_cast<const uint8*>(SrcColorArray.GetData())};
        return DetectInJobs(Scan, NumTexels, TexelsPerJob, NumJobs);
    }
    case ERawImageFormat::RGBA16:
    {
        const TArrayView64<uint16> SrcChannelArray(static_cast<uint16*>(InImage.RawData), NumTexels * 4);
        PIXMILL_CHECK(SrcChannelArray.Num() == NumTexels * 4);
        const FRGBA16AlphaScan Scan{reinterpret_cast<const uint8*>(SrcChannelArray.GetData())};
        return DetectInJobs(Scan, NumTexels, TexelsPerJob, NumJobs);
    }
    case ERawImageFormat::RGBA16F:
    {
        const TArrayView64<FFloat16Color> SrcColorArray(static_cast<FFloat16Color*>(InImage.RawData), NumTexels);
        PIXMILL_CHECK(SrcColorArray.Num() == NumTexels);
        const FRGBA16FAlphaScan Scan{reinterpret_cast<const uint8*>(SrcColorArray.GetData())};
        return DetectInJobs(Scan, NumTexels, TexelsPerJob, NumJobs);
    }
    case ERawImageFormat::RGBA32F:
    {
        const TArrayView64<FLinearColor> SrcColorArray = InImage.AsRGBA32F();
        PIXMILL_CHECK(SrcColorArray.Num() == NumTexels);
        return DetectInJobs(FRGBA32FAlphaScan{SrcColorArray.GetData()}, NumTexels, TexelsPerJob, NumJobs);
    }
    default:
        // A format without alpha has nothing to detect; a value that is no format is a misuse.
        if (Pixmill::Private::FindRawFormat(InImage.Format) == nullptr)
        {
            PIXMILL_CHECK(0);
        }
        return false;
    }
}

void FPixmill::SetAlphaOpaque(const FImageView& InImage)
{
    const int64 NumPixels = InImage.GetNumPixels();
    switch (InImage.Format)
    {
    case ERawImageFormat::BGRA8:
    {
        FColor* Pixels = static_cast<FColor*>(InImage.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index)
        {
            Pixels[Index].A = 0xFF;
        }
        break;
    }
    case ERawImageFormat::RGBA16:
    {
        uint16* Channels = static_cast<uint16*>(InImage.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index)
        {
            Channels[Index * 4 + 3] = 0xFFFF;
        }
        break;
    }
    case ERawImageFormat::RGBA16F:
    {
        FFloat16Color* Pixels = static_cast<FFloat16Color*>(InImage.RawData);
        for (int64 Index = 0; Index < NumPixels; ++Index)
        {
            Pixels[Index].A.Encoded = OpaqueHalf;
        }
        break;
    }
    case ERawImageFormat::RGBA32F:
    {
        const TArrayView64<FLinearColor> SrcColorArray = InImage.AsRGBA32F();
        PIXMILL_CHECK(SrcColorArray.Num() == NumPixels);
        // Counted, not iterated from begin to end: a negative count would make end lie before begin.
        FLinearColor* Pixels = SrcColorArray.GetData();
        for (int64 Index = 0; Index < NumPixels; ++Index)
        {
            Pixels[Index].A = 1.0f;
        }
        break;
    }
    default:
        // A format without alpha is opaque already; a value that is no format is a misuse.
        if (Pixmill::Private::FindRawFormat(InImage.Format) == nullptr)
        {
            PIXMILL_CHECK(0);
        }
        break;
    }
}

void FPixmill::SanitizeFloat16AndSetAlphaOpaqueForBC6H(const FImageView& InOutImage)
{
    // Any other format has fewer than 8 bytes per pixel or no alpha: rewriting it as halves
    // would run past its pixels, so a failed check ends the call.
    if (!PIXMILL_ENSURE(InOutImage.Format == ERawImageFormat::RGBA16F))
    {
        return;
    }
    const int64 NumPixels = InOutImage.GetNumPixels();
    FFloat16Color* Pixels = static_cast<FFloat16Color*>(InOutImage.RawData);
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        FFloat16Color& Pixel = Pixels[Index];
        Pixel.R.Encoded = SanitizeHalfForBC6H(Pixel.R.Encoded);
        Pixel.G.Encoded = SanitizeHalfForBC6H(Pixel.G.Encoded);
        Pixel.B.Encoded = SanitizeHalfForBC6H(Pixel.B.Encoded);
        Pixel.A.Encoded = OpaqueHalf;
    }
}
