// Per-channel minimum and maximum of an image in linear light, band by band.
#include "Kernels/ChannelMinMax.h"
#include "ParallelFor.h"
#include "PixmillConversion.h"
#include "PixmillPrivate.h"
#include "PixmillReadableSource.h"

#include <algorithm>

namespace
{
using Pixmill::Private::Kernels::FChannelMinMaxRun;

// Rows of linear floats converted and scanned at a time: small enough to stay in a core's cache
// between the conversion and the scan, large enough that each band's conversion call is cheap
// beside its pixels.
constexpr int64 BandBytes = int64{256} << 10;

// The reference's order of steps, on the widest SIMD form the host allows (Kernels/ChannelMinMax.h).
FChannelMinMaxRun ScanMinMax(const FLinearColor* Pixels, int64 NumPixels)
{
    return Pixmill::Private::Kernels::GetChannelMinMaxScan(Orv::Core::GetSimdForm())(Pixels, NumPixels);
}

// The scan of a decoded source of at least one pixel: bands of rows (the slices stacked), each
// converted into a job's working band unless the source is linear float already, scanned from its
// first pixel, and joined in band order. Bands are cut by size alone, so the result is the same
// for any worker count, and the join makes it that of one scan over the whole image.
FChannelMinMaxRun ScanInBands(const FImageView& Source)
{
    const bool bInPlace = Source.Format == ERawImageFormat::RGBA32F && Source.GammaSpace == EGammaSpace::Linear;
    const int64 SizeX = Source.SizeX;
    const int64 NumRows = int64{Source.SizeY} * Source.NumSlices;
    const int64 SourceRowBytes = SizeX * ERawImageFormat::GetBytesPerPixel(Source.Format);
    const int64 RowsPerBand = std::max<int64>(1, BandBytes / (SizeX * int64{sizeof(FLinearColor)}));
    const int64 NumBands = (NumRows + RowsPerBand - 1) / RowsPerBand;

    TArray64<FChannelMinMaxRun> Runs;
    Runs.SetNumUninitialized(NumBands);
    int64 Unused = 0;
    const int32 NumJobs = static_cast<int32>(
        std::min<int64>(NumBands, ImageParallelForComputeNumJobsForItems(Unused, Source.GetNumPixels())));
    ParallelFor(
        u"PF.ComputeChannelLinearMinMax", NumJobs, PixmillParallelForMinBatchSize,
        [&](int32 JobIndex) {
            const int64 FirstBand = NumBands * JobIndex / NumJobs;
            const int64 EndBand = NumBands * (JobIndex + 1) / NumJobs;
            FImage Working;
            if (!bInPlace)
            {
                Working.Init(Source.SizeX, static_cast<int32>(std::min(RowsPerBand, NumRows)), 1,
                             ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            }
            for (int64 Band = FirstBand; Band < EndBand; ++Band)
            {
                const int64 FirstRow = Band * RowsPerBand;
                const int64 BandRows = std::min(RowsPerBand, NumRows - FirstRow);
                const uint8* SourceRows = static_cast<const uint8*>(Source.RawData) + FirstRow * SourceRowBytes;
                const FLinearColor* Pixels = reinterpret_cast<const FLinearColor*>(SourceRows);
                if (!bInPlace)
                {
                    const int32 Rows = static_cast<int32>(BandRows);
                    FPixmill::CopyImage(FImageView(const_cast<uint8*>(SourceRows), Source.SizeX, Rows, 1, Source.Format,
                                                   Source.GammaSpace),
                                        FImageView(Working.RawData.GetData(), Source.SizeX, Rows, 1,
                                                   ERawImageFormat::RGBA32F, EGammaSpace::Linear));
                    Pixels = Working.AsRGBA32F().GetData();
                }
                Runs.GetData()[Band] = ScanMinMax(Pixels, BandRows * SizeX);
            }
        },
        EParallelForFlags::Unbalanced);

    FChannelMinMaxRun Result = Runs.GetData()[0];
    for (int64 Band = 1; Band < NumBands; ++Band)
    {
        Pixmill::Private::Kernels::JoinChannelMinMax(Result, Runs.GetData()[Band]);
    }
    return Result;
}
} // namespace

void FPixmill::ComputeChannelLinearMinMax(const FImageView& InImage, FLinearColor& OutMin, FLinearColor& OutMax)
{
    OutMin = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
    OutMax = OutMin;
    if (Pixmill::Private::HasNegativeSize(InImage))
    {
        return;
    }
    if (InImage.GetNumPixels() > 0 && Pixmill::Private::IsDecodedToLinearFloat(InImage))
    {
        FImageView Source = InImage;
        Pixmill::Private::RepairCopySourceGamma(Source);
        const FChannelMinMaxRun Run = ScanInBands(Source);
        OutMin = Run.Min;
        OutMax = Run.Max;
        return;
    }
    // No pixels, or a source the conversion writes nothing for: the conversion still reports what
    // it reports for it, and the answer is zeros.
    FImage LinearImage(InImage.SizeX, InImage.SizeY, InImage.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    CopyImage(InImage, LinearImage);
}
