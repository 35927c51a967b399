// Raw pixel formats, gamma spaces, image records and the image operations of the library.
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

// Only G8 and BGRA8 may carry a gamma space other than Linear.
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

// "G8", "BGRA8", ...; "invalid" (after a failed check) for any other value.
PIXMILL_API const char16_t* GetName(Type Format);
// 1, 4, 4, 8, 8, 16, 2, 2, 4; 0 (after a failed check) for any other value.
PIXMILL_API int64 GetBytesPerPixel(Type Format);
// True for BGRE8, RGBA16F, RGBA32F, R16F and R32F; false for everything else, without a report.
PIXMILL_API bool IsHDR(Type Format);
// Decodes the one pixel at PixelData (no alignment needed) into linear RGBA.
PIXMILL_API FLinearColor GetOnePixelLinear(const void* PixelData, Type Format, EGammaSpace GammaSpace);
} // namespace ERawImageFormat


struct FImageInfo
{
    int32 SizeX = 0;
    int32 SizeY = 0;
    int32 NumSlices = 0;
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Invalid;

    FImageInfo() = default;
    FImageInfo(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace)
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

// A description and borrowed pixels.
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

    // One slice: the source's size, format and gamma space with NumSlices = 1.
    PIXMILL_API FImageView GetSlice(int32 SliceIndex) const;

    // Re-initialises DestImage to this view's size in the given format and converts into it.
    PIXMILL_API void CopyTo(struct FImage& DestImage, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const;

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

// A description and owned pixel storage on the host allocator.
struct FImage : public FImageInfo
{
    TArray64<uint8> RawData;

    FImage() = default;
    PIXMILL_API FImage(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
                       EGammaSpace InGammaSpace);

    // Each Init replaces the description and sizes the storage; pixel bytes are not initialised.
    PIXMILL_API void Init(const FImageInfo& Info);
    PIXMILL_API void Init(int32 InSizeX, int32 InSizeY, int32 InNumSlices, ERawImageFormat::Type InFormat,
                          EGammaSpace InGammaSpace);
    PIXMILL_API void Init(int32 InSizeX, int32 InSizeY, ERawImageFormat::Type InFormat, EGammaSpace InGammaSpace);

    // Exchanges descriptions and storage; no byte moves.
    PIXMILL_API void Swap(FImage& Other);

    PIXMILL_API FImageView GetSlice(int32 SliceIndex) const;

    PIXMILL_API void CopyTo(FImage& DestImage, ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace) const;
    PIXMILL_API void ChangeFormat(ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace);

    // Decodes this image, encoded with the transfer function SourceEncoding (an
    // Orv::Color::EEncoding value), into a linear RGBA32F DestImage.
    PIXMILL_API void Linearize(uint8 SourceEncoding, FImage& DestImage) const;

    PIXMILL_API void TransformToWorkingColorSpace(const Orv::Math::TVector2<double>& InRedChromaticity,
                                                  const Orv::Math::TVector2<double>& InGreenChromaticity,
                                                  const Orv::Math::TVector2<double>& InBlueChromaticity,
                                                  const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                                  Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                                  double InEqualityTolerance);

    PIXMILL_API void ResizeTo(FImage& DestImage, int32 DestSizeX, int32 DestSizeY, ERawImageFormat::Type DestFormat,
                              EGammaSpace DestGammaSpace) const;

    // Typed views of the storage; each checks the format only, and counts whole elements.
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
// Converts every pixel of SrcImage into DestImage, whose pixels exist with its description.
PIXMILL_API void CopyImage(const FImageView& SrcImage, const FImageView& DestImage);

// Packs red and green as two uint16 per 4-byte pixel of a BGRA8 destination.
PIXMILL_API void CopyImageTo2U16(const FImageView& SrcImage, const FImageView& DestImage);
// Exchanges the first and third channels of BGRA8 or RGBA16 pixels (works in place).
PIXMILL_API void CopyImageRGBABGRA(const FImageView& SrcImage, const FImageView& DestImage);
PIXMILL_API void TransposeImageRGBABGRA(const FImageView& Image);

// Transforms a linear RGBA32F image in place into the host's working colour space.
PIXMILL_API void TransformToWorkingColorSpace(const FImageView& InLinearImage,
                                              const Orv::Math::TVector2<double>& InRedChromaticity,
                                              const Orv::Math::TVector2<double>& InGreenChromaticity,
                                              const Orv::Math::TVector2<double>& InBlueChromaticity,
                                              const Orv::Math::TVector2<double>& InWhiteChromaticity,
                                              Orv::Color::EChromaticAdaptationMethod InChromaticAdaptationMethod,
                                              double InEqualityTolerance);

PIXMILL_API bool DetectAlphaChannel(const FImageView& InImage);
PIXMILL_API void SetAlphaOpaque(const FImageView& InImage);
PIXMILL_API void SanitizeFloat16AndSetAlphaOpaqueForBC6H(const FImageView& InOutImage);

PIXMILL_API void ComputeChannelLinearMinMax(const FImageView& InImage, FLinearColor& OutMin, FLinearColor& OutMax);
PIXMILL_API FLinearColor ComputeImageLinearAverage(const FImageView& InImage);

PIXMILL_API void ResizeTo(const FImageView& SourceImage, FImage& DestImage, int32 DestSizeX, int32 DestSizeY,
                          ERawImageFormat::Type DestFormat, EGammaSpace DestGammaSpace);
} // namespace FPixmill
