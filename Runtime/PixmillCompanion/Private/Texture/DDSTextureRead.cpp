// Header-first DDS reading: the headers through the library's header-only read, the mip layout
// from the companion, the pixel bytes taken only once the caller knows it can afford them.
#include "TexturePrivate.h"

#include "DDSDescriptions.h"
#include "DDSFileLayout.h"
#include "DDSLayout.h"
#include "LibraryLog.h"
#include "RawFormatNames.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;
namespace Layout = Pixmill::Private::DDS;

// The longest result, 0x and eight digits, takes 11 bytes with its terminator.
std::string Hex(uint32_t Value)
{
    char Text[16];
    std::snprintf(Text, sizeof(Text), "0x%" PRIX32, Value);
    return Text;
}

std::string FourCCText(uint32_t FourCC)
{
    std::string Text;
    for (int Shift = 0; Shift < 32; Shift += 8)
    {
        const char Character = static_cast<char>((FourCC >> Shift) & 0xFF);
        // The lowest byte comes first, so 0x31545844 reads as DXT1. Other bytes are written as an
        // escape, with byte 5 giving \x5. The cast to uint8_t keeps a byte from 0x80 up from being
        // sign-extended to eight digits.
        Text += (Character >= 0x20 && Character < 0x7F) ? std::string(1, Character)
                                                        : "\\x" + Hex(static_cast<uint8_t>(Character)).substr(2);
    }
    return Text;
}

// Errors without a case of their own count as Damaged, so an error added to the library lands
// there too.
EStatusCode CodeOf(EDDSError Error)
{
    switch (Error)
    {
    case EDDSError::NotADDS:
        return EStatusCode::NotATexture;
    case EDDSError::TruncatedData:
        return EStatusCode::Truncated;
    case EDDSError::UnsupportedFormat:
        return EStatusCode::Unsupported;
    default:
        return EStatusCode::Damaged;
    }
}

bool IsEightBitColour(ERawImageFormat::Type Format)
{
    return Format == ERawImageFormat::G8 || Format == ERawImageFormat::BGRA8;
}

// True when the file records the gamma of its colour: an extension header with a format that has
// an sRGB and a linear form. Legacy headers record none.
bool DDSFileRecordsGamma(const FDDSFile& File)
{
    return (File.Flags & DDSFlagLegacyHeader) == 0 && DXGIFormatHasLinearAndSRGBForm(File.DXGIFormat);
}
} // namespace

// Describes the stored numbers without the library, which may have just refused them. Bytes must
// start at the magic. The result is empty when the header, or the extension header it announces,
// is not wholly there, and callers then leave the description out.
std::string DescribeRawDDSHeader(std::span<const uint8_t> Bytes)
{
    if (Bytes.size() < static_cast<size_t>(Layout::DDSMinimalHeaderSize))
    {
        return std::string();
    }
    Layout::FDDSHeader Header;
    std::memcpy(&Header, Bytes.data() + Layout::DDSMagicSize, sizeof(Header));
    const Layout::FDDSPixelFormat& Pixel = Header.PixelFormat;
    if ((Pixel.Flags & Layout::DDPF_FOURCC) != 0 && Pixel.FourCC == Layout::DX10FourCC)
    {
        if (Bytes.size() < static_cast<size_t>(Layout::DDSMaximalHeaderSize))
        {
            return std::string();
        }
        Layout::FDDSHeaderDX10 Extension;
        std::memcpy(&Extension, Bytes.data() + Layout::DDSMinimalHeaderSize, sizeof(Extension));
        // The stored number is unsigned, so 0xFFFFFFFF is printed as 4294967295 with -1 beside it.
        const uint32_t Format = Extension.DXGIFormat;
        // The library prints codes signed; a person needs the stored number beside it.
        const std::string Signed =
            Format >= 0x80000000u ? " (" + std::to_string(static_cast<int32_t>(Format)) + " as a signed number)" : "";
        const bool bCube = (Extension.MiscFlag & Layout::DDSResourceMiscTextureCube) != 0;
        // ArraySize counts whole cubes for a cubemap, so faces are six times as many. The product
        // is taken in 64 bits because a damaged header can hold any 32-bit count.
        return "extension header: DXGI format " + std::to_string(Format) + Signed + ", resource dimension " +
               std::to_string(Extension.ResourceDimension) + ", misc flags " + Hex(Extension.MiscFlag) +
               ", array size " + std::to_string(Extension.ArraySize) +
               (bCube ? " cubes (" + std::to_string(static_cast<uint64_t>(Extension.ArraySize) * 6) + " faces)" : "");
    }
    std::string Text = "legacy pixel format: flags " + Hex(Pixel.Flags) + ", FourCC ";
    Text += (Pixel.Flags & Layout::DDPF_FOURCC) != 0 ? "'" + FourCCText(Pixel.FourCC) + "' (" + Hex(Pixel.FourCC) + ")"
                                                     : "none (" + Hex(Pixel.FourCC) + ")";
    Text += ", " + std::to_string(Pixel.RGBBitCount) + " bits, masks R " + Hex(Pixel.RBitMask) + " G " +
            Hex(Pixel.GBitMask) + " B " + Hex(Pixel.BBitMask) + " A " + Hex(Pixel.ABitMask);
    return Text;
}

// With too few bytes to tell whether an extension header follows, the answer is the minimal size;
// once that many bytes are there, it is the real header size.
uint64_t DDSHeaderBytes(std::span<const uint8_t> Start)
{
    const uint64_t Minimal = static_cast<uint64_t>(GetDDSHeaderMinimalSize());
    return Start.size() >= Minimal ? DDSHeaderSize(Start.data(), Start.size()) : Minimal;
}

// Unlike DDSHeaderBytes, this falls back to the maximal size when Bytes is too short to tell, so
// the result is never less than the headers need.
uint64_t Private::HeaderSizeOf(std::span<const uint8_t> Bytes)
{
    return Bytes.size() >= static_cast<uint64_t>(GetDDSHeaderMinimalSize())
               ? DDSHeaderSize(Bytes.data(), Bytes.size())
               : static_cast<uint64_t>(GetDDSHeaderMaximalSize());
}

std::string Private::TruncatedReason()
{
    return DescribeDDSError(EDDSError::TruncatedData) + ": Error reading texture data.";
}

bool Private::ReadStrictHeaders(std::span<const uint8_t> Bytes, const FTextureReadOptions& Options, FTexture& Out,
                                FStatus& Status)
{
    const uint8_t* Data = Bytes.data();
    uint64_t Size = Bytes.size();
    Out.HeaderSize = Private::HeaderSizeOf(Bytes);
    // Only header bytes go to the library, so the pixel bytes the caller may already hold play no
    // part in this read.
    Size = std::min<uint64_t>(Size, Out.HeaderSize);

    EDDSError Error = EDDSError::Ok;
    FLibraryLogCapture Capture;
    Out.DDS.reset(FDDSFile::CreateFromDDSInMemory(Data, static_cast<int64>(Size), &Error, true));
    // The capture is finished straight after the call, so the message belongs to this read and can
    // give the reason in the failure below.
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Out.DDS == nullptr)
    {
        std::string Text = WithLibraryReason(DescribeDDSError(Error), LibraryMessage);
        // These errors come from values in the header, so the stored numbers are added to help
        // find the bad one. The other errors are reported without them.
        if (Error == EDDSError::UnsupportedFormat || Error == EDDSError::InvalidSize ||
            Error == EDDSError::InvalidDimension)
        {
            const std::string Raw = DescribeRawDDSHeader(std::span<const uint8_t>(Data, static_cast<size_t>(Size)));
            Text += Raw.empty() ? "" : "; " + Raw;
        }
        (void)Options;
        return Status.Fail(CodeOf(Error), Text);
    }
    // The mip records wait for ReadTextureHeaders to check this total against the file.
    if (!ComputeDDSPixelDataSize(*Out.DDS, Out.PixelDataSize))
    {
        // Validation accepts only formats with a layout; this would be a library change.
        return Status.Fail(EStatusCode::Unsupported,
                           "format " + DescribeDXGIFormat(Out.DDS->DXGIFormat) + " has no known layout");
    }
    return true;
}

// Checks the magic, reads the headers strictly or leniently, compares the described size with
// FileSize, and only then makes the mip records and fills in Shape and Source. That order matters
// because each step relies on what the one before has established. Status explains every false
// result.
bool ReadTextureHeaders(std::span<const uint8_t> Bytes, uint64_t FileSize, const FTextureReadOptions& Options,
                        FTexture& Out, FStatus& Status)
{
    // Nothing from an earlier read may survive: Lenient, for one, is filled by ReadLenientHeaders
    // alone but is used below in both modes.
    Out = FTexture();
    Out.Container = EImageContainer::DDS;
    // Anything that does not start with the magic is not a DDS file, however short it is; only a
    // file that does and then stops is truncated.
    uint32_t Magic = 0;
    if (Bytes.size() >= sizeof(Magic))
    {
        std::memcpy(&Magic, Bytes.data(), sizeof(Magic));
    }
    if (Magic != Pixmill::Private::DDS::DDSMagic)
    {
        return Status.Fail(EStatusCode::NotATexture, DescribeDDSError(EDDSError::NotADDS));
    }
    Out.bReadLeniently = Options.bLenient;
    const bool bRead = Options.bLenient ? Private::ReadLenientHeaders(Bytes, FileSize, Out, Status)
                                        : Private::ReadStrictHeaders(Bytes, Options, Out, Status);
    if (!bRead)
    {
        if (!Options.bLenient)
        {
            // Adds to the message already set by the strict read. The offer is an empty string
            // when a lenient read would fail too or would repair nothing.
            Status.Message += Private::OfferLenientReading(Bytes, FileSize, Options);
        }
        return false;
    }
    // UINT64_MAX stands for a stream of unknown length, which cannot be called truncated before it
    // is read.
    if (FileSize != UINT64_MAX && FileSize < Out.DescribedSize())
    {
        return Status.Fail(EStatusCode::Truncated,
                           Private::TruncatedReason() + Private::OfferLenientReading(Bytes, FileSize, Options));
    }
    // A few header bytes can claim millions of images: a record each only once the file (or, for
    // a stream, the budget) has room for them.
    if (!Options.bLenient)
    {
        // The count is widened before multiplying and the byte total saturates, so a huge claim
        // cannot wrap to a small number and pass the check. A MaxMemoryBytes of 0 means the
        // general budget.
        const uint64_t NumImages = uint64_t(Out.DDS->MipCount) * Out.DDS->ArraySize;
        const uint64_t RecordBytes = MultiplySaturating(NumImages, sizeof(Orv::DDS::FDDSMip));
        const uint64_t Budget = Options.MaxMemoryBytes != 0 ? Options.MaxMemoryBytes : GetMemoryBudget();
        if (RecordBytes > Budget)
        {
            return Status.Fail(EStatusCode::OverBudget,
                               "its " + std::to_string(NumImages) + " images need " + FormatMemorySize(RecordBytes) +
                                   " of records, more than the memory budget of " + FormatMemorySize(Budget));
        }
        // The result needs no check, as ReadStrictHeaders has already worked out a pixel size for
        // this same file and refused it if its format had no layout.
        ComputeDDSMipLayout(*Out.DDS, Out.Mips, Out.PixelDataSize);
    }
    const FDDSFile& File = *Out.DDS;
    Out.Shape.Dimension = File.Dimension;
    Out.Shape.bCubemap = (File.Flags & DDSFlagCubemap) != 0;
    Out.Shape.Width = File.Width;
    Out.Shape.Height = File.Height;
    Out.Shape.Depth = File.Depth;
    Out.Shape.NumMips = File.MipCount;
    Out.Shape.NumElements = File.ArraySize;
    // Carries the legacy block of a lenient read along with the shape, so that FDDSOutput::Open
    // can hand it to the legacy-compatible writer.
    Out.Shape.Legacy = Out.Lenient.Legacy;
    Out.Source = PredictMipImageSource(File);
    Out.StoredAs = DescribeDXGIFormat(File.DXGIFormat);
    return true;
}

// Settles format and gamma in a fixed order: the luminance-alpha hint, then gamma recorded in the
// file, then the caller's InputGamma, then the sRGB hint. An InputGamma that cannot take effect
// gives a note, not a failure.
void Private::ApplyReadingChoices(const FTextureReadOptions& Options, const FTexture& In, FMipImageSource& InOutSource,
                                  FStatus& Status)
{
    const FDDSFile& File = *In.DDS;
    // This comes first because it changes the format to BGRA8, which lets the pixels pass the
    // 8-bit test below and take a gamma choice. Any earlier note described the old method, so it
    // is cleared.
    if (In.Lenient.Has(EDDSHint::LuminanceAlpha) && File.DXGIFormat == EDXGIFormat::R8G8_UNORM)
    {
        InOutSource.Format = ERawImageFormat::BGRA8;
        InOutSource.Method = EMipImageMethod::LuminanceAlpha;
        InOutSource.Note.clear();
    }
    if (!IsEightBitColour(InOutSource.Format))
    {
        if (Options.InputGamma.has_value())
        {
            Status.Note(Options.InputGammaName + " applies to 8-bit colour; " + DescribeDXGIFormat(File.DXGIFormat) +
                        " is read as " + RawFormatName(InOutSource.Format) + " Linear");
        }
        return;
    }
    // Gamma recorded in the file wins over the option. The note appears only when the two differ,
    // since otherwise the caller gets what was asked for.
    if (DDSFileRecordsGamma(File))
    {
        if (Options.InputGamma.has_value() && *Options.InputGamma != InOutSource.GammaSpace)
        {
            Status.Note(DescribeDXGIFormat(File.DXGIFormat) + " records its gamma (" +
                        GammaSpaceName(InOutSource.GammaSpace) + "); " + Options.InputGammaName + " is not applied");
        }
        return;
    }
    if (Options.InputGamma.has_value())
    {
        // The caller's choice is tested before the hint and so overrides it. With neither, the
        // gamma already in InOutSource stays.
        InOutSource.GammaSpace = *Options.InputGamma;
    }
    else if (In.Lenient.Has(EDDSHint::SRGBFlag))
    {
        InOutSource.GammaSpace = EGammaSpace::sRGB;
    }
}

// Sets the gamma of 8-bit TGA and BMP images from the option and notes that it is ignored for
// anything else passed here. DDS files take the same option through ApplyReadingChoices.
void ApplyInputGamma(const FTextureReadOptions& Options, EImageContainer Container, FImageInfo& Image, FStatus& Status)
{
    if (!Options.InputGamma.has_value())
    {
        return;
    }
    if ((Container == EImageContainer::TGA || Container == EImageContainer::BMP) && IsEightBitColour(Image.Format))
    {
        Image.GammaSpace = *Options.InputGamma;
        return;
    }
    Status.Note(Options.InputGammaName + " applies to 8-bit colour in DDS, TGA and BMP files; this one is read as " +
                RawFormatName(Image.Format) + " " + GammaSpaceName(Image.GammaSpace));
}

// Works from the header alone, so estimates and checks can run before any pixels are read. Only
// BGRA8 from an sRGB format is marked sRGB; every other result, G8 included, is Linear until
// ApplyReadingChoices changes it.
FMipImageSource PredictMipImageSource(const FDDSFile& Header)
{
    FMipImageSource Source;
    Source.Format = DXGIFormatGetClosestRawFormat(Header.DXGIFormat);
    // The in-place fixes keep sRGB formats sRGB and linear ones linear.
    Source.GammaSpace = Source.Format == ERawImageFormat::BGRA8 && DXGIFormatIsSRGB(Header.DXGIFormat)
                            ? EGammaSpace::sRGB
                            : EGammaSpace::Linear;
    return Source;
}
} // namespace Pixmill::Companion
