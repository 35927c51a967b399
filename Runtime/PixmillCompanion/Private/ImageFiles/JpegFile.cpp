// JPEG through libjpeg-turbo: decoding through its libjpeg interface, which reports how far a
// decode got (rows written, each warning by its code) and takes a progress hook that caps the
// scans, straight into blue-first four-byte pixels; encoding through its TurboJPEG interface.
// Neither takes allocator hooks; their memory is bounded by the budget test on the header's size.
#include "ImageFilesPrivate.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
// A progressive decode visits every block of the image once per scan, so scans are what a small
// file multiplies its cost with. Encoders use about ten; each coefficient of each of three
// components in a scan of its own, refined bit by bit, stays below this.
constexpr int GMaxScans = 500;

// Huffman coding spends at least one bit on every 8 x 8 block of every component (a DC code in the
// first scan), so a file holds at most eight blocks a byte. Arithmetic coding has no such floor.
constexpr uint64 GMaxBlocksPerByte = 8;

// One decode, all of it plain data: libjpeg leaves a fatal error by longjmp to Exit, and the
// functions that set Exit hold nothing with a destructor for that jump to skip.
struct FJpegDecode
{
    jpeg_decompress_struct Info;
    jpeg_error_mgr Errors;
    jpeg_progress_mgr Progress;
    std::jmp_buf Exit;
    char Error[JMSG_LENGTH_MAX];
    int ErrorCode;
    char FirstWarning[JMSG_LENGTH_MAX];
    int NumWarnings;
    bool bDataEnded; // the decoder reached the end of the bytes and carried on without data
    const uint8* Bytes;
    size_t NumBytes;
    uint8* Pixels;
    size_t RowBytes;
};

FJpegDecode& DecodeOf(j_common_ptr Common)
{
    return *static_cast<FJpegDecode*>(Common->client_data);
}

[[noreturn]] void ExitOnError(j_common_ptr Common)
{
    FJpegDecode& Decode = DecodeOf(Common);
    Decode.ErrorCode = Common->err->msg_code;
    Common->err->format_message(Common, Decode.Error);
    std::longjmp(Decode.Exit, 1);
}

// Warnings are counted and the first kept; trace messages are dropped. Nothing is printed.
void KeepWarning(j_common_ptr Common, int Level)
{
    if (Level >= 0)
    {
        return;
    }
    FJpegDecode& Decode = DecodeOf(Common);
    if (Decode.NumWarnings++ == 0)
    {
        Common->err->format_message(Common, Decode.FirstWarning);
    }
    Decode.bDataEnded = Decode.bDataEnded || Common->err->msg_code == JWRN_JPEG_EOF;
}

void PrintNothing(j_common_ptr) {}

void LimitScans(j_common_ptr Common)
{
    FJpegDecode& Decode = DecodeOf(Common);
    if (Decode.Info.input_scan_number > GMaxScans)
    {
        std::snprintf(Decode.Error, sizeof(Decode.Error), "more than %d scans", GMaxScans);
        Decode.ErrorCode = -1;
        std::longjmp(Decode.Exit, 1);
    }
}

// Sets up the decoder, which can fail only by running out of memory.
bool CreateJpegDecoder(FJpegDecode& Decode)
{
    if (setjmp(Decode.Exit) != 0)
    {
        return false;
    }
    jpeg_create_decompress(&Decode.Info);
    return true;
}

// Reads the headers up to the first scan. False with Decode.Error set on a fatal error.
bool ReadJpegHeader(FJpegDecode& Decode)
{
    if (setjmp(Decode.Exit) != 0)
    {
        return false;
    }
    jpeg_mem_src(&Decode.Info, Decode.Bytes, static_cast<unsigned long>(Decode.NumBytes));
    jpeg_read_header(&Decode.Info, TRUE);
    return true;
}

// Decodes every row into Decode.Pixels, top down. False with Decode.Error set on a fatal error;
// true only when the decoder has written every row.
bool DecodeJpegRows(FJpegDecode& Decode)
{
    if (setjmp(Decode.Exit) != 0)
    {
        return false;
    }
    jpeg_start_decompress(&Decode.Info);
    while (Decode.Info.output_scanline < Decode.Info.output_height)
    {
        JSAMPROW Row = Decode.Pixels + Decode.RowBytes * Decode.Info.output_scanline;
        if (jpeg_read_scanlines(&Decode.Info, &Row, 1) != 1)
        {
            std::snprintf(Decode.Error, sizeof(Decode.Error), "the decoder stopped at row %u of %u",
                          Decode.Info.output_scanline, Decode.Info.output_height);
            return false;
        }
    }
    return true;
}

// Destroys the decoder however the decode ended.
struct FJpegDecodeScope
{
    FJpegDecode& Decode;
    ~FJpegDecodeScope() { jpeg_destroy_decompress(&Decode.Info); }
};

struct FTurboJpeg
{
    tjhandle Handle;
    FTurboJpeg() : Handle(tjInitCompress()) {}
    ~FTurboJpeg()
    {
        if (Handle)
        {
            tjDestroy(Handle);
        }
    }
    FTurboJpeg(const FTurboJpeg&) = delete;
    FTurboJpeg& operator=(const FTurboJpeg&) = delete;
};

// The chroma subsampling of a three-component image as J:a:b, or "" for another arrangement.
const char* SubsamplingName(const jpeg_decompress_struct& Info)
{
    const jpeg_component_info* Components = Info.comp_info;
    if (Info.num_components != 3 || Components[1].h_samp_factor != 1 || Components[1].v_samp_factor != 1 ||
        Components[2].h_samp_factor != 1 || Components[2].v_samp_factor != 1)
    {
        return "";
    }
    const int Across = Components[0].h_samp_factor, Down = Components[0].v_samp_factor;
    return Across == 1 && Down == 1   ? " 4:4:4"
           : Across == 2 && Down == 1 ? " 4:2:2"
           : Across == 2 && Down == 2 ? " 4:2:0"
           : Across == 1 && Down == 2 ? " 4:4:0"
           : Across == 4 && Down == 1 ? " 4:1:1"
                                      : "";
}

uint64 NumBlocks(const jpeg_decompress_struct& Info)
{
    uint64 Blocks = 0;
    for (int Index = 0; Index < Info.num_components; ++Index)
    {
        Blocks += uint64(Info.comp_info[Index].width_in_blocks) * Info.comp_info[Index].height_in_blocks;
    }
    return Blocks;
}
} // namespace

bool ReadJpeg(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
              std::string& OutError)
{
    FJpegDecode Decode = {};
    Decode.Info.err = jpeg_std_error(&Decode.Errors);
    Decode.Errors.error_exit = ExitOnError;
    Decode.Errors.emit_message = KeepWarning;
    Decode.Errors.output_message = PrintNothing;
    Decode.Info.client_data = &Decode;
    Decode.Bytes = Bytes.data();
    Decode.NumBytes = Bytes.size();
    if (!CreateJpegDecoder(Decode))
    {
        OutError = Decode.Error;
        return false;
    }
    const FJpegDecodeScope Scope = {Decode};
    if (!ReadJpegHeader(Decode))
    {
        // libjpeg stands in an end of image for missing data, so a stream that stops before its
        // frame header (or holds only tables) ends here.
        OutError =
            Decode.ErrorCode == JERR_NO_IMAGE ? "no frame header: the file ends before the image's size" : Decode.Error;
        return false;
    }
    const jpeg_decompress_struct& Info = Decode.Info;
    const J_COLOR_SPACE ColourSpace = Info.jpeg_color_space;
    FImageFileInfo& FileInfo = OutResult.Info;
    const bool bGrey = ColourSpace == JCS_GRAYSCALE;
    const bool bCmyk = ColourSpace == JCS_CMYK || ColourSpace == JCS_YCCK;
    FileInfo.NumChannels = bGrey ? 1 : bCmyk ? 4 : 3;
    FileInfo.BitsPerChannel = 8;
    FileInfo.Layout = std::string("8-bit ") +
                      (bGrey                      ? "grey"
                       : ColourSpace == JCS_YCbCr ? "YCbCr"
                       : ColourSpace == JCS_RGB   ? "RGB"
                       : ColourSpace == JCS_CMYK  ? "CMYK"
                                                  : "YCCK") +
                      (bGrey ? "" : SubsamplingName(Info)) + (Info.progressive_mode ? ", progressive" : "");
    if (bCmyk)
    {
        OutError = "CMYK JPEG images are not supported (convert them to RGB first)";
        return false;
    }
    if (ColourSpace != JCS_GRAYSCALE && ColourSpace != JCS_YCbCr && ColourSpace != JCS_RGB)
    {
        OutError = "JPEG colour space " + std::to_string(int(ColourSpace)) + " is not supported";
        return false;
    }
    const int32 Width = static_cast<int32>(Info.image_width), Height = static_cast<int32>(Info.image_height);
    const ERawImageFormat::Type Format = bGrey ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
    SetDecodedShape(OutResult, Width, Height, Format, EGammaSpace::sRGB, true);
    if (bHeaderOnly)
    {
        return true;
    }
    const uint64 Blocks = NumBlocks(Info);
    if (!Info.arith_code && Blocks > GMaxBlocksPerByte * Bytes.size())
    {
        char Text[200];
        std::snprintf(Text, sizeof(Text),
                      "%zu bytes cannot hold an image of %d x %d: its %llu blocks take at least one bit each",
                      Bytes.size(), Width, Height, static_cast<unsigned long long>(Blocks));
        OutError = Text;
        return false;
    }
    // A progressive decode keeps a 16-bit coefficient per sample of the whole image.
    const uint64 Coefficients = Info.progressive_mode ? Blocks * 64 * 2 : 0;
    if (!CheckImageBudget(Width, Height, ERawImageFormat::GetBytesPerPixel(Format), Coefficients, Budget, OutError))
    {
        return false;
    }
    FImage Image(Width, Height, 1, Format, EGammaSpace::sRGB);
    Decode.Info.out_color_space = bGrey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    Decode.Progress.progress_monitor = LimitScans;
    Decode.Info.progress = &Decode.Progress;
    Decode.Pixels = Image.RawData.GetData();
    Decode.RowBytes = size_t(Width) * size_t(ERawImageFormat::GetBytesPerPixel(Format));
    if (!DecodeJpegRows(Decode))
    {
        OutError = Decode.Error;
        return false;
    }
    if (Decode.NumWarnings > 0)
    {
        // Every row was written; where the data ran out, from coefficients of zero.
        OutResult.Notes.push_back(
            std::string("the decoder warned: ") + Decode.FirstWarning +
            (Decode.NumWarnings > 1 ? " (and " + std::to_string(Decode.NumWarnings - 1) + " more warnings)" : "") +
            (Decode.bDataEnded ? "; the file ends early, and the image is decoded from the data it has" : ""));
    }
    OutResult.Image.Swap(Image);
    return true;
}

bool WriteJpeg(const FImageView& Image, const FImageWriteOptions& Options, std::vector<uint8>& OutBytes,
               std::string& OutError)
{
    if (Options.JpegQuality < 1 || Options.JpegQuality > 100)
    {
        OutError = "quality " + std::to_string(Options.JpegQuality) + " is outside 1 to 100";
        return false;
    }
    FTurboJpeg Encoder;
    if (!Encoder.Handle)
    {
        OutError = tjGetErrorStr2(nullptr);
        return false;
    }
    const bool bGrey = Image.Format == ERawImageFormat::G8;
    // Full chroma: texture detail matters more than the bytes that subsampling saves.
    const int Subsampling = bGrey ? TJSAMP_GRAY : TJSAMP_444;
    // The worst-case size, allocated here so that the library never allocates the output.
    OutBytes.resize(tjBufSize(Image.SizeX, Image.SizeY, Subsampling));
    unsigned char* Output = OutBytes.data();
    unsigned long Size = OutBytes.size();
    if (tjCompress2(Encoder.Handle, static_cast<const unsigned char*>(Image.RawData), Image.SizeX, 0, Image.SizeY,
                    bGrey ? TJPF_GRAY : TJPF_BGRA, &Output, &Size, Subsampling, Options.JpegQuality,
                    TJFLAG_NOREALLOC | TJFLAG_ACCURATEDCT) != 0)
    {
        OutError = tjGetErrorStr2(Encoder.Handle);
        return false;
    }
    OutBytes.resize(Size);
    return true;
}
} // namespace Pixmill::Companion::ImageFiles
