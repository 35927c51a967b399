// Encoding whole images into blocks: the format's row from the table, size and budget checks, then block
// rows in parallel jobs, each converting its band of four texel rows to the source format and encoding it.
#include "BlockEncode.h"

#include "BlockEncodeTable.h"
#include "CodecReasons.h"
#include "MemoryBudget.h"
#include "ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pixmill::Companion
{
namespace
{
using Orv::DDS::EDXGIFormat;

// Below this many blocks one job does it all: splitting costs more than it saves.
constexpr int64 GMinBlocksPerJob = 1024;

int64 NumThreadsInFlight()
{
    return int64{FTaskGraphInterface::Get().GetNumWorkerThreads()} + 1;
}

int32 ChooseNumJobs(int64 NumBlockRows, int64 NumBlocks)
{
    const int64 ByBlocks = std::max<int64>(1, NumBlocks / GMinBlocksPerJob);
    const int64 ByThreads = 4 * NumThreadsInFlight();
    return static_cast<int32>(std::clamp<int64>(std::min(ByBlocks, ByThreads), 1, std::max<int64>(NumBlockRows, 1)));
}

bool IsUsableWeight(float Weight)
{
    return std::isfinite(Weight) && Weight >= 0.0f;
}

bool CheckOptions(const FBlockEncodeOptions& Options, std::string* OutReason)
{
    const int32 Level = static_cast<int32>(Options.Level);
    if (Level < 0 || Level >= NumBlockEncodeLevels)
    {
        return FailWithReason(OutReason, "unknown encoding level " + std::to_string(Level));
    }
    if (!IsUsableWeight(Options.Weights.R) || !IsUsableWeight(Options.Weights.G) || !IsUsableWeight(Options.Weights.B))
    {
        return FailWithReason(OutReason, "channel weights must be finite and at least 0");
    }
    if (Options.BC1AlphaThreshold < 0 || Options.BC1AlphaThreshold > 255)
    {
        return FailWithReason(OutReason, "the BC1 alpha threshold " + std::to_string(Options.BC1AlphaThreshold) +
                                             " is outside 0 to 255");
    }
    return true;
}

// One job's band: four texel rows of one slice in the source format, converted into Band unless the image
// already is in it.
struct FBandReader
{
    const FEncodeRow& Row;
    const FImageView& Image;
    FImage Band;

    // The first texel of row Y0 of the band and the bytes from one row to the next.
    const uint8* Read(int32 Slice, int32 Y0, int32 NumRows, int64& OutRowStride)
    {
        const int64 BytesPerPixel = ERawImageFormat::GetBytesPerPixel(Image.Format);
        const int64 ImageRowBytes = Image.SizeX * BytesPerPixel;
        const uint8* First =
            static_cast<const uint8*>(Image.RawData) + (int64{Slice} * Image.SizeY + Y0) * ImageRowBytes;
        if (Image.Format == Row.Source && Image.GammaSpace == Row.GammaSpace)
        {
            OutRowStride = ImageRowBytes;
            return First;
        }
        const FImageView Rows(const_cast<uint8*>(First), Image.SizeX, NumRows, 1, Image.Format, Image.GammaSpace);
        Rows.CopyTo(Band, Row.Source, Row.GammaSpace);
        OutRowStride = Image.SizeX * ERawImageFormat::GetBytesPerPixel(Row.Source);
        return Band.RawData.GetData();
    }
};

// Gathers the block at X0 of the band into 16 consecutive texels of Bytes bytes. Texels past the right or
// bottom edge repeat the last column or row; the mask has a bit for each texel inside the image.
template <size_t Bytes>
uint32 GatherBlock(const uint8* Band, int64 RowStride, int64 X0, int64 NumColumns, int32 NumRows, uint8* OutTexels)
{
    if (NumColumns == 4 && NumRows == 4)
    {
        for (int32 Y = 0; Y < 4; ++Y)
        {
            std::memcpy(OutTexels + 4 * Y * int64{Bytes}, Band + Y * RowStride + X0 * int64{Bytes}, 4 * Bytes);
        }
        return GAllBlockTexels;
    }
    uint32 Mask = 0;
    for (int32 Y = 0; Y < 4; ++Y)
    {
        const uint8* Source = Band + std::min(Y, NumRows - 1) * RowStride + X0 * int64{Bytes};
        for (int32 X = 0; X < 4; ++X)
        {
            std::memcpy(OutTexels + (4 * Y + X) * int64{Bytes},
                        Source + std::min<int64>(X, NumColumns - 1) * int64{Bytes}, Bytes);
            Mask |= Y < NumRows && X < NumColumns ? 1u << (4 * Y + X) : 0u;
        }
    }
    return Mask;
}

// Encodes the block rows [FirstRow, EndRow) of all slices (row r is block row r % BlocksY of slice
// r / BlocksY).
template <size_t Bytes>
void EncodeBlockRows(const FEncodeRow& Row, const FImageView& Image, const FBlockEncodeOptions& Options, uint8* Out,
                     int64 FirstRow, int64 EndRow)
{
    const int64 BlocksX = (int64{Image.SizeX} + 3) / 4;
    const int64 BlocksY = (int64{Image.SizeY} + 3) / 4;
    FBandReader Reader{Row, Image, FImage()};
    alignas(64) uint8 Texels[16 * Bytes];
    for (int64 BlockRow = FirstRow; BlockRow < EndRow; ++BlockRow)
    {
        const int32 Slice = static_cast<int32>(BlockRow / BlocksY);
        const int32 Y0 = static_cast<int32>(BlockRow % BlocksY) * 4;
        const int32 NumRows = std::min(4, Image.SizeY - Y0);
        int64 RowStride = 0;
        const uint8* Band = Reader.Read(Slice, Y0, NumRows, RowStride);
        uint8* Block = Out + BlockRow * BlocksX * Row.BlockBytes;
        for (int64 BlockX = 0; BlockX < BlocksX; ++BlockX, Block += Row.BlockBytes)
        {
            const int64 X0 = BlockX * 4;
            const uint32 Mask =
                GatherBlock<Bytes>(Band, RowStride, X0, std::min<int64>(4, Image.SizeX - X0), NumRows, Texels);
            Row.Encode(Texels, Options, Block, Mask);
        }
    }
}

void EncodeBlockRowsOfSource(const FEncodeRow& Row, const FImageView& Image, const FBlockEncodeOptions& Options,
                             uint8* Out, int64 FirstRow, int64 EndRow)
{
    switch (ERawImageFormat::GetBytesPerPixel(Row.Source))
    {
    case 1:
        return EncodeBlockRows<1>(Row, Image, Options, Out, FirstRow, EndRow);
    case 4:
        return EncodeBlockRows<4>(Row, Image, Options, Out, FirstRow, EndRow);
    case 8:
        return EncodeBlockRows<8>(Row, Image, Options, Out, FirstRow, EndRow);
    default:
        return EncodeBlockRows<16>(Row, Image, Options, Out, FirstRow, EndRow);
    }
}
} // namespace

bool GetBlockEncodeSource(EDXGIFormat Format, FBlockEncodeSource& OutSource, std::string* OutReason)
{
    const FEncodeRow* Row = FindEncodeRow(Format);
    if (Row == nullptr)
    {
        return FailWithReason(OutReason, "format " + DXGIFormatLabel(Format) + " is not block-compressed");
    }
    if (Row->Encode == nullptr)
    {
        return FailWithReason(OutReason, "format " + DXGIFormatLabel(Format) + " is decoded but cannot be encoded yet");
    }
    OutSource.Format = Row->Source;
    OutSource.GammaSpace = Row->GammaSpace;
    OutSource.BlockBytes = Row->BlockBytes;
    return true;
}

int64 GetBlockEncodedSize(EDXGIFormat Format, int32 Width, int32 Height, int32 NumSlices)
{
    const FEncodeRow* Row = FindEncodeRow(Format);
    if (Row == nullptr || Width < 0 || Height < 0 || NumSlices < 0)
    {
        return -1;
    }
    int64 Bytes = 0;
    if (__builtin_mul_overflow((int64{Width} + 3) / 4, (int64{Height} + 3) / 4, &Bytes) ||
        __builtin_mul_overflow(Bytes, int64{NumSlices}, &Bytes) ||
        __builtin_mul_overflow(Bytes, int64{Row->BlockBytes}, &Bytes))
    {
        return -1;
    }
    return Bytes;
}

int64 GetBlockEncodeWorkingBytes(EDXGIFormat Format, const FImageInfo& Image)
{
    const FEncodeRow* Row = FindEncodeRow(Format);
    if (Row == nullptr || Image.SizeX < 0)
    {
        return 0;
    }
    if (Image.Format == Row->Source && Image.GammaSpace == Row->GammaSpace)
    {
        return 0; // blocks are read straight from the image
    }
    // A band of four rows per thread, and what its conversion holds (a linear RGBA32F copy at most).
    const int64 BandBytes = 4 * int64{Image.SizeX} * (ERawImageFormat::GetBytesPerPixel(Row->Source) + 16);
    return BandBytes * NumThreadsInFlight();
}

bool EncodeBlockImage(EDXGIFormat Format, const FImageView& Image, const FBlockEncodeOptions& Options, uint8* OutData,
                      int64 OutDataSize, std::string* OutReason)
{
    FBlockEncodeSource Source;
    if (!GetBlockEncodeSource(Format, Source, OutReason) || !CheckOptions(Options, OutReason))
    {
        return false;
    }
    if (Image.SizeX < 0 || Image.SizeY < 0 || Image.NumSlices < 0 || Image.Format == ERawImageFormat::Invalid)
    {
        return FailWithReason(OutReason, "the image to encode is not well formed");
    }
    const int64 Expected = GetBlockEncodedSize(Format, Image.SizeX, Image.SizeY, Image.NumSlices);
    if (Expected != OutDataSize)
    {
        return FailWithReason(OutReason, "a " + std::to_string(Image.SizeX) + "x" + std::to_string(Image.SizeY) + "x" +
                                             std::to_string(Image.NumSlices) + " " + DXGIFormatLabel(Format) +
                                             " image needs " + std::to_string(Expected) + " bytes but " +
                                             std::to_string(OutDataSize) + " were given");
    }
    const int64 Working = GetBlockEncodeWorkingBytes(Format, Image);
    const uint64 Budget = GetMemoryBudget();
    if (static_cast<uint64>(Working) > Budget)
    {
        return FailWithReason(OutReason, "encoding needs " + FormatMemorySize(static_cast<uint64>(Working)) +
                                             " of working memory, more than the budget of " + FormatMemorySize(Budget));
    }
    if (Expected == 0)
    {
        return true;
    }
    const FEncodeRow& Row = *FindEncodeRow(Format);
    const int64 NumBlockRows = (int64{Image.SizeY} + 3) / 4 * Image.NumSlices;
    const int32 NumJobs = ChooseNumJobs(NumBlockRows, Expected / Row.BlockBytes);
    ParallelFor(
        u"Pixmill.Companion.EncodeBlocks.PF", NumJobs, 1,
        [&](int32 Job) {
            EncodeBlockRowsOfSource(Row, Image, Options, OutData, NumBlockRows * Job / NumJobs,
                                    NumBlockRows * (Job + 1) / NumJobs);
        },
        EParallelForFlags::Unbalanced);
    return true;
}
} // namespace Pixmill::Companion
