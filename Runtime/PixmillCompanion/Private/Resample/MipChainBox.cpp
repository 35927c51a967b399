// The halving pyramid. A job takes 2^Depth rows of the level it starts from and makes every level
// below it down to one row: a row of level d comes from two rows of level d - 1, so each level
// holds two rows at a time. Box weights on even sides never overlap between blocks, so the jobs
// are independent and the split cannot change a bit. Deep levels, whose bands would be too
// short, start again from the floats of the level a stage ends on.
#include "MipChainBox.h"

#include "ResampleKernels.h"

#include "LinearColor.h"
#include "ParallelFor.h"

#include <algorithm>
#include <cstring>

namespace Pixmill::Companion::Private
{
namespace
{
// Levels one job makes: a band of 32 rows of the level it starts from.
constexpr int32 MaxStageDepth = 5;


struct FHalvingStage
{
    const void* Source = nullptr; // level First: BGRA8 sRGB or RGBA32F floats
    bool bSrgb8Source = false;
    int32 SizeX = 0; // of level First
    int32 SizeY = 0;
    int32 NumSlices = 0;
    int32 First = 0;
    int32 Depth = 0;
    void* Level0Copy = nullptr;  // Mips[0]'s bytes, when this stage copies level 0
    float* LastFloats = nullptr; // floats of level First + Depth, when kept
    std::vector<FImage>* Mips = nullptr;
};

class FHalvingJob
{
public:
    FHalvingJob(const FHalvingStage& InStage, int32 InSlice)
        : Stage(InStage), Kernels(GetResampleKernels()), Slice(InSlice)
    {
        int64 Total = 0;
        for (int32 D = 1; D <= Stage.Depth; ++D)
        {
            Total += 2 * int64(Stage.SizeX >> D) * 4;
        }
        Scratch.Reset(Total);
        float* Next = Scratch.GetData();
        for (int32 D = 1; D <= Stage.Depth; ++D)
        {
            Rows[D] = Next;
            Next += 2 * int64(Stage.SizeX >> D) * 4;
        }
    }

    // Row Row of level First + D (within the slice), written to its mip; the floats stay in the
    // level's slot Row & 1 until the row after next of that level is made.
    const float* Make(int32 D, int64 Row)
    {
        const int64 Width = Stage.SizeX >> D;
        float* Out = Rows[D] + (Row & 1) * Width * 4;
        if (D == 1)
        {
            MakeFromSource(Row, Out);
        }
        else
        {
            const float* Top = Make(D - 1, Row * 2);
            const float* Bottom = Make(D - 1, Row * 2 + 1);
            Kernels.HalveRows(Top, Bottom, Width, Out);
        }
        Emit(D, Row, Out);
        return Out;
    }

private:
    void MakeFromSource(int64 Row, float* Out)
    {
        const int64 Width = Stage.SizeX;
        const int64 TopIndex = (int64(Slice) * Stage.SizeY + Row * 2) * Width;
        const int64 BytesPerPixel = Stage.bSrgb8Source ? 4 : 16;
        const uint8* Top = static_cast<const uint8*>(Stage.Source) + TopIndex * BytesPerPixel;
        const uint8* Bottom = Top + Width * BytesPerPixel;
        if (Stage.bSrgb8Source)
        {
            Kernels.HalveRowsSrgb8(reinterpret_cast<const FColor*>(Top), reinterpret_cast<const FColor*>(Bottom),
                                   Width / 2, Out);
        }
        else
        {
            Kernels.HalveRows(reinterpret_cast<const float*>(Top), reinterpret_cast<const float*>(Bottom), Width / 2,
                              Out);
        }
        if (Stage.Level0Copy != nullptr)
        {
            // Both rows are in cache now; copying them later would read level 0 again.
            std::memcpy(static_cast<uint8*>(Stage.Level0Copy) + TopIndex * BytesPerPixel, Top,
                        static_cast<size_t>(2 * Width * BytesPerPixel));
        }
    }

    void Emit(int32 D, int64 Row, const float* Floats)
    {
        const int64 Width = Stage.SizeX >> D;
        const int64 First = (int64(Slice) * (Stage.SizeY >> D) + Row) * Width;
        FImage& Mip = (*Stage.Mips)[static_cast<size_t>(Stage.First + D)];
        if (Mip.Format == ERawImageFormat::RGBA32F)
        {
            std::memcpy(reinterpret_cast<float*>(Mip.RawData.GetData()) + First * 4, Floats,
                        static_cast<size_t>(Width) * 16);
        }
        else
        {
            ConvertFLinearColorsToFColorSRGB(reinterpret_cast<const FLinearColor*>(Floats),
                                             reinterpret_cast<FColor*>(Mip.RawData.GetData()) + First, Width);
        }
        if (D == Stage.Depth && Stage.LastFloats != nullptr)
        {
            std::memcpy(Stage.LastFloats + First * 4, Floats, static_cast<size_t>(Width) * 16);
        }
    }

    const FHalvingStage& Stage;
    const FResampleKernels& Kernels;
    int32 Slice;
    FFloatBuffer Scratch;
    float* Rows[MaxStageDepth + 1] = {};
};

void RunStage(const FHalvingStage& Stage)
{
    // One row of level First + Depth per band of the level First.
    const int32 NumBands = Stage.SizeY >> Stage.Depth;
    constexpr int32 BandsPerJob = 1;
    ParallelFor(
        u"Companion.MipChain.Halve", NumBands * Stage.NumSlices, BandsPerJob,
        [&](int32 Job) {
            FHalvingJob Halving(Stage, Job / NumBands);
            Halving.Make(Stage.Depth, Job % NumBands);
        },
        EParallelForFlags::Unbalanced);
}
} // namespace

int32 LastHalvingLevel(const FImageInfo& Level0, int32 NumLevels)
{
    int32 Level = 0;
    while (Level + 1 < NumLevels && ((Level0.SizeX >> Level) & 1) == 0 && ((Level0.SizeY >> Level) & 1) == 0 &&
           (Level0.SizeX >> Level) > 0 && (Level0.SizeY >> Level) > 0)
    {
        ++Level;
    }
    return Level;
}

void MakeHalvedLevels(const FImageView& Level0, int32 LastLevel, ERawImageFormat::Type OutFormat,
                      EGammaSpace OutGammaSpace, bool bCopyLevel0, std::vector<FImage>& Mips, FFloatBuffer* LastFloats)
{
    for (int32 Level = 1; Level <= LastLevel; ++Level)
    {
        Mips[static_cast<size_t>(Level)].Init(Level0.SizeX >> Level, Level0.SizeY >> Level, Level0.NumSlices, OutFormat,
                                              OutGammaSpace);
    }
    FFloatBuffer StageFloats[2];
    FHalvingStage Stage;
    Stage.Source = Level0.RawData;
    Stage.bSrgb8Source = Level0.Format == ERawImageFormat::BGRA8;
    Stage.NumSlices = Level0.NumSlices;
    Stage.Mips = &Mips;
    Stage.Level0Copy = bCopyLevel0 ? Mips[0].RawData.GetData() : nullptr;
    for (int32 First = 0; First < LastLevel; First += Stage.Depth)
    {
        Stage.First = First;
        Stage.SizeX = Level0.SizeX >> First;
        Stage.SizeY = Level0.SizeY >> First;
        Stage.Depth = std::min(LastLevel - First, MaxStageDepth);
        const int32 End = First + Stage.Depth;
        FFloatBuffer* Kept = End == LastLevel ? LastFloats : &StageFloats[(First / MaxStageDepth) & 1];
        Stage.LastFloats = nullptr;
        if (Kept != nullptr)
        {
            Kept->Reset(int64(Level0.SizeX >> End) * (Level0.SizeY >> End) * Level0.NumSlices * 4);
            Stage.LastFloats = Kept->GetData();
        }
        RunStage(Stage);
        Stage.Source = Stage.LastFloats;
        Stage.bSrgb8Source = false;
        Stage.Level0Copy = nullptr;
    }
}
} // namespace Pixmill::Companion::Private
