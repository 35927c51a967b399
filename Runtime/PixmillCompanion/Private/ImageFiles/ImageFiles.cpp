// The container-independent half of image files: names, detection, the stored-format table, and
// the dispatch of ReadImage, ReadImageInfo and WriteImage to the container's reader or writer.
#include "ImageFilesPrivate.h"
#include "MemoryBudget.h"
#include "RawFormatNames.h"
#include "RawFormatTable.h"

#include <cctype>
#include <strings.h>

#include <cmath>
#include <cstdio>

namespace Pixmill::Companion
{
namespace
{
using namespace ImageFiles;

// Keeps one table row per container with its names and its read and write functions, and works out
// names, lists, parsing and dispatch from it. A read takes the container given, or detects it from
// the leading bytes, and calls the row's reader. A write asks StoredFormat which raw format and
// gamma the container holds, converts the image if they differ, and only then calls the row's
// writer. CanWriteLosslessly asks the same function, so its answer follows what WriteImage does.
// The helpers at the end let readers refuse oversized images before allocating and describe the
// ones they accept.
struct FContainerRow
{
    // Must equal the row's own index, since FindRow goes by position while the loops over the
    // table go by this field.
    EImageContainer Container;
    const char* Name;
    // The first word is the one ContainerExtension gives out; the others are only recognised when
    // parsing.
    const char* Extensions; // space-separated, lower case, without dots
    // Null only in the Unknown row, which is how ReadImage and ReadImageInfo refuse a container
    // that was not detected.
    FReadFunction Read;
    FWriteFunction Write; // null: the container is read only
};

// Indexed by EImageContainer.
constexpr FContainerRow GContainers[] = {
    {EImageContainer::Unknown, "unknown", "", nullptr, nullptr},
    {EImageContainer::DDS, "DDS", "dds", ReadDds, WriteDds},
    {EImageContainer::PNG, "PNG", "png", ReadPng, WritePng},
    {EImageContainer::JPEG, "JPEG", "jpg jpeg jpe jfif", ReadJpeg, WriteJpeg},
    {EImageContainer::TGA, "TGA", "tga", ReadTga, WriteTga},
    {EImageContainer::BMP, "BMP", "bmp", ReadBmp, nullptr},
    {EImageContainer::HDR, "HDR", "hdr pic rgbe", ReadHdr, WriteHdr},
    {EImageContainer::EXR, "EXR", "exr", ReadExr, WriteExr},
};
// Checks the number of rows, not their order: two swapped rows would still compile and send bytes
// to the wrong codec. It also relies on EXR being the last enumerator.
static_assert(sizeof(GContainers) / sizeof(GContainers[0]) == static_cast<size_t>(EImageContainer::EXR) + 1);

const FContainerRow* FindRow(EImageContainer Container)
{
    const size_t Index = static_cast<size_t>(Container);
    // A value beyond the table, including a negative one that the cast makes huge, gives null, so
    // callers test the row before using it.
    return Index < sizeof(GContainers) / sizeof(GContainers[0]) ? &GContainers[Index] : nullptr;
}

bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    // The sizes are compared first because the views need not end in a null and strncasecmp is
    // given just one length.
    return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
}

bool StartsWith(std::span<const uint8> Bytes, std::string_view Magic)
{
    // Input shorter than the signature is no match, and the size test keeps memcmp from reading
    // past its end.
    return Bytes.size() >= Magic.size() && std::memcmp(Bytes.data(), Magic.data(), Magic.size()) == 0;
}

struct FSignature
{
    // Built from a literal, so its length stops at the first zero byte; a signature containing one
    // would need an explicit length.
    std::string_view Magic;
    EImageContainer Container;
};

// The first bytes of each container that has a signature.
constexpr FSignature GSignatures[] = {
    {"DDS ", EImageContainer::DDS},
    {"\x89PNG\r\n\x1a\n", EImageContainer::PNG},
    {"\xff\xd8\xff", EImageContainer::JPEG},
    {"\x76\x2f\x31\x01", EImageContainer::EXR},
    {"#?", EImageContainer::HDR}, // "#?RADIANCE" or "#?RGBE"
    {"BM", EImageContainer::BMP},
};

// Raw formats carry no primaries: a file that states others than sRGB's (Rec. 709 with a D65
// white) is read with its values unconverted, and says so.
void NoteForeignPrimaries(FReadImageResult& Result)
{
    const FImageFileInfo& Info = Result.Info;
    if (!Info.bHasChromaticities)
    {
        return;
    }
    const FChromaticities& C = Info.Chromaticities;
    const double Rec709[8] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
    const double Stated[8] = {C.RedX, C.RedY, C.GreenX, C.GreenY, C.BlueX, C.BlueY, C.WhiteX, C.WhiteY};
    // The first coordinate out of tolerance adds one note that quotes all eight, and the loop ends
    // there. A stated red x of 0.6402 passes, being 0.0002 off; 0.68 is 0.04 off and is noted.
    for (int Index = 0; Index < 8; ++Index)
    {
        // PNG stores five decimals and EXR a float: allow their rounding.
        if (std::fabs(Stated[Index] - Rec709[Index]) > 0.0005)
        {
            char Text[200];
            std::snprintf(Text, sizeof(Text),
                          "the file states primaries red %.4f %.4f, green %.4f %.4f, blue %.4f %.4f, white "
                          "%.4f %.4f, not sRGB's; the values are not converted",
                          C.RedX, C.RedY, C.GreenX, C.GreenY, C.BlueX, C.BlueY, C.WhiteX, C.WhiteY);
            Result.Notes.push_back(Text);
            return;
        }
    }
}

bool IsFloatFormat(ERawImageFormat::Type Format)
{
    // Serves only to choose the wording of the PNG reason in CanWriteLosslessly, which tests BGRE8
    // separately.
    return Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::RGBA32F ||
           Format == ERawImageFormat::R16F || Format == ERawImageFormat::R32F;
}
} // namespace

const char* ContainerName(EImageContainer Container)
{
    const FContainerRow* Row = FindRow(Container);
    return Row ? Row->Name : "unknown";
}

std::string ContainerExtension(EImageContainer Container)
{
    const FContainerRow* Row = FindRow(Container);
    const std::string_view Extensions = Row != nullptr ? Row->Extensions : "";
    // Takes the text up to the first space: "jpg jpeg jpe jfif" gives ".jpg". Without a space,
    // find returns npos and substr keeps the whole word. Unknown has no extensions and gives an
    // empty string.
    return Extensions.empty() ? std::string() : "." + std::string(Extensions.substr(0, Extensions.find(' ')));
}

bool IsWritableContainer(EImageContainer Container)
{
    const FContainerRow* Row = FindRow(Container);
    return Row != nullptr && Row->Write != nullptr;
}

std::string ListContainers(EContainerList List)
{
    std::vector<std::string> Words;
    for (const FContainerRow& Row : GContainers)
    {
        // Unknown is never listed. WritableWords also drops rows without a writer, such as BMP,
        // and OneImageNames drops DDS.
        const bool bWanted = Row.Container != EImageContainer::Unknown &&
                             (List != EContainerList::WritableWords || Row.Write != nullptr) &&
                             (List != EContainerList::OneImageNames || Row.Container != EImageContainer::DDS);
        if (!bWanted)
        {
            continue;
        }
        // substr(1) removes the dot. It would throw on an empty string, so each row other than
        // Unknown needs at least one extension.
        std::string Word =
            List == EContainerList::Extensions ? ContainerExtension(Row.Container).substr(1) : std::string(Row.Name);
        if (List == EContainerList::WritableWords)
        {
            for (char& Character : Word)
            {
                // tolower is undefined for negative values other than EOF, hence the cast to
                // unsigned char first.
                Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
            }
        }
        Words.push_back(std::move(Word));
    }
    const bool bProse = List == EContainerList::Names || List == EContainerList::OneImageNames;
    std::string Text;
    for (size_t Index = 0; Index < Words.size(); ++Index)
    {
        const bool bLast = Index + 1 == Words.size();
        // Prose lists end in "or", the others use commas throughout: OneImageNames gives "PNG,
        // JPEG, TGA, BMP, HDR or EXR", while Extensions gives "dds, png, jpg, tga, bmp, hdr, exr".
        Text += (Index == 0 ? "" : bProse && bLast ? " or " : ", ") + Words[Index];
    }
    return Text;
}

// Accepts an extension, with or without one leading dot, or a container name, in either case:
// ".JPG", "jfif" and "jpeg" all give JPEG. Text that matches nothing gives Unknown.
EImageContainer ParseContainer(std::string_view Text)
{
    if (!Text.empty() && Text.front() == '.')
    {
        Text.remove_prefix(1);
    }
    if (Text.empty())
    {
        return EImageContainer::Unknown;
    }
    for (const FContainerRow& Row : GContainers)
    {
        std::string_view Extensions = Row.Extensions;
        while (!Extensions.empty())
        {
            const size_t Space = Extensions.find(' ');
            const std::string_view Extension = Extensions.substr(0, Space);
            if (EqualsIgnoringCase(Text, Extension))
            {
                return Row.Container;
            }
            // The npos test is what ends the loop after the last word: npos + 1 wraps to 0, and
            // substr(0) would return the same text again and again.
            Extensions = Space == std::string_view::npos ? std::string_view() : Extensions.substr(Space + 1);
        }
        if (Row.Container != EImageContainer::Unknown && EqualsIgnoringCase(Text, Row.Name))
        {
            return Row.Container;
        }
    }
    return EImageContainer::Unknown;
}

EImageContainer ContainerFromExtension(std::string_view Path)
{
    const size_t Dot = Path.rfind('.');
    const size_t Slash = Path.rfind('/');
    // A dot before the last slash belongs to a directory: in "textures.v2/wood" the dot is at 8
    // and the slash at 11, so the file has no extension.
    if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
    {
        return EImageContainer::Unknown;
    }
    return ParseContainer(Path.substr(Dot + 1));
}

EImageContainer DetectContainer(std::span<const uint8> Bytes, std::string_view Path)
{
    // The bytes outrank the name, so PNG data in a file called "a.jpg" is detected as PNG. The
    // name is consulted only when no signature matches.
    for (const FSignature& Signature : GSignatures)
    {
        if (StartsWith(Bytes, Signature.Magic))
        {
            return Signature.Container;
        }
    }
    // TGA has no signature at its start; only the name tells.
    return ContainerFromExtension(Path) == EImageContainer::TGA ? EImageContainer::TGA : EImageContainer::Unknown;
}

// Decides what a container will actually hold for a given raw format and gamma. WriteImage
// converts to this result and CanWriteLosslessly compares against it, so a change here alters
// both. On false the two outputs are left as they were.
bool StoredFormat(EImageContainer Container, ERawImageFormat::Type Format, EGammaSpace Gamma,
                  ERawImageFormat::Type& OutFormat, EGammaSpace& OutGamma)
{
    const bool bEightBit = Pixmill::Private::CarriesGamma(Format);
    const bool bKnownGamma = Gamma == EGammaSpace::Linear || Gamma == EGammaSpace::sRGB || Gamma == EGammaSpace::Pow22;
    // Refuses a format missing from the raw format table whatever the container, since HDR and the
    // eight-bit containers below would otherwise map it to something writable.
    if (Pixmill::Private::FindRawFormat(Format) == nullptr)
    {
        return false;
    }
    switch (Container)
    {
    case EImageContainer::DDS:
        // No DXGI format holds shared-exponent bytes (their values are exact in float) or grey
        // with a gamma (its values are exact in BGRA8).
        OutFormat = Format == ERawImageFormat::BGRE8                                ? ERawImageFormat::RGBA32F
                    : Format == ERawImageFormat::G8 && Gamma != EGammaSpace::Linear ? ERawImageFormat::BGRA8
                                                                                    : Format;
        // Asks about OutFormat rather than Format, because the step above may have changed it:
        // grey G8 in sRGB becomes BGRA8 and stays sRGB. A gamma that is none of the three known
        // ones becomes Linear.
        OutGamma = Pixmill::Private::CarriesGamma(OutFormat) && bKnownGamma ? Gamma : EGammaSpace::Linear;
        return true;
    case EImageContainer::PNG:
        // Eight bits keep sRGB (sRGB chunk) and Linear (gAMA 100000); sixteen are written as
        // linear data; anything wider is clamped into sixteen linear bits. Pow22 is encoded as
        // sRGB: its gAMA of 45455 is what sRGB writers store, and readers (ours among them) take
        // it for sRGB.
        OutFormat = bEightBit || Format == ERawImageFormat::G16 ? Format : ERawImageFormat::RGBA16;
        // The tests run in order: formats that carry no gamma and unrecognised gammas become
        // Linear, then Pow22 becomes sRGB, and what remains is already Linear or sRGB.
        OutGamma = !bEightBit || !bKnownGamma    ? EGammaSpace::Linear
                   : Gamma == EGammaSpace::Pow22 ? EGammaSpace::sRGB
                                                 : Gamma;
        return true;
    case EImageContainer::JPEG:
    case EImageContainer::TGA:
        // Neither records a gamma: their readers take the values as sRGB.
        OutFormat = Format == ERawImageFormat::G8 ? ERawImageFormat::G8 : ERawImageFormat::BGRA8;
        OutGamma = EGammaSpace::sRGB;
        return true;
    case EImageContainer::HDR:
        OutFormat = ERawImageFormat::BGRE8;
        OutGamma = EGammaSpace::Linear;
        return true;
    case EImageContainer::EXR:
        // The half and float formats named here pass through. The rest widen to four float
        // channels, even single-channel ones such as G8 and G16.
        OutFormat =
            Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::R16F || Format == ERawImageFormat::R32F
                ? Format
                : ERawImageFormat::RGBA32F;
        OutGamma = EGammaSpace::Linear;
        return true;
    // BMP, which has no writer, and Unknown end here.
    default:
        return false;
    }
}

bool CanWriteLosslessly(EImageContainer Container, ERawImageFormat::Type Format, EGammaSpace Gamma,
                        std::string& OutWhyNot)
{
    ERawImageFormat::Type Stored = ERawImageFormat::Invalid;
    EGammaSpace StoredGamma = EGammaSpace::Invalid;
    if (!StoredFormat(Container, Format, Gamma, Stored, StoredGamma))
    {
        OutWhyNot = std::string(ContainerName(Container)) + " files cannot be written";
        return false;
    }
    // Must come before the equality test below: BGRA8 in sRGB is exactly what JPEG stores, so it
    // would otherwise be reported as lossless.
    if (Container == EImageContainer::JPEG)
    {
        OutWhyNot = "JPEG is lossy";
        return false;
    }
    // Lossless means that WriteImage would convert nothing. The reason is cleared so that a reused
    // string does not keep an old one.
    if (Stored == Format && StoredGamma == Gamma)
    {
        OutWhyNot.clear();
        return true;
    }
    const std::string Name = ContainerName(Container);
    // A change of format is reported ahead of a change of gamma; when both differ, only the format
    // is named.
    if (Stored != Format)
    {
        if (Container == EImageContainer::PNG && (IsFloatFormat(Format) || Format == ERawImageFormat::BGRE8))
        {
            OutWhyNot = "PNG holds no floating-point values (written as 16-bit linear, clamped to 0..1)";
        }
        else if (Container == EImageContainer::EXR)
        {
            OutWhyNot = "EXR holds half and float channels only (written as 32-bit float)";
        }
        else if (Container == EImageContainer::HDR)
        {
            OutWhyNot = "Radiance HDR holds shared-exponent RGBE only (written as BGRE8)";
        }
        else
        {
            OutWhyNot = Name + " holds 8-bit values only (written as " + RawFormatName(Stored) + ")";
        }
        return false;
    }
    // Reached only when the format fits and the gamma does not, as with linear BGRA8 in a TGA,
    // which is stored as sRGB.
    OutWhyNot =
        Name + " records no " + GammaSpaceName(Gamma) + " values (written as " + GammaSpaceName(StoredGamma) + ")";
    return false;
}

bool ReadImage(std::span<const uint8> Bytes, EImageContainer Container, const FImageReadOptions& Options,
               FReadImageResult& OutResult, std::string& OutError)
{
    if (Container == EImageContainer::Unknown)
    {
        // Without a path TGA cannot be recognised, so a caller with TGA bytes must name the
        // container itself.
        Container = DetectContainer(Bytes, "");
    }
    const FContainerRow* Row = FindRow(Container);
    if (!Row || !Row->Read)
    {
        OutError = "not an image file of a known container (DDS, PNG, JPEG, TGA, BMP, HDR, EXR)";
        return false;
    }
    // Clears what a reused OutResult may hold from an earlier read: readers append to Notes and
    // may leave fields of Info unset. Image is not touched here.
    OutResult.Info = FImageFileInfo();
    OutResult.Info.Container = Container;
    OutResult.Notes.clear();
    if (!Row->Read(Bytes, Options.MaxMemoryBytes, false, OutResult, OutError))
    {
        // Puts the container's name in front of the codec's own sentence; the reader must
        // therefore have set OutError when it returns false.
        OutError = std::string(Row->Name) + ": " + OutError;
        return false;
    }
    // Has to follow the reader, which is what fills in the chromaticities. Only a full read gets
    // this note, as ReadImageInfo returns no notes.
    NoteForeignPrimaries(OutResult);
    return true;
}

bool ReadImageInfo(std::span<const uint8> Bytes, EImageContainer Container, FImageFileInfo& OutInfo,
                   std::string& OutError)
{
    if (Container == EImageContainer::Unknown)
    {
        Container = DetectContainer(Bytes, "");
    }
    const FContainerRow* Row = FindRow(Container);
    if (!Row || !Row->Read)
    {
        OutError = "not an image file of a known container (DDS, PNG, JPEG, TGA, BMP, HDR, EXR)";
        return false;
    }
    // Reading into a local result leaves OutInfo unchanged on failure. Any notes the reader adds
    // are dropped with it.
    FReadImageResult Result;
    Result.Info.Container = Container;
    // Headers hold inflated chunks (an ICC profile) too: the codecs keep to the process's budget.
    if (!Row->Read(Bytes, GetMemoryBudget(), true, Result, OutError))
    {
        OutError = std::string(Row->Name) + ": " + OutError;
        return false;
    }
    OutInfo = std::move(Result.Info);
    return true;
}

bool WriteImage(const FImageView& Image, EImageContainer Container, const FImageWriteOptions& Options,
                std::vector<uint8>& OutBytes, std::string& OutError)
{
    const FContainerRow* Row = FindRow(Container);
    if (!Row || !Row->Write)
    {
        OutError = std::string(ContainerName(Container)) + " files cannot be written";
        return false;
    }
    ERawImageFormat::Type Stored = ERawImageFormat::Invalid;
    EGammaSpace StoredGamma = EGammaSpace::Invalid;
    // These tests come before any pixel is touched. StoredFormat runs last and fills both values
    // that decide below whether to convert.
    if (!Image.IsImageInfoValid() || Image.NumSlices < 1 || !Image.RawData ||
        !StoredFormat(Container, Image.Format, Image.GammaSpace, Stored, StoredGamma))
    {
        OutError = std::string(Row->Name) + ": not a valid image to write";
        return false;
    }
    if (Image.SizeX < 1 || Image.SizeY < 1)
    {
        OutError = std::string(Row->Name) + ": an image without pixels cannot be written";
        return false;
    }
    // Only the first slice of an image with several is written, whatever the container.
    const FImageView Slice = Image.NumSlices > 1 ? Image.GetSlice(0) : Image;
    bool bWritten = false;
    // Writers may append to the output, as StoreLE16 does, so it has to start empty.
    OutBytes.clear();
    if (Stored == Slice.Format && StoredGamma == Slice.GammaSpace)
    {
        bWritten = Row->Write(Slice, Options, OutBytes, OutError);
    }
    else
    {
        FImage Converted;
        // Writers rely on getting the stored format and do not convert: the JPEG one treats
        // whatever is not G8 as BGRA. Converted owns the new pixels and has to outlive the Write
        // call.
        Slice.CopyTo(Converted, Stored, StoredGamma);
        bWritten = Row->Write(Converted, Options, OutBytes, OutError);
    }
    // After a failure OutBytes may hold leftovers, such as the JPEG writer's worst-case buffer, so
    // callers must go by the return value.
    if (!bWritten)
    {
        OutError = std::string(Row->Name) + ": " + OutError;
    }
    return bWritten;
}

namespace ImageFiles
{
bool CheckImageBudget(int64 SizeX, int64 SizeY, int64 BytesPerPixel, uint64 ExtraBytes, uint64 Budget,
                      std::string& OutError)
{
    char Text[160];
    // Runs before the casts to unsigned, which would turn a negative size into a huge one. The
    // upper limit is the largest int32, the type SetDecodedShape takes.
    if (SizeX < 1 || SizeY < 1 || SizeX > 0x7fffffff || SizeY > 0x7fffffff)
    {
        std::snprintf(Text, sizeof(Text), "image of %lld x %lld pixels is not supported", static_cast<long long>(SizeX),
                      static_cast<long long>(SizeY));
        OutError = Text;
        return false;
    }
    uint64 Bytes = 0;
    // Each step works on the result of the one before, and the first overflow stops the chain. Two
    // sizes at the limit still multiply to less than 2^62, but 16 bytes per pixel on top overflow.
    // In the ordinary case 4096 x 4096 x 4 gives 64 MiB, and ExtraBytes is added to that.
    const bool bOverflow = __builtin_mul_overflow(static_cast<uint64>(SizeX), static_cast<uint64>(SizeY), &Bytes) ||
                           __builtin_mul_overflow(Bytes, static_cast<uint64>(BytesPerPixel), &Bytes) ||
                           __builtin_add_overflow(Bytes, ExtraBytes, &Bytes);
    // A need equal to the budget is accepted. After an overflow Bytes holds a wrapped value, so
    // the message uses fixed text instead.
    if (bOverflow || Bytes > Budget)
    {
        std::snprintf(Text, sizeof(Text), "image of %lld x %lld needs %s, more than the memory budget of %s",
                      static_cast<long long>(SizeX), static_cast<long long>(SizeY),
                      bOverflow ? "more than 16 EiB" : FormatMemorySize(Bytes).c_str(),
                      FormatMemorySize(Budget).c_str());
        OutError = Text;
        return false;
    }
    return true;
}

bool CheckDecodedSize(int64 SizeX, int64 SizeY, uint64 DecodedBytes, uint64 InputBytes, uint64 MaxRatio,
                      const char* Codec, std::string& OutError)
{
    uint64 Limit = 0;
    // If the limit itself overflows, it lies above any 64-bit DecodedBytes, so the image passes.
    // At a ratio of 1032, 100 input bytes allow 103200 decoded bytes, and an image of 1000 x 1000
    // at 4 bytes, 4000000 in all, is refused. Passing says nothing about memory; that is what
    // CheckImageBudget tests.
    if (__builtin_mul_overflow(InputBytes, MaxRatio, &Limit) || DecodedBytes <= Limit)
    {
        return true;
    }
    char Text[200];
    std::snprintf(Text, sizeof(Text),
                  "%llu bytes of %s data cannot hold an image of %lld x %lld (%s; %s expands at most %llu times)",
                  static_cast<unsigned long long>(InputBytes), Codec, static_cast<long long>(SizeX),
                  static_cast<long long>(SizeY), FormatMemorySize(DecodedBytes).c_str(), Codec,
                  static_cast<unsigned long long>(MaxRatio));
    OutError = Text;
    return false;
}

// Describes an image of one slice. The JPEG reader calls this before its header-only return, so
// ReadImageInfo and ReadImage report the same shape.
void SetDecodedShape(FReadImageResult& Result, int32 SizeX, int32 SizeY, ERawImageFormat::Type Format,
                     EGammaSpace Gamma, bool bExact)
{
    Result.Info.SizeX = SizeX;
    Result.Info.SizeY = SizeY;
    Result.Info.NumSlices = 1;
    Result.Info.Format = Format;
    Result.Info.GammaSpace = Gamma;
    Result.Info.bExact = bExact;
    // Computed from the raw format and not from the file's own encoding, so it is the size of the
    // pixels once decoded, without any codec memory.
    Result.Info.DecodedBytes = FImageInfo(SizeX, SizeY, 1, Format, Gamma).GetImageSizeBytes();
}
} // namespace ImageFiles
} // namespace Pixmill::Companion
