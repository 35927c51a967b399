// A texture in any container as one thing: its shape (kind, size, elements, faces, mips) and each
// mip of each element as an image of one raw format, whether it came from a DDS file (every mip of
// every element, strict or lenient) or from a one-image file (PNG, JPEG, TGA, BMP, HDR, EXR); and
// the way back, any texture written to any container through a byte sink. Everything works on
// memory; FileIO.h has the files. Errors follow CompanionStatus.h: a code, a message that never
// names the input or output, and notes.
//
// Reading is in two steps so that a caller can judge the work before the pixels arrive:
// ReadTextureHeaders on the first bytes (a DDS file's headers), EstimateTextureWork, then
// ReadTexturePixels on all of them. ReadTexture does both for bytes already in memory.
#pragma once

#include "ByteSink.h"
#include "CompanionApi.h"
#include "CompanionStatus.h"
#include "DDSFile.h"
#include "DDSLenientReader.h"
#include "DDSMipImages.h"
#include "ImageFiles.h"
#include "Pixmill.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pixmill::Companion
{
// What a one-image container gives: a 2D texture of one element with one mip.
struct FTextureShape
{
    int32 Dimension = 2; // 1, 2 or 3
    bool bCubemap = false;
    uint32 Width = 0;
    uint32 Height = 0;
    uint32 Depth = 1;
    uint32 NumMips = 1;
    uint32 NumElements = 1; // six per cube of a cube map
    // A lenient read's legacy pixel format and cube faces, so that the legacy-compatible header
    // writes them back (a tool's sRGB flag, a partial cube's faces); absent otherwise.
    FDDSLegacyBlock Legacy;

    uint32 NumImages() const { return NumMips * NumElements; }
};

struct FTextureReadOptions
{
    // DDS: the lenient reader (DDSLenientReader.h), which repairs known writer faults and notes
    // each repair and hint; a strict read refuses such files.
    bool bLenient = false;
    // The gamma of 8-bit colour whose file does not record one (a legacy DDS header, TGA, BMP):
    // sRGB or Linear. Unset: the file's own word, else the reader's default.
    std::optional<EGammaSpace> InputGamma;
    // How notes and messages name these choices, so that a person reads the words they used
    // ("--input-gamma"). LenientName empty: a failed strict read offers no lenient reading.
    std::string InputGammaName = "the input gamma";
    std::string LenientName;
    // The most a decoded image may take; 0 is the process's budget (MemoryBudget.h).
    uint64_t MaxMemoryBytes = 0;
};

// A texture read (or made from images). Move-only. A texture read from DDS bytes points into
// them: the caller keeps those bytes alive and unmoved while the texture is used.
class PIXMILL_COMPANION_API FTexture
{
public:
    FTexture();
    ~FTexture();
    FTexture(FTexture&&) noexcept;
    FTexture& operator=(FTexture&&) noexcept;

    EImageContainer Container = EImageContainer::Unknown;
    FTextureShape Shape;
    // The raw format and gamma space every image comes in, and how DDS mips get there.
    FMipImageSource Source;
    // How the file stores its pixels: "B8G8R8A8_UNORM_SRGB (91)" for DDS, the codec's own words
    // ("PNG 8-bit RGBA, sRGB") for the others.
    std::string StoredAs;

    // DDS only. The validated headers (after ReadTexturePixels with mip records pointing into the
    // bytes, and the in-place channel-order fixes applied); every mip's size and strides; the bytes
    // of the headers and of the pixel data the headers describe. A lenient read adds where each
    // record lies (RecordOffsets; empty: one after another from HeaderSize) and what it repaired.
    std::unique_ptr<Orv::DDS::FDDSFile> DDS;
    std::vector<Orv::DDS::FDDSMip> Mips;
    uint64_t HeaderSize = 0;
    uint64_t PixelDataSize = 0;
    std::vector<uint64_t> RecordOffsets;
    FDDSLenientRead Lenient;
    bool bReadLeniently = false;

    // Bytes of the whole file as its headers describe it (0 for the one-image containers).
    uint64_t DescribedSize() const { return HeaderSize + PixelDataSize; }

    // The image of level Mip of Element: a held image, else (DDS) the mip read into Scratch. Null
    // with Status set (Damaged, OverBudget, Internal for a level outside the shape) when the mip
    // cannot be taken. Reads only; several threads may call it with their own Scratch.
    const FImage* GetImage(uint32 Element, uint32 Mip, FImage& Scratch, FStatus& Status) const;
    // The same as a view: for DDS straight onto the file's bytes where they already are the image
    // (ViewNeedsCopy false), else through Scratch.
    bool GetView(uint32 Element, uint32 Mip, FImage& Scratch, FImageView& OutView, FStatus& Status) const;
    // Whether GetView copies (or decodes) the mips of this texture.
    bool ViewNeedsCopy() const;

    // Gives up the held image of level 0 of element 0 (empty for DDS), sparing a copy when nothing
    // else needs it.
    FImage TakeImage();

    // A texture of held images, Images[Element * NumMips + Mip], each of the size its level has
    // (halving, at least 1) and of one raw format and gamma. Container is Unknown.
    static FTexture FromImages(const FTextureShape& Shape, std::vector<FImage> Images);

    // The images held (not DDS): the one image of a one-image file, or those of FromImages.
    std::vector<FImage> HeldImages;
};

// The container of a file from its first bytes (16 are enough; all of a shorter file): by its
// signature where the format has one, else by Name's extension (whose reader then says what is
// wrong with bytes that do not fit), else DDS.
PIXMILL_COMPANION_API EImageContainer IdentifyTextureContainer(std::span<const uint8_t> Start, std::string_view Name);

// How many of a DDS file's first bytes ReadTextureHeaders reads: 128, or 148 when the first 128
// announce the extension header. Fewer than 128 bytes: 128.
PIXMILL_COMPANION_API uint64_t DDSHeaderBytes(std::span<const uint8_t> Start);

// DDS: validates the headers in Bytes (at least DDSHeaderBytes of them, or all of a shorter file)
// and lays out the mips, without pixels; FileSize is the whole file's length (UINT64_MAX when
// unknown, as for a pipe: then nothing is judged by it). Fails with NotATexture (no DDS magic,
// no valid headers), Unsupported (a format without a layout), Damaged or Truncated (FileSize
// shorter than the headers describe), the library's reason in the message; a strict read that
// a lenient one would take offers it by Options.LenientName. Notes each lenient repair and hint.
// Bytes of another container fail with NotATexture: ReadTexturePixels reads those alone.
PIXMILL_COMPANION_API bool ReadTextureHeaders(std::span<const uint8_t> Bytes, uint64_t FileSize,
                                              const FTextureReadOptions& Options, FTexture& Out, FStatus& Status);

// DDS, after ReadTextureHeaders: takes the pixel data from Bytes (the whole file from its first
// byte; DescribedSize() bytes are used, Truncated when fewer), fixes 8-bit channel order in place,
// and chooses the raw format the mips come in (Unsupported for formats that hold no colour). The
// other containers: decodes Bytes (all of the file) into the held image within the memory
// budget. Notes what reading changes (the input gamma, signed values, a codec's notes).
PIXMILL_COMPANION_API bool ReadTexturePixels(std::span<uint8_t> Bytes, const FTextureReadOptions& Options,
                                             FTexture& InOut, FStatus& Status);

// Both steps on a whole file in memory, its container told by IdentifyTextureContainer from the
// bytes and Name. Bytes must outlive Out (DDS mips point into them).
PIXMILL_COMPANION_API bool ReadTexture(std::span<uint8_t> Bytes, std::string_view Name,
                                       const FTextureReadOptions& Options, FTexture& Out, FStatus& Status);

// The input gamma for an image of a one-image container (InOutInfo's gamma changes): applied to
// the 8-bit colour of TGA and BMP, which record no gamma; noted as not applied for the others,
// whose codecs take their files' own word. Nothing without Options.InputGamma.
PIXMILL_COMPANION_API void ApplyInputGamma(const FTextureReadOptions& Options, EImageContainer Container,
                                           FImageInfo& InOutInfo, FStatus& Status);

// What the headers say beyond the library's reason, for messages: "legacy pixel format: flags
// 0x40, FourCC none, 24 bits, masks ..." or "extension header: DXGI format 4294967295 (-1 as a
// signed number), ...". Empty for fewer bytes than the headers.
PIXMILL_COMPANION_API std::string DescribeRawDDSHeader(std::span<const uint8_t> Bytes);
} // namespace Pixmill::Companion

namespace Pixmill::Companion
{
// A header choice beside the library's three: the legacy header alone wherever it can describe
// the file (DDSLegacyWriter.h). Never handed to the library's writer.
inline constexpr Orv::DDS::EDDSFormatVersion LegacyCompatibleHeader = static_cast<Orv::DDS::EDDSFormatVersion>(3);

// What the caller asked of the output; unset members follow the source.
struct FTextureRequest
{
    std::optional<ERawImageFormat::Type> Format;
    std::optional<EGammaSpace> GammaSpace;
    Orv::DDS::EDDSFormatVersion Header = Orv::DDS::EDDSFormatVersion::Auto;
    // A DXGI format to store instead of the raw format's own (UNKNOWN: the raw format's). A
    // block-compressed code is written through the block encoder hook (BlockEncodeHook below).
    Orv::DDS::EDXGIFormat DXGIFormat = Orv::DDS::EDXGIFormat::UNKNOWN;
};

// The raw format, gamma space and DXGI format an output holds.
struct FTextureFormat
{
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    Orv::DDS::EDXGIFormat DXGIFormat = Orv::DDS::EDXGIFormat::UNKNOWN;
};

// The raw format and gamma space of an output made from Source, without notes and without the
// DXGI format: without a format the source's is kept; without a gamma G8 is Linear, BGRA8 keeps
// an 8-bit source's gamma (sRGB otherwise) and every other format is Linear; Pow22 becomes sRGB.
PIXMILL_COMPANION_API FTextureFormat ResolveTextureFormat(const FTextureRequest& Request,
                                                          const FMipImageSource& Source);
// The same with the DXGI format that stores it (BadRequest when none does); notes that Pow22 is
// written as sRGB.
PIXMILL_COMPANION_API bool ChooseTextureFormat(const FTextureRequest& Request, const FMipImageSource& Source,
                                               FTextureFormat& OutFormat, FStatus& Status);

// True when Container stores images of this raw format and gamma space as they are (StoredFormat).
PIXMILL_COMPANION_API bool ContainerHolds(EImageContainer Container, ERawImageFormat::Type Format,
                                          EGammaSpace GammaSpace);
// "G8 Linear, G8 sRGB, BGRA8 Linear, ...": what Container holds, for a message.
PIXMILL_COMPANION_API std::string ListStoredFormats(EImageContainer Container);

// How notes and messages name the caller's own choices ("--all", "--header auto" for a command
// line); an empty name (the default) leaves its hint out.
struct FTextureChoiceNames
{
    std::string All;        // writing every image of a one-image container
    std::string HeaderAuto; // the header variant that writes the extension header
};

struct FTextureWriteOptions
{
    FTextureRequest Request;
    // One-image containers: every mip of every element (and every slice of a volume), each to its
    // own sink, instead of level 0 of element 0 (slice 0) alone.
    bool bAll = false;
    FImageWriteOptions FileOptions;
    FTextureChoiceNames Names;
};

// The file an output part goes to: Element, Mip and Slice of an image of a one-image container
// written with bAll (Slice -1 unless the texture is a volume); all -1 for the one file (DDS, or
// one image without bAll).
struct FTexturePart
{
    int32 Element = -1;
    int32 Mip = -1;
    int32 Slice = -1;
};

// Where a writer's files go. The writer opens one sink at a time and finishes it before the next.
class PIXMILL_COMPANION_API FTextureSinks
{
public:
    virtual ~FTextureSinks();
    // Called before the writer works on Part (a one-image container's encoding comes first), so
    // that a failure can be told against the file it was for. Does nothing unless overridden.
    virtual void Announce(const FTexturePart& Part);
    // The sink of Part, of TotalSize bytes (known in advance for every container). Null with
    // Status set when it cannot be opened.
    virtual FByteSink* Open(const FTexturePart& Part, uint64_t TotalSize, FStatus& Status) = 0;
};

// A converted band of whole block lines, handed to a block encoder (BlockEncode.h) through
// BlockEncodeHook: Rows rows of the mip (a multiple of BlockHeight, but for the last band) in the
// encoder's raw format, to be written as (Rows + BlockHeight - 1) / BlockHeight block rows at
// Target.
struct FBlockBand
{
    FImageView Pixels;
    uint8_t* Target = nullptr;
    uint64_t TargetBytes = 0;
};

// The block encoders' entry: encodes Band into Format's blocks. Null (the default) while no encoder
// is linked in; a DXGI code that needs one is then refused (Unsupported). Process-wide: set once,
// before writing.
using FBlockEncodeFunction = bool (*)(Orv::DDS::EDXGIFormat Format, const FBlockBand& Band, FStatus& Status);
struct FBlockEncodeHook
{
    FBlockEncodeFunction Encode = nullptr;
    // The raw format and gamma a band of Format is converted into before Encode sees it; false
    // for a code no encoder takes.
    bool (*BandFormat)(Orv::DDS::EDXGIFormat Format, ERawImageFormat::Type& OutFormat,
                       EGammaSpace& OutGammaSpace) = nullptr;
};
PIXMILL_COMPANION_API void SetBlockEncodeHook(const FBlockEncodeHook& Hook);
PIXMILL_COMPANION_API FBlockEncodeHook GetBlockEncodeHook();

// Takes the images of a texture, converts them into the output format and writes them: into one
// DDS file as they arrive, in file order, or each into its sink (one-image containers). One
// writer per output, from one thread.
class PIXMILL_COMPANION_API FTextureWriter
{
public:
    FTextureWriter();
    ~FTextureWriter();
    FTextureWriter(const FTextureWriter&) = delete;
    FTextureWriter& operator=(const FTextureWriter&) = delete;

    // Chooses the output format for images of Source and, for DDS, makes the headers of that Shape
    // and opens the sink. DDS has no sRGB grey and no shared exponent: without a requested format
    // such a source is stored as BGRA8 sRGB or RGBA32F (noted). Fails with BadRequest (a format the
    // container cannot hold, a shape the library refuses, its reason in the message), Unsupported
    // (BMP, which is never written) or the sink's failure.
    bool Begin(EImageContainer Container, const FTextureShape& Shape, const FMipImageSource& Source,
               const FTextureWriteOptions& Options, FTextureSinks& Sinks, FStatus& Status);

    // Whether Add wants level Mip of Element (a one-image container without bAll wants one).
    bool Wants(uint32 Element, uint32 Mip) const;
    // Image has the shape of that level; converted unless it is already in the output format.
    // DDS takes its mips in file order (element by element, largest level first), each converted
    // a band of whole block lines at a time into the sink (Internal out of order).
    bool Add(uint32 Element, uint32 Mip, const FImageView& Image, FStatus& Status);
    // Finishes the DDS file's sink; nothing for the other containers (each image's sink is
    // finished by Add). Before every mip has been given it finishes nothing and fails (Internal).
    bool Finish(FStatus& Status);

    ERawImageFormat::Type Format() const;
    EGammaSpace GammaSpace() const;

private:
    struct FState;
    std::unique_ptr<FState> State;
};

// Adds every image of Texture that Writer (begun with Texture's shape) wants, in file order. A
// failure to take an image from Texture goes to ReadStatus, one of the writer to WriteStatus, so
// that a caller can tell the input's fault from the output's.
PIXMILL_COMPANION_API bool AddTextureImages(const FTexture& Texture, FTextureWriter& Writer, FStatus& ReadStatus,
                                            FStatus& WriteStatus);

// Writes every image of Texture, as FTextureWriter takes them.
PIXMILL_COMPANION_API bool WriteTexture(const FTexture& Texture, EImageContainer Container,
                                        const FTextureWriteOptions& Options, FTextureSinks& Sinks, FStatus& Status);

// Pixels per band of a conversion into a DDS output: the linear float copy that a conversion
// without a one-pass kernel makes of a band is 2 MiB, small and in cache, and a band still splits
// into many jobs. Each band is whole block lines (4 rows) of the mip.
inline constexpr int64_t TextureBandPixels = int64_t(1) << 17;
} // namespace Pixmill::Companion

namespace Pixmill::Companion
{
// A sum of byte counts that saturates instead of wrapping: a header may claim absurd sizes.
class FMemoryEstimate
{
public:
    FMemoryEstimate& Add(uint64_t More)
    {
        Bytes = More > UINT64_MAX - Bytes ? UINT64_MAX : Bytes + More;
        return *this;
    }
    // Counts a part that is alive only while others are not: the estimate keeps the larger.
    FMemoryEstimate& AddLargestOf(uint64_t A, uint64_t B) { return Add(A > B ? A : B); }
    uint64_t Get() const { return Bytes; }

private:
    uint64_t Bytes = 0;
};

// A * B, saturating.
PIXMILL_COMPANION_API uint64_t MultiplySaturating(uint64_t A, uint64_t B);
// Bytes of an image of that size in the raw format, saturating.
PIXMILL_COMPANION_API uint64_t ImageBytes(uint64_t Width, uint64_t Height, uint64_t Depth,
                                          ERawImageFormat::Type Format);
// Bytes of the temporary that FPixmill::CopyImage makes to convert NumPixels pixels between the
// two formats: a linear RGBA32F image for a pair without a one-pass kernel (the raw-format table's
// rule), nothing otherwise.
PIXMILL_COMPANION_API uint64_t CopyImageTemporaryBytes(ERawImageFormat::Type SourceFormat, EGammaSpace SourceGamma,
                                                       ERawImageFormat::Type DestFormat, EGammaSpace DestGamma,
                                                       uint64_t NumPixels);

// What is done with the largest image of a texture whose headers have been read.
struct FTextureWork
{
    // The raw format and gamma the image is converted into; Invalid: not converted.
    ERawImageFormat::Type Format = ERawImageFormat::Invalid;
    EGammaSpace GammaSpace = EGammaSpace::Linear;
    // Converted whole (a one-image output, a preview) rather than a band at a time (a DDS output).
    bool bWhole = false;
    // Whether the converted pixels count (false where the caller counts what it makes of them).
    bool bCountConverted = true;
};

// The peak bytes of reading the texture and doing Work with its largest image: the file's bytes
// (DescribedSize), the copy of a mip that ViewNeedsCopy makes, the converted image or band (whole,
// or when it differs from the source), and the conversion's temporary. From the headers alone,
// before the pixels are read; never fails (saturates).
PIXMILL_COMPANION_API uint64_t EstimateTextureWork(const FTexture& Headers, const FTextureWork& Work);

// What ReadTexturePixels will choose for the mips (raw format and gamma), from the headers alone
// and without notes, for estimates made before the pixels are read.
PIXMILL_COMPANION_API FMipImageSource PredictMipImageSource(const Orv::DDS::FDDSFile& Header);
} // namespace Pixmill::Companion
