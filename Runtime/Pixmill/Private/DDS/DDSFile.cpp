// The DDS file model: validation of its shape, the shape queries, creation of an empty file and
// the layout of its mips in one storage block.
#include "DDSPrivate.h"

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::DDSFile;

using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

// Largest pixel count of level 0 over all array elements.
constexpr float MaxPixelCount = 1099511627776.0f; // 2^40
} // namespace

// Sums the levels of one element with DescribeMip, then multiplies by ArraySize; an unknown format
// code gives 0. The reader compares the result with the bytes left after the headers before it
// allocates, so it must agree with the sizes LayOutMips adds up. At four bytes per pixel, a 4 x 4
// texture with three levels takes 64 + 16 + 4 = 84 bytes, and six elements take 504.
int64 Pixmill::Private::DDS::ComputeAllMipsSize(const FDDSFile& File)
{
    const FDXGIFormatFacts* Format = FindDXGIFormat(File.DXGIFormat);
    if (Format == nullptr)
    {
        return 0;
    }
    // Every array element has the same chain; validated shapes keep the total far below 2^63
    // (at most 2^40 pixels of at most 16 bytes, and a third more for the smaller levels).
    int64 ElementSize = 0;
    for (uint32 Level = 0; Level < File.MipCount; ++Level)
    {
        ElementSize += DescribeMip(*Format, File.Width, File.Height, File.Depth, Level).DataSize;
    }
    return ElementSize * static_cast<int64>(File.ArraySize);
}

// Expects a shape that has passed Validate, since the mip count is narrowed to int32 and storage
// is allocated without further checks. The first pass describes each mip and adds up the sizes;
// the second hands out pointers, which can't be known until the block has its final size.
void Pixmill::Private::DDS::LayOutMips(FDDSFile& File, uint32 Flags)
{
    const int64 NumMips = static_cast<int64>(File.MipCount) * File.ArraySize;
    File.Mips.SetNum(static_cast<int32>(NumMips));
    // Flags comes in separately because CreateEmpty strips this bit from File.Flags. Mips already
    // has its full count here, but its entries are not described and get no storage.
    if ((Flags & DDSFlagNoStorage) != 0)
    {
        return;
    }
    const FDXGIFormatFacts* Format = FindDXGIFormat(File.DXGIFormat);
    if (Format == nullptr || !HasBlockLayout(*Format))
    {
        return;
    }

    int64 AllMipsSize = 0;
    for (uint32 Element = 0; Element < File.ArraySize; ++Element)
    {
        for (uint32 Level = 0; Level < File.MipCount; ++Level)
        {
            PIXMILL_CHECK_TEXT(Level <= FDDSFile::MAX_MIPS_SUPPORTED, "level <= FDDSFile::MAX_MIPS_SUPPORTED");
            // Elements are the outer order and levels the inner one, as in the file: with five
            // levels, level 1 of element 2 is entry 2 * 5 + 1 = 11.
            FDDSMip& Mip = File.Mips[static_cast<int32>(Element * File.MipCount + Level)];
            Mip = DescribeMip(*Format, File.Width, File.Height, File.Depth, Level);
            AllMipsSize += Mip.DataSize;
        }
    }

    // The bytes are indeterminate until someone fills them; the reader overwrites the whole block
    // at once.
    File.AllMipsData.SetNumUninitialized(AllMipsSize);
    int64 CurrentOffset = 0;
    for (FDDSMip& Mip : File.Mips)
    {
        // Mips only point into AllMipsData and own nothing, so resizing that array later could
        // leave these pointers dangling.
        Mip.Data = File.AllMipsData.GetData() + CurrentOffset;
        CurrentOffset += Mip.DataSize;
    }
    PIXMILL_CHECK(CurrentOffset == AllMipsSize);
}

// Returns the first failure found, and the order matters because later steps lean on earlier ones.
// Only the shape fields, format and flags are examined, so it can run before Mips or AllMipsData
// are filled.
EDDSError FDDSFile::Validate() const
{
    if (!IsSupportedFormat(DXGIFormat))
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Unsupported format %d (%s)", static_cast<int32>(DXGIFormat),
                    DXGIFormatGetName(DXGIFormat));
        return EDDSError::UnsupportedFormat;
    }

    // Extents that a dimension doesn't use must be 1, not 0, so sizes can be computed as Width x
    // Height x Depth without looking at Dimension.
    if (Dimension == 3)
    {
        if (ArraySize != 1)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "3D textures must have array size of 1.");
            return EDDSError::InvalidSize;
        }
    }
    else if (Dimension == 2)
    {
        if (Depth != 1)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "2D textures must have depth of 1.");
            return EDDSError::InvalidSize;
        }
    }
    else if (Dimension == 1)
    {
        if (Height != 1 || Depth != 1)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "1D textures must have height and depth of 1.");
            return EDDSError::InvalidSize;
        }
    }
    else
    {
        PIXMILL_LOG(LogDDSFile, Warning, "DDS textures must be 1D, 2D or 3D.");
        return EDDSError::InvalidDimension;
    }

    // Must come before LastLevel is computed: a MipCount of 0 would wrap to 2^32 - 1 there.
    if (Width == 0 || Height == 0 || Depth == 0 || MipCount == 0 || ArraySize == 0)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "One or more image dimensions are zero.");
        return EDDSError::InvalidSize;
    }
    if (Width > DDSMaxDimension || Height > DDSMaxDimension || Depth > DDSMaxDimension)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Image dimensions %ux%ux%u of DDS exceed maximum of %u.", Width, Height, Depth,
                    DDSMaxDimension);
        return EDDSError::InvalidSize;
    }
    if (MipCount > MAX_MIPS_SUPPORTED)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Invalid mipmap count of %u.", MipCount);
        return EDDSError::InvalidMipCount;
    }
    if (ArraySize > DDSMaxDimension)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "ArraySize %ux of DDS exceed maximum of %u.", ArraySize, DDSMaxDimension);
        return EDDSError::InvalidSize;
    }
    // Single precision, rounded after each product: the limit is the float product's.
    float PixelCount = static_cast<float>(Height) * static_cast<float>(Width);
    PixelCount = PixelCount * static_cast<float>(Depth);
    PixelCount = PixelCount * static_cast<float>(ArraySize);
    // Exactly 2^40 pixels pass. A float holds 24 significant bits, so products slightly above the
    // limit can round down to it and pass too.
    if (PixelCount > MaxPixelCount)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Image dimensions %ux%ux%ux%u of DDS exceed maximum pixel count.", Width,
                    Height, Depth, ArraySize);
        return EDDSError::InvalidSize;
    }
    // A chain may stop early but not go past 1 x 1 x 1.
    const uint32 LastLevel = MipCount - 1;
    // The chain is too long only when all three extents have shifted to zero. For 256 x 64 x 1,
    // nine levels pass because 256 >> 8 is 1; ten fail because 256 >> 9 is 0.
    if ((Width >> LastLevel) == 0 && (Height >> LastLevel) == 0 && (Depth >> LastLevel) == 0)
    {
        PIXMILL_LOG(LogDDSFile, Warning, "Invalid mipmap count of %u for %ux%ux%u image.", MipCount, Width, Height,
                    Depth);
        return EDDSError::InvalidMipCount;
    }

    if ((Flags & DDSFlagCubemap) != 0)
    {
        if (Dimension != 2)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "Cubemap must be dimension 2!");
            return EDDSError::InvalidCubemap;
        }
        if (Width != Height || Depth != 1)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "Cubemap has non-square faces or non-1 depth!");
            return EDDSError::InvalidCubemap;
        }
        // ArraySize counts faces here, so 12 is an array of two cubes and 8 is rejected. The
        // reader multiplies the header's cube count by six before it validates.
        if (ArraySize < 6 || ArraySize % 6 != 0)
        {
            PIXMILL_LOG(LogDDSFile, Warning, "Cubemap or cubemap array doesn't have a multiple of 6 faces.");
            return EDDSError::InvalidCubemap;
        }
    }
    return EDDSError::Ok;
}

// One-dimensional textures count as 2D ones of height 1. Cube maps are excluded by the array size,
// which is at least 6 for them. Like the other queries, this runs the whole validation on each
// call and may log a warning.
bool FDDSFile::IsValidTexture2D() const
{
    return Validate() == EDDSError::Ok && (Dimension == 1 || Dimension == 2) && ArraySize == 1;
}

// Also true for arrays of cubes, since any positive multiple of six faces validates.
bool FDDSFile::IsValidTextureCube() const
{
    return Validate() == EDDSError::Ok && (Flags & DDSFlagCubemap) != 0;
}

// A single element is not an array, even if it came from a header that can hold arrays; such a
// file answers to IsValidTexture2D instead.
bool FDDSFile::IsValidTextureArray() const
{
    return Validate() == EDDSError::Ok && (Flags & DDSFlagCubemap) == 0 && (Dimension == 1 || Dimension == 2) &&
           ArraySize >= 2;
}

bool FDDSFile::IsValidTextureVolume() const
{
    if (Validate() != EDDSError::Ok || Dimension != 3)
    {
        return false;
    }
    // Validate has already refused volumes with another array size, so this only restates that
    // rule.
    PIXMILL_CHECK(ArraySize == 1);
    return true;
}

// The caller owns the returned object and must delete it. On a bad shape the result is null;
// OutError may be null and otherwise receives the outcome, Ok included.
FDDSFile* FDDSFile::CreateEmpty(int32 InDimension, uint32 InWidth, uint32 InHeight, uint32 InDepth, uint32 InMipCount,
                                uint32 InArraySize, EDXGIFormat InDXGIFormat, uint32 InFlags, EDDSError* OutError)
{
    FDDSFile* File = new FDDSFile;
    File->Dimension = InDimension;
    File->Width = InWidth;
    File->Height = InHeight;
    File->Depth = InDepth;
    File->MipCount = InMipCount;
    File->ArraySize = InArraySize;
    File->DXGIFormat = InDXGIFormat;
    // The no-storage bit is a request for this call, not a property of the file, so it isn't kept;
    // LayOutMips gets the unmasked InFlags instead.
    File->Flags = InFlags & ~DDSFlagNoStorage;

    const EDDSError Error = File->Validate();
    if (OutError != nullptr)
    {
        *OutError = Error;
    }
    if (Error != EDDSError::Ok)
    {
        delete File;
        return nullptr;
    }
    LayOutMips(*File, InFlags);
    return File;
}

// Depth and array size are fixed at 1, so passing DDSFlagCubemap fails with InvalidCubemap for
// want of six faces.
FDDSFile* FDDSFile::CreateEmpty2D(uint32 InWidth, uint32 InHeight, uint32 InMipCount, EDXGIFormat InDXGIFormat,
                                  uint32 InFlags, EDDSError* OutError)
{
    return CreateEmpty(2, InWidth, InHeight, 1, InMipCount, 1, InDXGIFormat, InFlags, OutError);
}
