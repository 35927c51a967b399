// The facts about each raw format, one row per format: every question about a raw format is
// answered here, and FindRawFormat is the only range test. Where a format has arithmetic of its
// own (its kernels, its linearisation reader, its alpha scan) that stays code, chosen by format.
//
// A new raw format needs its enumerator (Pixmill.h), a row here, its kernels, and the per-format
// code named above.
#pragma once

#include "DDSFile.h"
#include "Kernels/PixelKernels.h"
#include "Pixmill.h"
#include "TextureFormats.h"

#include <iterator>

namespace Pixmill::Private
{
using Kernels::EPixelKernel;

// No kernel: RGBA32F is the float intermediate itself.
inline constexpr EPixelKernel NoPixelKernel = EPixelKernel::Num;

struct FRawFormatFacts
{
    ERawImageFormat::Type Format;
    const char16_t* Name;
    int64 BytesPerPixel;
    int32 NumChannels;  // stored values a pixel (BGRE8: three mantissas and an exponent)
    bool bHDR;          // holds values outside [0, 1]
    bool bHasAlpha;     // a fourth channel that alpha detection scans
    bool bCarriesGamma; // may be Pow22 or sRGB; every other format is Linear only
    // From linear RGBA32F: in Linear, and in any other gamma (the sRGB curve).
    EPixelKernel EncodeLinear;
    EPixelKernel EncodeGamma;
    // Into linear RGBA32F, by the source's gamma.
    EPixelKernel DecodeLinear;
    EPixelKernel DecodePow22;
    EPixelKernel DecodeSrgb;
    // What DXGIFormatFromRawFormat answers, for Linear and for any other gamma; bDXGIFaithful is
    // false when readers of that DXGI format would misread the bytes (BGRE8's shared exponent).
    Orv::DDS::EDXGIFormat DXGILinear;
    Orv::DDS::EDXGIFormat DXGIGamma;
    bool bDXGIFaithful;
    // The host's texture-source format, the pixel format that stores it (and the raw format whose
    // pixels that pixel format holds), and the uncompressed texture-format name.
    ETextureSourceFormat TextureSource;
    EHostPixelFormat PixelFormat;
    ERawImageFormat::Type PixelFormatEquivalent;
    const char16_t* UncompressedName;
};

namespace RawFormatRows
{
using enum EPixelKernel;
using DXGI = Orv::DDS::EDXGIFormat;
using Source = ETextureSourceFormat;
using Pixel = EHostPixelFormat;
namespace Raw = ERawImageFormat;

// clang-format off
// format, name, bytes, channels, HDR, alpha, gamma,
//   encode Linear / other gamma, decode Linear / Pow22 / sRGB,
//   DXGI Linear / other gamma / faithful, texture source, pixel format / its raw format, uncompressed name
inline constexpr FRawFormatFacts Rows[] = {
    {Raw::G8, u"G8", 1, 1, false, false, true,
     EncodeG8Linear, EncodeG8Srgb, DecodeG8Linear, DecodeG8Pow22, DecodeG8Srgb,
     DXGI::R8_UNORM, DXGI::R8_UNORM, true, Source::G8, Pixel::Gray8Unorm, Raw::G8, u"G8"},
    {Raw::BGRA8, u"BGRA8", 4, 4, false, true, true,
     EncodeBGRA8Linear, EncodeBGRA8Srgb, DecodeBGRA8Linear, DecodeBGRA8Pow22, DecodeBGRA8Srgb,
     DXGI::B8G8R8A8_UNORM, DXGI::B8G8R8A8_UNORM_SRGB, true, Source::BGRA8, Pixel::BGRA8Unorm, Raw::BGRA8, u"BGRA8"},
    // No texture holds a shared exponent: the host stores it as halves.
    {Raw::BGRE8, u"BGRE8", 4, 4, true, false, false,
     EncodeBGRE8, EncodeBGRE8, DecodeBGRE8, DecodeBGRE8, DecodeBGRE8,
     DXGI::B8G8R8A8_UNORM, DXGI::B8G8R8A8_UNORM, false, Source::BGRE8, Pixel::RGBAHalf, Raw::RGBA16F, u"RGBA16F"},
    // The host has no uncompressed name for 16-bit integer RGBA.
    {Raw::RGBA16, u"RGBA16", 8, 4, false, true, false,
     EncodeRGBA16, EncodeRGBA16, DecodeRGBA16, DecodeRGBA16, DecodeRGBA16,
     DXGI::R16G16B16A16_UNORM, DXGI::R16G16B16A16_UNORM, true, Source::RGBA16, Pixel::RGBA16Uint, Raw::RGBA16, u"BGRA8"},
    {Raw::RGBA16F, u"RGBA16F", 8, 4, true, true, false,
     EncodeRGBA16F, EncodeRGBA16F, DecodeRGBA16F, DecodeRGBA16F, DecodeRGBA16F,
     DXGI::R16G16B16A16_FLOAT, DXGI::R16G16B16A16_FLOAT, true, Source::RGBA16F, Pixel::RGBAHalf, Raw::RGBA16F, u"RGBA16F"},
    // The pixel format stores it narrowed to halves.
    {Raw::RGBA32F, u"RGBA32F", 16, 4, true, true, false,
     NoPixelKernel, NoPixelKernel, NoPixelKernel, NoPixelKernel, NoPixelKernel,
     DXGI::R32G32B32A32_FLOAT, DXGI::R32G32B32A32_FLOAT, true, Source::RGBA32F, Pixel::RGBAHalf, Raw::RGBA16F, u"RGBA32F"},
    {Raw::G16, u"G16", 2, 1, false, false, false,
     EncodeG16, EncodeG16, DecodeG16, DecodeG16, DecodeG16,
     DXGI::R16_UNORM, DXGI::R16_UNORM, true, Source::G16, Pixel::Gray16Unorm, Raw::G16, u"G16"},
    {Raw::R16F, u"R16F", 2, 1, true, false, false,
     EncodeR16F, EncodeR16F, DecodeR16F, DecodeR16F, DecodeR16F,
     DXGI::R16_FLOAT, DXGI::R16_FLOAT, true, Source::R16F, Pixel::RHalf, Raw::R16F, u"R16F"},
    {Raw::R32F, u"R32F", 4, 1, true, false, false,
     EncodeR32F, EncodeR32F, DecodeR32F, DecodeR32F, DecodeR32F,
     DXGI::R32_FLOAT, DXGI::R32_FLOAT, true, Source::R32F, Pixel::RFloat, Raw::R32F, u"R32F"},
};
// clang-format on
} // namespace RawFormatRows

inline constexpr int32 NumRawFormats = static_cast<int32>(std::size(RawFormatRows::Rows));

// The row of Format, or null for any value that is not a raw format.
constexpr const FRawFormatFacts* FindRawFormat(ERawImageFormat::Type Format)
{
    return static_cast<int32>(Format) < NumRawFormats ? &RawFormatRows::Rows[Format] : nullptr;
}

// The rows are indexed by the enumeration.
constexpr bool RowsFollowTheEnumeration()
{
    for (int32 Index = 0; Index < NumRawFormats; ++Index)
    {
        if (static_cast<int32>(RawFormatRows::Rows[Index].Format) != Index)
        {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowTheEnumeration());

// True for a raw format that may be Pow22 or sRGB; false for the others and for non-formats.
constexpr bool CarriesGamma(ERawImageFormat::Type Format)
{
    const FRawFormatFacts* Facts = FindRawFormat(Format);
    return Facts != nullptr && Facts->bCarriesGamma;
}

// The pairs one kernel converts without a pass through linear float, besides every format from
// and into RGBA32F (the encode and decode kernels of the rows above). Gammas are those after
// CopyImage's repairs, so only G8 and BGRA8 carry one other than Linear here.
enum class EOnePassGamma : uint8
{
    SourceLinear, // the source is Linear
    DestLinear,   // the destination is Linear
    Equal,        // both the same
};

struct FOnePassPair
{
    ERawImageFormat::Type Source;
    ERawImageFormat::Type Dest;
    EOnePassGamma Gamma;
    EPixelKernel Kernel;
};

// source, destination, gamma condition, kernel; the first matching row wins
inline constexpr FOnePassPair OnePassPairs[] = {
    {ERawImageFormat::BGRA8, ERawImageFormat::RGBA16, EOnePassGamma::SourceLinear, EPixelKernel::WidenBGRA8ToRGBA16},
    {ERawImageFormat::RGBA16, ERawImageFormat::BGRA8, EOnePassGamma::DestLinear, EPixelKernel::NarrowRGBA16ToBGRA8},
    {ERawImageFormat::BGRA8, ERawImageFormat::G8, EOnePassGamma::Equal, EPixelKernel::RedBGRA8ToG8},
    {ERawImageFormat::G8, ERawImageFormat::BGRA8, EOnePassGamma::Equal, EPixelKernel::GreyG8ToBGRA8},
};

// The row that joins the pair, or null.
constexpr const FOnePassPair* FindOnePassPair(ERawImageFormat::Type Source, EGammaSpace SourceGamma,
                                              ERawImageFormat::Type Dest, EGammaSpace DestGamma)
{
    for (const FOnePassPair& Pair : OnePassPairs)
    {
        const bool bGammaFits = Pair.Gamma == EOnePassGamma::SourceLinear ? SourceGamma == EGammaSpace::Linear
                                : Pair.Gamma == EOnePassGamma::DestLinear ? DestGamma == EGammaSpace::Linear
                                                                          : SourceGamma == DestGamma;
        if (Pair.Source == Source && Pair.Dest == Dest && bGammaFits)
        {
            return &Pair;
        }
    }
    return nullptr;
}

// Whether CopyImage converts the pair without its temporary linear RGBA32F image: a byte copy of
// the same format and gamma, a format from or into RGBA32F, or a row above. The gammas are taken
// as CopyImage repairs them (Linear for a format that carries none).
constexpr bool ConvertsInOnePass(ERawImageFormat::Type Source, EGammaSpace SourceGamma, ERawImageFormat::Type Dest,
                                 EGammaSpace DestGamma)
{
    const EGammaSpace From = CarriesGamma(Source) ? SourceGamma : EGammaSpace::Linear;
    const EGammaSpace To = CarriesGamma(Dest) ? DestGamma : EGammaSpace::Linear;
    return (Source == Dest && From == To) || Source == ERawImageFormat::RGBA32F || Dest == ERawImageFormat::RGBA32F ||
           FindOnePassPair(Source, From, Dest, To) != nullptr;
}
} // namespace Pixmill::Private
