// Header-first DDS reading: the headers through the library's header-only read, the mip layout
// from the companion, the pixel bytes read or mapped only once the command knows it can afford them.
#include "DdsInput.h"

#include "DDSLayout.h"
#include "FormatNames.h"
#include "Diagnostics.h"
#include "LenientDdsInput.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

constexpr uint8_t Magic[4] = {'D', 'D', 'S', ' '};

uint32_t ReadU32(const uint8_t* Data, size_t Offset)
{
    uint32_t Value = 0;
    std::memcpy(&Value, Data + Offset, 4);
    return Value; // DDS is little-endian, as is every machine the tool builds for
}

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
        Text += (Character >= 0x20 && Character < 0x7F) ? std::string(1, Character)
                                                        : "\\x" + Hex(static_cast<uint8_t>(Character)).substr(2);
    }
    return Text;
}

std::string TruncatedReason()
{
    // The library's words for pixel data shorter than the headers describe.
    return DescribeDDSError(EDDSError::TruncatedData) + ": Error reading texture data.";
}

std::string Describe(const std::string& Path)
{
    return Path == "-" ? std::string("standard input") : Path;
}
} // namespace

std::string DescribeRawHeader(const uint8_t* Data, uint64_t Size)
{
    if (Size < 128)
    {
        return std::string();
    }
    const uint32_t Flags = ReadU32(Data, 80);
    const uint32_t FourCC = ReadU32(Data, 84);
    if ((Flags & 0x4) != 0 && FourCC == 0x30315844)
    {
        if (Size < 148)
        {
            return std::string();
        }
        const uint32_t Format = ReadU32(Data, 128);
        const uint32_t Dimension = ReadU32(Data, 132);
        const uint32_t MiscFlags = ReadU32(Data, 136);
        const uint32_t ArraySize = ReadU32(Data, 140);
        // The library prints codes signed; a person needs the stored number beside it.
        const std::string Signed =
            Format >= 0x80000000u ? " (" + std::to_string(static_cast<int32_t>(Format)) + " as a signed number)" : "";
        return "extension header: DXGI format " + std::to_string(Format) + Signed + ", resource dimension " +
               std::to_string(Dimension) + ", misc flags " + Hex(MiscFlags) + ", array size " +
               std::to_string(ArraySize) +
               ((MiscFlags & 0x4) != 0 ? " cubes (" + std::to_string(static_cast<uint64_t>(ArraySize) * 6) + " faces)"
                                       : "");
    }
    std::string Text = "legacy pixel format: flags " + Hex(Flags) + ", FourCC ";
    Text += (Flags & 0x4) != 0 ? "'" + FourCCText(FourCC) + "' (" + Hex(FourCC) + ")" : "none (" + Hex(FourCC) + ")";
    Text += ", " + std::to_string(ReadU32(Data, 88)) + " bits, masks R " + Hex(ReadU32(Data, 92)) + " G " +
            Hex(ReadU32(Data, 96)) + " B " + Hex(ReadU32(Data, 100)) + " A " + Hex(ReadU32(Data, 104));
    return Text;
}

bool OpenDDSInput(const std::string& Path, FDDSInput& Out)
{
    std::string Reason;
    if (!Out.Input.Open(Path, Reason))
    {
        ReportProblem(Describe(Path), "cannot read: " + Reason);
        return false;
    }
    return ParseDDSHeaders(Out);
}

bool ParseDDSHeaders(FDDSInput& Out)
{
    const std::string& Path = Out.Input.GetPath();
    std::string Reason;
    // The legacy header first: what follows it may be pixels, and a stream must not be read past
    // the file's end.
    if (!Out.Input.Read(static_cast<uint64_t>(GetDDSHeaderMinimalSize()), Reason) ||
        (Out.Input.Size() >= 128 && Pixmill::Companion::DDSHeaderSize(Out.Input.Data(), Out.Input.Size()) > 128 &&
         !Out.Input.Read(static_cast<uint64_t>(GetDDSHeaderMaximalSize()), Reason)))
    {
        ReportProblem(Describe(Path), "cannot read: " + Reason);
        return false;
    }
    const uint8_t* Data = Out.Input.Data();
    uint64_t Size = Out.Input.Size();
    // Anything that does not start with the magic is not a DDS file, however short it is; only a
    // file that does and then stops is truncated.
    const bool bHasMagic = Size >= 4 && std::memcmp(Data, Magic, 4) == 0;
    if (!bHasMagic)
    {
        ReportProblem(Describe(Path), DescribeDDSError(EDDSError::NotADDS));
        return false;
    }
    if (GetReadingOptions().bLenient)
    {
        return ParseDDSHeadersLeniently(Out);
    }
    Out.HeaderSize = Size >= 128 ? Pixmill::Companion::DDSHeaderSize(Data, Size) : 148;
    Size = std::min<uint64_t>(Size, Out.HeaderSize);

    EDDSError Error = EDDSError::Ok;
    FLibraryLogCapture Capture;
    Out.Header.reset(FDDSFile::CreateFromDDSInMemory(Data, static_cast<int64>(Size), &Error, true));
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Out.Header == nullptr)
    {
        std::string Text = DescribeDDSError(Error) + (LibraryMessage.empty() ? "" : ": " + LibraryMessage);
        if (Error == EDDSError::UnsupportedFormat || Error == EDDSError::InvalidSize ||
            Error == EDDSError::InvalidDimension)
        {
            const std::string Raw = DescribeRawHeader(Data, Size);
            Text += Raw.empty() ? "" : "; " + Raw;
        }
        ReportProblem(Describe(Path), Text + SuggestLenientReading(Out.Input));
        return false;
    }
    if (!Pixmill::Companion::ComputeDDSMipLayout(*Out.Header, Out.Mips, Out.PixelDataSize))
    {
        // Validation accepts only formats with a layout; this would be a library change.
        ReportProblem(Describe(Path), "format " + DescribeDXGIFormat(Out.Header->DXGIFormat) + " has no known layout");
        return false;
    }
    return true;
}

bool CheckDDSFileLength(const FDDSInput& In)
{
    if (!In.Input.IsStream() && In.Input.FileSize() < In.DescribedSize())
    {
        ReportProblem(Describe(In.Input.GetPath()), TruncatedReason() + SuggestLenientReading(In.Input));
        return false;
    }
    return true;
}

bool ReadDDSPixels(FDDSInput& In)
{
    if (!CheckDDSFileLength(In))
    {
        return false;
    }
    std::string Reason;
    if (!In.Input.Read(In.DescribedSize(), Reason))
    {
        ReportProblem(Describe(In.Input.GetPath()), "cannot read: " + Reason);
        return false;
    }
    if (In.Input.Size() < In.DescribedSize())
    {
        ReportProblem(Describe(In.Input.GetPath()), TruncatedReason());
        return false;
    }
    // The header-only file gets mip records that point into the input's own bytes, so the
    // library's mip operations work on it without a copy of the pixel data.
    uint8_t* Position = In.Input.MutableData() + In.HeaderSize;
    In.Header->Mips.Empty();
    In.Header->Mips.Reserve(static_cast<int32>(In.Mips.size()));
    for (size_t Index = 0; Index < In.Mips.size(); ++Index)
    {
        FDDSMip& Mip = In.Mips[Index];
        Mip.Data = In.RecordOffsets.empty() ? Position : In.Input.MutableData() + In.RecordOffsets[Index];
        Position += Mip.DataSize;
        In.Header->Mips.Add(Mip);
    }
    return true;
}

} // namespace Pixmill::Tool

namespace Pixmill::Tool
{
bool MipImagesNeedCopy(const Orv::DDS::FDDSFile& File, const FMipImageSource& Source)
{
    bool bExact = false;
    return Orv::DDS::DXGIFormatGetClosestRawFormat(File.DXGIFormat, &bExact) != Source.Format || !bExact ||
           Source.Method != Pixmill::Companion::EMipImageMethod::Copy;
}

bool ViewMipImage(const std::string& Path, const Orv::DDS::FDDSFile& File, const FMipImageSource& Source,
                  int32 MipIndex, FImage& Scratch, FImageView& OutView)
{
    if (MipImagesNeedCopy(File, Source) || MipIndex < 0 || MipIndex >= File.Mips.Num())
    {
        if (!ReadMipImage(Path, File, Source, MipIndex, Scratch))
        {
            return false;
        }
        OutView = FImageView(Scratch);
        return true;
    }
    const Orv::DDS::FDDSMip& Mip = File.Mips[MipIndex];
    OutView = FImageView(Mip.Data, static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height),
                         static_cast<int32>(Mip.Depth), Source.Format, Source.GammaSpace);
    return true;
}
} // namespace Pixmill::Tool

namespace Pixmill::Tool
{
FMipImageSource PredictMipImageSource(const Orv::DDS::FDDSFile& Header)
{
    FMipImageSource Source;
    Source.Format = Orv::DDS::DXGIFormatGetClosestRawFormat(Header.DXGIFormat);
    // The in-place fixes keep sRGB formats sRGB and linear ones linear.
    Source.GammaSpace = Source.Format == ERawImageFormat::BGRA8 && Orv::DDS::DXGIFormatIsSRGB(Header.DXGIFormat)
                            ? EGammaSpace::sRGB
                            : EGammaSpace::Linear;
    return Source;
}
} // namespace Pixmill::Tool
