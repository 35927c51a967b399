// PNG through libspng: every bit depth and colour type in, 8- and 16-bit grey and colour out.
// libspng reports errors by return value (no longjmp over C++ frames), takes allocator hooks for
// all of its memory including zlib's, and checks every chunk length against the data.
#include "ImageFilesPrivate.h"

#include "ColorTypes.h"
#include "RawFormatTable.h"

#include <spng.h>

#include <cmath>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
// The gAMA value of a 2.2 power curve (1 / 2.2 scaled by 100000). The PNG standard asks writers
// of sRGB images to store it (with sRGB's cHRM) for readers that do not know the sRGB chunk, and
// writers that have no sRGB chunk to give (ImageMagick's 8-bit PNGs) store it alone: in practice
// it means sRGB, and reading it as a pure power curve changed the codes of every dark pixel on
// the way to an sRGB output. Writers round it to 45454 or 45456 too.
constexpr uint32 GSrgbStandInGama = 45455;
constexpr uint32 GLinearGama = 100000;

struct FSpngContext
{
    spng_ctx* Ctx = nullptr;
    explicit FSpngContext(int Flags)
    {
        spng_alloc Alloc = {CodecMalloc, CodecRealloc, CodecCalloc, CodecFree};
        Ctx = spng_ctx_new2(&Alloc, Flags);
    }
    ~FSpngContext()
    {
        if (Ctx)
        {
            spng_ctx_free(Ctx);
        }
    }
    FSpngContext(const FSpngContext&) = delete;
    FSpngContext& operator=(const FSpngContext&) = delete;
};

bool Fail(int Error, std::string& OutError)
{
    OutError = spng_strerror(Error);
    return false;
}

const char* ColourTypeName(uint8 ColourType)
{
    switch (ColourType)
    {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return "grey";
    case SPNG_COLOR_TYPE_TRUECOLOR:
        return "RGB";
    case SPNG_COLOR_TYPE_INDEXED:
        return "palette";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return "grey+alpha";
    default:
        return "RGBA";
    }
}

int32 StoredChannels(uint8 ColourType, bool bTransparency)
{
    switch (ColourType)
    {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        return bTransparency ? 2 : 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
        return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
    case SPNG_COLOR_TYPE_INDEXED:
        return bTransparency ? 4 : 3;
    default:
        return 4;
    }
}

// The colour chunks in the order of precedence the PNG standard (ISO/IEC 15948) gives them.
void ReadColourChunks(spng_ctx* Ctx, FReadImageResult& Result)
{
    FImageFileInfo& Info = Result.Info;
    spng_chrm_int Chrm = {};
    if (spng_get_chrm_int(Ctx, &Chrm) == 0)
    {
        Info.bHasChromaticities = true;
        Info.Chromaticities = {Chrm.red_x / 1e5,         Chrm.red_y / 1e5,        Chrm.green_x / 1e5,
                               Chrm.green_y / 1e5,       Chrm.blue_x / 1e5,       Chrm.blue_y / 1e5,
                               Chrm.white_point_x / 1e5, Chrm.white_point_y / 1e5};
    }
    uint8 Intent = 0;
    if (spng_get_srgb(Ctx, &Intent) == 0)
    {
        Info.Transfer = EFileTransfer::sRGB;
        return;
    }
    spng_iccp Iccp = {};
    if (spng_get_iccp(Ctx, &Iccp) == 0)
    {
        Info.IccProfileName.assign(Iccp.profile_name, strnlen(Iccp.profile_name, sizeof(Iccp.profile_name)));
        Info.Transfer = EFileTransfer::sRGB;
        Result.Notes.push_back("the embedded ICC profile \"" + Info.IccProfileName +
                               "\" is not applied; the values are taken as sRGB");
        return;
    }
    uint32 Gama = 0;
    if (spng_get_gama_int(Ctx, &Gama) == 0 && Gama != 0)
    {
        if (Gama >= GSrgbStandInGama - 1 && Gama <= GSrgbStandInGama + 1)
        {
            Info.Transfer = EFileTransfer::sRGB;
            char Text[160];
            std::snprintf(Text, sizeof(Text),
                          "the file's gAMA %.5f is what writers store for sRGB images: read as sRGB, not as a 2.2 "
                          "power curve",
                          Gama / 1e5);
            Info.TransferNote = Text;
        }
        else if (Gama == GLinearGama)
        {
            Info.Transfer = EFileTransfer::Linear;
        }
        else
        {
            Info.Transfer = EFileTransfer::Power;
            Info.DecodingExponent = static_cast<double>(GLinearGama) / static_cast<double>(Gama);
        }
    }
}

// What the chunk sequence holds, walked before libspng reads it: the bytes of compressed image
// data (what bounds the image a file can make), and whether the file ends with its IEND chunk.
struct FPngChunks
{
    uint64 ImageDataBytes = 0;
    bool bEnded = false;
};

FPngChunks WalkChunks(std::span<const uint8> Bytes)
{
    FPngChunks Chunks;
    constexpr size_t SignatureBytes = 8, FrameBytes = 12; // length, type and checksum
    for (size_t At = SignatureBytes; At <= Bytes.size() && Bytes.size() - At >= 8;)
    {
        const uint8* Chunk = Bytes.data() + At;
        const uint64 Length = (uint64(Chunk[0]) << 24) | (uint32(Chunk[1]) << 16) | (uint32(Chunk[2]) << 8) | Chunk[3];
        const uint64 Left = Bytes.size() - At - 8;
        if (std::memcmp(Chunk + 4, "IDAT", 4) == 0)
        {
            Chunks.ImageDataBytes += std::min(Length, Left);
        }
        if (std::memcmp(Chunk + 4, "IEND", 4) == 0 && Left >= 4)
        {
            Chunks.bEnded = true;
        }
        if (Length + 4 > Left || Chunks.bEnded)
        {
            break;
        }
        At += FrameBytes + size_t(Length);
    }
    return Chunks;
}

// The bytes of the filtered rows of an image without interlacing (which adds to them).
uint64 FilteredBytes(const spng_ihdr& Ihdr)
{
    const uint64 Samples = Ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA   ? 4
                           : Ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR       ? 3
                           : Ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                                : 1;
    return uint64(Ihdr.height) * (1 + (uint64(Ihdr.width) * Samples * Ihdr.bit_depth + 7) / 8);
}

// RGBA rows to BGRA in place, a pixel as one 32-bit word (which the compiler vectorises).
void SwapRedBlue(uint8* Pixels, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index)
    {
        uint32 Pixel;
        std::memcpy(&Pixel, Pixels + Index * 4, 4);
        Pixel = (Pixel & 0xFF00FF00u) | ((Pixel >> 16) & 0xFFu) | ((Pixel & 0xFFu) << 16);
        std::memcpy(Pixels + Index * 4, &Pixel, 4);
    }
}

// Decodes as RGBA8 into a BGRA8 image. Non-interlaced images go row by row, so that each row is
// reordered while it is still in cache.
bool DecodeBgra8(spng_ctx* Ctx, const spng_ihdr& Ihdr, FImage& Image, std::string& OutError)
{
    uint8* Pixels = Image.RawData.GetData();
    const size_t RowBytes = static_cast<size_t>(Ihdr.width) * 4;
    if (Ihdr.interlace_method != SPNG_INTERLACE_NONE)
    {
        const int Error = spng_decode_image(Ctx, Pixels, RowBytes * Ihdr.height, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        if (Error)
        {
            return Fail(Error, OutError);
        }
        SwapRedBlue(Pixels, Image.GetNumPixels());
        return true;
    }
    int Error = spng_decode_image(Ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    if (Error)
    {
        return Fail(Error, OutError);
    }
    for (uint32 Row = 0; Row < Ihdr.height; ++Row)
    {
        uint8* RowStart = Pixels + RowBytes * Row;
        Error = spng_decode_row(Ctx, RowStart, RowBytes);
        if (Error && Error != SPNG_EOI)
        {
            return Fail(Error, OutError);
        }
        SwapRedBlue(RowStart, Ihdr.width);
    }
    return true;
}

// Stored values raised to Exponent into linear float (alpha unchanged).
void DecodePower(const FImage& Source, double Exponent, FImage& Dest)
{
    Dest.Init(Source.SizeX, Source.SizeY, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FLinearColor* Out = Dest.AsRGBA32F().GetData();
    const int64 NumPixels = Source.GetNumPixels();
    auto Curve = [Exponent](double Value) { return static_cast<float>(std::pow(Value, Exponent)); };
    if (Source.Format == ERawImageFormat::BGRA8)
    {
        const uint8* In = Source.RawData.GetData();
        for (int64 Index = 0; Index < NumPixels; ++Index, In += 4)
        {
            Out[Index] = FLinearColor(Curve(In[2] / 255.0), Curve(In[1] / 255.0), Curve(In[0] / 255.0),
                                      static_cast<float>(In[3] / 255.0));
        }
    }
    else
    {
        const uint16* In = Source.AsRGBA16().GetData();
        for (int64 Index = 0; Index < NumPixels; ++Index, In += 4)
        {
            Out[Index] = FLinearColor(Curve(In[0] / 65535.0), Curve(In[1] / 65535.0), Curve(In[2] / 65535.0),
                                      static_cast<float>(In[3] / 65535.0));
        }
    }
}
} // namespace

bool ReadPng(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
             std::string& OutError)
{
    const FCodecBudgetScope BudgetScope(Budget);
    FSpngContext Context(0);
    if (!Context.Ctx)
    {
        OutError = "out of memory";
        return false;
    }
    spng_ctx* Ctx = Context.Ctx;
    // Ancillary chunks (ICC profiles, text) are held whole; keep them within the codec's budget.
    const size_t ChunkLimit =
        static_cast<size_t>(std::min<uint64>(std::max(Budget, GMinCodecBudget), uint64(64) << 20));
    spng_set_chunk_limits(Ctx, ChunkLimit, ChunkLimit);
    int Error = spng_set_png_buffer(Ctx, Bytes.data(), Bytes.size());
    spng_ihdr Ihdr = {};
    if (Error || (Error = spng_get_ihdr(Ctx, &Ihdr)) != 0)
    {
        return Fail(Error, OutError);
    }
    // The first chunk query reads every chunk before the image data; a fault there leaves the
    // context unusable, so it is reported here rather than as the next call's "non-recoverable state".
    spng_trns Trns = {};
    Error = spng_get_trns(Ctx, &Trns);
    if (Error != 0 && Error != SPNG_ECHUNKAVAIL)
    {
        return Fail(Error, OutError);
    }
    const bool bTransparency = Error == 0;
    ReadColourChunks(Ctx, OutResult);

    FImageFileInfo& Info = OutResult.Info;
    const bool bSixteen = Ihdr.bit_depth == 16;
    const bool bGrey = Ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !bTransparency;
    Info.NumChannels = StoredChannels(Ihdr.color_type, bTransparency);
    Info.BitsPerChannel = Ihdr.bit_depth;
    Info.Layout = std::to_string(Ihdr.bit_depth) + "-bit " + ColourTypeName(Ihdr.color_type) +
                  (bTransparency ? " with tRNS" : "") + (Ihdr.interlace_method ? ", interlaced" : "");

    // Eight bits keep every gamma the library has; sixteen bits are linear data unless the file
    // says otherwise, and then only float holds their meaning.
    const EFileTransfer Transfer = Info.Transfer;
    ERawImageFormat::Type Format = bGrey ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
    EGammaSpace Gamma = Transfer == EFileTransfer::Linear ? EGammaSpace::Linear : EGammaSpace::sRGB;
    bool bToFloat = Transfer == EFileTransfer::Power;
    if (bSixteen)
    {
        Format = bGrey ? ERawImageFormat::G16 : ERawImageFormat::RGBA16;
        bToFloat = bToFloat || Transfer == EFileTransfer::sRGB;
        Gamma = EGammaSpace::Linear;
    }
    // A float decode goes through an RGBA staging image of the stored depth.
    const ERawImageFormat::Type Staging =
        bToFloat ? (bSixteen ? ERawImageFormat::RGBA16 : ERawImageFormat::BGRA8) : Format;
    SetDecodedShape(OutResult, static_cast<int32>(Ihdr.width), static_cast<int32>(Ihdr.height),
                    bToFloat ? ERawImageFormat::RGBA32F : Format, bToFloat ? EGammaSpace::Linear : Gamma, !bToFloat);
    if (bToFloat)
    {
        char Text[160];
        std::snprintf(Text, sizeof(Text),
                      "%d-bit values with %s: no raw format holds them with that curve, so they are decoded to "
                      "linear RGBA32F",
                      Ihdr.bit_depth, Transfer == EFileTransfer::sRGB ? "the sRGB curve" : "a power curve");
        OutResult.Notes.push_back(Text);
    }
    if (bHeaderOnly)
    {
        return true;
    }

    const FPngChunks Chunks = WalkChunks(Bytes);
    if (!CheckDecodedSize(Ihdr.width, Ihdr.height, FilteredBytes(Ihdr), Chunks.ImageDataBytes, GMaxDeflateRatio, "zlib",
                          OutError))
    {
        return false;
    }
    const int64 StagingBytes = ERawImageFormat::GetBytesPerPixel(Staging);
    const uint64 FloatBytes = bToFloat ? uint64(Ihdr.width) * Ihdr.height * 16 : 0;
    if (!CheckImageBudget(Ihdr.width, Ihdr.height, StagingBytes, FloatBytes, Budget, OutError))
    {
        return false;
    }
    FImage Decoded(static_cast<int32>(Ihdr.width), static_cast<int32>(Ihdr.height), 1, Staging,
                   Pixmill::Private::CarriesGamma(Staging) ? Gamma : EGammaSpace::Linear);
    if (Staging == ERawImageFormat::BGRA8)
    {
        if (!DecodeBgra8(Ctx, Ihdr, Decoded, OutError))
        {
            return false;
        }
    }
    else
    {
        // G8 and G16 come out as stored (host-endian for sixteen bits); RGBA16 with tRNS applied.
        const int Fmt = Staging == ERawImageFormat::G8    ? SPNG_FMT_G8
                        : Staging == ERawImageFormat::G16 ? SPNG_FMT_PNG
                                                          : SPNG_FMT_RGBA16;
        Error = spng_decode_image(Ctx, Decoded.RawData.GetData(), static_cast<size_t>(Decoded.RawData.Num()), Fmt,
                                  Fmt == SPNG_FMT_RGBA16 ? SPNG_DECODE_TRNS : 0);
        if (Error)
        {
            return Fail(Error, OutError);
        }
    }
    if (!bToFloat)
    {
        OutResult.Image.Swap(Decoded);
    }
    else if (Transfer == EFileTransfer::Power)
    {
        DecodePower(Decoded, Info.DecodingExponent, OutResult.Image);
    }
    else
    {
        Decoded.Linearize(static_cast<uint8>(Orv::Color::EEncoding::sRGB), OutResult.Image);
    }
    if (!Chunks.bEnded)
    {
        // libspng stops at the end of the compressed stream, so a file cut after it decodes whole.
        OutResult.Notes.push_back("the file ends before its IEND chunk: cut after the image data, which is whole");
    }
    return true;
}

bool WritePng(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
              std::string& OutError)
{
    if (Options.PngCompressionLevel < 0 || Options.PngCompressionLevel > 9)
    {
        OutError = "compression level " + std::to_string(Options.PngCompressionLevel) + " is outside 0 to 9";
        return false;
    }
    const bool bGrey = Image.Format == ERawImageFormat::G8 || Image.Format == ERawImageFormat::G16;
    const bool bSixteen = Image.Format == ERawImageFormat::G16 || Image.Format == ERawImageFormat::RGBA16;
    const int64 NumPixels = Image.GetNumPixels();
    // Colour without any transparent pixel is written without its alpha channel.
    bool bOpaque = true;
    if (Image.Format == ERawImageFormat::BGRA8)
    {
        const uint8* Pixels = static_cast<const uint8*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels && bOpaque; ++Index)
        {
            bOpaque = Pixels[Index * 4 + 3] == 255;
        }
    }
    else if (Image.Format == ERawImageFormat::RGBA16)
    {
        const uint16* Pixels = static_cast<const uint16*>(Image.RawData);
        for (int64 Index = 0; Index < NumPixels && bOpaque; ++Index)
        {
            bOpaque = Pixels[Index * 4 + 3] == 65535;
        }
    }
    FSpngContext Context(SPNG_CTX_ENCODER);
    if (!Context.Ctx)
    {
        OutError = "out of memory";
        return false;
    }
    spng_ctx* Ctx = Context.Ctx;
    spng_set_option(Ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(Ctx, SPNG_IMG_COMPRESSION_LEVEL, Options.PngCompressionLevel);
    spng_ihdr Ihdr = {};
    Ihdr.width = static_cast<uint32>(Image.SizeX);
    Ihdr.height = static_cast<uint32>(Image.SizeY);
    Ihdr.bit_depth = bSixteen ? 16 : 8;
    Ihdr.color_type = static_cast<uint8>(bGrey     ? SPNG_COLOR_TYPE_GRAYSCALE
                                         : bOpaque ? SPNG_COLOR_TYPE_TRUECOLOR
                                                   : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    int Error = spng_set_ihdr(Ctx, &Ihdr);
    if (!Error)
    {
        // The gamma space as the chunk a reader looks for (StoredFormat leaves sRGB or Linear).
        Error = Image.GammaSpace == EGammaSpace::sRGB ? spng_set_srgb(Ctx, 0) : spng_set_gama_int(Ctx, GLinearGama);
    }
    if (Error)
    {
        return Fail(Error, OutError);
    }
    const int32 OutChannels = bGrey ? 1 : bOpaque ? 3 : 4;
    const size_t OutRowBytes =
        static_cast<size_t>(Image.SizeX) * static_cast<size_t>(OutChannels) * (bSixteen ? 2u : 1u);
    if (bGrey)
    {
        // Host-endian sixteen-bit samples are what SPNG_FMT_PNG takes.
        Error = spng_encode_image(Ctx, Image.RawData, OutRowBytes * static_cast<size_t>(Image.SizeY), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    }
    else
    {
        Error = spng_encode_image(Ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
        std::vector<uint8> Row(OutRowBytes);
        for (int32 Y = 0; Y < Image.SizeY && !Error; ++Y)
        {
            if (bSixteen)
            {
                const uint16* In = static_cast<const uint16*>(Image.RawData) + int64(Y) * Image.SizeX * 4;
                uint16* Out = reinterpret_cast<uint16*>(Row.data());
                for (int32 X = 0; X < Image.SizeX; ++X, In += 4, Out += OutChannels)
                {
                    std::memcpy(Out, In, sizeof(uint16) * static_cast<size_t>(OutChannels));
                }
            }
            else
            {
                const uint8* In = static_cast<const uint8*>(Image.RawData) + int64(Y) * Image.SizeX * 4;
                uint8* Out = Row.data();
                for (int32 X = 0; X < Image.SizeX; ++X, In += 4, Out += OutChannels)
                {
                    Out[0] = In[2];
                    Out[1] = In[1];
                    Out[2] = In[0];
                    if (OutChannels == 4)
                    {
                        Out[3] = In[3];
                    }
                }
            }
            Error = spng_encode_row(Ctx, Row.data(), Row.size());
        }
        if (Error == SPNG_EOI)
        {
            Error = 0;
        }
    }
    if (Error)
    {
        return Fail(Error, OutError);
    }
    size_t Size = 0;
    void* Buffer = spng_get_png_buffer(Ctx, &Size, &Error);
    if (!Buffer)
    {
        return Fail(Error, OutError);
    }
    OutBytes.assign(static_cast<const uint8*>(Buffer), static_cast<const uint8*>(Buffer) + Size);
    CodecFree(Buffer);
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
