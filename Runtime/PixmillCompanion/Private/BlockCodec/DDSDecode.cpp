// Decoding DDS mips into images: the format's row from the table, a size check against the data and the
// budget, then block rows (or pixel rows) in parallel jobs on the host's parallel-for.
#include "DDSDecode.h"

#include "CodecReasons.h"
#include "DDSDecodeTable.h"
#include "MemoryBudget.h"
#include "ParallelFor.h"

#include <algorithm>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;

// Below this many output bytes one job does it all: splitting costs more than it saves.
constexpr int64 GMinBytesPerJob = int64{256} << 10;

// Takes the smaller of one job per 256 KiB of output and four jobs per thread, but at least one
// and no more than there are rows. A 1024x1024 BC1 mip decodes to 4 MiB of BGRA8, so the size
// allows 16 jobs; seven workers would allow 32, and there are 256 block rows, so 16 it is.
int32 ChooseNumJobs(int64 NumRows, int64 OutBytes)
{
    const int64 ByBytes = std::max<int64>(1, OutBytes / GMinBytesPerJob);
    // The one added is the calling thread, which takes part in a ParallelFor beside the workers.
    const int64 ByThreads = 4 * (int64{FTaskGraphInterface::Get().GetNumWorkerThreads()} + 1);
    // The inner max keeps the upper bound from falling below 1, since std::clamp needs its bounds
    // in order.
    return static_cast<int32>(std::clamp<int64>(std::min(ByBytes, ByThreads), 1, std::max<int64>(NumRows, 1)));
}

// Decodes the block rows [FirstRow, EndRow) of all slices (row r is block row r % BlocksY of slice
// r / BlocksY) into the image; edge blocks keep only the texels inside it.
void DecodeBlockRows(const FDecodeRow& Row, FBlockDecodeFunction Decode, const uint8* Data, const FImageView& Image,
                     int64 FirstRow, int64 EndRow)
{
    const int64 BytesPerPixel = ERawImageFormat::GetBytesPerPixel(Image.Format);
    const int64 BlocksX = (Image.SizeX + 3) / 4;
    const int64 BlocksY = (Image.SizeY + 3) / 4;
    const int64 RowBytes = Image.SizeX * BytesPerPixel;
    const int64 StoredBytes = GetStoredBytes(Row);
    // Room for 16 texels of the widest target, RGBA32F, at 16 bytes each.
    uint8 Texels[16 * 16];
    for (int64 BlockRow = FirstRow; BlockRow < EndRow; ++BlockRow)
    {
        // With a height of 10 there are 3 block rows per slice, so block row 5 is the last one of
        // slice 1: Y0 is 8 and only 2 of its 4 texel rows lie in the image.
        const int64 Slice = BlockRow / BlocksY;
        const int64 Y0 = (BlockRow % BlocksY) * 4;
        const int64 NumRows = std::min<int64>(4, Image.SizeY - Y0);
        uint8* SliceStart = static_cast<uint8*>(Image.RawData) + Slice * Image.SizeY * RowBytes;
        // Edge blocks are stored whole, so the offset counts full blocks. It depends on the row
        // number alone, which lets a job start at any row.
        const uint8* Block = Data + BlockRow * BlocksX * StoredBytes;
        uint8* RowStart = SliceStart + Y0 * RowBytes;
        for (int64 BlockX = 0; BlockX < BlocksX; ++BlockX, Block += StoredBytes)
        {
            const int64 X0 = BlockX * 4;
            // A decoder writes all 4x4 texels. Decoding in place saves a copy, but at the right
            // edge it would spill into the next row, and at the bottom into the next slice or past
            // the end of the image.
            if (NumRows == 4 && X0 + 4 <= Image.SizeX)
            {
                Decode(Block, RowStart + X0 * BytesPerPixel, RowBytes);
                continue;
            }
            // An edge block: decode aside, keep the texels inside the image.
            Decode(Block, Texels, 4 * BytesPerPixel);
            // For a width of 10 the last block starts at X0 = 8 and keeps 2 texels per row, which
            // is 8 bytes in BGRA8.
            const int64 CopyBytes = std::min<int64>(4, Image.SizeX - X0) * BytesPerPixel;
            for (int64 Y = 0; Y < NumRows; ++Y)
            {
                std::memcpy(RowStart + Y * RowBytes + X0 * BytesPerPixel, Texels + Y * 4 * BytesPerPixel,
                            static_cast<size_t>(CopyBytes));
            }
        }
    }
}

// The pixel rows of all slices are numbered in one sequence, with no padding between rows or
// slices on either side, so a row's number alone gives both offsets.
void DecodePixelRows(const FDecodeRow& Row, const uint8* Data, const FImageView& Image, int64 FirstRow, int64 EndRow)
{
    const int64 OutRowBytes = Image.SizeX * ERawImageFormat::GetBytesPerPixel(Image.Format);
    const int64 InRowBytes = Image.SizeX * GetStoredBytes(Row);
    for (int64 PixelRow = FirstRow; PixelRow < EndRow; ++PixelRow)
    {
        Row.Pixels(Data + PixelRow * InRowBytes, static_cast<uint8*>(Image.RawData) + PixelRow * OutRowBytes,
                   Image.SizeX);
    }
}
} // namespace

// Answers from the table alone, without any pixel data. On failure OutTarget is left as it was.
// DecodeDDSPixels also comes here for the wording of its refusal.
bool GetDDSDecodeTarget(EDXGIFormat Format, FDDSDecodeTarget& OutTarget, std::string* OutReason)
{
    const FDecodeRow* Row = FindDecodeRow(Format);
    if (Row == nullptr)
    {
        return FailWithReason(OutReason, "format " + DXGIFormatLabel(Format) + " " + DescribeUndecodedFormat(Format) +
                                             "; it cannot be decoded into an image");
    }
    OutTarget.Format = Row->Target;
    OutTarget.GammaSpace = Row->GammaSpace;
    OutTarget.Mapping = Row->Mapping;
    return true;
}

// Every check comes before OutImage.Init, so a refused mip leaves OutImage untouched and nothing
// is allocated for it.
bool DecodeDDSPixels(EDXGIFormat Format, const uint8* Data, int64 DataSize, int32 Width, int32 Height, int32 Depth,
                     FImage& OutImage, std::string* OutReason)
{
    const FDecodeRow* Row = FindDecodeRow(Format);
    if (Row == nullptr)
    {
        FDDSDecodeTarget Unused;
        // The same lookup fails again in there, which stores the reason and returns false.
        return GetDDSDecodeTarget(Format, Unused, OutReason);
    }
    if (Width < 0 || Height < 0 || Depth < 0)
    {
        return FailWithReason(OutReason, "negative dimensions " + std::to_string(Width) + "x" + std::to_string(Height) +
                                             "x" + std::to_string(Depth));
    }
    const bool bBlocks = Row->Block != nullptr;
    // A 10x10x2 BC1 mip has 3 * 2 = 6 block rows of 3 blocks, so it needs 18 * 8 = 144 bytes.
    // Partial blocks are rounded up within each slice, not over the whole depth.
    const int64 NumRows = bBlocks ? (int64{Height} + 3) / 4 * Depth : int64{Height} * Depth;
    const int64 PerRow = bBlocks ? (int64{Width} + 3) / 4 : int64{Width};
    int64 Expected = 0;
    int64 OutBytes = 0;
    const int64 OutBytesPerPixel = ERawImageFormat::GetBytesPerPixel(Row->Target);
    // A product of two int32 values fits in 64 bits, so Width * Height and NumRows need no check
    // of their own. A third factor may overflow, and so each further step is checked.
    if (__builtin_mul_overflow(NumRows, PerRow, &Expected) ||
        __builtin_mul_overflow(Expected, GetStoredBytes(*Row), &Expected) ||
        __builtin_mul_overflow(int64{Width} * Height, int64{Depth}, &OutBytes) ||
        __builtin_mul_overflow(OutBytes, OutBytesPerPixel, &OutBytes))
    {
        return FailWithReason(OutReason, "a " + std::to_string(Width) + "x" + std::to_string(Height) + "x" +
                                             std::to_string(Depth) + " mip is too large to decode");
    }
    // The size has to match exactly; data that is too long is refused as well. The jobs compute
    // their offsets into Data from the dimensions alone and rely on this.
    if (Expected != DataSize)
    {
        return FailWithReason(OutReason, "a " + std::to_string(Width) + "x" + std::to_string(Height) + "x" +
                                             std::to_string(Depth) + " " + DXGIFormatLabel(Format) + " mip needs " +
                                             std::to_string(Expected) + " bytes but has " + std::to_string(DataSize));
    }
    const FImageInfo Info(Width, Height, Depth, Row->Target, Row->GammaSpace);
    const int64 Budget = GetDDSDecodeBudgetBytes();
    // Compared before Init, as the dimensions come from the file and Init would allocate whatever
    // they ask for.
    if (OutBytes > Budget)
    {
        return FailWithReason(OutReason, "the decoded image would take " + std::to_string(OutBytes) +
                                             " bytes, more than the decoder's budget of " + std::to_string(Budget));
    }

    OutImage.Init(Info);
    if (OutBytes == 0)
    {
        return true; // an empty image has no storage to write to
    }
    // The view refers to the storage of OutImage, so the jobs write straight into the result.
    // Their row ranges do not overlap, which is why no lock is needed.
    const FImageView Image = OutImage;
    // Chosen once here, so the blocks do not each repeat the choice.
    const FBlockDecodeFunction Decode = bBlocks ? ChooseBlockDecodeForm(Row->Block, Orv::Core::GetSimdForm()) : nullptr;
    const int32 NumJobs = ChooseNumJobs(NumRows, OutBytes);
    ParallelFor(
        u"Pixmill.Companion.DecodeDDS.PF", NumJobs, 1,
        [&](int32 Job) {
            // The end of one job is computed just as the start of the next, so no row is skipped
            // or done twice. Ten rows in 4 jobs are cut at 0, 2, 5, 7 and 10.
            const int64 FirstRow = NumRows * Job / NumJobs;
            const int64 EndRow = NumRows * (Job + 1) / NumJobs;
            if (bBlocks)
            {
                DecodeBlockRows(*Row, Decode, Data, Image, FirstRow, EndRow);
            }
            else
            {
                DecodePixelRows(*Row, Data, Image, FirstRow, EndRow);
            }
        },
        EParallelForFlags::Unbalanced);
    return true;
}

bool DecodeDDSMip(const Orv::DDS::FDDSFile& File, int32 MipIndex, FImage& OutImage, std::string* OutReason)
{
    if (MipIndex < 0 || MipIndex >= File.Mips.Num())
    {
        return FailWithReason(OutReason, "mip " + std::to_string(MipIndex) + " does not exist");
    }
    const Orv::DDS::FDDSMip& Mip = File.Mips[MipIndex];
    constexpr uint32 MaxDimension = 0x7FFFFFFF;
    // The file's dimensions are unsigned, and the casts below would turn 0x80000000 into a
    // negative number.
    if (Mip.Width > MaxDimension || Mip.Height > MaxDimension || Mip.Depth > MaxDimension)
    {
        return FailWithReason(OutReason, "mip " + std::to_string(MipIndex) + " is too large to decode");
    }
    return DecodeDDSPixels(File.DXGIFormat, Mip.Data, Mip.DataSize, static_cast<int32>(Mip.Width),
                           static_cast<int32>(Mip.Height), static_cast<int32>(Mip.Depth), OutImage, OutReason);
}

int64 GetDDSDecodeBudgetBytes()
{
    // Capped before the cast: a budget of UINT64_MAX would otherwise become -1, and every image
    // would exceed it.
    return static_cast<int64>(std::min<uint64_t>(GetMemoryBudget(), uint64_t{INT64_MAX}));
}
} // namespace Pixmill::Companion
