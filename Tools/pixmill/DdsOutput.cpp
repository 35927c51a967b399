// Headers through the library's writer, pixels straight into the output.
#include "DdsOutput.h"

#include "BandedCopy.h"
#include "DDSLayout.h"
#include "Diagnostics.h"
#include "FormatNames.h"
#include "LegacyDdsOutput.h"

#include <algorithm>

namespace Pixmill::Tool
{
namespace
{
using namespace Orv::DDS;

// Used only in Open's failure message; a version that is neither of the two named reads as "auto".
const char* HeaderName(EDDSFormatVersion Version)
{
    return Version == EDDSFormatVersion::D3D9 ? "d3d9" : Version == EDDSFormatVersion::D3D10 ? "d3d10" : "auto";
}

// The shape without storage: the library validates it and its writer gives the headers alone.
FDDSFilePtr CreateHeaderOnly(const std::string& Path, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                             uint32 MipCount, uint32 ArraySize, EDXGIFormat Format, uint32 Flags, bool bReport)
{
    if (!bReport)
    {
        // Lives until the return, so a refusal by the library prints no line here (unless output
        // is verbose) and the caller learns of it from the null pointer alone.
        FLibraryLogCapture Quiet;
        return FDDSFilePtr(FDDSFile::CreateEmpty(Dimension, Width, Height, Depth, MipCount, ArraySize, Format,
                                                 Flags | DDSFlagNoStorage, nullptr));
    }
    return CreateOutputFile(Path, Dimension, Width, Height, Depth, MipCount, ArraySize, Format,
                            Flags | DDSFlagNoStorage);
}
} // namespace

// Works out the size the way Open does, from a header without storage and the mip layout, but
// touches no output. The path is empty because nothing is reported on this route.
uint64_t DDSOutputFileSize(int32 Dimension, uint32 Width, uint32 Height, uint32 Depth, uint32 MipCount,
                           uint32 ArraySize, EDXGIFormat Format, uint32 Flags)
{
    const FDDSFilePtr Header =
        CreateHeaderOnly(std::string(), Dimension, Width, Height, Depth, MipCount, ArraySize, Format, Flags, false);
    std::vector<FDDSMip> Mips;
    uint64_t PixelBytes = 0;
    // The null test has to come first, since the layout is computed from the header itself.
    if (Header == nullptr || !Pixmill::Companion::ComputeDDSMipLayout(*Header, Mips, PixelBytes))
    {
        return 0;
    }
    // The header variant is not known here, so the largest header is counted; the result can
    // exceed GetFileSize of an output opened with a shorter one.
    return static_cast<uint64_t>(GetDDSHeaderMaximalSize()) + PixelBytes;
}

// The shape, the mip layout and the header bytes are all settled before the output is opened, so a
// refused shape or header variant leaves the output untouched.
bool FDDSOutput::Open(const std::string& InPath, int32 Dimension, uint32 Width, uint32 Height, uint32 Depth,
                      uint32 MipCount, uint32 ArraySize, EDXGIFormat Format, uint32 Flags, EDDSFormatVersion Version,
                      bool bMapOutput, const Pixmill::Companion::FDDSLegacyBlock* Kept)
{
    // Path is the name for messages; Output.Open still receives InPath as it was given.
    Path = InPath == "-" ? std::string("standard output") : InPath;
    const FDDSFilePtr Header =
        CreateHeaderOnly(Path, Dimension, Width, Height, Depth, MipCount, ArraySize, Format, Flags, true);
    if (Header == nullptr || !Pixmill::Companion::ComputeDDSMipLayout(*Header, Mips, PixelBytes))
    {
        return false;
    }
    TArray64<uint8> HeaderData;
    // Runs before the capture below starts, because only one capture may be active at a time. A
    // failure returns without a report from here.
    if (Version == LegacyCompatibleHeader && !MakeLegacyCompatibleHeaders(Path, *Header, Kept, HeaderData))
    {
        return false;
    }
    FLibraryLogCapture Capture;
    const EDDSError Error = Version == LegacyCompatibleHeader ? EDDSError::Ok : Header->WriteDDS(HeaderData, Version);
    // Ends the capture before anything is reported and keeps the library's last line, which is
    // appended to the error as its reason.
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Error != EDDSError::Ok)
    {
        ReportProblem(Path, std::string("cannot write with header ") + HeaderName(Version) + ": " +
                                DescribeDDSError(Error) + (LibraryMessage.empty() ? "" : ": " + LibraryMessage));
        return false;
    }
    if (Version == EDDSFormatVersion::D3D9 && DXGIFormatIsSRGB(Format))
    {
        ReportNote(Path,
                   "a d3d9 header has no sRGB form: the file says " + DescribeDXGIFormat(DXGIFormatRemoveSRGB(Format)) +
                       " and readers will take its sRGB-encoded values as linear; use --header auto to keep sRGB");
    }
    // Has to be known before Output.Open, which is told the total size. A 128-byte header and one
    // 4x4 mip of 4-byte pixels make 128 + 64 = 192 bytes.
    HeaderBytes = static_cast<uint64_t>(HeaderData.Num());
    std::string Reason;
    if (!Output.Open(InPath, HeaderBytes + PixelBytes, Reason, bMapOutput) ||
        !Output.Write(HeaderData.GetData(), HeaderBytes))
    {
        // Output.Write has no reason argument, so when it was the call that failed the reason is
        // fetched through Output.Finish.
        if (Reason.empty())
        {
            Output.Finish(Reason);
        }
        ReportProblem(Path, Reason);
        return false;
    }
    return true;
}

bool FDDSOutput::NextMip(ERawImageFormat::Type Format, EGammaSpace GammaSpace, FImageView& OutView)
{
    if (NextIndex >= Mips.size())
    {
        return false;
    }
    // NextIndex is shared by NextMip, ConvertMip and WriteMip, so each mip is given through
    // exactly one of them, in file order.
    const FDDSMip& Mip = Mips[NextIndex++];
    uint8_t* Pixels = Output.Reserve(static_cast<uint64_t>(Mip.DataSize));
    if (Pixels == nullptr)
    {
        return false; // Finish reports why
    }
    // Format must have the pixel size the file was opened with: DataSize bytes were reserved,
    // while the view spans Width x Height x Depth pixels of Format.
    OutView = FImageView(Pixels, static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height),
                         static_cast<int32>(Mip.Depth), Format, GammaSpace);
    return true;
}

bool FDDSOutput::ConvertMip(const FImageView& Source, ERawImageFormat::Type Format, EGammaSpace GammaSpace)
{
    // Compares pixel counts, not bytes, because the source may be in another format. The cast
    // makes the whole product 64-bit; 65536 x 65536 would wrap to 0 in 32 bits.
    if (NextIndex >= Mips.size() || Source.GetNumPixels() != static_cast<int64>(Mips[NextIndex].Width) *
                                                                 Mips[NextIndex].Height * Mips[NextIndex].Depth)
    {
        return false;
    }
    ++NextIndex;
    // Slices lie one after another, so a volume is treated as one tall image: 256 rows in each of
    // 4 slices give 1024 rows, and a band may run across a slice boundary.
    const int64_t NumRows = static_cast<int64_t>(Source.SizeY) * Source.NumSlices;
    // The inner max avoids dividing by zero for an empty width; the outer one keeps a row wider
    // than PixelsPerBand moving one row at a time, as a step of 0 would never end the loop.
    const int64_t RowsPerBand = std::max<int64_t>(1, PixelsPerBand / std::max(1, Source.SizeX));
    const int64_t SourceRowBytes =
        static_cast<int64_t>(Source.SizeX) * ERawImageFormat::GetBytesPerPixel(Source.Format);
    const int64_t DestRowBytes = static_cast<int64_t>(Source.SizeX) * ERawImageFormat::GetBytesPerPixel(Format);
    for (int64_t Row = 0; Row < NumRows; Row += RowsPerBand)
    {
        // The last band takes what is left: 1024 rows at 300 per band go out as 300, 300, 300 and
        // 124.
        const int32 Rows = static_cast<int32>(std::min(RowsPerBand, NumRows - Row));
        uint8_t* Target = Output.Reserve(static_cast<uint64_t>(Rows * DestRowBytes));
        if (Target == nullptr)
        {
            return false; // Finish reports why
        }
        const FImageView SourceBand(static_cast<uint8*>(Source.RawData) + Row * SourceRowBytes, Source.SizeX, Rows, 1,
                                    Source.Format, Source.GammaSpace);
        FPixmill::CopyImage(SourceBand, FImageView(Target, Source.SizeX, Rows, 1, Format, GammaSpace));
    }
    return true;
}

bool FDDSOutput::WriteMip(const FImageView& Image)
{
    // No conversion happens here, so the byte size has to match exactly, where ConvertMip compares
    // pixels.
    if (NextIndex >= Mips.size() || Image.GetImageSizeBytes() != Mips[NextIndex].DataSize)
    {
        return false;
    }
    return Output.Write(Image.RawData, static_cast<uint64_t>(Mips[NextIndex++].DataSize));
}

bool FDDSOutput::Finish()
{
    if (NextIndex < Mips.size())
    {
        return false; // a mip is missing: the file is abandoned, never put in place half written
    }
    std::string Reason;
    if (!Output.Finish(Reason))
    {
        ReportProblem(Path, Reason);
        return false;
    }
    return true;
}
} // namespace Pixmill::Tool
