// Texture-format mapping: raw formats against the host's source formats, pixel formats and
// uncompressed format names; import limits and mip counts.
#include "PixmillUtils.h"

#include "PixmillPrivate.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::PixmillUtils;

using ESource = ETextureSourceFormat;

constexpr int NumRawFormats = 9;
constexpr int NumSourceFormatValues = 12;

bool IsKnownRawFormat(ERawImageFormat::Type Format)
{
    return static_cast<int>(Format) < NumRawFormats;
}

// Indexed by source-format value.
constexpr ERawImageFormat::Type RawFormatOfSource[] = {
    ERawImageFormat::Invalid, // None: reported as a misuse
    ERawImageFormat::G8,
    ERawImageFormat::BGRA8,
    ERawImageFormat::BGRE8,
    ERawImageFormat::RGBA16,
    ERawImageFormat::RGBA16F,
    ERawImageFormat::Invalid, // Deprecated6: warned about
    ERawImageFormat::Invalid, // Deprecated7: warned about
    ERawImageFormat::G16,
    ERawImageFormat::RGBA32F,
    ERawImageFormat::R16F,
    ERawImageFormat::R32F,
};
static_assert(std::size(RawFormatOfSource) == NumSourceFormatValues);

// Indexed by raw format.
constexpr ESource SourceOfRawFormat[] = {
    ESource::G8, ESource::BGRA8, ESource::BGRE8, ESource::RGBA16, ESource::RGBA16F,
    ESource::RGBA32F, ESource::G16, ESource::R16F, ESource::R32F,
};
static_assert(std::size(SourceOfRawFormat) == NumRawFormats);

struct FPixelFormatMapping
{
    EHostPixelFormat PixelFormat;
    ERawImageFormat::Type EquivalentRawFormat; // whose pixels the pixel format holds
};

// Indexed by raw format.
constexpr FPixelFormatMapping PixelFormatOfRawFormat[] = {
    {EHostPixelFormat::Gray8Unorm, ERawImageFormat::G8},
    {EHostPixelFormat::BGRA8Unorm, ERawImageFormat::BGRA8},
    {EHostPixelFormat::RGBAHalf, ERawImageFormat::RGBA16F}, // BGRE8: no shared-exponent texture
    {EHostPixelFormat::RGBA16Uint, ERawImageFormat::RGBA16},
    {EHostPixelFormat::RGBAHalf, ERawImageFormat::RGBA16F},
    {EHostPixelFormat::RGBAHalf, ERawImageFormat::RGBA16F}, // RGBA32F: stored narrowed to halves
    {EHostPixelFormat::Gray16Unorm, ERawImageFormat::G16},
    {EHostPixelFormat::RHalf, ERawImageFormat::R16F},
    {EHostPixelFormat::RFloat, ERawImageFormat::R32F},
};
static_assert(std::size(PixelFormatOfRawFormat) == NumRawFormats);

// The uncompressed format names, in the order they are created.
enum EUncompressedName : uint8
{
    NameBGRA8,
    NameG8,
    NameG16,
    NameRGBA16F,
    NameRGBA32F,
    NameR16F,
    NameR32F,
    NumUncompressedNames,
};

constexpr const char16_t* UncompressedNameTexts[] = {u"BGRA8", u"G8", u"G16", u"RGBA16F", u"RGBA32F", u"R16F", u"R32F"};
static_assert(std::size(UncompressedNameTexts) == NumUncompressedNames);

// Indexed by raw format.
constexpr EUncompressedName UncompressedNameOfRawFormat[] = {
    NameG8,
    NameBGRA8,
    NameRGBA16F, // BGRE8 is stored as half floats
    NameBGRA8,   // RGBA16: the host has no name for 16-bit integer RGBA
    NameRGBA16F,
    NameRGBA32F,
    NameG16,
    NameR16F,
    NameR32F,
};
static_assert(std::size(UncompressedNameOfRawFormat) == NumRawFormats);

struct FUncompressedNames
{
    FName Names[NumUncompressedNames];

    FUncompressedNames()
    {
        for (int Index = 0; Index < NumUncompressedNames; ++Index)
        {
            Names[Index] = FName(UncompressedNameTexts[Index], FNAME_Add);
        }
    }
};

bool IsHDRSource(ESource Format)
{
    return Format == ESource::BGRE8 || Format == ESource::RGBA16F || Format == ESource::RGBA32F ||
           Format == ESource::R16F || Format == ESource::R32F;
}
} // namespace

bool FPixmillUtils::IsImageImportPossible(int64 SizeX, int64 SizeY)
{
    constexpr int64 MaxSize = 2147483647;
    constexpr int64 MaxNumPixels = int64{1} << 32; // exclusive
    // Both sizes are at most 2^31 - 1 before the product, so it cannot overflow.
    return SizeX > 0 && SizeY > 0 && SizeX <= MaxSize && SizeY <= MaxSize && SizeX * SizeY < MaxNumPixels;
}

int32 FPixmillUtils::GetMipCountFromDimensions(int32 SizeX, int32 SizeY, int32 SizeZ, bool bVolume)
{
    const int32 Depth = bVolume ? SizeZ : 1;
    const int32 MaxDimension = std::max({SizeX, SizeY, Depth});
    // The bit pattern is used as it stands: a negative maximum (volumes only) counts 32 levels.
    return static_cast<int32>(std::bit_width(static_cast<uint32>(MaxDimension) | 1u));
}

EHostPixelFormat FPixmillUtils::GetPixelFormatForRawImageFormat(ERawImageFormat::Type RawFormat,
                                                                ERawImageFormat::Type* OutEquivalentRawFormat)
{
    if (OutEquivalentRawFormat != nullptr)
    {
        *OutEquivalentRawFormat = RawFormat;
    }
    if (!IsKnownRawFormat(RawFormat))
    {
        PIXMILL_CHECK(0);
        return EHostPixelFormat::Unknown;
    }
    const FPixelFormatMapping& Mapping = PixelFormatOfRawFormat[RawFormat];
    if (OutEquivalentRawFormat != nullptr)
    {
        *OutEquivalentRawFormat = Mapping.EquivalentRawFormat;
    }
    return Mapping.PixelFormat;
}

ERawImageFormat::Type FPixmillUtils::ConvertToRawImageFormat(ETextureSourceFormat Format)
{
    if (Format == ESource::Deprecated6 || Format == ESource::Deprecated7)
    {
        PIXMILL_LOG(LogPixmillUtils, Warning, "Deprecated format in ConvertToRawImageFormat not supported.");
        return ERawImageFormat::Invalid;
    }
    const int32 Value = static_cast<int32>(Format);
    if (Value <= 0 || Value >= NumSourceFormatValues)
    {
        PIXMILL_CHECK(0);
        return ERawImageFormat::Invalid;
    }
    return RawFormatOfSource[Value];
}

ETextureSourceFormat FPixmillUtils::ConvertToTextureSourceFormat(ERawImageFormat::Type Format)
{
    if (!IsKnownRawFormat(Format))
    {
        PIXMILL_CHECK(0);
        return ESource::None;
    }
    return SourceOfRawFormat[Format];
}

FName FPixmillUtils::ConvertToUncompressedTextureFormatName(ERawImageFormat::Type Format)
{
    // Created together on the first call, whatever its argument; the guard of the local static
    // makes concurrent first calls wait for one creation.
    static const FUncompressedNames Names;
    if (!IsKnownRawFormat(Format))
    {
        PIXMILL_CHECK(0);
        return FName();
    }
    return Names.Names[UncompressedNameOfRawFormat[Format]];
}

ETextureSourceFormat FPixmillUtils::GetCommonSourceFormat(ETextureSourceFormat Format1, ETextureSourceFormat Format2)
{
    // The steps are taken in this order; only over the nine mapped formats is the result symmetric.
    const ESource A = Format1;
    const ESource B = Format2;
    if (A == B)
    {
        return A;
    }
    switch (A)
    {
    case ESource::G8:
        return IsHDRSource(B) ? ESource::RGBA32F : B;
    case ESource::BGRA8:
    case ESource::G16:
        if (IsHDRSource(B))
        {
            return ESource::RGBA32F;
        }
        return B == ESource::G8 ? A : ESource::RGBA16;
    case ESource::RGBA16:
        return IsHDRSource(B) ? ESource::RGBA32F : ESource::RGBA16;
    case ESource::RGBA16F:
        return B == ESource::R16F ? ESource::RGBA16F : ESource::RGBA32F;
    case ESource::R16F:
        if (B == ESource::RGBA16F)
        {
            return ESource::RGBA16F;
        }
        return B == ESource::R32F ? ESource::R32F : ESource::RGBA32F;
    case ESource::R32F:
        return B == ESource::R16F ? ESource::R32F : ESource::RGBA32F;
    default:
        return ESource::RGBA32F;
    }
}
