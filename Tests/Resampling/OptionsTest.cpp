// How alpha takes part, the names of filters and edges, refused inputs and the memory budget.
#include "MipChain.h"
#include "ResamplingSupport.h"

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

// Runs Resample, GenerateMipChain and the two name parsers on small inputs whose right answers are
// worked out by hand or come from a second run. Pixel results are compared as bit patterns, so a
// difference in the last place fails. Refusals are checked by error code, and several also by the
// output ending up without pixels. The memory test reads the recorded allocations as well, so it
// calls ResetRecords right before each Resample call it measures.
class ResampleOptionsTest : public PixmillTest::FHostTest
{
};

// Opaque red beside transparent green, halved with a box: straight filtering mixes the colours;
// weighting by alpha keeps the red, and alpha is 1/2 either way.
TEST_F(ResampleOptionsTest, WeightedAlphaLendsNoColourFromTransparentPixels)
{
    FImage Pair(2, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    Pair.AsRGBA32F()[0] = FLinearColor(1.0f, 0.0f, 0.0f, 1.0f);
    Pair.AsRGBA32F()[1] = FLinearColor(0.0f, 1.0f, 0.0f, 0.0f);
    FResampleOptions Options;
    Options.Filter = FResampleFilter::Box();
    FImage Straight;
    ASSERT_EQ(Resample(Pair, Straight, 1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::None);
    // The first run used the default alpha mode. Nothing else changes between the two runs, so a
    // different result comes from the alpha mode.
    Options.Alpha = EResampleAlpha::Weighted;
    FImage Weighted;
    ASSERT_EQ(Resample(Pair, Weighted, 1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::None);
    const FLinearColor S = Straight.AsRGBA32F()[0];
    const FLinearColor W = Weighted.AsRGBA32F()[0];
    // Each box weight is 1/2, so red is (1 + 0) / 2 and green is (0 + 1) / 2: the transparent
    // green counts as much as the opaque red.
    EXPECT_EQ((std::vector<uint32>{FloatBits(S.R), FloatBits(S.G), FloatBits(S.B), FloatBits(S.A)}),
              (std::vector<uint32>{FloatBits(0.5f), FloatBits(0.5f), FloatBits(0.0f), FloatBits(0.5f)}));
    // Here colour is weighted by alpha and divided by the summed alpha: red is (0.5 * 1 * 1) / 0.5
    // = 1 and green is (0.5 * 1 * 0) / 0.5 = 0. These values are exact in binary, so their bits
    // can be compared.
    EXPECT_EQ((std::vector<uint32>{FloatBits(W.R), FloatBits(W.G), FloatBits(W.B), FloatBits(W.A)}),
              (std::vector<uint32>{FloatBits(1.0f), FloatBits(0.0f), FloatBits(0.0f), FloatBits(0.5f)}));
}

// With a filter of its own, alpha comes out as that filter makes it and colour as the colour
// filter makes it: each equals the run with that filter alone.
TEST_F(ResampleOptionsTest, SeparateAlphaFilter)
{
    // Shrinking 21 to 8 and 17 to 6 gives the ratios 2.625 and 2.83, so the weights change from
    // one output pixel to the next.
    const FImage Source = MakeRandomFloatImage(21, 17, 1, 2, 0.0f, 1.0f);
    const auto Run = [&](const FResampleOptions& Options) {
        FImage Dest;
        // This has to be EXPECT: a fatal ASSERT returns void, and this lambda returns an image.
        EXPECT_EQ(Resample(Source, Dest, 8, 6, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
                  EResampleError::None);
        return Dest;
    };
    FResampleOptions Lanczos;
    Lanczos.Filter = FResampleFilter::Lanczos3();
    FResampleOptions Box;
    Box.Filter = FResampleFilter::Box();
    // Starting from a copy of the Lanczos options leaves the alpha fields as the sole difference
    // between the two runs.
    FResampleOptions Both = Lanczos;
    Both.bSeparateAlphaFilter = true;
    Both.AlphaFilter = FResampleFilter::Box();
    const FImage Colour = Run(Lanczos);
    const FImage Alpha = Run(Box);
    const FImage Mixed = Run(Both);
    for (int64 Pixel = 0; Pixel < Mixed.GetNumPixels(); ++Pixel)
    {
        const FLinearColor M = Mixed.AsRGBA32F()[Pixel];
        const FLinearColor C = Colour.AsRGBA32F()[Pixel];
        ASSERT_EQ(FloatBits(M.R), FloatBits(C.R)) << Pixel;
        ASSERT_EQ(FloatBits(M.B), FloatBits(C.B)) << Pixel;
        ASSERT_EQ(FloatBits(M.A), FloatBits(Alpha.AsRGBA32F()[Pixel].A)) << Pixel;
    }
}

// Formats the passes cannot read go through the library's conversion first and come out
// through it: an RGBA16 source to an RGBA16F result equals the float road converted at the end.
TEST_F(ResampleOptionsTest, OtherFormatsThroughTheLibrarysConversions)
{
    FImage Source(9, 7, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    std::mt19937 Random(6);
    for (uint8& Byte : Source.RawData)
    {
        Byte = uint8(Random());
    }
    FImage AsFloat;
    // The reference road does each step by hand: convert to linear float, resample in float, then
    // convert to the half-float format.
    Source.CopyTo(AsFloat, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const FResampleOptions Options;
    FImage Direct;
    ASSERT_EQ(Resample(Source, Direct, 4, 3, 1, ERawImageFormat::RGBA16F, EGammaSpace::Linear, Options),
              EResampleError::None);
    FImage ViaFloat;
    ASSERT_EQ(Resample(AsFloat, ViaFloat, 4, 3, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::None);
    FImage Expected;
    ViaFloat.CopyTo(Expected, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    // The sizes are compared first, because the byte comparison takes its length from Expected and
    // reads that much from both buffers.
    ASSERT_EQ(Direct.RawData.Num(), Expected.RawData.Num());
    PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Direct.RawData.GetData(), size_t(Expected.RawData.Num()), 8);
}

// Kind is read just for rows that parse, and B and C just for cubic ones. In the other rows these
// columns are filler.
struct FParseRow
{
    const char* Text;
    bool bParses;
    EResampleFilterKind Kind;
    double B, C;
};

// The rows fix three rules: letter case is ignored, Mitchell and Catmull-Rom are the cubic kind
// with set B and C, and "cubic:" needs two numbers, so both "cubic:1" and "cubic:1,x" fail.
TEST_F(ResampleOptionsTest, FilterAndEdgeNames)
{
    // Text, parses, kind, B, C.
    const FParseRow Rows[] = {
        {"box", true, EResampleFilterKind::Box, 0, 0},
        {"Mitchell", true, EResampleFilterKind::Cubic, 1.0 / 3.0, 1.0 / 3.0},
        {"CATMULL-ROM", true, EResampleFilterKind::Cubic, 0.0, 0.5},
        {"cubic:0.25,0.375", true, EResampleFilterKind::Cubic, 0.25, 0.375},
        {"kaiser", true, EResampleFilterKind::Kaiser, 0, 0},
        {"cubic:1", false, EResampleFilterKind::Box, 0, 0},
        {"cubic:1,x", false, EResampleFilterKind::Box, 0, 0},
        {"bilinear", false, EResampleFilterKind::Box, 0, 0},
        {"", false, EResampleFilterKind::Box, 0, 0},
    };
    for (const FParseRow& Row : Rows)
    {
        // A new filter for each row keeps the result of an earlier row from passing for this one.
        FResampleFilter Filter;
        ASSERT_EQ(ParseResampleFilter(Row.Text, Filter), Row.bParses) << Row.Text;
        if (Row.bParses)
        {
            EXPECT_EQ(Filter.Kind, Row.Kind) << Row.Text;
            if (Row.Kind == EResampleFilterKind::Cubic)
            {
                EXPECT_EQ(Filter.B, Row.B) << Row.Text;
                EXPECT_EQ(Filter.C, Row.C) << Row.Text;
            }
        }
    }
    // Starting at Clamp means that Mirror below can come from nowhere but the parser.
    EResampleEdge Edge = EResampleEdge::Clamp;
    EXPECT_TRUE(ParseResampleEdge("Mirror", Edge));
    EXPECT_EQ(Edge, EResampleEdge::Mirror);
    EXPECT_FALSE(ParseResampleEdge("repeat", Edge));
}

TEST_F(ResampleOptionsTest, RefusedInputsLeaveTheDestinationEmpty)
{
    const FImage Source = MakeRandomFloatImage(4, 4, 1, 1, 0.0f, 1.0f);
    // The destination starts with 9 bytes of pixels, so finding it empty after the refusal shows
    // that the call cleared it.
    FImage Dest(3, 3, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    const FResampleOptions Options;
    EXPECT_EQ(Resample(Source, Dest, 0, 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::InvalidDestination);
    EXPECT_EQ(Dest.RawData.Num(), 0);
    // The size is valid this time; the pairing of this 16-bit format with sRGB is what gets
    // refused.
    EXPECT_EQ(Resample(Source, Dest, 2, 2, 1, ERawImageFormat::RGBA16, EGammaSpace::sRGB, Options),
              EResampleError::InvalidDestination);
    const FImageView Empty(nullptr, 0, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(Resample(Empty, Dest, 2, 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::InvalidSource);
    // Unlike the view above, this one has a proper size and lacks just the pixel pointer.
    const FImageView NoPixels(nullptr, 4, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(Resample(NoPixels, Dest, 2, 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::InvalidSource);
    // Two images are put in beforehand, so an empty vector afterwards proves that the failed call
    // removed them.
    std::vector<FImage> Mips(2);
    EXPECT_EQ(GenerateMipChain(Empty, false, ERawImageFormat::RGBA32F, EGammaSpace::Linear, FMipChainOptions(), Mips),
              EResampleError::InvalidSource);
    EXPECT_TRUE(Mips.empty());
    ExpectNoChecks();
}

// A request beyond the budget is refused from its description, before anything large is
// allocated; the estimate of a call that runs covers what it allocates.
TEST_F(ResampleOptionsTest, MemoryBudgetRefusesBeforeAllocating)
{
    static uint8 OnePixel[16];
    const FImageView Huge(OnePixel, 1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FResampleOptions Options;
    Options.MemoryBudget = uint64(1) << 30;
    FImage Dest;
    ResetRecords();
    // The result would need 20000 * 20000 * 16 = 6.4 billion bytes, about six times the budget of
    // 2^30.
    EXPECT_EQ(Resample(Huge, Dest, 20000, 20000, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
              EResampleError::OverMemoryBudget);
    EXPECT_EQ(Dest.RawData.Num(), 0);
    for (const Orv::Testing::FMallocRecord& Malloc : Recorder().GetMallocs())
    {
        // Small allocations are allowed on the way to the refusal; one of 1 MiB or more is not.
        EXPECT_LT(Malloc.Size, uint64(1) << 20);
    }

    const FImage Source = MakeRandomSrgbImage(300, 200, 1, 1);
    // The source is made before the reset, so its own 300 * 200 * 4 = 240000 bytes stay out of the
    // measurement.
    ResetRecords();
    ASSERT_EQ(Resample(Source, Dest, 150, 100, 1, ERawImageFormat::RGBA16F, EGammaSpace::Linear, Options),
              EResampleError::None);
    uint64 Largest = 0;
    for (const Orv::Testing::FMallocRecord& Malloc : Recorder().GetMallocs())
    {
        Largest = std::max(Largest, Malloc.Size);
    }
    EXPECT_LE(Largest, EstimateResampleMemory(Source, 150, 100, 1, ERawImageFormat::RGBA16F, Options));

    FMipChainOptions MipOptions;
    // The estimate is taken while the budget is still at its default. One byte less is then the
    // largest budget that must be refused.
    MipOptions.Resample.MemoryBudget = EstimateMipChainMemory(Source, false, ERawImageFormat::BGRA8, MipOptions) - 1;
    std::vector<FImage> Mips;
    EXPECT_EQ(GenerateMipChain(Source, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, MipOptions, Mips),
              EResampleError::OverMemoryBudget);
    EXPECT_TRUE(Mips.empty());
}
} // namespace
