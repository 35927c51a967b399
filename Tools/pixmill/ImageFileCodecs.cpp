// Image-file codecs through the companion library, and the table of what each container holds.
#include "ImageFileCodecs.h"

#include "Diagnostics.h"
#include "FormatNames.h"
#include "PngWriter.h"

namespace Pixmill::Tool
{
namespace
{
using ERaw = ERawImageFormat::Type;

struct FHeldFormat
{
    EContainer Container;
    ERaw Format;
    EGammaSpace GammaSpace;
};

// Every raw format and gamma space a container's writer stores as they are.
constexpr FHeldFormat GHeldFormats[] = {
    {EContainer::PNG, ERawImageFormat::G8, EGammaSpace::sRGB},
    {EContainer::PNG, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
    {EContainer::PNG, ERawImageFormat::G16, EGammaSpace::Linear},
    {EContainer::PNG, ERawImageFormat::RGBA16, EGammaSpace::Linear},
    {EContainer::JPEG, ERawImageFormat::G8, EGammaSpace::sRGB},
    {EContainer::JPEG, ERawImageFormat::BGRA8, EGammaSpace::sRGB}, // alpha is dropped
    {EContainer::TGA, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
    {EContainer::BMP, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
    {EContainer::HDR, ERawImageFormat::BGRE8, EGammaSpace::Linear},
    {EContainer::HDR, ERawImageFormat::RGBA32F, EGammaSpace::Linear}, // shared-exponent encoding rounds
    {EContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear},
    {EContainer::EXR, ERawImageFormat::R16F, EGammaSpace::Linear},
    {EContainer::EXR, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
    {EContainer::EXR, ERawImageFormat::R32F, EGammaSpace::Linear},
};

bool IsOneChannel(ERaw Format)
{
    return Format == ERawImageFormat::G8 || Format == ERawImageFormat::G16 || Format == ERawImageFormat::R16F ||
           Format == ERawImageFormat::R32F;
}
} // namespace

bool ImageFileHolds(EContainer Container, ERaw Format, EGammaSpace GammaSpace)
{
    for (const FHeldFormat& Held : GHeldFormats)
    {
        if (Held.Container == Container && Held.Format == Format && Held.GammaSpace == GammaSpace)
        {
            return true;
        }
    }
    return false;
}

void NearestImageFileFormat(EContainer Container, ERaw Format, EGammaSpace GammaSpace, ERaw& OutFormat,
                            EGammaSpace& OutGammaSpace)
{
    OutFormat = Format;
    OutGammaSpace = GammaSpace;
    if (ImageFileHolds(Container, Format, GammaSpace))
    {
        return;
    }
    const bool bOneChannel = IsOneChannel(Format);
    OutGammaSpace = EGammaSpace::Linear;
    switch (Container)
    {
    case EContainer::PNG:
        if (Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8)
        {
            OutGammaSpace = EGammaSpace::sRGB; // 8-bit linear data is re-encoded, not relabelled
            return;
        }
        OutFormat = bOneChannel ? ERawImageFormat::G16 : ERawImageFormat::RGBA16;
        return;
    case EContainer::JPEG:
        OutFormat = bOneChannel ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
        OutGammaSpace = EGammaSpace::sRGB;
        return;
    case EContainer::HDR:
        OutFormat = ERawImageFormat::RGBA32F;
        return;
    case EContainer::EXR:
        // Half holds 8-bit data without loss, but not 16-bit data or shared exponents.
        if (Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8)
        {
            OutFormat = bOneChannel ? ERawImageFormat::R16F : ERawImageFormat::RGBA16F;
            return;
        }
        OutFormat = bOneChannel ? ERawImageFormat::R32F : ERawImageFormat::RGBA32F;
        return;
    default:
        OutFormat = ERawImageFormat::BGRA8;
        OutGammaSpace = EGammaSpace::sRGB;
        return;
    }
}

std::string ListImageFileFormats(EContainer Container)
{
    std::string Text;
    for (const FHeldFormat& Held : GHeldFormats)
    {
        if (Held.Container == Container)
        {
            Text += (Text.empty() ? "" : ", ") + RawFormatName(Held.Format);
            if (Held.Format == ERawImageFormat::G8 || Held.Format == ERawImageFormat::BGRA8)
            {
                Text += " " + GammaSpaceName(Held.GammaSpace);
            }
        }
    }
    return Text;
}

bool DecodeImageFile(const std::string& Path, EContainer Container, const uint8_t* Data, size_t Size, FImage& OutImage,
                     std::string& OutStoredAs)
{
    (void)Data;
    (void)Size;
    (void)OutImage;
    (void)OutStoredAs;
    ReportProblem(Path, std::string("reading ") + ContainerName(Container) + " files is not available yet");
    return false;
}

bool EncodeImageFile(const std::string& Path, EContainer Container, const FImageView& Image,
                     const FImageFileOptions& Options, std::vector<uint8_t>& OutBytes)
{
    (void)Options;
    if (Container != EContainer::PNG || Image.Format != ERawImageFormat::BGRA8)
    {
        ReportProblem(Path, std::string("writing ") + ContainerName(Container) + " files is not available yet");
        return false;
    }
    std::vector<uint8_t> Pixels(static_cast<size_t>(Image.GetImageSizeBytes()));
    const uint8* Source = static_cast<const uint8*>(Image.RawData);
    for (size_t Index = 0; Index < Pixels.size(); Index += 4)
    {
        Pixels[Index + 0] = Source[Index + 2];
        Pixels[Index + 1] = Source[Index + 1];
        Pixels[Index + 2] = Source[Index + 0];
        Pixels[Index + 3] = Source[Index + 3];
    }
    std::string Reason;
    if (!EncodePngRGBA8(Pixels, static_cast<uint32_t>(Image.SizeX), static_cast<uint32_t>(Image.SizeY), OutBytes,
                        Reason))
    {
        ReportProblem(Path, Reason);
        return false;
    }
    return true;
}
} // namespace Pixmill::Tool
