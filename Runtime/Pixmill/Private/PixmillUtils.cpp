// Texture-format mapping: raw formats against the host's source formats, pixel formats and
// uncompressed format names; import limits and mip counts.
#include "PixmillUtils.h"

#include "PixmillPrivate.h"
#include "RawFormatTable.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string_view>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::PixmillUtils;

using ESource = ETextureSourceFormat;

using Pixmill::Private::FindRawFormat;
using Pixmill::Private::FRawFormatFacts;

constexpr int NumSourceFormatValues = 12;

// The raw format whose texture-source format is Format; Invalid for None, the deprecated values
// and anything else.
ERawImageFormat::Type RawFormatOfSource(ESource Format)
{
    for (const FRawFormatFacts& Row : Pixmill::Private::RawFormatRows::Rows)
    {
        if (Row.TextureSource == Format)
        {
            return Row.Format;
        }
    }
    return ERawImageFormat::Invalid;
}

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

// The host's name of a raw format's uncompressed textures, as an index into the created names.
int32 UncompressedNameIndex(const FRawFormatFacts& Facts)
{
    for (int32 Index = 0; Index < NumUncompressedNames; ++Index)
    {
        if (std::u16string_view(UncompressedNameTexts[Index]) == Facts.UncompressedName)
        {
            return Index;
        }
    }
    return -1;
}

bool IsHDRSource(ESource Format)
{
    return ERawImageFormat::IsHDR(RawFormatOfSource(Format));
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
    const FRawFormatFacts* Facts = FindRawFormat(RawFormat);
    if (Facts == nullptr)
    {
        PIXMILL_CHECK(0);
        return EHostPixelFormat::Unknown;
    }
    if (OutEquivalentRawFormat != nullptr)
    {
        *OutEquivalentRawFormat = Facts->PixelFormatEquivalent;
    }
    return Facts->PixelFormat;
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
    return RawFormatOfSource(Format);
}

ETextureSourceFormat FPixmillUtils::ConvertToTextureSourceFormat(ERawImageFormat::Type Format)
{
    const FRawFormatFacts* Facts = FindRawFormat(Format);
    if (Facts == nullptr)
    {
        PIXMILL_CHECK(0);
        return ESource::None;
    }
    return Facts->TextureSource;
}

FName FPixmillUtils::ConvertToUncompressedTextureFormatName(ERawImageFormat::Type Format)
{
    // Created together on the first call, whatever its argument; the guard of the local static
    // makes concurrent first calls wait for one creation.
    static const FUncompressedNames Names;
    const FRawFormatFacts* Facts = FindRawFormat(Format);
    if (Facts == nullptr)
    {
        PIXMILL_CHECK(0);
        return FName();
    }
    return Names.Names[UncompressedNameIndex(*Facts)];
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
