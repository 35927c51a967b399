// Raw pixel formats, gamma spaces, image records and the image operations of the library.
//
// What holds for every operation below unless its own contract says otherwise:
// - Images come in as FImageView (an FImage converts to a view of all its slices); the library
//   keeps no reference after a call returns and keeps no state between calls.
// - Bad input is reported, not fatal: a broken rule is a failed check through the host's
//   assertion facility (Check.h), quoted here in double quotes, after which the call goes on
//   as documented; a misuse that the call repairs is a Warning on the LogPixmill category. Only
//   a negative or unaffordable allocation ends the process (the host allocator's report).
// - Operations that split work into jobs (ImageParallelFor.h) run them on the host's workers
//   and the calling thread and return when all are done. Distinct images may be processed on
//   different threads at once; one image must not be written by two calls at once.
// - Every allocation (an FImage's storage, a temporary) comes from the host allocator.
#pragma once

#include "Array.h"
#include "Check.h"
#include "ColorTypes.h"
#include "CoreTypes.h"
#include "LinearColor.h"
#include "Float16.h"
#include "Vector2.h"

#if defined(PIXMILL_BUILDING)
#define PIXMILL_API ORV_EXPORT
#else
#define PIXMILL_API
#endif

// How the colour channels of G8 and BGRA8 are encoded; every other format is Linear only (a
// description that says otherwise is repaired to Linear by the conversions, with a Warning).
// Invalid, and any value above it, decodes to nothing and encodes with the sRGB curve.
enum class EGammaSpace : uint8
{
    Linear = 0,
    Pow22 = 1,
    sRGB = 2,
    Invalid = 3,
};

namespace ERawImageFormat
{
// One stored pixel, in memory order (multi-byte channels little-endian):
enum Type : uint8
{
    G8 = 0,      // uint8 grey
    BGRA8 = 1,   // uint8 B, G, R, A (FColor)
    BGRE8 = 2,   // uint8 B, G, R mantissas and a shared exponent (RGBE)
    RGBA16 = 3,  // uint16 R, G, B, A
    RGBA16F = 4, // binary16 R, G, B, A
    RGBA32F = 5, // binary32 R, G, B, A (FLinearColor)
    G16 = 6,     // uint16 grey
    R16F = 7,    // binary16 red
    R32F = 8,    // binary32 red
    Invalid = 255,
};

// "G8", "BGRA8", ...: static text. Any other value: the failed check "0", then "invalid".
PIXMILL_API const char16_t* GetName(Type Format);
// 1, 4, 4, 8, 8, 16, 2, 2, 4; 0 (after a failed check) for any other value.
PIXMILL_API int64 GetBytesPerPixel(Type Format);
// True for BGRE8, RGBA16F, RGBA32F, R16F and R32F; false for everything else, without a report.
PIXMILL_API bool IsHDR(Type Format);
// Decodes the one pixel at PixelData into linear RGBA, reading exactly GetBytesPerPixel(Format)
// bytes (no alignment needed), with the arithmetic of the conversion kernels: sRGB through the
// host's 256-entry table, Pow22 through the host's 2.2 power, bytes by division or by the
// reciprocal as each format defines, halves widened exactly. Grey formats fill R, G and B;
// red-only formats give (r, 0, 0, 1); formats without alpha give alpha 1. Any other format:
// the failed check "0" and (0, 0, 0, 0), nothing read.
PIXMILL_API FLinearColor GetOnePixelLinear(const void* PixelData, Type Format, EGammaSpace GammaSpace);
} // namespace ERawImageFormat


// The description of an image: SizeX x SizeY pixels a slice, NumSlices slices stored one after
// the other, rows and slices packed (pixel (x, y) of slice s at ((s * SizeY + y) * SizeX + x)
// times the bytes per pixel). A plain value; no member allocates or reports.
struct FImageInfo
{
    int32 SizeX = 0;
    int32 SizeY = 0;
    int32 NumSlices = 0;
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Invalid;

    FImageInfo() = default;
    FImageInfo(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
               EGammaSpace InGammaSpace)
        : SizeX(InSizeX), SizeY(InSizeY), NumSlices(InNumSlices), Format(InFormat), GammaSpace(InGammaSpace)
    {
    }

    // SizeX * SizeY * NumSlices; -1 when the product does not fit in 64 bits, so that such a
    // description is refused like a negative one rather than wrapping to a small size.
    int64 GetNumPixels() const
    {
        int64 Pixels = 0;
        if (__builtin_mul_overflow(static_cast<int64>(SizeX), static_cast<int64>(SizeY), &Pixels) ||
            __builtin_mul_overflow(Pixels, static_cast<int64>(NumSlices), &Pixels))
        {
            return -1;
        }
        return Pixels;
    }

    // GetNumPixels() * bytes per pixel: negative for negative sizes, -1 on overflow.
    int64 GetImageSizeBytes() const
    {
        int64 Bytes = 0;
        if (__builtin_mul_overflow(GetNumPixels(), ERawImageFormat::GetBytesPerPixel(Format), &Bytes))
        {
            return -1;
        }
        return Bytes;
    }

    // SizeX * SizeY * bytes per pixel; -1 on overflow.
    int64 GetBytesPerSlice() const
    {
        int64 Bytes = 0;
        if (__builtin_mul_overflow(static_cast<int64>(SizeX) * static_cast<int64>(SizeY),
                                   ERawImageFormat::GetBytesPerPixel(Format), &Bytes))
        {
            return -1;
        }
        return Bytes;
    }

    // Sizes not negative, neither field Invalid, and a gamma other than Linear only on G8 or
    // BGRA8. Only the two Invalid values are tested: a format of 9 to 254 passes.
    bool IsImageInfoValid() const
    {
        if (SizeX < 0 || SizeY < 0 || NumSlices < 0)
        {
            return false;
        }
        if (Format == ERawImageFormat::Invalid || GammaSpace == EGammaSpace::Invalid)
        {
            return false;
        }
        return Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8 || GammaSpace == EGammaSpace::Linear;
    }
};

struct FImage;

// A description and borrowed pixels: the view owns nothing, and the pixels must outlive it. The
// view is passed as a constant, its pixels are not: operations that write through a view say so.
struct FImageView : public FImageInfo
{
    void* RawData = nullptr;

    FImageView() = default;
    FImageView(const FImageInfo& Info, void* InRawData) : FImageInfo(Info), RawData(InRawData) {}
    FImageView(void* InRawData, int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
               EGammaSpace InGammaSpace)
        : FImageInfo(InSizeX, InSizeY, InNumSlices, InFormat, InGammaSpace), RawData(InRawData)
    {
    }
    // The view of all of an image's slices.
    inline FImageView(const FImage& Image);

    // One slice, pointing into this view's pixels: the size, format and gamma with NumSlices = 1.
    // An index outside 0 .. NumSlices - 1 fails "SliceIndex >= 0 && SliceIndex < NumSlices"
    // and the view returned must not be used.
    PIXMILL_API FImageView GetSlice(int32 SliceIndex) const;

    // Re-initialises DestImage (its former pixels are lost) to this view's size, DestFormat and
    // DestGammaSpace (Pow22 becomes sRGB, with a Warning, unless the source is Pow22 too) and
    // converts into it as FPixmill::CopyImage does. DestImage must not hold this view's pixels.
    PIXMILL_API void CopyTo(struct FImage& DestImage, ERawImageFormat::Type DestFormat,
                            EGammaSpace DestGammaSpace) const;

    // The pixels as linear float colours; checks the format and the gamma space.
    TArrayView64<FLinearColor> AsRGBA32F() const
    {
        ORV_CHECK_TEXT(Format == ERawImageFormat::RGBA32F, "Format == ERawImageFormat::RGBA32F",
                       "Runtime/Pixmill/Public/Pixmill", u"");
        ORV_CHECK_TEXT(GammaSpace == EGammaSpace::Linear, "GammaSpace == EGammaSpace::Linear",
                       "Runtime/Pixmill/Public/Pixmill", u"");
        return TArrayView64<FLinearColor>(static_cast<FLinearColor*>(RawData), GetNumPixels());
    }
};

// A description and owned pixel storage on the host allocator. Well formed when RawData holds
// GetImageSizeBytes() bytes, which the constructor and every Init ensure.
struct FImage : public FImageInfo
{
    TArray64<uint8> RawData;

    FImage() = default;
    // The description, with storage as Init gives it.
    PIXMILL_API FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
                       EGammaSpace InGammaSpace);

    // Each Init replaces the description and sizes the storage to GetImageSizeBytes(); the pixel
    // bytes are not initialised (and are not converted: that is ChangeFormat). An invalid
    // description fails "Image.IsImageInfoValid()" and is still stored (a format of 9 or more
    // then gets no bytes); a negative byte count ends the process in the host's
    // invalid-array-size report. Reallocates only when the byte count changes.
    PIXMILL_API void Init(const FImageInfo& Info);
    PIXMILL_API void Init(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
                          EGammaSpace InGammaSpace);
    PIXMILL_API void Init(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace);

    // Exchanges descriptions and storage; no byte moves, nothing is allocated or freed.
    PIXMILL_API void Swap(FImage& Other);

    // As FImageView::GetSlice; also fails "RawData.Num() == NumSlices * BytesPerSlice" when the
    // storage disagrees with the description, and still returns the computed view.
    PIXMILL_API FImageView GetSlice(int32 SliceIndex) const;

    // As FImageView::CopyTo.
    PIXMILL_API void CopyTo(FImage& DestImage, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const;
    // Converts this image to DestFormat and DestGammaSpace (Pow22 as in CopyTo) through a new
    // storage that then replaces the old one; nothing happens when format and gamma already match
    // (or differ only in a gamma the format cannot carry).
    PIXMILL_API void ChangeFormat(ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace);

    // Decodes this image, encoded with the transfer function SourceEncoding (an
    // Orv::Color::EEncoding value), into DestImage, re-initialised as linear RGBA32F of the same
    // size (its former pixels are lost; it must be another image). Encoding 0 (None) is
    // FPixmill::CopyImage by the image's own gamma; 1 (Linear) the same with the gamma taken as
    // Linear; 2 (sRGB) and 4 (Gamma22) on G8 or BGRA8 the same with the gamma taken as sRGB or
    // Pow22. Every other encoding hands each stored pixel's values to the host's decode function
    // and clamps R, G and B to the half-float range [-65504, 65504] (NaN to 65504; alpha as
    // decoded). An encoding of 17 or more is a Warning and is treated as 0; a format that is no
    // raw format gets no pixel written. Parallel jobs, calling the decode function from several
    // threads at once.
    PIXMILL_API void Linearize(uint8 SourceEncoding, FImage& DestImage) const;

    // As FPixmill::TransformToWorkingColorSpace on a view of this image.
    PIXMILL_API void TransformToWorkingColorSpace(const Orv::Math::TVector2<double>& InRedChromaticity,
                                                  const Orv::Math::TVector2<double>& InGreenChromaticity,
                                                  const Orv::Math::TVector2<double>& InBlueChromaticity,
                                                  const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                                  Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                                  double InEqualityTolerance);

    // As FPixmill::ResizeTo with this image as the source.
    PIXMILL_API void ResizeTo(FImage& DestImage, int32 DestSizeX, int32 DestSizeY, ERawImageFormat::Type DestFormat,
                              EGammaSpace DestGammaSpace) const;

    // Typed views of the storage, valid while the storage is; each checks the format only
    // ("Format == ERawImageFormat::G8" and so on, still returning the view after a failure) and
    // counts the whole elements of RawData.
    TArrayView64<uint8> AsG8() const { return View<uint8>(ERawImageFormat::G8, "Format == ERawImageFormat::G8"); }
    TArrayView64<FColor> AsBGRA8() const
    {
        return View<FColor>(ERawImageFormat::BGRA8, "Format == ERawImageFormat::BGRA8");
    }
    TArrayView64<FColor> AsBGRE8() const
    {
        return View<FColor>(ERawImageFormat::BGRE8, "Format == ERawImageFormat::BGRE8");
    }
    TArrayView64<uint16> AsRGBA16() const
    {
        return View<uint16>(ERawImageFormat::RGBA16, "Format == ERawImageFormat::RGBA16");
    }
    TArrayView64<FFloat16Color> AsRGBA16F() const
    {
        return View<FFloat16Color>(ERawImageFormat::RGBA16F, "Format == ERawImageFormat::RGBA16F");
    }
    TArrayView64<FLinearColor> AsRGBA32F() const
    {
        return View<FLinearColor>(ERawImageFormat::RGBA32F, "Format == ERawImageFormat::RGBA32F");
    }
    TArrayView64<uint16> AsG16() const { return View<uint16>(ERawImageFormat::G16, "Format == ERawImageFormat::G16"); }
    TArrayView64<FFloat16> AsR16F() const
    {
        return View<FFloat16>(ERawImageFormat::R16F, "Format == ERawImageFormat::R16F");
    }
    TArrayView64<float> AsR32F() const { return View<float>(ERawImageFormat::R32F, "Format == ERawImageFormat::R32F"); }

private:
    // The pixels are the image's to hand out even through a const image, as a view's are.
    template <typename ElementType>
    TArrayView64<ElementType> View(ERawImageFormat::Type Expected, const char* CheckText) const
    {
        ORV_CHECK_TEXT(Format == Expected, CheckText, "Runtime/Pixmill/Public/Pixmill", u"");
        return TArrayView64<ElementType>(reinterpret_cast<ElementType*>(const_cast<uint8*>(RawData.GetData())),
                                         RawData.Num() / static_cast<int64>(sizeof(ElementType)));
    }
};

inline FImageView::FImageView(const FImage& Image)
    : FImageInfo(Image), RawData(const_cast<uint8*>(Image.RawData.GetData()))
{
}

namespace FPixmill
{
// Converts every pixel of SrcImage into DestImage, whose pixels exist with its own description;
// only DestImage's bytes change, and the two must not overlap. Exact to the bit, the same for
// every job split and SIMD form: one kernel pass where the pair has one (every format from or to
// RGBA32F, and a few 8-bit and 16-bit pairs), else two passes through a temporary linear RGBA32F
// image of the source's size. Same format and gamma: a byte copy. A gamma the format cannot carry is repaired
// to Linear with a Warning; checks "SrcImage.IsImageInfoValid()", "DestImage.IsImageInfoValid()"
// and "SrcImage.GetNumPixels() == DestImage.GetNumPixels()"; nothing is written into a
// destination with fewer pixels, from a format that is no raw format (check "0"), or from G8 or
// BGRA8 in a gamma of Invalid or above. A Verbose line names the two formats and the size.
PIXMILL_API void CopyImage(const FImageView& SrcImage, const FImageView& DestImage);

// Writes red and green of each source pixel as two uint16 into the 4-byte pixels of DestImage,
// which must be BGRA8: float sources clamped to [0, 1] (NaN as 1) and scaled by 65535 with
// rounding, Linear BGRA8 bytes widened by 257, any other source first converted to linear
// RGBA32F. Checks the pixel counts, the destination format and both descriptions. Parallel jobs.
PIXMILL_API void CopyImageTo2U16(const FImageView& SrcImage, const FImageView& DestImage);
// Exchanges the first and third channels of BGRA8 or RGBA16 pixels, source into destination of
// the same format (may be the same pixels: works in place). Checks the pixel counts and the
// formats; any other format fails "0" and nothing is written. Calling thread only.
PIXMILL_API void CopyImageRGBABGRA(const FImageView& SrcImage, const FImageView& DestImage);
// CopyImageRGBABGRA(Image, Image).
PIXMILL_API void TransposeImageRGBABGRA(const FImageView& Image);

// Rewrites a linear RGBA32F image in place from the colour space of the given primaries and
// white point into the host's working colour space, through one 3x3 matrix (with chromatic
// adaptation between the white points by the method given); nothing happens when the two spaces
// are equal within InEqualityTolerance. A gamma other than Linear fails its check and is treated
// as linear; another format fails the typed view's check and nothing is written. Parallel jobs;
// alpha is kept.
PIXMILL_API void TransformToWorkingColorSpace(const FImageView& InLinearImage,
                                              const Orv::Math::TVector2<double>& InRedChromaticity,
                                              const Orv::Math::TVector2<double>& InGreenChromaticity,
                                              const Orv::Math::TVector2<double>& InBlueChromaticity,
                                              const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                              Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                              double InEqualityTolerance);

// True when any pixel of BGRA8, RGBA16, RGBA16F or RGBA32F is not opaque: an integer alpha below
// its maximum, a float or half alpha at or below 254.5/255 (0x3F7F7F7F, the value that would
// quantise below 255; NaN counts as opaque). False for the formats without alpha (BGRE8's fourth
// byte is its exponent); a value that is no raw format fails "0" and gives false. Reads only;
// parallel jobs, each stopping at its first find.
PIXMILL_API bool DetectAlphaChannel(const FImageView& InImage);
// Writes the opaque alpha (255, 65535, half 1.0, 1.0f) into every pixel of the four formats with
// alpha; others are left alone ("0" for a value that is no raw format). Calling thread only.
PIXMILL_API void SetAlphaOpaque(const FImageView& InImage);
// For an RGBA16F image about to become BC6H: R, G and B become non-negative finite halves
// (+infinity to 65504, negatives, -0 and NaNs to +0) and alpha 1.0. Another format fails
// "InOutImage.Format == ERawImageFormat::RGBA16F" and nothing is written. Calling thread only.
PIXMILL_API void SanitizeFloat16AndSetAlphaOpaqueForBC6H(const FImageView& InOutImage);

// The per-channel minimum and maximum of the image converted to linear RGBA32F, scanning the
// pixels in order: a NaN channel replaces the running value and is replaced by the next pixel.
// (0, 0, 0, 0) for both when the image has no pixel. Parallel jobs over bands of rows, each
// converted into a working band of the job's own, so the result is the same for any job split.
PIXMILL_API void ComputeChannelLinearMinMax(const FImageView& InImage, FLinearColor& OutMin, FLinearColor& OutMax);
// The mean linear colour: each row summed in single precision (formats other than RGBA32F
// through a working row of linear RGBA32F a job), the row sums sorted and added in single
// precision, so that the result does not depend on the job split, then multiplied by the
// reciprocal of the pixel count. A width of 0 with rows gives NaN. Parallel jobs over bands of
// rows.
PIXMILL_API FLinearColor ComputeImageLinearAverage(const FImageView& InImage);

// Resamples the first slice of SourceImage bilinearly (destination pixel x samples the source at
// x * SourceSizeX / DestSizeX, edges clamped) through linear RGBA32F into DestImage,
// re-initialised to DestSizeX x DestSizeY x 1 in DestFormat and DestGammaSpace (Pow22 becomes
// sRGB for formats other than RGBA32F, with Warnings). Checks "SourceImage.NumSlices == 1";
// warns when an RGBA32F source or destination is not Linear. SourceImage must not view
// DestImage's pixels. The resampling runs on the calling thread; the conversions around it in
// parallel jobs.
PIXMILL_API void ResizeTo(const FImageView& SourceImage, FImage& DestImage, int32 DestSizeX, int32 DestSizeY,
                          ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace);
} // namespace FPixmill
