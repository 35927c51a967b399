// Reading DDS files as writers in the wild make them: the faults they are known for are repaired,
// and every repair is reported, so that a person knows what was guessed.
#pragma once

#include "CompanionApi.h"
#include "DDSFile.h"

#include <memory>
#include <string>
#include <vector>

namespace Pixmill::Companion
{
// The known writer faults, one kind each. Their names (DDSRepairName) are a fixed vocabulary.
enum class EDDSRepair : uint8
{
    HeaderSize,             // "header-size": the main header's size field is not 124
    PixelFormatSize,        // "pixel-format-size": the pixel-format block's size field is not 32
    ArraySizeZero,          // "array-size-zero": extension array size 0, read as 1
    ResourceDimensionZero,  // "resource-dimension-zero": inferred from height and depth
    CubeCountInFaces,       // "cube-count-in-faces": the cube count was written as six per cube
    MipCountZero,           // "mip-count-zero": with the mip-map capability, read as 1
    MipCountBeyondChain,    // "mip-count-beyond-chain": clamped to the full chain
    MipChainCut,            // "mip-chain-cut": the file ends inside the chain; complete mips kept
    ArrayCut,               // "array-cut": the file ends inside the array; complete elements kept
    LuminanceFlaggedRGB,    // "luminance-flagged-rgb": L8, L16 or A8L8 written with the RGB flag
    LuminanceAlphaBitCount, // "luminance-alpha-bit-count": A8L8 stating 8 bits per pixel
    LuminanceRGBLayout,     // "luminance-rgb-layout": luminance stating the bit count and masks of RGB
    PartialCube,            // "partial-cube": a legacy cube map with fewer than six faces
};

// What the header says beyond the DXGI format, honoured by the reading and reported. Names
// (DDSHintName) are fixed like those of the repairs.
enum class EDDSHint : uint8
{
    SRGBFlag,           // "srgb-flag": the pixel-format flag 0x40000000 some texture tools set
    PremultipliedAlpha, // "premultiplied-alpha": FourCC DXT2 or DXT4
    LuminanceAlpha,     // "luminance-alpha": two 8-bit channels that are grey and alpha
};

// "header-size", "mip-chain-cut", ...; "unknown" for a value outside the enumeration.
PIXMILL_COMPANION_API const char* DDSRepairName(EDDSRepair Repair);
PIXMILL_COMPANION_API const char* DDSHintName(EDDSHint Hint);

struct FDDSRepairNote
{
    EDDSRepair Kind;
    std::string Detail; // what was found and what was read instead, for a person
};

struct FDDSHintNote
{
    EDDSHint Kind;
    std::string Detail;
};

// The legacy header's pixel-format block (DDS_PIXELFORMAT without its size field) as the file
// meant it, its repairs applied, and the cube-face bits of caps2.
struct FDDSLegacyPixelFormat
{
    uint32 Flags = 0;
    uint32 FourCC = 0;
    uint32 RGBBitCount = 0;
    uint32 RedMask = 0;
    uint32 GreenMask = 0;
    uint32 BlueMask = 0;
    uint32 AlphaMask = 0;
};

struct FDDSLegacyBlock
{
    bool bPresent = false; // false for files with the extension header
    FDDSLegacyPixelFormat PixelFormat;
    uint32 CubeFaces = 0; // caps2 face bits (0x400 +X ... 0x8000 -Z) of a cube map; 0 otherwise
};

// Pixel-format flag bits of the legacy header that no published flag uses but texture tools write.
inline constexpr uint32 DDSPixelFormatFlagSRGB = 0x40000000;

// The six caps2 face bits in file order, and their names ("+X" ... "-Z").
inline constexpr uint32 DDSCubeFaceBits[6] = {0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};
PIXMILL_COMPANION_API const char* DDSCubeFaceName(int32 FaceIndex);

struct FDDSLenientRead
{
    // The file, or null when even a lenient read cannot make one.
    std::unique_ptr<Orv::DDS::FDDSFile> File;
    Orv::DDS::EDDSError Error = Orv::DDS::EDDSError::Ok;
    // Why it failed, when the library logged no reason of its own (a chain without one whole mip).
    std::string Problem;
    std::vector<FDDSRepairNote> Repairs;
    std::vector<FDDSHintNote> Hints;
    FDDSLegacyBlock Legacy;
    // For a partial cube read as an array: the face index (0 +X to 5 -Z) of each element.
    std::vector<int32> FaceOfElement;
    // Where each mip record of File (in its index order) starts in the file's bytes.
    std::vector<int64> RecordOffsets;

    PIXMILL_COMPANION_API bool Has(EDDSRepair Kind) const;
    PIXMILL_COMPANION_API bool Has(EDDSHint Kind) const;
};

// Reads a DDS file image like FDDSFile::CreateFromDDSInMemory, repairing the known writer faults.
// A file that needs no repair gives exactly what the strict reader gives, failures included.
PIXMILL_COMPANION_API FDDSLenientRead ReadDDSLeniently(const uint8* InData, int64 InDataSize);

// The same from the headers alone: InData holds the file's first InDataSize bytes (its headers, or
// all of it when it is shorter) and InFileSize is the size of the whole file (INT64_MAX when it is
// not known: then nothing that depends on the length is repaired). File has the shape read, no mip
// records and no storage, like the strict reader's header-only read; RecordOffsets say where the
// records it describes lie in the file.
PIXMILL_COMPANION_API FDDSLenientRead ReadDDSHeadersLeniently(const uint8* InData, int64 InDataSize, int64 InFileSize);
} // namespace Pixmill::Companion

namespace Pixmill::Companion
{
// Mip MipIndex of an R8G8_UNORM file whose legacy header said luminance with alpha (the
// luminance-alpha hint) as a BGRA8 image: the first byte as grey in blue, green and red, the
// second as alpha. False, with OutImage untouched, for any other format or a missing mip.
PIXMILL_COMPANION_API bool GetLuminanceAlphaMipImage(const Orv::DDS::FDDSFile& File, int32 MipIndex,
                                                     EGammaSpace GammaSpace, FImage& OutImage);
} // namespace Pixmill::Companion
