// DDS outputs: headers through the library's writer (or the legacy-compatible one), pixels
// straight into the sink a band of whole block lines at a time.
#include "TexturePrivate.h"

#include "DDSDescriptions.h"
#include "DDSLayout.h"
#include "DDSLegacyWriter.h"
#include "LibraryLog.h"

#include <algorithm>

namespace Pixmill::Companion
{
namespace
{
using namespace Orv::DDS;

// Used in failure messages. Open sends LegacyCompatibleHeader to MakeLegacyCompatibleHeaders,
// which words its own, so that version does not reach this function.
const char* HeaderName(EDDSFormatVersion Version)
{
    return Version == EDDSFormatVersion::D3D9 ? "d3d9" : Version == EDDSFormatVersion::D3D10 ? "d3d10" : "auto";
}

// An empty HeaderAuto means the caller has no name for that choice, so the hint is left out whole
// instead of ending in a blank.
std::string HeaderAutoHint(const FTextureChoiceNames& Names, const char* What)
{
    return Names.HeaderAuto.empty() ? std::string() : std::string(What) + Names.HeaderAuto;
}

// The headers of Header (a file without storage) under the legacy header alone, with Kept's pixel
// format and faces when they still describe it; notes what the header cannot say.
bool MakeLegacyCompatibleHeaders(const FDDSFile& Header, const FDDSLegacyBlock& Kept, const FTextureChoiceNames& Names,
                                 TArray64<uint8>& OutData, FStatus& Status)
{
    FLibraryLogCapture Capture;
    // A null pointer tells the writer that there is no earlier legacy block to keep.
    const FDDSLegacyWrite Result = WriteLegacyCompatibleDDS(Header, OutData, Kept.bPresent ? &Kept : nullptr);
    const std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Result.Error != EDDSError::Ok)
    {
        // The writer's own explanation is preferred; the captured library message stands in when
        // there is none.
        const std::string Reason = !Result.Problem.empty() ? Result.Problem : LibraryMessage;
        const std::string Hint = Names.HeaderAuto.empty()
                                     ? std::string()
                                     : "; " + Names.HeaderAuto + " writes the extension header where it is needed";
        return Status.Fail(EStatusCode::BadRequest, "cannot write with header legacy: " + Reason + Hint);
    }
    for (const std::string& Note : Result.Notes)
    {
        Status.Note(Note);
    }
    return true;
}
} // namespace

// Gives the rows per band so that a band holds about TextureBandPixels pixels, and at least one
// row however wide the image. For block formats the count is rounded down to whole block lines:
// with BlockHeight 4, 10 rows become 8. Fewer than 4 rows are raised to 4, so a very wide image
// can exceed the target.
int32 Private::BandRows(int32 Width, uint32 BlockHeight)
{
    const int64_t Rows = std::max<int64_t>(1, TextureBandPixels / std::max(1, Width));
    if (BlockHeight <= 1)
    {
        return static_cast<int32>(Rows);
    }
    const int64_t Lines = std::max<int64_t>(1, Rows / BlockHeight);
    return static_cast<int32>(Lines * BlockHeight);
}

// Validates the shape, lays out the mips, builds the header bytes and opens the sink, in that
// order, so a shape or header that is refused never opens an output. After it succeeds, each entry
// of Mips needs one WriteMip or ConvertMip call, in order, and then Finish.
bool Private::FDDSOutput::Open(const FTextureShape& Shape, EDXGIFormat InFormat, EDDSFormatVersion Version,
                               const FTextureChoiceNames& Names, FTextureSinks& Sinks, FStatus& Status)
{
    Format = InFormat;
    FDXGIBlockLayout Layout;
    if (GetDXGIBlockLayout(Format, Layout))
    {
        BlockWidth = Layout.BlockWidth;
        BlockHeight = Layout.BlockHeight;
        BytesPerBlock = Layout.BytesPerBlock;
        // A 4x4 block format sets this and sends ConvertMip through the encoder hook. A 1x1 layout
        // leaves it false, and pixels are converted straight into the sink.
        bBlockEncoded = BlockWidth > 1 || BlockHeight > 1;
    }
    // The shape without storage: the library validates it and its writer gives the headers alone.
    EDDSError Error = EDDSError::Ok;
    FLibraryLogCapture Capture;
    const std::unique_ptr<FDDSFile> Header(
        FDDSFile::CreateEmpty(Shape.Dimension, Shape.Width, Shape.Height, Shape.Depth, Shape.NumMips, Shape.NumElements,
                              Format, (Shape.bCubemap ? DDSFlagCubemap : 0) | DDSFlagNoStorage, &Error));
    std::string LibraryMessage = Capture.FinishWithLastMessage();
    if (Header == nullptr)
    {
        return Status.Fail(EStatusCode::BadRequest,
                           WithLibraryReason("cannot make a " + std::to_string(Shape.Width) + "x" +
                                                 std::to_string(Shape.Height) + "x" + std::to_string(Shape.Depth) +
                                                 " " + DescribeDXGIFormat(Format) + " file: " + DescribeDDSError(Error),
                                             LibraryMessage));
    }
    uint64_t PixelBytes = 0;
    // Mips becomes the list that later calls are checked against, and PixelBytes the part of the
    // file size that follows the headers.
    if (!ComputeDDSMipLayout(*Header, Mips, PixelBytes))
    {
        return Status.Fail(EStatusCode::Unsupported, "format " + DescribeDXGIFormat(Format) + " has no known layout");
    }
    TArray64<uint8> HeaderData;
    if (Version == LegacyCompatibleHeader)
    {
        if (!MakeLegacyCompatibleHeaders(*Header, Shape.Legacy, Names, HeaderData, Status))
        {
            return false;
        }
    }
    else
    {
        FLibraryLogCapture WriteCapture;
        // The header has no storage, so HeaderData receives the headers only and its length is the
        // offset of the first mip.
        Error = Header->WriteDDS(HeaderData, Version);
        LibraryMessage = WriteCapture.FinishWithLastMessage();
        if (Error != EDDSError::Ok)
        {
            return Status.Fail(EStatusCode::BadRequest,
                               WithLibraryReason(std::string("cannot write with header ") + HeaderName(Version) + ": " +
                                                     DescribeDDSError(Error),
                                                 LibraryMessage));
        }
    }
    // Dropping sRGB does not stop the write: the stored values stay the same, but the header can
    // no longer say how they are encoded.
    if (Version == EDDSFormatVersion::D3D9 && DXGIFormatIsSRGB(Format))
    {
        Status.Note("a d3d9 header has no sRGB form: the file says " +
                    DescribeDXGIFormat(DXGIFormatRemoveSRGB(Format)) +
                    " and readers will take its sRGB-encoded values as linear" + HeaderAutoHint(Names, "; use ") +
                    (Names.HeaderAuto.empty() ? "" : " to keep sRGB"));
    }
    const uint64_t HeaderBytes = static_cast<uint64_t>(HeaderData.Num());
    Sinks.Announce(FTexturePart());
    // The sink is told the exact final size up front, so the mips written later must add up to
    // PixelBytes.
    Sink = Sinks.Open(FTexturePart(), HeaderBytes + PixelBytes, Status);
    if (Sink == nullptr)
    {
        return false;
    }
    // SinkFailed always returns false, so a failed write makes the whole expression false with the
    // reason already in Status.
    return Sink->Write(HeaderData.GetData(), HeaderBytes) || SinkFailed(Status);
}

bool Private::FDDSOutput::SinkFailed(FStatus& Status)
{
    // The sink knows why; finishing it says so and abandons the output.
    if (Sink != nullptr && Sink->Finish(Status))
    {
        Status.Fail(EStatusCode::CannotWrite, "cannot write");
    }
    // With no sink, later calls to WriteMip, ConvertMip and Finish are refused.
    Sink = nullptr;
    return false;
}

// Stores pixels that are already in the file's format. Mips must come in the order of the list,
// and the byte size is compared so that a wrong one cannot shift everything after it.
bool Private::FDDSOutput::WriteMip(const FImageView& Image, FStatus& Status)
{
    if (Sink == nullptr || NextIndex >= Mips.size() || Image.GetImageSizeBytes() != Mips[NextIndex].DataSize)
    {
        return Status.Fail(EStatusCode::Internal, "internal error: a mip of the wrong size");
    }
    return Sink->Write(Image.RawData, static_cast<uint64_t>(Mips[NextIndex++].DataSize)) || SinkFailed(Status);
}

bool Private::FDDSOutput::ConvertMip(const FImageView& Source, ERawImageFormat::Type BandFormat, EGammaSpace BandGamma,
                                     FStatus& Status)
{
    // Source is in another format, so pixels are compared instead of bytes. Depth is part of the
    // count: all slices of a volume mip come in one call.
    if (Sink == nullptr || NextIndex >= Mips.size() ||
        Source.GetNumPixels() !=
            static_cast<int64>(Mips[NextIndex].Width) * Mips[NextIndex].Height * Mips[NextIndex].Depth)
    {
        return Status.Fail(EStatusCode::Internal, "internal error: a mip of the wrong size");
    }
    const FDDSMip& Mip = Mips[NextIndex++];
    // Each band but the last of a slice is a whole number of block lines, so no block is split
    // between two bands. Bands start again at row 0 of every slice.
    const int32 RowsPerBand = BandRows(Source.SizeX, BlockHeight);
    const int64_t SourceRowBytes =
        static_cast<int64_t>(Source.SizeX) * ERawImageFormat::GetBytesPerPixel(Source.Format);
    const int64_t BandRowBytes = static_cast<int64_t>(Source.SizeX) * ERawImageFormat::GetBytesPerPixel(BandFormat);
    const FBlockEncodeHook Hook = bBlockEncoded ? GetBlockEncodeHook() : FBlockEncodeHook();
    FImage Band;
    for (int32 Slice = 0; Slice < Source.NumSlices; ++Slice)
    {
        for (int32 Row = 0; Row < Source.SizeY; Row += RowsPerBand)
        {
            const int32 Rows = std::min(RowsPerBand, Source.SizeY - Row);
            // A view into the source, not a copy. Slices lie one after another, so with SizeY 8,
            // row 4 of slice 1 starts 1 * 8 + 4 = 12 rows in.
            const FImageView SourceBand(static_cast<uint8*>(Source.RawData) +
                                            (static_cast<int64_t>(Slice) * Source.SizeY + Row) * SourceRowBytes,
                                        Source.SizeX, Rows, 1, Source.Format, Source.GammaSpace);
            if (!bBlockEncoded)
            {
                // Converted where it will be stored: the sink's room for the band.
                uint8_t* Target = Sink->Reserve(static_cast<uint64_t>(Rows * BandRowBytes));
                if (Target == nullptr)
                {
                    return SinkFailed(Status);
                }
                FPixmill::CopyImage(SourceBand, FImageView(Target, Source.SizeX, Rows, 1, BandFormat, BandGamma));
                continue;
            }
            // ---- The block encoder hook: the band in the encoder's raw format, then its blocks. ----
            const uint64_t BlockRows = (static_cast<uint64_t>(Rows) + BlockHeight - 1) / BlockHeight;
            // Partial blocks count as whole ones: a band 10 pixels wide and 6 rows high in 4x4
            // blocks takes 3 across and 2 down. At 8 bytes a block, that is 48 bytes.
            const uint64_t BlocksAcross = (static_cast<uint64_t>(Mip.Width) + BlockWidth - 1) / BlockWidth;
            const uint64_t TargetBytes = BlockRows * BlocksAcross * BytesPerBlock;
            Band.Init(Source.SizeX, Rows, 1, BandFormat, BandGamma);
            FPixmill::CopyImage(SourceBand, Band);
            FBlockBand Blocks;
            Blocks.Pixels = FImageView(Band);
            Blocks.TargetBytes = TargetBytes;
            // The encoder writes directly into the sink's room, which is exactly TargetBytes long.
            Blocks.Target = Sink->Reserve(TargetBytes);
            if (Blocks.Target == nullptr)
            {
                return SinkFailed(Status);
            }
            if (Hook.Encode == nullptr)
            {
                return Status.Fail(EStatusCode::Unsupported, "no block encoder writes " + DescribeDXGIFormat(Format));
            }
            if (!Hook.Encode(Format, Blocks, Status))
            {
                return false;
            }
        }
    }
    return true;
}

bool Private::FDDSOutput::Finish(FStatus& Status)
{
    // NextIndex counts the mips taken so far, so it must have reached the end of the list.
    if (Sink == nullptr || NextIndex < Mips.size())
    {
        // A mip is missing: the file is abandoned, never put in place half written.
        return Status.Fail(EStatusCode::Internal, "internal error: the file is missing mips");
    }
    FByteSink* Finished = Sink;
    // Cleared before finishing, so a second Finish is refused whether or not this one succeeds.
    Sink = nullptr;
    return Finished->Finish(Status);
}
} // namespace Pixmill::Companion
