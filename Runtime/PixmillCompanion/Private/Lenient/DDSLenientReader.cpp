// The lenient DDS reader: finds the known writer faults in the headers and in the length of the
// data, lets the library's strict reader parse and validate the repaired headers, and copies the
// mips the file holds. A file without faults goes to the strict reader unchanged.
#include "DDSLenientReader.h"

#include "DDSFileLayout.h"
#include "DDSLenientPrivate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;
using namespace Pixmill::Private::DDS;

constexpr uint32 FourCCDXT2 = MakeFourCC('D', 'X', 'T', '2');
constexpr uint32 FourCCDXT4 = MakeFourCC('D', 'X', 'T', '4');
// The pixel-format kinds the strict reader tells apart (it ignores every other flag bit).
constexpr uint32 PixelKindBits = DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA | DDPF_BUMPDUDV;

struct FHeaders
{
    FDDSHeader Main{};
    FDDSHeaderDX10 DX10{};
    bool bDX10 = false;
    int64 DataStart = DDSMinimalHeaderSize;
};

std::string Hex(uint32 Value)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string Out;
    for (int32 Shift = 28; Shift >= 0; Shift -= 4)
    {
        if (!Out.empty() || (Value >> Shift) != 0 || Shift == 0)
        {
            Out += Digits[(Value >> Shift) & 15];
        }
    }
    return "0x" + Out;
}

std::string Num(uint64 Value)
{
    return std::to_string(Value);
}

// "mip 3" or "mips 3 to 8".
std::string Range(const char* Singular, const char* Plural, uint64 First, uint64 Last)
{
    return First == Last ? std::string(Singular) + " " + Num(First)
                         : std::string(Plural) + " " + Num(First) + " to " + Num(Last);
}

void ReadStrictly(const uint8* InData, int64 InDataSize, bool bHeaderOnly, FDDSLenientRead& Result)
{
    Result.File.reset(FDDSFile::CreateFromDDSInMemory(InData, InDataSize, &Result.Error, bHeaderOnly));
}

// The legacy pixel format as its writer meant it: only layouts that no row of the strict reader's
// tables describes are changed, and A8L8 with 8 bits, which a row accepts but no reader of the
// standard does.
void RepairLegacyPixelFormat(FDDSPixelFormat& Format, std::vector<FDDSRepairNote>& Repairs)
{
    if ((Format.Flags & DDPF_FOURCC) != 0)
    {
        return;
    }
    const uint32 Kind = Format.Flags & PixelKindBits;
    // An old texture tool flagged its luminance layouts RGB; red alone (or red with an alpha byte
    // above it) in 8 or 16 bits is no RGB layout, so the masks leave no doubt.
    if (Kind == DDPF_RGB && Format.GBitMask == 0 && Format.BBitMask == 0)
    {
        const char* Name = nullptr;
        if (Format.RGBBitCount == 8 && Format.RBitMask == 0xFF && Format.ABitMask == 0)
        {
            Name = "L8";
        }
        else if (Format.RGBBitCount == 16 && Format.RBitMask == 0xFFFF && Format.ABitMask == 0)
        {
            Name = "L16";
        }
        else if ((Format.RGBBitCount == 16 || Format.RGBBitCount == 8) && Format.RBitMask == 0xFF &&
                 Format.ABitMask == 0xFF00)
        {
            Name = "A8L8";
        }
        if (Name != nullptr)
        {
            Format.Flags = (Format.Flags & ~DDPF_RGB) | DDPF_LUMINANCE;
            Repairs.push_back({EDDSRepair::LuminanceFlaggedRGB,
                               std::string(Name) + " written with the RGB flag (0x40): read as luminance"});
        }
    }
    // Luminance that states the bit count and masks of B8G8R8 (or B8G8R8A8) over one byte of grey
    // (or grey and alpha) per pixel.
    else if (Kind == DDPF_LUMINANCE && Format.RBitMask == 0xFF0000 && Format.GBitMask == 0xFF00 &&
             Format.BBitMask == 0xFF)
    {
        const bool bGrey = Format.RGBBitCount == 24 && Format.ABitMask == 0;
        const bool bGreyAlpha = Format.RGBBitCount == 32 && Format.ABitMask == 0xFF000000;
        if (bGrey || bGreyAlpha)
        {
            Repairs.push_back({EDDSRepair::LuminanceRGBLayout,
                               "luminance stating " + Num(Format.RGBBitCount) + " bits and the masks of " +
                                   (bGrey ? "B8G8R8: read as L8 (8 bits)" : "B8G8R8A8: read as A8L8 (16 bits)")});
            Format.RGBBitCount = bGrey ? 8 : 16;
            Format.RBitMask = 0xFF;
            Format.GBitMask = 0;
            Format.BBitMask = 0;
            Format.ABitMask = bGrey ? 0 : 0xFF00;
        }
    }
    if ((Format.Flags & PixelKindBits) == DDPF_LUMINANCE && Format.RGBBitCount == 8 && Format.RBitMask == 0xFF &&
        Format.GBitMask == 0 && Format.BBitMask == 0 && Format.ABitMask == 0xFF00)
    {
        Format.RGBBitCount = 16;
        Repairs.push_back({EDDSRepair::LuminanceAlphaBitCount, "A8L8 stating 8 bits per pixel: read as 16"});
    }
}

// Levels of a full chain down to 1 x 1 x 1 for the largest side.
uint32 FullChainLength(uint32 Width, uint32 Height, uint32 Depth)
{
    return static_cast<uint32>(std::bit_width(std::max({Width, Height, Depth, 1u})));
}

void RepairHeaderFields(FHeaders& Headers, std::vector<FDDSRepairNote>& Repairs)
{
    FDDSHeader& Main = Headers.Main;
    if (Main.Size != DDSHeaderSize)
    {
        Repairs.push_back({EDDSRepair::HeaderSize, "header size field " + Num(Main.Size) + ": read as 124"});
        Main.Size = DDSHeaderSize;
    }
    if (Main.PixelFormat.Size != DDSPixelFormatSize)
    {
        Repairs.push_back(
            {EDDSRepair::PixelFormatSize, "pixel format size field " + Num(Main.PixelFormat.Size) + ": read as 32"});
        Main.PixelFormat.Size = DDSPixelFormatSize;
    }
    if (Headers.bDX10)
    {
        FDDSHeaderDX10& DX10 = Headers.DX10;
        if (DX10.ArraySize == 0)
        {
            Repairs.push_back({EDDSRepair::ArraySizeZero, "extension array size 0: read as 1"});
            DX10.ArraySize = 1;
        }
        if (DX10.ResourceDimension == 0)
        {
            const bool bCube = (DX10.MiscFlag & DDSResourceMiscTextureCube) != 0;
            DX10.ResourceDimension = !bCube && Main.Depth > 1     ? DDSResourceDimensionTexture3D
                                     : !bCube && Main.Height <= 1 ? DDSResourceDimensionTexture1D
                                                                  : DDSResourceDimensionTexture1D + 1;
            Repairs.push_back({EDDSRepair::ResourceDimensionZero,
                               "resource dimension 0: read as " + Num(DX10.ResourceDimension - 1) + "D from height " +
                                   Num(Main.Height) + " and depth " + Num(Main.Depth)});
        }
    }
    else
    {
        RepairLegacyPixelFormat(Main.PixelFormat, Repairs);
    }

    if ((Main.Caps & DDSCAPS_MIPMAP) == 0)
    {
        return;
    }
    if (Main.MipMapCount == 0)
    {
        Repairs.push_back({EDDSRepair::MipCountZero, "mip count 0 with the mip-map capability: read as 1"});
        Main.MipMapCount = 1;
    }
    const bool bVolume = Headers.bDX10 ? Headers.DX10.ResourceDimension == DDSResourceDimensionTexture3D
                                       : (Main.Caps2 & DDSCAPS2_VOLUME) != 0;
    const uint32 Depth = bVolume ? Main.Depth : 1;
    const uint32 Full = FullChainLength(Main.Width, Main.Height, Depth);
    // Zero or oversized sides are the validation's to report; there is no chain to clamp to.
    if (Main.MipMapCount > Full && Main.Width != 0 && Main.Height != 0 && Depth != 0)
    {
        Repairs.push_back({EDDSRepair::MipCountBeyondChain,
                           "mip count " + Num(Main.MipMapCount) + " beyond the full chain of " + Num(Full) + " for " +
                               Num(Main.Width) + "x" + Num(Main.Height) + "x" + Num(Depth) + ": read as " + Num(Full)});
        Main.MipMapCount = Full;
    }
}

// The faces (0 +X to 5 -Z, in file order) that a legacy cube map's face bits name when they name
// fewer than six; empty for anything else.
std::vector<int32> NamedCubeFaces(const FHeaders& Headers)
{
    std::vector<int32> Faces;
    const uint32 FaceBits = Headers.Main.Caps2 & DDSCAPS2_ALLFACES;
    if (Headers.bDX10 || (Headers.Main.Caps2 & DDSCAPS2_CUBEMAP) == 0 || FaceBits == DDSCAPS2_ALLFACES)
    {
        return Faces;
    }
    for (int32 Face = 0; Face < 6; ++Face)
    {
        if ((FaceBits & DDSCubeFaceBits[Face]) != 0)
        {
            Faces.push_back(Face);
        }
    }
    return Faces;
}

std::string FaceNames(const std::vector<int32>& Faces)
{
    std::string Names;
    for (int32 Face : Faces)
    {
        Names += (Names.empty() ? "" : ", ") + std::string(DDSCubeFaceName(Face));
    }
    return Names;
}

// The shape the strict reader takes from the repaired headers, without pixels; null with the
// reader's result (and its logged reason) when it refuses them.
std::unique_ptr<FDDSFile> ReadShape(const uint8* InData, const FHeaders& Headers, EDDSError& OutError)
{
    uint8 Bytes[DDSMaximalHeaderSize];
    std::memcpy(Bytes, InData, sizeof(Bytes[0]) * static_cast<size_t>(Headers.DataStart));
    std::memcpy(Bytes + DDSMagicSize, &Headers.Main, sizeof(Headers.Main));
    if (Headers.bDX10)
    {
        std::memcpy(Bytes + DDSMinimalHeaderSize, &Headers.DX10, sizeof(Headers.DX10));
    }
    return std::unique_ptr<FDDSFile>(FDDSFile::CreateFromDDSInMemory(Bytes, Headers.DataStart, &OutError, true));
}

// The hints a legacy header carries beyond its DXGI format.
void CollectHints(const FHeaders& Headers, EDXGIFormat Format, std::vector<FDDSHintNote>& Hints)
{
    if (Headers.bDX10)
    {
        return;
    }
    const FDDSPixelFormat& Pixel = Headers.Main.PixelFormat;
    if ((Pixel.Flags & DDSPixelFormatFlagSRGB) != 0)
    {
        Hints.push_back({EDDSHint::SRGBFlag, "pixel format flag " + Hex(DDSPixelFormatFlagSRGB) +
                                                 " marks the colour as sRGB: taken as sRGB"});
    }
    if ((Pixel.Flags & DDPF_FOURCC) != 0 && (Pixel.FourCC == FourCCDXT2 || Pixel.FourCC == FourCCDXT4))
    {
        Hints.push_back({EDDSHint::PremultipliedAlpha,
                         std::string("FourCC ") + (Pixel.FourCC == FourCCDXT2 ? "DXT2" : "DXT4") +
                             ": colour premultiplied by alpha, read as " +
                             (Pixel.FourCC == FourCCDXT2 ? "BC2" : "BC3") + " and kept for writing back"});
    }
    if ((Pixel.Flags & DDPF_FOURCC) == 0 && (Pixel.Flags & PixelKindBits) == DDPF_LUMINANCE &&
        Format == EDXGIFormat::R8G8_UNORM)
    {
        Hints.push_back({EDDSHint::LuminanceAlpha, "luminance with alpha (A8L8): grey in the first byte, alpha in "
                                                   "the second"});
    }
}

FDDSLegacyBlock LegacyBlockOf(const FHeaders& Headers)
{
    FDDSLegacyBlock Block;
    if (Headers.bDX10)
    {
        return Block;
    }
    const FDDSPixelFormat& Pixel = Headers.Main.PixelFormat;
    Block.bPresent = true;
    Block.PixelFormat = {Pixel.Flags,    Pixel.FourCC,   Pixel.RGBBitCount, Pixel.RBitMask,
                         Pixel.GBitMask, Pixel.BBitMask, Pixel.ABitMask};
    return Block;
}

// Copies mip m of element e of every kept record from where the file's own layout put it. False,
// copying nothing more, should a record's size differ from the layout's (the file's bytes were
// checked against the layout).
bool CopyMips(const uint8* InData, int64 DataStart, const FDDSMipChainLayout& Layout, FDDSFile& File)
{
    for (uint32 Element = 0; Element < File.ArraySize; ++Element)
    {
        for (uint32 Level = 0; Level < File.MipCount; ++Level)
        {
            FDDSMip& Mip = File.Mips[static_cast<int32>(Element * File.MipCount + Level)];
            if (Mip.DataSize != Layout.LevelOffsets[Level + 1] - Layout.LevelOffsets[Level])
            {
                return false;
            }
            const int64 From =
                DataStart + static_cast<int64>(Element) * Layout.ElementSize + Layout.LevelOffsets[Level];
            std::memcpy(Mip.Data, InData + From, static_cast<size_t>(Mip.DataSize));
        }
    }
    return true;
}
} // namespace

bool FDDSLenientRead::Has(EDDSRepair Kind) const
{
    return std::any_of(Repairs.begin(), Repairs.end(),
                       [Kind](const FDDSRepairNote& Note) { return Note.Kind == Kind; });
}

bool FDDSLenientRead::Has(EDDSHint Kind) const
{
    return std::any_of(Hints.begin(), Hints.end(), [Kind](const FDDSHintNote& Note) { return Note.Kind == Kind; });
}

namespace
{
// InData holds the whole file (InFileSize bytes), or with bHeaderOnly at least its headers.
FDDSLenientRead ReadLeniently(const uint8* InData, int64 InDataSize, int64 InFileSize, bool bHeaderOnly)
{
    FDDSLenientRead Result;
    FHeaders Headers;
    uint32 Magic = 0;
    if (InData != nullptr && InDataSize >= DDSMinimalHeaderSize)
    {
        std::memcpy(&Magic, InData, sizeof(Magic));
        std::memcpy(&Headers.Main, InData + DDSMagicSize, sizeof(Headers.Main));
        Headers.bDX10 =
            (Headers.Main.PixelFormat.Flags & DDPF_FOURCC) != 0 && Headers.Main.PixelFormat.FourCC == DX10FourCC;
    }
    // Too short for its headers, or no DDS at all: nothing to repair, and the strict reader says so.
    if (Magic != DDSMagic || (Headers.bDX10 && InDataSize < DDSMaximalHeaderSize))
    {
        ReadStrictly(InData, InDataSize, bHeaderOnly, Result);
        return Result;
    }
    if (Headers.bDX10)
    {
        std::memcpy(&Headers.DX10, InData + DDSMinimalHeaderSize, sizeof(Headers.DX10));
        Headers.DataStart = DDSMaximalHeaderSize;
    }

    RepairHeaderFields(Headers, Result.Repairs);
    const std::unique_ptr<FDDSFile> Shape = ReadShape(InData, Headers, Result.Error);
    if (Shape == nullptr)
    {
        return Result;
    }
    CollectHints(Headers, Shape->DXGIFormat, Result.Hints);
    Result.Legacy = LegacyBlockOf(Headers);

    uint32 MipCount = Shape->MipCount;
    uint32 ArraySize = Shape->ArraySize;
    uint32 Flags = Shape->Flags & ~DDSFlagNoStorage;
    bool bCube = (Flags & DDSFlagCubemap) != 0;
    const FDDSMipChainLayout Layout = LayOutMipChain(*Shape);
    const int64 Available = InFileSize - Headers.DataStart;
    if (Layout.ElementSize <= 0)
    {
        // Validation accepts only formats with a layout; this would be a catalogue change.
        Result.Error = EDDSError::UnsupportedFormat;
        Result.Problem = "format " + Num(static_cast<uint32>(Shape->DXGIFormat)) + " has no known layout";
        return Result;
    }
    if (bCube)
    {
        Result.Legacy.CubeFaces = DDSCAPS2_ALLFACES;
    }

    // A legacy cube map whose face bits name fewer than six faces, and whose data is too short for
    // six, holds the faces named.
    const std::vector<int32> Named = NamedCubeFaces(Headers);
    if (bCube && !Named.empty() && Available < Layout.ElementSize * 6)
    {
        Result.Repairs.push_back({EDDSRepair::PartialCube, "cube map with " + Num(Named.size()) + " of six faces (" +
                                                               FaceNames(Named) + "; caps2 " + Hex(Headers.Main.Caps2) +
                                                               "): read as an array of those faces"});
        Result.FaceOfElement = Named;
        Result.Legacy.CubeFaces = Headers.Main.Caps2 & DDSCAPS2_ALLFACES;
        ArraySize = static_cast<uint32>(Named.size());
        Flags &= ~DDSFlagCubemap;
        bCube = false;
    }

    // A cube count written as the number of faces asks for six times the data the file has.
    if (bCube && Headers.bDX10 && Headers.DX10.ArraySize % 6 == 0 && Available < Layout.ElementSize * ArraySize &&
        Available >= Layout.ElementSize * (ArraySize / 6))
    {
        Result.Repairs.push_back(
            {EDDSRepair::CubeCountInFaces, "array size " + Num(Headers.DX10.ArraySize) +
                                               " counts faces, not cubes: read as " + Num(Headers.DX10.ArraySize / 6) +
                                               " cube" + (Headers.DX10.ArraySize == 6 ? "" : "s") + " of six faces"});
        ArraySize /= 6;
    }

    if (Available < Layout.ElementSize * ArraySize)
    {
        const uint32 Whole = static_cast<uint32>(Available / Layout.ElementSize);
        const int64 Rest = Available - Layout.ElementSize * Whole;
        uint32 Levels = 0;
        while (Levels < MipCount && Layout.LevelOffsets[Levels + 1] <= Rest)
        {
            ++Levels;
        }
        const std::string Where = ArraySize == 1 ? std::string() : " of element " + Num(Whole);
        if (Whole + 1 == ArraySize && Levels > 0)
        {
            Result.Repairs.push_back(
                {EDDSRepair::MipChainCut, "the file ends inside mip " + Num(Levels) + Where + ": " +
                                              Range("mip", "mips", Levels, MipCount - 1) +
                                              (ArraySize == 1 ? " missing, " : " of every element dropped, ") +
                                              Range("mip", "mips", 0, Levels - 1) + " kept"});
            MipCount = Levels;
        }
        else
        {
            const uint32 Kept = bCube ? Whole / 6 * 6 : Whole;
            if (Kept == 0)
            {
                Result.Error = EDDSError::TruncatedData;
                Result.Problem = "the pixel data ends inside mip 0" +
                                 (ArraySize == 1 ? std::string() : " of element 0") + ": " +
                                 Num(static_cast<uint64>(Available)) + " bytes after the headers, " +
                                 Num(static_cast<uint64>(Layout.LevelOffsets[1])) + " needed for it";
                return Result;
            }
            Result.Repairs.push_back({EDDSRepair::ArrayCut, "the file ends inside array element " + Num(Whole) + ": " +
                                                                Range("element", "elements", Kept, ArraySize - 1) +
                                                                " missing, " +
                                                                Range("element", "elements", 0, Kept - 1) + " kept"});
            ArraySize = Kept;
            if (!Result.FaceOfElement.empty())
            {
                Result.FaceOfElement.resize(Kept);
            }
        }
    }

    for (uint32 Element = 0; Element < ArraySize; ++Element)
    {
        for (uint32 Level = 0; Level < MipCount; ++Level)
        {
            Result.RecordOffsets.push_back(Headers.DataStart + static_cast<int64>(Element) * Layout.ElementSize +
                                           Layout.LevelOffsets[Level]);
        }
    }
    if (Result.Repairs.empty())
    {
        ReadStrictly(InData, InDataSize, bHeaderOnly, Result);
        return Result;
    }
    Result.File.reset(FDDSFile::CreateEmpty(Shape->Dimension, Shape->Width, Shape->Height, Shape->Depth, MipCount,
                                            ArraySize, Shape->DXGIFormat, Flags | (bHeaderOnly ? DDSFlagNoStorage : 0),
                                            &Result.Error));
    if (Result.File != nullptr && bHeaderOnly)
    {
        Result.File->Mips.Empty();
    }
    else if (Result.File != nullptr && !CopyMips(InData, Headers.DataStart, Layout, *Result.File))
    {
        Result.File.reset();
        Result.Error = EDDSError::UnsupportedFormat;
        Result.Problem =
            "the mip sizes of format " + Num(static_cast<uint32>(Shape->DXGIFormat)) + " differ from its known layout";
    }
    return Result;
}
} // namespace

FDDSLenientRead ReadDDSLeniently(const uint8* InData, int64 InDataSize)
{
    return ReadLeniently(InData, InDataSize, InDataSize, false);
}

FDDSLenientRead ReadDDSHeadersLeniently(const uint8* InData, int64 InDataSize, int64 InFileSize)
{
    return ReadLeniently(InData, InDataSize, std::max(InFileSize, InDataSize), true);
}
} // namespace Pixmill::Companion
