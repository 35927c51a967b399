// The resample passes: output rows in bands, each band decoding the source rows it reads once,
// filtering them vertically into one row and that row horizontally into the output row. Every
// output float depends only on the weights and the source, never on the band split, so any
// worker count gives the same bits.
#include "ResamplePasses.h"

#include "ResampleKernels.h"

#include "LinearColor.h"
#include "ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Pixmill::Companion::Private
{
namespace
{
constexpr int32 RowsPerBand = 32;

// The calling thread is counted along with the workers.
int32 NumThreads()
{
    return FTaskGraphInterface::Get().GetNumWorkerThreads() + 1;
}

int32 NumBandsFor(int32 DestSizeY)
{
    // Rounds up so that a partial band still gets a job: 70 output rows make 3 bands, the last
    // with 6 rows.
    return (DestSizeY + RowsPerBand - 1) / RowsPerBand;
}

// Source rows one band reads at most.
int64 DecodedRowsPerBand(const FResampleFilter& Filter, int32 SrcSizeY, int32 DestSizeY)
{
    // Scale is source rows per output row. Going from 4096 rows to 1024, a band spans 32 * 4 = 128
    // source rows, plus the taps that reach past its edges. The cap holds because a band decodes a
    // source row at most once.
    const double Scale = double(SrcSizeY) / double(DestSizeY);
    const int64 Rows =
        static_cast<int64>(std::ceil(RowsPerBand * Scale)) + TapsPerOutputBound(Filter, SrcSizeY, DestSizeY);
    return std::min<int64>(Rows, SrcSizeY);
}

// Only RGBA32F whose colour needs no weighting can be filtered straight from the source's memory;
// everything else must first be written to a float buffer.
bool NeedsRowCopy(const FImageInfo& Info, EResampleAlpha Alpha, bool bSourcePremultiplied)
{
    return Info.Format != ERawImageFormat::RGBA32F || (Alpha == EResampleAlpha::Weighted && !bSourcePremultiplied);
}

// One source row as linear floats, colour weighted by alpha when asked.
void ReadRow(const FImageView& Source, int32 Slice, int32 Row, bool bPremultiply, float* Out)
{
    const int64 Width = Source.SizeX;
    // Index of the row's first pixel, counted over all slices: slice 1, row 2 of a 10 x 8 image
    // starts at pixel (1 * 8 + 2) * 10 = 100.
    const int64 First = (int64(Slice) * Source.SizeY + Row) * Width;
    if (Source.Format == ERawImageFormat::RGBA32F)
    {
        std::memcpy(Out, static_cast<const float*>(Source.RawData) + First * 4, static_cast<size_t>(Width) * 16);
    }
    else
    {
        GetResampleKernels().DecodeSrgb8(static_cast<const FColor*>(Source.RawData) + First, Width, Out);
    }
    // Weighting follows the decode because it has to act on linear colour. Alpha itself stays as
    // it was, since the filter needs it and UnpremultiplyRange later divides by it.
    if (bPremultiply)
    {
        for (int64 X = 0; X < Width; ++X)
        {
            const float Alpha = Out[X * 4 + 3];
            Out[X * 4 + 0] *= Alpha;
            Out[X * 4 + 1] *= Alpha;
            Out[X * 4 + 2] *= Alpha;
        }
    }
}

void UnpremultiplyRange(float* Floats, int64 NumPixels)
{
    for (int64 Pixel = 0; Pixel < NumPixels; ++Pixel)
    {
        float* Colour = Floats + Pixel * 4;
        const float Alpha = Colour[3];
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            // The test guards the division. Filtered alpha can be zero, or below zero when a
            // filter has negative weights, and the colour then becomes 0 instead of infinite or
            // sign-flipped.
            Colour[Channel] = Alpha > 0.0f ? Colour[Channel] / Alpha : 0.0f;
        }
    }
}
} // namespace

// These are the formats ReadRow can handle. BGRA8 must be sRGB because ReadRow decodes it through
// the sRGB table without looking at the gamma space; RGBA32F is taken as it stands.
bool CanPassRead(const FImageInfo& Info)
{
    return Info.Format == ERawImageFormat::RGBA32F ||
           (Info.Format == ERawImageFormat::BGRA8 && Info.GammaSpace == EGammaSpace::sRGB);
}

int64 TapsPerOutputBound(const FResampleFilter& Filter, int32 SrcSize, int32 DstSize)
{
    // The estimate covers the whole axis, so it is divided by the number of outputs; the max
    // avoids a division by zero.
    return static_cast<int64>(EstimateNumTaps(Filter, SrcSize, DstSize) / static_cast<uint64>(std::max(DstSize, 1)));
}

// Body runs on several threads at once, so it may write only to what belongs to its own range.
// Grain must be positive, as it is a divisor.
void ParallelRanges(int64 Num, int64 Grain, TFunctionRef<void(int64, int64)> Body)
{
    if (Num <= 0)
    {
        return;
    }
    // The cap keeps the piece count within int32 for ParallelFor, and PerPiece is then worked out
    // again from the capped count. Num 10 with Grain 4 gives 3 pieces of up to 4: 0-4, 4-8 and
    // 8-10.
    const int64 NumPieces = std::min<int64>((Num + Grain - 1) / Grain, 1 << 20);
    const int64 PerPiece = (Num + NumPieces - 1) / NumPieces;
    ParallelFor(
        u"Companion.Resample.PF", static_cast<int32>(NumPieces), 1,
        [&](int32 Piece) {
            const int64 Begin = int64(Piece) * PerPiece;
            Body(Begin, std::min(Num, Begin + PerPiece));
        },
        EParallelForFlags::Unbalanced);
}

uint64 EstimatePass2DBytes(const FImageInfo& Source, int32 DestSizeX, int32 DestSizeY, const FResampleFilter& Filter,
                           EResampleAlpha Alpha, bool bToSrgb8, bool bSourcePremultiplied)
{
    const uint64 SourceRowBytes = uint64(Source.SizeX) * 16;
    // No more jobs run at once than there are threads, nor more than there are bands over all
    // slices.
    const uint64 Jobs = uint64(std::min<int64>(NumThreads(), int64(NumBandsFor(DestSizeY)) * Source.NumSlices));
    uint64 Whole = 0;
    uint64 PerJob =
        SourceRowBytes + uint64(TapsPerOutputBound(Filter, Source.SizeY, DestSizeY)) * 8 + uint64(Source.SizeY) * 4;
    if (NeedsRowCopy(Source, Alpha, bSourcePremultiplied))
    {
        // The pass decides between the two from the taps it builds; count the larger.
        const uint64 WholeBytes = SourceRowBytes * uint64(Source.SizeY) * uint64(Source.NumSlices);
        const uint64 BandBytes = SourceRowBytes * uint64(DecodedRowsPerBand(Filter, Source.SizeY, DestSizeY)) * Jobs;
        Whole += std::max(WholeBytes, BandBytes);
    }
    if (bToSrgb8)
    {
        // Room for BandOut in RunPass2D, which holds a band's floats until they are encoded. A
        // width of 1024 takes 32 * 1024 * 16 = 524288 bytes per job.
        PerJob += uint64(RowsPerBand) * uint64(DestSizeX) * 16;
    }
    // Weights: index and float per tap, both axes, and their offsets.
    const uint64 Weights =
        (EstimateNumTaps(Filter, Source.SizeX, DestSizeX) + EstimateNumTaps(Filter, Source.SizeY, DestSizeY)) * 8 +
        (uint64(DestSizeX) + uint64(DestSizeY) + 2) * 4 + (uint64(Source.SizeX) + uint64(Source.SizeY)) * 9;
    // Whole and the weights are counted once, while PerJob is multiplied because jobs running
    // together each hold their own buffers.
    return Whole + PerJob * Jobs + Weights;
}

// One job handles one band of one slice and writes only that band's output rows, so jobs need no
// locking. The indices in X and Y must lie inside the source's width and height, and Target needs
// Floats, Srgb8 or both, or the result is dropped.
void RunPass2D(const FPassSource& InSource, const FAxisWeights& X, const FAxisWeights& Y, EResampleAlpha Alpha,
               const FPassTarget& Target)
{
    const FResampleKernels& Kernels = GetResampleKernels();
    // A local copy, because the view may be pointed at WholeSource below.
    FImageView Source = InSource.View;
    bool bSourcePremultiplied = InSource.bPremultiplied;
    // True when colour goes through the filters multiplied by alpha, whether the caller's source
    // came that way or this pass weights it. It is fixed here, before bSourcePremultiplied can
    // change.
    const bool bWeighted = Alpha == EResampleAlpha::Weighted || bSourcePremultiplied;
    const int32 DestSizeX = X.NumOut;
    const int32 DestSizeY = Y.NumOut;
    const int64 SrcWidth = Source.SizeX;
    const int32 NumBands = NumBandsFor(DestSizeY);

    // With a large shrink the bands' source rows overlap so much that decoding the whole source
    // once is cheaper; the decision uses the taps actually built.
    FFloatBuffer WholeSource;
    bool bCopyRows = NeedsRowCopy(Source, Alpha, bSourcePremultiplied);
    if (bCopyRows)
    {
        const double Scale = double(Source.SizeY) / double(DestSizeY);
        const int64 BandRows =
            std::min<int64>(static_cast<int64>(std::ceil(RowsPerBand * Scale)) + Y.MaxTaps, Source.SizeY);
        // Whole decoding wins once the bands together would read over twice the source's rows.
        // Resampling 100 rows to 320 gives 10 bands spanning 10 rows each plus MaxTaps: with 4
        // taps that is 140 rows, not above 200, so bands decode their own; with 12 taps it is 220,
        // so the source is decoded once.
        if (int64(NumBands) * BandRows > 2 * int64(Source.SizeY))
        {
            const int64 NumRows = int64(Source.SizeY) * Source.NumSlices;
            WholeSource.Reset(NumRows * SrcWidth * 4);
            const bool bPremultiply = Alpha == EResampleAlpha::Weighted && !bSourcePremultiplied;
            // Rows are numbered through all slices, so the division gives the slice and the
            // remainder the row. ReadRow still reads the caller's image here; Source may be
            // redirected only after this loop has finished.
            ParallelRanges(NumRows, 16, [&](int64 Begin, int64 End) {
                for (int64 Row = Begin; Row < End; ++Row)
                {
                    ReadRow(Source, static_cast<int32>(Row / Source.SizeY), static_cast<int32>(Row % Source.SizeY),
                            bPremultiply, WholeSource.GetData() + Row * SrcWidth * 4);
                }
            });
            Source = FImageView(WholeSource.GetData(), Source.SizeX, Source.SizeY, Source.NumSlices,
                                ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            // The decoded floats are now weighted if either the source or this pass made them so.
            // Recording it, and clearing bCopyRows, keeps the bands from multiplying by alpha a
            // second time.
            bSourcePremultiplied = bWeighted;
            bCopyRows = false;
        }
    }
    const bool bPremultiplyRows = bCopyRows && Alpha == EResampleAlpha::Weighted && !bSourcePremultiplied;
    const bool bUnpremultiply = bWeighted && !Target.bKeepPremultiplied;

    ParallelFor(
        u"Companion.Resample.PF", NumBands * Source.NumSlices, 1,
        [&](int32 Job) {
            // Jobs run through the bands of slice 0, then those of slice 1, and so on: with 3
            // bands, job 4 is slice 1, band 1.
            const int32 Slice = Job / NumBands;
            const int32 Band = Job % NumBands;
            const int32 FirstRow = Band * RowsPerBand;
            const int32 EndRow = std::min(DestSizeY, FirstRow + RowsPerBand);

            // The source rows this band reads, each decoded once into a slot.
            std::vector<const float*> RowOf(static_cast<size_t>(Source.SizeY), nullptr);
            FFloatBuffer Decoded;
            if (bCopyRows)
            {
                std::vector<int32> Needed;
                // The taps of consecutive output rows lie next to each other, so one run from
                // Start[FirstRow] to Start[EndRow] covers the band. EndRow can equal DestSizeY,
                // which is why Start needs one entry past the last row.
                for (int32 Tap = Y.Start[static_cast<size_t>(FirstRow)]; Tap < Y.Start[static_cast<size_t>(EndRow)];
                     ++Tap)
                {
                    const int32 Row = Y.Index[static_cast<size_t>(Tap)];
                    if (RowOf[static_cast<size_t>(Row)] == nullptr)
                    {
                        // The value 1 is only a mark that the row is already listed, so a row
                        // shared by several taps is decoded once. It is never read through: the
                        // next loop replaces each mark with the slot's real address.
                        RowOf[static_cast<size_t>(Row)] = reinterpret_cast<const float*>(1);
                        Needed.push_back(Row);
                    }
                }
                // Allocated only after the list is complete, since Reset discards the contents and
                // would leave earlier slot addresses dangling.
                Decoded.Reset(int64(Needed.size()) * SrcWidth * 4);
                for (size_t Slot = 0; Slot < Needed.size(); ++Slot)
                {
                    float* Row = Decoded.GetData() + int64(Slot) * SrcWidth * 4;
                    ReadRow(Source, Slice, Needed[Slot], bPremultiplyRows, Row);
                    RowOf[static_cast<size_t>(Needed[Slot])] = Row;
                }
            }
            else
            {
                const float* SliceFloats =
                    static_cast<const float*>(Source.RawData) + int64(Slice) * Source.SizeY * SrcWidth * 4;
                // Nothing is copied here, so pointers are set for all rows of the slice without
                // checking which ones the band reads.
                for (int32 Row = 0; Row < Source.SizeY; ++Row)
                {
                    RowOf[static_cast<size_t>(Row)] = SliceFloats + int64(Row) * SrcWidth * 4;
                }
            }

            // One row, still at source width because the vertical filter runs first. It is reused
            // for each output row, as SumRows overwrites it in full before SumPixels reads it.
            FFloatBuffer Column(SrcWidth * 4);
            std::vector<const float*> Rows(static_cast<size_t>(std::max(Y.MaxTaps, 1)));
            FFloatBuffer BandOut;
            // With a float target the band writes straight into it, and this buffer is not needed.
            if (Target.Floats == nullptr)
            {
                BandOut.Reset(int64(EndRow - FirstRow) * DestSizeX * 4);
            }
            for (int32 OutRow = FirstRow; OutRow < EndRow; ++OutRow)
            {
                const int32 First = Y.Start[static_cast<size_t>(OutRow)];
                const int32 NumTaps = Y.Start[static_cast<size_t>(OutRow) + 1] - First;
                for (int32 Tap = 0; Tap < NumTaps; ++Tap)
                {
                    Rows[static_cast<size_t>(Tap)] =
                        RowOf[static_cast<size_t>(Y.Index[static_cast<size_t>(First + Tap)])];
                }
                // The range is in floats, four per pixel, whereas SumPixels below takes its count
                // in pixels.
                Kernels.SumRows(Rows.data(), Y.Weight.data() + First, NumTaps, Column.GetData(), 0, SrcWidth * 4);
                float* Out = Target.Floats != nullptr
                                 ? Target.Floats + ((int64(Slice) * DestSizeY + OutRow) * DestSizeX) * 4
                                 : BandOut.GetData() + int64(OutRow - FirstRow) * DestSizeX * 4;
                Kernels.SumPixels(Column.GetData(), X.Start.data(), X.Index.data(), X.Weight.data(), DestSizeX, Out);
                // Must follow both filters, because the divisor is the fully filtered alpha, and
                // must precede the sRGB encoding, which is not linear.
                if (bUnpremultiply)
                {
                    UnpremultiplyRange(Out, DestSizeX);
                }
            }
            // Runs once the whole band is finished. When both targets are set, the floats just
            // written are read back and encoded, still weighted by alpha if bKeepPremultiplied is
            // set.
            if (Target.Srgb8 != nullptr)
            {
                const int64 NumPixels = int64(EndRow - FirstRow) * DestSizeX;
                const float* Floats = Target.Floats != nullptr
                                          ? Target.Floats + ((int64(Slice) * DestSizeY + FirstRow) * DestSizeX) * 4
                                          : BandOut.GetData();
                ConvertFLinearColorsToFColorSRGB(reinterpret_cast<const FLinearColor*>(Floats),
                                                 Target.Srgb8 + (int64(Slice) * DestSizeY + FirstRow) * DestSizeX,
                                                 NumPixels);
            }
        },
        EParallelForFlags::Unbalanced);
}

void RunPassZ(const float* Source, const FAxisWeights& Z, int64 SliceFloats, float* Out)
{
    const FResampleKernels& Kernels = GetResampleKernels();
    // 16384 floats, or 4096 pixels, so that a large slice can be shared among threads even when
    // there are few output slices.
    constexpr int64 Chunk = 1 << 14;
    const int64 NumChunks = (SliceFloats + Chunk - 1) / Chunk;
    ParallelRanges(int64(Z.NumOut) * NumChunks, 1, [&](int64 Begin, int64 End) {
        // Each range has its own pointer list, so threads do not overwrite one another's taps; it
        // is refilled for each piece.
        std::vector<const float*> Slices(static_cast<size_t>(std::max(Z.MaxTaps, 1)));
        for (int64 Piece = Begin; Piece < End; ++Piece)
        {
            // A piece is one chunk of one output slice. With 40000 floats a slice there are 3
            // chunks: piece 5 is slice 1, chunk 2, at offset 32768 with the remaining 7232 floats.
            const int32 OutSlice = static_cast<int32>(Piece / NumChunks);
            const int64 Offset = (Piece % NumChunks) * Chunk;
            const int64 Count = std::min(Chunk, SliceFloats - Offset);
            const int32 First = Z.Start[static_cast<size_t>(OutSlice)];
            const int32 NumTaps = Z.Start[static_cast<size_t>(OutSlice) + 1] - First;
            for (int32 Tap = 0; Tap < NumTaps; ++Tap)
            {
                Slices[static_cast<size_t>(Tap)] =
                    Source + int64(Z.Index[static_cast<size_t>(First + Tap)]) * SliceFloats + Offset;
            }
            Kernels.SumRows(Slices.data(), Z.Weight.data() + First, NumTaps, Out + int64(OutSlice) * SliceFloats,
                            Offset, Offset + Count);
        }
    });
}

void UnpremultiplyPixels(float* Floats, int64 NumPixels)
{
    // Each pixel depends only on itself, so the split cannot alter the result. RunPass2D calls
    // UnpremultiplyRange directly instead, being already inside a parallel job.
    ParallelRanges(NumPixels, 1 << 16,
                   [&](int64 Begin, int64 End) { UnpremultiplyRange(Floats + Begin * 4, End - Begin); });
}

// Nothing is allocated here: Dest's buffer must already have its full size, and Floats must hold
// four floats for each of its pixels.
void EncodeFloats(const float* Floats, const FImage& Dest)
{
    const int64 NumPixels = Dest.GetNumPixels();
    if (Dest.Format == ERawImageFormat::RGBA32F)
    {
        void* Target = const_cast<uint8*>(Dest.RawData.GetData());
        ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
            // The ranges count pixels, hence 4 floats for the offsets and 16 bytes for the size.
            std::memcpy(static_cast<float*>(Target) + Begin * 4, Floats + Begin * 4,
                        static_cast<size_t>(End - Begin) * 16);
        });
    }
    else if (Dest.Format == ERawImageFormat::BGRA8 && Dest.GammaSpace == EGammaSpace::sRGB)
    {
        FColor* Target = reinterpret_cast<FColor*>(const_cast<uint8*>(Dest.RawData.GetData()));
        ParallelRanges(NumPixels, 1 << 16, [&](int64 Begin, int64 End) {
            // FLinearColor is read here as four consecutive floats, so Begin can be added as a
            // pixel count on both sides.
            ConvertFLinearColorsToFColorSRGB(reinterpret_cast<const FLinearColor*>(Floats) + Begin, Target + Begin,
                                             End - Begin);
        });
    }
    else
    {
        // The view wraps the caller's floats without copying them; the const_cast is there because
        // the view is built from a mutable pointer. Labelling them Linear RGBA32F tells CopyImage
        // what to convert from.
        const FImageView From(const_cast<float*>(Floats), Dest.SizeX, Dest.SizeY, Dest.NumSlices,
                              ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        FPixmill::CopyImage(From, FImageView(Dest));
    }
}
} // namespace Pixmill::Companion::Private
