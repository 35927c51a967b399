// JPEG through libjpeg-turbo's TurboJPEG interface, which decodes straight into blue-first
// four-byte pixels (no reordering pass), reports errors by return value and keeps libjpeg's
// longjmp inside the library. It takes no allocator hooks; its memory is bounded by the budget
// test on the header's size.
#include "ImageFilesPrivate.h"

#include <turbojpeg.h>

namespace Pixmill::Companion::ImageFiles
{
namespace
{
struct FTurboJpeg
{
    tjhandle Handle;
    explicit FTurboJpeg(bool bCompress) : Handle(bCompress ? tjInitCompress() : tjInitDecompress()) {}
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

const char* SubsamplingName(int Subsampling)
{
    switch (Subsampling)
    {
    case TJSAMP_444:
        return " 4:4:4";
    case TJSAMP_422:
        return " 4:2:2";
    case TJSAMP_420:
        return " 4:2:0";
    case TJSAMP_440:
        return " 4:4:0";
    case TJSAMP_411:
        return " 4:1:1";
    default:
        return "";
    }
}

// Whether the first start-of-frame marker is a progressive one, whose decoder holds every
// coefficient of the image at once. An unreadable marker chain answers false; the decoder then
// reports it.
bool IsProgressive(std::span<const uint8> Bytes)
{
    size_t At = 2;
    while (At + 4 <= Bytes.size())
    {
        if (Bytes[At] != 0xFF)
        {
            return false;
        }
        const uint8 Marker = Bytes[At + 1];
        if (Marker == 0xFF)
        {
            ++At;
            continue;
        }
        if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
        {
            return Marker == 0xC2 || Marker == 0xC6 || Marker == 0xCA || Marker == 0xCE;
        }
        At += 2 + ((static_cast<size_t>(Bytes[At + 2]) << 8) | Bytes[At + 3]);
    }
    return false;
}
} // namespace

bool ReadJpeg(std::span<const uint8> Bytes, uint64 Budget, bool bHeaderOnly, FReadImageResult& OutResult,
              std::string& OutError)
{
    FTurboJpeg Decoder(false);
    if (!Decoder.Handle)
    {
        OutError = tjGetErrorStr2(nullptr);
        return false;
    }
    int Width = 0, Height = 0, Subsampling = 0, ColourSpace = 0;
    if (tjDecompressHeader3(Decoder.Handle, Bytes.data(), Bytes.size(), &Width, &Height, &Subsampling, &ColourSpace) !=
        0)
    {
        OutError = tjGetErrorStr2(Decoder.Handle);
        return false;
    }
    // The header reader accepts a stream that ends (or holds only tables) before the frame header.
    if (Width < 1 || Height < 1)
    {
        OutError = "no frame header: the file ends before the image's size";
        return false;
    }
    FImageFileInfo& Info = OutResult.Info;
    const bool bGrey = ColourSpace == TJCS_GRAY;
    Info.NumChannels = bGrey ? 1 : ColourSpace == TJCS_CMYK || ColourSpace == TJCS_YCCK ? 4 : 3;
    Info.BitsPerChannel = 8;
    const bool bProgressive = IsProgressive(Bytes);
    Info.Layout = std::string("8-bit ") +
                  (bGrey                       ? "grey"
                   : ColourSpace == TJCS_YCbCr ? "YCbCr"
                   : ColourSpace == TJCS_RGB   ? "RGB"
                   : ColourSpace == TJCS_CMYK  ? "CMYK"
                                               : "YCCK") +
                  (bGrey ? "" : SubsamplingName(Subsampling)) + (bProgressive ? ", progressive" : "");
    if (ColourSpace == TJCS_CMYK || ColourSpace == TJCS_YCCK)
    {
        OutError = "CMYK JPEG images are not supported (convert them to RGB first)";
        return false;
    }
    const ERawImageFormat::Type Format = bGrey ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
    SetDecodedShape(OutResult, Width, Height, Format, EGammaSpace::sRGB, true);
    if (bHeaderOnly)
    {
        return true;
    }
    // A progressive decode keeps a 16-bit coefficient per sample of the whole image.
    const uint64 Coefficients = bProgressive ? uint64(Width) * uint64(Height) * uint64(Info.NumChannels) * 2 : 0;
    if (!CheckImageBudget(Width, Height, ERawImageFormat::GetBytesPerPixel(Format), Coefficients, Budget, OutError))
    {
        return false;
    }
    FImage Image(Width, Height, 1, Format, EGammaSpace::sRGB);
    if (tjDecompress2(Decoder.Handle, Bytes.data(), Bytes.size(), Image.RawData.GetData(), Width, 0, Height,
                      bGrey ? TJPF_GRAY : TJPF_BGRA, 0) != 0)
    {
        if (tjGetErrorCode(Decoder.Handle) != TJERR_WARNING)
        {
            OutError = tjGetErrorStr2(Decoder.Handle);
            return false;
        }
        OutResult.Notes.push_back(std::string("the decoder warned: ") + tjGetErrorStr2(Decoder.Handle));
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
    FTurboJpeg Encoder(true);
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
