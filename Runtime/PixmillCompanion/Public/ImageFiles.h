// Image files in and out of memory: PNG, JPEG, TGA, BMP, Radiance HDR, OpenEXR and DDS, decoded
// into an FImage that holds the file's values without loss wherever a raw format can, and encoded
// from one. The readers trust nothing in the bytes: every size is checked against the data and
// against a memory budget before anything is allocated from it.
//
// What a file's pixel layout becomes (format, gamma space):
//
//   PNG  grey 1-8 bit                          G8, gamma from the file (default sRGB)
//        grey+alpha, grey+tRNS, RGB, RGBA,     BGRA8, gamma from the file (default sRGB)
//        palette (with tRNS), 1-8 bit
//        16-bit grey, linear or unlabelled     G16, Linear
//        16-bit with alpha, tRNS or colour,    RGBA16, Linear
//          linear or unlabelled
//        16-bit labelled sRGB (or gamma 1/2.2)  RGBA32F, Linear, decoded with the sRGB curve
//          or another power                      or the file's power (no 16-bit raw format
//                                                carries a gamma; noted)
//        8-bit labelled with a power other     RGBA32F, Linear, decoded with that power (noted)
//          than 1/2.2 or 1
//   JPEG grey                                  G8, sRGB
//        YCbCr or RGB                          BGRA8, sRGB, alpha 255; CMYK and YCCK refused
//   TGA  8-bit grey                            G8, sRGB
//        grey+alpha, 15/16/24/32-bit, mapped   BGRA8, sRGB
//   BMP  1/4/8-bit palette, 16/24/32-bit       BGRA8, sRGB
//   HDR  RGBE (flat or RLE)                    BGRE8, Linear, byte for byte
//   EXR  half R                                R16F, Linear
//        float R                               R32F, Linear
//        half RGB, RGBA, Y, YA                 RGBA16F, Linear (Y copied to R, G and B)
//        float or mixed RGB, RGBA, Y, YA       RGBA32F, Linear
//        uint channels                         RGBA32F, Linear (exact below 2^24; noted)
//        (the display window; outside the data window black, with alpha 0, or 1 without an alpha
//        channel; the first part only, the others named in FImageFileInfo::OtherParts)
//   DDS  mip 0 of element 0 (all slices of a volume), in the raw format that holds its DXGI
//        format (DDSMipImages.h)
//
// A missing alpha channel reads as opaque. The encoding a file states wins over the default:
// PNG's sRGB chunk, then an ICC profile (taken as sRGB, noted), then gAMA (45454 to 45456, the
// value sRGB writers store for older readers: sRGB, said in FImageFileInfo::TransferNote;
// 100000: Linear). cHRM and EXR chromaticities are reported in the file information and noted when
// they are not sRGB's; pixels are never converted between primaries. Narrow fields (TGA's and
// BMP's 5- and 6-bit channels, PNG's 1- to 4-bit grey) widen by repeating their bits.
#pragma once

#include "CompanionApi.h"
#include "MemoryBudget.h"
#include "Pixmill.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pixmill::Companion
{
enum class EImageContainer : uint8
{
    Unknown,
    DDS,
    PNG,
    JPEG,
    TGA,
    BMP,
    HDR,
    EXR,
};

// "DDS", "PNG", "JPEG", "TGA", "BMP", "HDR", "EXR"; "unknown" for Unknown.
PIXMILL_COMPANION_API const char* ContainerName(EImageContainer Container);
// A name or an extension in any letter case, with or without the dot ("png", ".JPG", "jpeg",
// "tga", "hdr", "pic", "exr", "dds", "bmp"), as `--to` takes it; Unknown for anything else.
PIXMILL_COMPANION_API EImageContainer ParseContainer(std::string_view Text);
// The extension a file of the container gets (".dds", ".png", ".jpg", ...); "" for Unknown.
PIXMILL_COMPANION_API std::string ContainerExtension(EImageContainer Container);
// True for the containers WriteImage writes (all but BMP and Unknown).
PIXMILL_COMPANION_API bool IsWritableContainer(EImageContainer Container);
// The lists of containers a program's messages and help show, in enumeration order.
enum class EContainerList : uint8
{
    Extensions,    // "dds, png, jpg, tga, bmp, hdr, exr"
    WritableWords, // "dds, png, jpeg, tga, hdr, exr": the names of the writable ones in lower case
    Names,         // "DDS, PNG, JPEG, TGA, BMP, HDR or EXR"
    OneImageNames, // "PNG, JPEG, TGA, BMP, HDR or EXR": all but DDS
};
PIXMILL_COMPANION_API std::string ListContainers(EContainerList List);
// The container named by the extension of Path (".png" -> PNG); Unknown without a known one.
PIXMILL_COMPANION_API EImageContainer ContainerFromExtension(std::string_view Path);
// The container whose signature starts Bytes; TGA has none, so a file that matches no signature
// is taken as TGA when Path ends in ".tga", and as Unknown otherwise.
PIXMILL_COMPANION_API EImageContainer DetectContainer(std::span<const uint8> Bytes, std::string_view Path);

// The transfer function a file states for its values.
enum class EFileTransfer : uint8
{
    Unstated, // the file says nothing; the container's default applies
    sRGB,
    Linear,
    Power, // another power: FImageFileInfo::DecodingExponent
};

// CIE xy chromaticities of the primaries and the white point.
struct FChromaticities
{
    double RedX = 0, RedY = 0, GreenX = 0, GreenY = 0, BlueX = 0, BlueY = 0, WhiteX = 0, WhiteY = 0;
};

// What a file's header says, and what ReadImage makes of it.
struct FImageFileInfo
{
    EImageContainer Container = EImageContainer::Unknown;
    int32 SizeX = 0;
    int32 SizeY = 0;
    int32 NumSlices = 1;
    int32 NumChannels = 0;    // as stored: 1 grey, 2 grey+alpha, 3 colour, 4 colour+alpha
    int32 BitsPerChannel = 0; // 1 to 32; for a palette, the bits of an index
    bool bFloat = false;      // half or float channels
    std::string Layout;       // "8-bit RGBA", "16-bit grey", "palette 4-bit", "RGBE", "half RGBA", ...
    EFileTransfer Transfer = EFileTransfer::Unstated;
    double DecodingExponent = 1.0; // value = stored ^ DecodingExponent, when Transfer is Power
    std::string TransferNote;      // why Transfer differs from what the file literally states, if it does
    bool bHasChromaticities = false;
    FChromaticities Chromaticities;
    std::string IccProfileName;                              // set when the file embeds an ICC profile
    ERawImageFormat::Type Format = ERawImageFormat::Invalid; // what ReadImage decodes into
    EGammaSpace GammaSpace = EGammaSpace::Invalid;
    bool bExact = false;                 // the image holds the file's values without loss
    int64 DecodedBytes = 0;              // the bytes of the decoded image
    std::vector<std::string> OtherParts; // parts or images after the first that ReadImage leaves out
};

struct FImageReadOptions
{
    // A file whose header claims more than this for its decoded image (and the codec's working
    // memory) is refused before decoding. The process's budget (MemoryBudget.h) unless set.
    uint64 MaxMemoryBytes = GetMemoryBudget();
};

struct FReadImageResult
{
    FImage Image;
    FImageFileInfo Info;
    // What a reader should know: a decode to float for a curve no raw format carries, an ICC
    // profile taken as sRGB, a tolerated warning of the codec.
    std::vector<std::string> Notes;
};

// Decodes Bytes as Container (Unknown: detected from the signature). On failure OutError holds
// one sentence ("PNG: truncated IDAT", "image of 100000 x 100000 needs 37.3 GiB, more than the
// memory budget of 4 GiB") and OutResult is unspecified.
PIXMILL_COMPANION_API bool ReadImage(std::span<const uint8> Bytes, EImageContainer Container,
                                     const FImageReadOptions& Options, FReadImageResult& OutResult,
                                     std::string& OutError);
// The header only: OutInfo as ReadImage would fill it, without decoding pixels; what the codecs
// hold for the headers (inflated chunks) keeps to the process's budget (MemoryBudget.h).
PIXMILL_COMPANION_API bool ReadImageInfo(std::span<const uint8> Bytes, EImageContainer Container,
                                         FImageFileInfo& OutInfo, std::string& OutError);

enum class EExrCompression : uint8
{
    None,
    RLE,
    ZIPS, // zlib, one scanline a block
    ZIP,  // zlib, sixteen scanlines a block
    PIZ,  // wavelet and Huffman
};

struct FImageWriteOptions
{
    int32 JpegQuality = 90; // 1 to 100
    // zlib's level, 0 (store) to 9. 3 writes a noisy 4-megapixel texture about four times faster
    // than zlib's default of 6, for files a few percent larger.
    int32 PngCompressionLevel = 3;
    EExrCompression ExrCompression = EExrCompression::ZIP;
};

// The raw format and gamma space WriteImage stores an image of Format and Gamma in, for
// Container; WriteImage converts into it first when it differs. False when the container cannot
// be written (BMP, Unknown).
//   PNG  G8, BGRA8 in their gamma (sRGB chunk; gAMA 100000 for Linear; Pow22 encoded as sRGB),
//        as grey, RGB (every alpha 255) or RGBA; G16, RGBA16 as 16-bit with gAMA 100000; others
//        RGBA16
//   JPEG G8 as grey, others BGRA8 (alpha dropped), quality FImageWriteOptions::JpegQuality, 4:4:4
//   TGA  G8 as 8-bit grey, others BGRA8 as 24 or 32 bits, uncompressed, top-left origin; sRGB
//   HDR  BGRE8, run-length encoded where the width allows (8 to 32767); flat otherwise, where a
//        pixel of mantissas (1, 1, 1) would read as a repeat marker and is written normalised
//        (same value, other bytes)
//   EXR  RGBA16F, R16F, R32F as they are (RGB without an all-ones alpha, R alone), others RGBA32F
//   DDS  everything as it is but BGRE8 (as RGBA32F) and G8 with a gamma (as BGRA8)
PIXMILL_COMPANION_API bool StoredFormat(EImageContainer Container, ERawImageFormat::Type Format, EGammaSpace Gamma,
                                        ERawImageFormat::Type& OutFormat, EGammaSpace& OutGamma);
// True when writing an image of Format and Gamma to Container and reading it back gives the same
// bytes; otherwise OutWhyNot says what is lost ("JPEG is lossy", "PNG holds no float values").
PIXMILL_COMPANION_API bool CanWriteLosslessly(EImageContainer Container, ERawImageFormat::Type Format,
                                              EGammaSpace Gamma, std::string& OutWhyNot);

// Encodes slice 0 of Image. A format the container cannot hold is converted first (see
// StoredFormat). On failure OutError holds one sentence and OutBytes is unspecified.
PIXMILL_COMPANION_API bool WriteImage(const FImageView& Image, EImageContainer Container,
                                      const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
                                      std::string& OutError);

// Thin file helpers. ReadImageFile reads the whole file and decodes it, the container detected
// from the bytes and the name. WriteImageFile encodes for Container (Unknown: from the
// extension), writes a temporary file beside Path and renames it over Path, so a failure leaves
// Path as it was. Errors name no path; the caller adds it.
PIXMILL_COMPANION_API bool ReadImageFile(const std::string& Path, const FImageReadOptions& Options,
                                         FReadImageResult& OutResult, std::string& OutError);
PIXMILL_COMPANION_API bool WriteImageFile(const std::string& Path, const FImageView& Image, EImageContainer Container,
                                          const FImageWriteOptions& Options, std::string& OutError);
} // namespace Pixmill::Companion
