// The per-channel mean of an image in linear light, the same to the bit for any job split.
#include "ImageParallelFor.h"
#include "ParallelFor.h"
#include "PixmillPrivate.h"
#include "PixmillReadableSource.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

namespace
{
constexpr const char* CheckSourcePath = Pixmill::Private::SourcePath::ImageParallelFor;

// Rows summed side by side: each row is still one chain of additions in increasing x, but
// independent chains hide the latency of the additions.
constexpr int64 RowsSummedTogether = 4;

void AddTo(FLinearColor& Sum, const FLinearColor& Pixel)
{
    Sum.R += Pixel.R;
    Sum.G += Pixel.G;
    Sum.B += Pixel.B;
    Sum.A += Pixel.A;
}

// OutSums[r] = the sum of row r of NumRows packed rows of SizeX pixels, from (0, 0, 0, 0).
void SumRows(const FLinearColor* FirstRow, int64 SizeX, int64 NumRows, FLinearColor* OutSums)
{
    int64 Row = 0;
    for (; NumRows - Row >= RowsSummedTogether; Row += RowsSummedTogether)
    {
        const FLinearColor* Rows = FirstRow + Row * SizeX;
        FLinearColor Sums[RowsSummedTogether] = {};
        for (int64 X = 0; X < SizeX; ++X)
        {
            for (int64 Lane = 0; Lane < RowsSummedTogether; ++Lane)
            {
                AddTo(Sums[Lane], Rows[Lane * SizeX + X]);
            }
        }
        std::copy(Sums, Sums + RowsSummedTogether, OutSums + Row);
    }
    for (; Row < NumRows; ++Row)
    {
        FLinearColor Sum(0.0f, 0.0f, 0.0f, 0.0f);
        const FLinearColor* Pixels = FirstRow + Row * SizeX;
        for (int64 X = 0; X < SizeX; ++X)
        {
            AddTo(Sum, Pixels[X]);
        }
        OutSums[Row] = Sum;
    }
}

struct FAverageContext
{
    FImageView Image;
    int64 RowsPerJob;
    std::atomic<int64>& Accumulator_RowIndex;
    int64 Accumulator_RowCount;
    FLinearColor* RowSums;

    // Rows take entries in the order they finish; a partition that produced more rows than the
    // image has (reported after the jobs) must not write past the array.
    void StoreRowSums(const FLinearColor* Sums, int64 NumRows) const
    {
        for (int64 Row = 0; Row < NumRows; ++Row)
        {
            const int64 Slot = Accumulator_RowIndex.fetch_add(1);
            if (Slot < Accumulator_RowCount)
            {
                RowSums[Slot] = Sums[Row];
            }
        }
    }
};

// The rows of one band read in place (linear float) or one at a time through a working row.
void SumBand(const FAverageContext& Context, const FImageView& Part)
{
    const int64 SizeX = Part.SizeX;
    if (Part.Format == ERawImageFormat::RGBA32F)
    {
        const TArrayView64<FLinearColor> Pixels = Part.AsRGBA32F();
        for (int64 Row = 0; Row < Part.SizeY; Row += RowsSummedTogether)
        {
            const int64 NumRows = std::min(RowsSummedTogether, Part.SizeY - Row);
            FLinearColor Sums[RowsSummedTogether];
            SumRows(Pixels.GetData() + Row * SizeX, SizeX, NumRows, Sums);
            Context.StoreRowSums(Sums, NumRows);
        }
        return;
    }
    // Zeroed once: a source that the conversion does not decode leaves it unwritten, and its
    // rows then count as black instead of as whatever the allocator returned.
    FImage WorkingRow(Part.SizeX, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::memset(WorkingRow.RawData.GetData(), 0, static_cast<size_t>(WorkingRow.RawData.Num()));
    const int64 BytesPerRow = SizeX * ERawImageFormat::GetBytesPerPixel(Part.Format);
    for (int64 Row = 0; Row < Part.SizeY; ++Row)
    {
        const FImageView RowView(static_cast<uint8*>(Part.RawData) + Row * BytesPerRow, Part.SizeX, 1, 1, Part.Format,
                                 Part.GammaSpace);
        FPixmill::CopyImage(RowView, WorkingRow);
        FLinearColor Sum;
        SumRows(WorkingRow.AsRGBA32F().GetData(), SizeX, 1, &Sum);
        Context.StoreRowSums(&Sum, 1);
    }
}

// A strict total order on row sums that refines "a before b when, at the first channel that
// differs, a's is less": channels compare by value with -0 equal to +0 and every NaN above
// +infinity, and sums equal in value fall back to their bits. The sorted sequence is therefore
// unique, so the final sum, NaN payloads included, cannot depend on the order rows finished.
uint32 ChannelOrderKey(float Value)
{
    if (Value != Value)
    {
        return 0xFFFFFFFFu;
    }
    const uint32 Bits = std::bit_cast<uint32>(Value == 0.0f ? 0.0f : Value);
    return (Bits & 0x80000000u) ? ~Bits : (Bits | 0x80000000u);
}

bool RowSumComesFirst(const FLinearColor& A, const FLinearColor& B)
{
    const float AChannels[4] = {A.R, A.G, A.B, A.A};
    const float BChannels[4] = {B.R, B.G, B.B, B.A};
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        const uint32 AKey = ChannelOrderKey(AChannels[Channel]);
        const uint32 BKey = ChannelOrderKey(BChannels[Channel]);
        if (AKey != BKey)
        {
            return AKey < BKey;
        }
    }
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        const uint32 ABits = std::bit_cast<uint32>(AChannels[Channel]);
        const uint32 BBits = std::bit_cast<uint32>(BChannels[Channel]);
        if (ABits != BBits)
        {
            return ABits < BBits;
        }
    }
    return false;
}
} // namespace

FLinearColor FPixmill::ComputeImageLinearAverage(const FImageView& InImage)
{
    const int64 Accumulator_RowCount = static_cast<int64>(InImage.SizeY) * InImage.NumSlices;
    const int64 NumPixels = InImage.GetNumPixels();
    // No rows, or sizes that describe no image: nothing to partition and nothing to divide by.
    if (Accumulator_RowCount <= 0 || Pixmill::Private::HasNegativeSize(InImage))
    {
        return FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Rows without pixels sum to zero, and zero times the reciprocal of no pixels is NaN. The
    // partition still sees the width of 0 (and reports it); the row sums would hold nothing, so
    // none are allocated or computed for a height the data cannot vouch for.
    int64 RowsPerJob = 0;
    if (NumPixels == 0)
    {
        ImageParallelForComputeNumJobs(InImage, &RowsPerJob);
        const float NaN = 0.0f * std::numeric_limits<float>::infinity();
        return FLinearColor(NaN, NaN, NaN, NaN);
    }

    TArray64<FLinearColor> RowSums;
    RowSums.SetNumUninitialized(Accumulator_RowCount);
    std::atomic<int64> Accumulator_RowIndex{0};

    const int32 NumJobs = ImageParallelForComputeNumJobs(InImage, &RowsPerJob);
    const FAverageContext Context{InImage, RowsPerJob, Accumulator_RowIndex, Accumulator_RowCount, RowSums.GetData()};
    ParallelFor(
        u"PF.ComputeImageLinearAverage", NumJobs, PixmillParallelForMinBatchSize,
        [&Context](int32 JobIndex) {
            FImageView Part;
            ImageParallelForMakePart(&Part, Context.Image, JobIndex, Context.RowsPerJob);
            SumBand(Context, Part);
        },
        EParallelForFlags::Unbalanced);

    PIXMILL_CHECK(Accumulator_RowIndex == Accumulator_RowCount);
    const int64 NumRowSums = std::min(Accumulator_RowIndex.load(), Accumulator_RowCount);
    std::sort(RowSums.GetData(), RowSums.GetData() + NumRowSums, RowSumComesFirst);

    FLinearColor Sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (int64 Row = 0; Row < NumRowSums; ++Row)
    {
        AddTo(Sum, RowSums.GetData()[Row]);
    }
    const float Reciprocal = 1.0f / static_cast<float>(NumPixels);
    return FLinearColor(Sum.R * Reciprocal, Sum.G * Reciprocal, Sum.B * Reciprocal, Sum.A * Reciprocal);
}
