// The DDS texture container: DXGI format codes, the in-memory file with its mips, and its reader,
// writer and transfers to and from images.
//
// The catalogue functions are pure lookups, safe from any thread. An FDDSFile is a plain object
// without locks: distinct files may be used on different threads, one file by one writer at a
// time. Everything runs on the calling thread. A file or shape that is refused is answered with
// an EDDSError (and null where a file would be created) after a Warning on LogDDSFile naming the
// first problem; the reader allocates nothing from a size before checking that the data holds it.
#pragma once

#include "Array.h"
#include "CoreTypes.h"
#include "Pixmill.h"

namespace Orv::DDS
{
// DXGI_FORMAT codes (0 to 115, 130 to 132) and three of our own for legacy byte layouts.
enum class EDXGIFormat : uint32
{
    UNKNOWN = 0,
    R32G32B32A32_TYPELESS = 1,
    R32G32B32A32_FLOAT = 2,
    R32G32B32A32_UINT = 3,
    R32G32B32A32_SINT = 4,
    R32G32B32_TYPELESS = 5,
    R32G32B32_FLOAT = 6,
    R32G32B32_UINT = 7,
    R32G32B32_SINT = 8,
    R16G16B16A16_TYPELESS = 9,
    R16G16B16A16_FLOAT = 10,
    R16G16B16A16_UNORM = 11,
    R16G16B16A16_UINT = 12,
    R16G16B16A16_SNORM = 13,
    R16G16B16A16_SINT = 14,
    R32G32_TYPELESS = 15,
    R32G32_FLOAT = 16,
    R32G32_UINT = 17,
    R32G32_SINT = 18,
    R32G8X24_TYPELESS = 19,
    D32_FLOAT_S8X24_UINT = 20,
    R32_FLOAT_X8X24_TYPELESS = 21,
    X32_TYPELESS_G8X24_UINT = 22,
    R10G10B10A2_TYPELESS = 23,
    R10G10B10A2_UNORM = 24,
    R10G10B10A2_UINT = 25,
    R11G11B10_FLOAT = 26,
    R8G8B8A8_TYPELESS = 27,
    R8G8B8A8_UNORM = 28,
    R8G8B8A8_UNORM_SRGB = 29,
    R8G8B8A8_UINT = 30,
    R8G8B8A8_SNORM = 31,
    R8G8B8A8_SINT = 32,
    R16G16_TYPELESS = 33,
    R16G16_FLOAT = 34,
    R16G16_UNORM = 35,
    R16G16_UINT = 36,
    R16G16_SNORM = 37,
    R16G16_SINT = 38,
    R32_TYPELESS = 39,
    D32_FLOAT = 40,
    R32_FLOAT = 41,
    R32_UINT = 42,
    R32_SINT = 43,
    R24G8_TYPELESS = 44,
    D24_UNORM_S8_UINT = 45,
    R24_UNORM_X8_TYPELESS = 46,
    X24_TYPELESS_G8_UINT = 47,
    R8G8_TYPELESS = 48,
    R8G8_UNORM = 49,
    R8G8_UINT = 50,
    R8G8_SNORM = 51,
    R8G8_SINT = 52,
    R16_TYPELESS = 53,
    R16_FLOAT = 54,
    D16_UNORM = 55,
    R16_UNORM = 56,
    R16_UINT = 57,
    R16_SNORM = 58,
    R16_SINT = 59,
    R8_TYPELESS = 60,
    R8_UNORM = 61,
    R8_UINT = 62,
    R8_SNORM = 63,
    R8_SINT = 64,
    A8_UNORM = 65,
    R1_UNORM = 66,
    R9G9B9E5_SHAREDEXP = 67,
    R8G8_B8G8_UNORM = 68,
    G8R8_G8B8_UNORM = 69,
    BC1_TYPELESS = 70,
    BC1_UNORM = 71,
    BC1_UNORM_SRGB = 72,
    BC2_TYPELESS = 73,
    BC2_UNORM = 74,
    BC2_UNORM_SRGB = 75,
    BC3_TYPELESS = 76,
    BC3_UNORM = 77,
    BC3_UNORM_SRGB = 78,
    BC4_TYPELESS = 79,
    BC4_UNORM = 80,
    BC4_SNORM = 81,
    BC5_TYPELESS = 82,
    BC5_UNORM = 83,
    BC5_SNORM = 84,
    B5G6R5_UNORM = 85,
    B5G5R5A1_UNORM = 86,
    B8G8R8A8_UNORM = 87,
    B8G8R8X8_UNORM = 88,
    R10G10B10_XR_BIAS_A2_UNORM = 89,
    B8G8R8A8_TYPELESS = 90,
    B8G8R8A8_UNORM_SRGB = 91,
    B8G8R8X8_TYPELESS = 92,
    B8G8R8X8_UNORM_SRGB = 93,
    BC6H_TYPELESS = 94,
    BC6H_UF16 = 95,
    BC6H_SF16 = 96,
    BC7_TYPELESS = 97,
    BC7_UNORM = 98,
    BC7_UNORM_SRGB = 99,
    AYUV = 100,
    Y410 = 101,
    Y416 = 102,
    NV12 = 103,
    P010 = 104,
    P016 = 105,
    _420_OPAQUE = 106,
    YUY2 = 107,
    Y210 = 108,
    Y216 = 109,
    NV11 = 110,
    AI44 = 111,
    IA44 = 112,
    P8 = 113,
    A8P8 = 114,
    B4G4R4A4_UNORM = 115,
    P208 = 130,
    V208 = 131,
    V408 = 132,
    B8G8R8 = 1001,   // 3 bytes: blue, green, red
    R8G8B8 = 1002,   // 3 bytes: red, green, blue
    R8G8B8X8 = 1003, // 4 bytes: red, green, blue, padding
};

// The code's name without the DXGI_FORMAT_ prefix; "UNKNOWN" for codes without one. Static text.
PIXMILL_API const char16_t* DXGIFormatGetName(EDXGIFormat Format);
// True for the seven sRGB codes of the linear/sRGB pairs.
PIXMILL_API bool DXGIFormatIsSRGB(EDXGIFormat Format);
// True for the fourteen codes that have a linear and an sRGB form.
PIXMILL_API bool DXGIFormatHasLinearAndSRGBForm(EDXGIFormat Format);
// The linear (or sRGB) twin of a paired code; every other code is returned unchanged.
PIXMILL_API EDXGIFormat DXGIFormatRemoveSRGB(EDXGIFormat Format);
PIXMILL_API EDXGIFormat DXGIFormatAddSRGB(EDXGIFormat Format);
// The raw format nearest to the code, or Invalid; *OutExact (when given and the code is known)
// says whether the mip bytes are, unchanged, an image of that raw format.
PIXMILL_API ERawImageFormat::Type DXGIFormatGetClosestRawFormat(EDXGIFormat Format, bool* OutExact = nullptr);
// The code an image of that raw format is stored as; UNKNOWN for Invalid and out-of-range values.
PIXMILL_API EDXGIFormat DXGIFormatFromRawFormat(ERawImageFormat::Type Format, EGammaSpace GammaSpace);
// 148: magic, main header and extension header.
PIXMILL_API int32 GetDDSHeaderMaximalSize();
// 128: magic and main header.
PIXMILL_API int32 GetDDSHeaderMinimalSize();

enum class EDDSError : uint32
{
    Ok = 0,
    NotADDS = 2,
    InvalidDimension = 3,
    UnsupportedFormat = 4,
    InvalidSize = 5,
    InvalidMipCount = 6,
    InvalidCubemap = 7,
    TruncatedData = 8,
};

// The header variant WriteDDS is asked for; any other value behaves as Auto.
enum class EDDSFormatVersion : uint32
{
    Auto = 0,  // the legacy header where it can express the file, else the extension header
    D3D9 = 1,  // the legacy header only, or fail
    D3D10 = 2, // always the extension header
};

// Byte order asked of ConvertChannelOrder.
enum class EChannelOrder : uint32
{
    RGBA = 0,
    BGRA = 1,
};

// Bits of FDDSFile::Flags.
inline constexpr uint32 DDSFlagCubemap = 1;      // every six consecutive array elements form a cube
inline constexpr uint32 DDSFlagNoStorage = 2;    // to CreateEmpty only: zeroed mip records, no pixels
inline constexpr uint32 DDSFlagLegacyHeader = 4; // the file read had no extension header

// One mip of one array element. Data points into the file's AllMipsData, or is null.
struct FDDSMip
{
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 Depth = 0;
    int64 RowStride = 0;
    int64 SliceStride = 0;
    int64 DataSize = 0;
    uint8* Data = nullptr;
};

// A DDS texture in memory: its shape and format, and the pixel data of every mip of every array
// element laid out as a DDS file stores it after its headers. Created by CreateEmpty, CreateEmpty2D
// or CreateFromDDSInMemory on the heap; the caller owns it and destroys it with delete.
class FDDSFile
{
public:
    static constexpr uint32 MAX_MIPS_SUPPORTED = 20;

    int32 Dimension = 0; // 1, 2 or 3
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 Depth = 0;
    uint32 MipCount = 0;
    uint32 ArraySize = 0; // faces for a cube map, six per cube
    EDXGIFormat DXGIFormat = EDXGIFormat::UNKNOWN;
    uint32 Flags = 0;
    // Level m of array element a is Mips[a * MipCount + m]; the records tile AllMipsData in order.
    TArray<FDDSMip> Mips;
    TArray64<uint8> AllMipsData;

    ~FDDSFile() = default;
    // Mips point into AllMipsData: a copy would point into its source.
    FDDSFile(const FDDSFile&) = delete;
    FDDSFile& operator=(const FDDSFile&) = delete;

    // A validated file of that shape with room for every pixel (undefined until filled), or null.
    // OutError, when given, receives the result in every case.
    PIXMILL_API static FDDSFile* CreateEmpty(int32 InDimension, uint32 InWidth, uint32 InHeight, uint32 InDepth,
                                             uint32 InMipCount, uint32 InArraySize, EDXGIFormat InDXGIFormat,
                                             uint32 InFlags, EDDSError* OutError = nullptr);
    PIXMILL_API static FDDSFile* CreateEmpty2D(uint32 InWidth, uint32 InHeight, uint32 InMipCount,
                                               EDXGIFormat InDXGIFormat, uint32 InFlags, EDDSError* OutError = nullptr);

    // True when Size covers the main header (and the extension header it announces) and the
    // data starts with the DDS magic.
    PIXMILL_API static bool IsADDS(const uint8* InData, int64 InDataSize);
    // Parses and validates a DDS file image and copies its pixels; null on failure. With
    // bHeaderOnly the result has no mips and the buffer needs no pixel data.
    PIXMILL_API static FDDSFile* CreateFromDDSInMemory(const uint8* InData, int64 InDataSize,
                                                       EDDSError* OutError = nullptr, bool bHeaderOnly = false);

    // Checks the shape and the format; logs the first problem and returns its code.
    PIXMILL_API EDDSError Validate() const;
    PIXMILL_API bool IsValidTexture2D() const;
    PIXMILL_API bool IsValidTextureCube() const;
    PIXMILL_API bool IsValidTextureArray() const;
    PIXMILL_API bool IsValidTextureVolume() const;

    // Replaces OutData with the whole file: headers, then AllMipsData byte for byte.
    PIXMILL_API EDDSError WriteDDS(TArray64<uint8>& OutData,
                                   EDDSFormatVersion InFormatVersion = EDDSFormatVersion::Auto) const;
    // The same; the host's declaration has no const, so this is the symbol it links against.
    PIXMILL_API EDDSError WriteDDS(TArray64<uint8>& OutData,
                                   EDDSFormatVersion InFormatVersion = EDDSFormatVersion::Auto);

    // Copies mip MipIndex into ToImage's pixels (widening the 24-bit and two-channel 8-bit formats
    // to BGRA8); false when the sizes make it impossible.
    PIXMILL_API bool GetMipImage(const FImageView& ToImage, int32 MipIndex) const;
    // Copies FromImage's bytes, unconverted, into mip MipIndex.
    PIXMILL_API void FillMip(const FImageView& FromImage, int32 MipIndex);
    // Renames the 8-bit four-channel formats to the asked byte order, swapping red and blue.
    PIXMILL_API void ConvertChannelOrder(EChannelOrder InTargetChannelOrder);
    // Turns a padding byte into an opaque alpha byte and renames the format.
    PIXMILL_API void ConvertRGBXtoRGBA();

private:
    FDDSFile() = default;
};
} // namespace Orv::DDS
