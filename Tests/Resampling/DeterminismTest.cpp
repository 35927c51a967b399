// The same bits for every worker count, with threading off, and from the scalar and SIMD forms of
// the loops: sizes with many bands, odd widths for the vector tails, every filter, weighted alpha,
// a volume and a mip chain.
#include "MipChain.h"
#include "ResamplingSupport.h"

namespace
{
using namespace Pixmill::Companion;
using namespace ResamplingTest;

// One test case. The row reaches Run through GetParam and its Name becomes the test's suffix, so
// adding a row to GRows is all a new case needs.
struct FDeterminismRow
{
    const char* Name;
    FResampleFilter Filter;
    // Z is the slice count. TriangleVolume alone changes it (9 to 4), so it is the row that makes
    // the resampler filter in depth.
    int32 SrcX, SrcY, SrcZ, DstX, DstY, DstZ;
    EResampleAlpha Alpha;
    bool bSrgb;
};

// Name, filter, source size, destination size, alpha, 8-bit sRGB (else float) in and out.
const FDeterminismRow GRows[] = {
    {"KaiserHalvesSrgb", FResampleFilter::Kaiser(), 301, 203, 1, 150, 101, 1, EResampleAlpha::Straight, true},
    {"Lanczos3Float", FResampleFilter::Lanczos3(), 255, 130, 2, 97, 77, 2, EResampleAlpha::Straight, false},
    {"MitchellGrowsWeighted", FResampleFilter::Mitchell(), 37, 29, 1, 101, 83, 1, EResampleAlpha::Weighted, true},
    {"BoxLargeShrink", FResampleFilter::Box(), 517, 300, 1, 5, 3, 1, EResampleAlpha::Weighted, true},
    {"TriangleVolume", FResampleFilter::Triangle(), 33, 40, 9, 16, 20, 4, EResampleAlpha::Weighted, false},
};

class DeterminismTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FDeterminismRow>
{
protected:
    // Takes no settings: the caller sets threading, worker count and SIMD form globally first. The
    // source is rebuilt with the same arguments on each call, so two results can differ only
    // through those settings.
    FImage Run() const
    {
        const FDeterminismRow& Row = GetParam();
        const FImage Source = Row.bSrgb ? MakeRandomSrgbImage(Row.SrcX, Row.SrcY, Row.SrcZ, 3)
                                        : MakeRandomFloatImage(Row.SrcX, Row.SrcY, Row.SrcZ, 3, -0.5f, 2.0f);
        FResampleOptions Options;
        Options.Filter = Row.Filter;
        Options.Alpha = Row.Alpha;
        // A different edge mode on each axis, so every row reads past its borders in both ways.
        Options.EdgeX = EResampleEdge::Wrap;
        Options.EdgeY = EResampleEdge::Mirror;
        FImage Dest;
        // EXPECT rather than ASSERT, as GoogleTest's ASSERT macros need a function returning void.
        // After an error Dest is still returned, and the caller's size check comes before its
        // bytes are compared.
        EXPECT_EQ(Resample(Source, Dest, Row.DstX, Row.DstY, Row.DstZ, Source.Format, Source.GammaSpace, Options),
                  EResampleError::None);
        return Dest;
    }
};

TEST_P(DeterminismTest, SameBitsForEveryWorkerCountAndForm)
{
    Orv::Testing::SetThreadingEnabled(false);
    // The lambda bounds the life of ScalarOnly: it is destroyed once the reference exists, before
    // the loop below caps the form again.
    const FImage Expected = [&] {
        const PixmillTest::FScopedSimdForm ScalarOnly(Orv::Core::ESimdForm::Scalar);
        return Run();
    }();
    Orv::Testing::SetThreadingEnabled(true);
    const size_t NumBytes = size_t(Expected.RawData.Num());
    const int64 BytesPerPixel = ERawImageFormat::GetBytesPerPixel(Expected.Format);
    for (const Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Capped(Form);
        // 14 is more workers than BoxLargeShrink has output rows (3), so uneven and empty shares
        // of work are covered too.
        for (const int32 Workers : {0, 1, 3, 14})
        {
            Orv::Testing::SetWorkerCountOverride(Workers);
            const FImage Actual = Run();
            // Must stop the test on a mismatch, since the comparison reads NumBytes from both
            // buffers.
            ASSERT_EQ(size_t(Actual.RawData.Num()), NumBytes);
            PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Actual.RawData.GetData(), NumBytes,
                                    size_t(BytesPerPixel))
                << "form " << int(Form) << ", " << Workers << " workers";
        }
    }
}

// GoogleTest wants these names unique and made of letters and digits, so a row's Name can't hold
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Rows, DeterminismTest, ::testing::ValuesIn(GRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class MipDeterminismTest : public PixmillTest::FHostTest
{
};

TEST_F(MipDeterminismTest, ChainSameBitsForEveryWorkerCountAndForm)
{
    // Two array slices, as the chain is built with bVolume false. Halving with floor gives 133x70,
    // 66x35, 33x17, 16x8, 8x4, 4x2, 2x1, 1x1: eight levels, with odd sides on several of them.
    const FImage Source = MakeRandomSrgbImage(133, 70, 2, 5);
    FMipChainOptions Options;
    Options.Resample.Alpha = EResampleAlpha::Weighted;
    // Coverage is a fraction over a whole level, so this adds a step whose result must not depend
    // on how the pixels are shared among workers.
    Options.bPreserveAlphaCoverage = true;
    const auto Run = [&] {
        std::vector<FImage> Mips;
        EXPECT_EQ(GenerateMipChain(Source, false, ERawImageFormat::BGRA8, EGammaSpace::sRGB, Options, Mips),
                  EResampleError::None);
        return Mips;
    };
    Orv::Testing::SetThreadingEnabled(false);
    const std::vector<FImage> Expected = [&] {
        const PixmillTest::FScopedSimdForm ScalarOnly(Orv::Core::ESimdForm::Scalar);
        return Run();
    }();
    Orv::Testing::SetThreadingEnabled(true);
    for (const Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Capped(Form);
        Orv::Testing::SetWorkerCountOverride(7);
        const std::vector<FImage> Actual = Run();
        // The loop indexes Actual by Expected's levels, so a shorter chain has to end the test
        // here.
        ASSERT_EQ(Actual.size(), Expected.size());
        for (size_t Level = 0; Level < Expected.size(); ++Level)
        {
            ASSERT_EQ(Actual[Level].RawData.Num(), Expected[Level].RawData.Num());
            PIXMILL_EXPECT_BYTES_EQ(Expected[Level].RawData.GetData(), Actual[Level].RawData.GetData(),
                                    size_t(Expected[Level].RawData.Num()), 4)
                << "level " << Level << ", form " << int(Form);
        }
    }
}
} // namespace

namespace
{
// At its own size a box reads each pixel alone with weight 1, so the result is the decode itself:
// every code in every channel, an odd width for the vector tail, each form against the library's
// own conversion to RGBA32F.
TEST_F(MipDeterminismTest, DecodeIsTheLibrarysConversion)
{
    // X from 0 to 255 gives all codes; the 257th pixel is left over after any vector width of 2,
    // 4, 8 or 16.
    constexpr int32 Width = 257;
    FImage Source(Width, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int32 X = 0; X < Width; ++X)
    {
        uint8* Pixel = &Source.RawData[int64(X) * 4];
        // 7 is odd, so X * 7 modulo 256 still visits every code once, in another order: X = 37
        // gives 259, stored as 3. Each channel has its own order, so swapped channels would show.
        Pixel[0] = uint8(X * 7);
        Pixel[1] = uint8(255 - X);
        Pixel[2] = uint8(X);
        Pixel[3] = uint8(X ^ 0x5A);
    }
    FImage Expected;
    // Converted once, outside the loop, so that all forms are held to the same bytes.
    Source.CopyTo(Expected, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FResampleOptions Options;
    Options.Filter = FResampleFilter::Box();
    for (const Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Capped(Form);
        FImage Decoded;
        ASSERT_EQ(Resample(Source, Decoded, Width, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear, Options),
                  EResampleError::None);
        PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Decoded.RawData.GetData(), size_t(Width) * 16, 16)
            << "form " << int(Form);
    }
}
} // namespace
