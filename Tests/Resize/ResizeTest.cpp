// Bilinear resize: the sampling positions and weights to the bit, the conversions on both sides,
// and the sources and destinations without pixels.
#include "HostFixture.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// Compares the bilinear resize with ReferenceResize, a plain scalar version that defines the
// expected positions, weights and order of summing. The bit-exact test and the NaN test repeat
// each resize for the SIMD forms that SupportedSimdForms returns, choosing one at a time through a
// scoped object. The other tests cover what surrounds the sampling: missing pixels, formats that
// are not decoded, conversions, warnings, slices and resizing in place. Random images use fixed
// seeds, so a failure can be repeated. Logs and checks gather in the fixture, so a test that
// provokes them in several steps calls ResetRecords in between.
class ResizeTest : public PixmillTest::FHostTest
{
};

// Pixels must hold exactly SizeX * SizeY entries, row by row. The copy takes its length from the
// vector, so a longer one would run past the image and a shorter one would leave the rest unset by
// this function.
FImage MakeFloatImage(int32 SizeX, int32 SizeY, const std::vector<FLinearColor>& Pixels)
{
    FImage Image(SizeX, SizeY, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::memcpy(Image.RawData.GetData(), Pixels.data(), Pixels.size() * sizeof(FLinearColor));
    return Image;
}

FImage MakeRandomFloatImage(int32 SizeX, int32 SizeY, int32 NumSlices, uint32 Seed)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::mt19937 Random(Seed);
    // The range goes below 0 and above 1, so a clamp anywhere in the float path would show up as a
    // difference.
    std::uniform_real_distribution<float> Value(-2.0f, 2.0f);
    for (FLinearColor& Pixel : Image.AsRGBA32F())
    {
        // C++ does not fix the order in which these arguments are evaluated, so compilers may hand
        // the draws to the channels differently. That does no harm, as the expected results are
        // computed from this same image.
        Pixel = FLinearColor(Value(Random), Value(Random), Value(Random), Value(Random));
    }
    return Image;
}

// Collects the red channel row by row, which lets a test state a small expected result as a short
// list. The image must be RGBA32F.
std::vector<float> Reds(const FImage& Image)
{
    std::vector<float> Result;
    for (const FLinearColor& Pixel : Image.AsRGBA32F())
    {
        Result.push_back(Pixel.R);
    }
    return Result;
}

// The resampler as defined, written out with floor and explicit neighbours.
std::vector<FLinearColor> ReferenceResize(const FImage& Src, int32 DestSizeX, int32 DestSizeY)
{
    const FLinearColor* Pixels = Src.AsRGBA32F().GetData();
    // The reference stays in float throughout. Computing the scales or positions in double would
    // round differently and break the comparison to the bit.
    const float ScaleX = float(Src.SizeX) / float(DestSizeX);
    const float ScaleY = float(Src.SizeY) / float(DestSizeY);
    std::vector<FLinearColor> Result;
    for (int32 Y = 0; Y < DestSizeY; ++Y)
    {
        for (int32 X = 0; X < DestSizeX; ++X)
        {
            const float Sy = float(Y) * ScaleY;
            const int32 Y0 = int32(std::floor(Sy));
            const float Fy = Sy - std::floor(Sy);
            // The neighbour below is held at the last row, so the bottom edge blends with itself
            // instead of reading past the image.
            const int32 Y1 = std::min(Y0 + 1, Src.SizeY - 1);
            // There is no half-pixel shift: output 0 sits exactly on source 0. Going from 2 pixels
            // to 4, the positions are 0, 0.5, 1 and 1.5.
            const float Sx = float(X) * ScaleX;
            const int32 X0 = int32(std::floor(Sx));
            const float Fx = Sx - std::floor(Sx);
            const int32 X1 = std::min(X0 + 1, Src.SizeX - 1);
            // The weights follow the order of the pointers below: upper left, lower left, upper
            // right, lower right. Both lists must be changed together.
            const float W[4] = {(1 - Fy) * (1 - Fx), Fy * (1 - Fx), (1 - Fy) * Fx, Fy * Fx};
            const FLinearColor* P[4] = {&Pixels[Y0 * Src.SizeX + X0], &Pixels[Y1 * Src.SizeX + X0],
                                        &Pixels[Y0 * Src.SizeX + X1], &Pixels[Y1 * Src.SizeX + X1]};
            float Out[4];
            for (int Channel = 0; Channel < 4; ++Channel)
            {
                // Reads the four channels as consecutive floats starting at R.
                auto C = [&](int Tap) { return (&P[Tap]->R)[Channel]; };
                // The brackets fix the order of the additions. Float addition is not associative,
                // so another order could change the last bit. Terms with weight 0 are added too,
                // which decides how NaN and infinity spread.
                Out[Channel] = ((C(0) * W[0] + C(1) * W[1]) + C(2) * W[2]) + C(3) * W[3];
            }
            Result.push_back(FLinearColor(Out[0], Out[1], Out[2], Out[3]));
        }
    }
    return Result;
}

TEST_F(ResizeTest, SamplesWithoutHalfPixelOffset)
{
    FImage Dest;
    FPixmill::ResizeTo(MakeFloatImage(2, 1, {{0, 0, 0, 1}, {1, 0, 0, 1}}), Dest, 4, 1, ERawImageFormat::RGBA32F,
                       EGammaSpace::Linear);
    // The last output sits at source position 1.5. Its right neighbour is held at pixel 1, so both
    // taps read 1 and the result is 1 instead of a blend with something outside.
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}), Reds(Dest));

    // Shrinking skips source pixels 1 and 3: there is no prefilter.
    const FImage Four = MakeFloatImage(4, 1, {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}});
    // The scale is 2, so the outputs sit exactly on source pixels 0 and 2, with fraction 0.
    Four.ResizeTo(Dest, 2, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ((std::vector<float>{0.0f, 2.0f}), Reds(Dest));
    EXPECT_EQ(1, Dest.NumSlices);
    ExpectNoChecks();
}

TEST_F(ResizeTest, MatchesTheDefinitionToTheBit)
{
    const struct
    {
        // The rows include equal sizes, single rows and columns, a single pixel, growing,
        // shrinking, and one axis growing while the other shrinks.
        int32 SrcX, SrcY, DestX, DestY;
    } Rows[] = {
        // source size, destination size
        {37, 23, 50, 61},
        {64, 64, 13, 7},
        {5, 3, 5, 3},
        {1, 9, 4, 4},
        {9, 1, 3, 17},
        {1, 1, 3, 2},
        {7, 5, 1, 1},
        {1000, 3, 333, 7},
        // Several bands of columns and an odd last pixel per row; a destination large enough
        // (34 MB) to be written past the caches.
        {3000, 20, 2051, 7},
        {64, 64, 2048, 1040},
    };
    for (const auto& Row : Rows)
    {
        // The seed is derived from the sizes, so it is the same on each run and a failing row can
        // be reproduced alone.
        const FImage Src = MakeRandomFloatImage(Row.SrcX, Row.SrcY, 1, uint32(Row.SrcX * 31 + Row.DestY));
        // The reference does not depend on the SIMD form, so it is computed once per row and
        // shared by the forms.
        const std::vector<FLinearColor> Expected = ReferenceResize(Src, Row.DestX, Row.DestY);
        for (Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
        {
            // The chosen form applies while this object lives, so it has to be declared before the
            // resize and stay in scope across it.
            const PixmillTest::FScopedSimdForm Scope(Form);
            FImage Dest;
            FPixmill::ResizeTo(Src, Dest, Row.DestX, Row.DestY, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            // The dimensions are asserted first, because the byte comparison takes its length from
            // the expected result.
            ASSERT_EQ(Row.DestX, Dest.SizeX);
            ASSERT_EQ(Row.DestY, Dest.SizeY);
            PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Dest.RawData.GetData(), Expected.size() * sizeof(FLinearColor),
                                    sizeof(FLinearColor))
                << Row.SrcX << "x" << Row.SrcY << " -> " << Row.DestX << "x" << Row.DestY << ", form "
                << Orv::Core::GetSimdFormName(Form);
        }
    }
    ExpectNoChecks();
}

// Where two NaNs with different payloads meet in one sum, the payload that survives depends on the
// order of the operands, and compilers may swap the operands of an addition, scalar or vector (Clang
// does): which payload survives is not ours to promise. Every form has its NaNs where the reference
// has them, and every other bit of the reference.
namespace
{
void ExpectSameBitsOrBothNaN(const std::vector<FLinearColor>& Expected, const FImage& Dest, const char* FormName)
{
    // A failing ASSERT leaves just this helper, not the calling test, so the remaining forms are
    // still tried. The size check also has to come before the loop, which reads as many floats as
    // Expected holds.
    ASSERT_EQ(size_t(Dest.RawData.Num()), Expected.size() * sizeof(FLinearColor)) << FormName;
    const float* Reference = &Expected[0].R;
    const float* Actual = reinterpret_cast<const float*>(Dest.RawData.GetData());
    int32 NumDifferent = 0;
    // Stops after four differences, so a form that is wrong everywhere does not flood the output.
    for (size_t Index = 0; Index < Expected.size() * 4 && NumDifferent < 4; ++Index)
    {
        // Bits are compared instead of values, so 0 and -0 count as different. NaN positions are
        // the exception: there any NaN will do.
        const bool bSame = std::isnan(Reference[Index])
                               ? std::isnan(Actual[Index])
                               : std::bit_cast<uint32>(Reference[Index]) == std::bit_cast<uint32>(Actual[Index]);
        if (!bSame)
        {
            ++NumDifferent;
            ADD_FAILURE() << FormName << ": float " << Index << " expected " << std::hex
                          << std::bit_cast<uint32>(Reference[Index]) << ", actual "
                          << std::bit_cast<uint32>(Actual[Index]);
        }
    }
}
} // namespace

TEST_F(ResizeTest, EveryFormPutsNaNsWhereTheReferenceDoes)
{
    FImage Src = MakeRandomFloatImage(9, 7, 1, 5);
    TArrayView64<FLinearColor> Pixels = Src.AsRGBA32F();
    // Red NaNs go to the even pixels. In a row of 9, pixel i and its diagonal neighbour i + 10 are
    // both even or both odd, so a sum over 2 by 2 pixels can meet two NaNs with different
    // payloads.
    for (int64 Index = 0; Index < Pixels.Num(); Index += 2)
    {
        Pixels[Index].R = FloatFromBits(0x7FC00000u | static_cast<uint32>(Index));
        // Green goes to the following pixel. The comparison adds 1 while that pixel exists and 0
        // otherwise: of the 63 pixels, index 62 has no successor and takes the green NaN itself.
        // These NaNs have the sign bit set, unlike the red ones.
        Pixels[Index + (Index + 1 < Pixels.Num())].G = FloatFromBits(0xFFC00000u | static_cast<uint32>(Index * 3));
    }
    const std::vector<FLinearColor> Expected = ReferenceResize(Src, 23, 17);
    for (Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
    {
        const PixmillTest::FScopedSimdForm Scope(Form);
        FImage Dest;
        FPixmill::ResizeTo(Src, Dest, 23, 17, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        ExpectSameBitsOrBothNaN(Expected, Dest, Orv::Core::GetSimdFormName(Form));
    }
}

TEST_F(ResizeTest, SameSizeReproducesFinitePixelsAndSpreadsNaN)
{
    FImage Src = MakeRandomFloatImage(6, 4, 1, 3);
    FImage Dest;
    // At equal size the scale is 1 and the fractions are 0, so the weights are 1, 0, 0, 0 and each
    // finite pixel comes back unchanged.
    FPixmill::ResizeTo(Src, Dest, 6, 4, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    PIXMILL_EXPECT_BYTES_EQ(Src.RawData.GetData(), Dest.RawData.GetData(), size_t(Src.RawData.Num()), 16);

    // Every term is summed, so a NaN or infinity with weight 0 still poisons its neighbours:
    // pixel (2, 1) is the right neighbour of (1, 1) and the lower one of (2, 0).
    Src.AsRGBA32F()[1 * 6 + 2].R = FloatFromBits(0x7FC00000);
    Src.AsRGBA32F()[1 * 6 + 2].G = INFINITY;
    FPixmill::ResizeTo(Src, Dest, 6, 4, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (int32 Index = 0; Index < 24; ++Index)
    {
        // The changed pixel is read by itself, by its left and upper neighbours, and by the one
        // diagonally up and to the left. These are indices 8, 7, 2 and 1.
        const bool bNeighbour = Index == 1 * 6 + 2 || Index == 1 * 6 + 1 || Index == 0 * 6 + 2 || Index == 0 * 6 + 1;
        EXPECT_EQ(bNeighbour, std::isnan(Dest.AsRGBA32F()[Index].R)) << Index;
        // Infinity times weight 0 is NaN, so the three neighbours turn into NaN. The pixel itself
        // has weight 1 and finite neighbours, so it stays infinite.
        EXPECT_EQ(bNeighbour && Index != 1 * 6 + 2, std::isnan(Dest.AsRGBA32F()[Index].G)) << Index;
    }
}

TEST_F(ResizeTest, EmptyDestinationReadsNoSource)
{
    // The source pointer is null: any read would fault.
    const FImageView Src(nullptr, 8, 8, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (const auto& Size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}})
    {
        FImage Dest;
        FPixmill::ResizeTo(Src, Dest, Size.first, Size.second, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        EXPECT_EQ(0, Dest.RawData.Num());
        // The destination keeps the requested dimensions even though it holds no pixels.
        EXPECT_EQ(Size.first, Dest.SizeX);
        EXPECT_EQ(Size.second, Dest.SizeY);
    }
    ExpectNoChecks();
}

TEST_F(ResizeTest, SourceWithoutPixelsGivesZeros)
{
    const FImageView Sources[] = {
        {nullptr, 0, 0, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
        {nullptr, 0, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
        {nullptr, 4, 0, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
        {nullptr, -3, 4, 1, ERawImageFormat::G8, EGammaSpace::Linear},
        {nullptr, 3, -4, -1, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
    };
    // Zero and negative sizes both count as having no pixels. In the last view the sizes multiply
    // to 3 * -4 * -1 = 12, so a test of the total count alone would take it for a real image.
    for (const FImageView& Src : Sources)
    {
        FImage Dest;
        FPixmill::ResizeTo(Src, Dest, 3, 2, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        ASSERT_EQ(3 * 2 * 16, Dest.RawData.Num());
        // Alpha is zero too: the result is transparent black, not opaque black.
        for (uint8 Byte : Dest.RawData)
        {
            ASSERT_EQ(0, Byte) << Src.SizeX << "x" << Src.SizeY;
        }
    }
}

TEST_F(ResizeTest, SourcesTheConversionDoesNotDecodeGiveZeros)
{
    // The buffer has room for 16 bytes per pixel, the size of an RGBA32F pixel. The filler is not
    // zero, so source bytes copied through would not look like the expected zeros.
    std::vector<uint8> Pixels(64 * 64 * 16, 0x5A);
    for (const auto& [Format, Gamma] :
         {std::pair{9, 0}, std::pair{int(ERawImageFormat::G8), 3}, std::pair{int(ERawImageFormat::BGRA8), 77}})
    {
        // The casts let the test pass format and gamma numbers that the conversion does not
        // decode.
        const FImageView Src(Pixels.data(), 64, 64, 1, static_cast<ERawImageFormat::Type>(Format),
                             static_cast<EGammaSpace>(Gamma));
        FImage Dest;
        FPixmill::ResizeTo(Src, Dest, 30, 20, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        for (uint8 Byte : Dest.RawData)
        {
            ASSERT_EQ(0, Byte) << Format;
        }
    }
}

TEST_F(ResizeTest, ConvertsSourceAndDestinationThroughLinearFloat)
{
    FImage Src(23, 17, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::mt19937 Random(5);
    for (uint8& Byte : Src.RawData)
    {
        Byte = static_cast<uint8>(Random());
    }
    // The expected image is built in three explicit steps: decode to linear float, resize there,
    // then encode. Resizing the sRGB codes directly would blend different values and would not
    // match.
    FImage LinearSrc, LinearDest, Expected, Dest;
    Src.CopyTo(LinearSrc, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    LinearSrc.ResizeTo(LinearDest, 40, 9, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    LinearDest.CopyTo(Expected, ERawImageFormat::BGRA8, EGammaSpace::sRGB);

    Src.ResizeTo(Dest, 40, 9, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    EXPECT_EQ(ERawImageFormat::BGRA8, Dest.Format);
    EXPECT_EQ(EGammaSpace::sRGB, Dest.GammaSpace);
    ASSERT_EQ(Expected.RawData.Num(), Dest.RawData.Num());
    PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Dest.RawData.GetData(), size_t(Dest.RawData.Num()), 4);
    ExpectNoChecks();
    // An ordinary 8-bit sRGB request must not log anything, in contrast to the pairings tried in
    // GammaWarnings.
    ExpectLogs({});
}

TEST_F(ResizeTest, GammaWarnings)
{
    const std::string SourceWarning =
        "LogPixmill|3|Resize from source Format RGBA32F was called but source GammaSpace is not Linear";
    const std::string DestWarning =
        "LogPixmill|3|Resize to DestFormat RGBA32F was called but DestGammaSpace is not Linear";
    const std::string Pow22Warning = "LogPixmill|3|Resize incorrectly used with Pow22 Dest Gamma";
    const std::string CopyPow22Warning =
        "LogPixmill|3|Pow22 should not be used as a Dest GammaSpace.  Pow22 Source should encode to sRGB Dest.";

    FImage Src = MakeRandomFloatImage(4, 4, 1, 8);
    FImage Dest;
    // This changes just the label; the pixel values stay as they are. It is set back to Linear
    // below so that the next call warns about the destination alone.
    Src.GammaSpace = EGammaSpace::sRGB;
    Src.ResizeTo(Dest, 2, 2, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    ExpectLogs({SourceWarning});
    // A mislabelled source gives a warning and nothing more, while the sRGB float destination
    // below also trips a check.
    ExpectChecks({});
    Src.GammaSpace = EGammaSpace::Linear;
    // Without this, the warning already recorded would be counted against the next call.
    ResetRecords();

    Src.ResizeTo(Dest, 2, 2, ERawImageFormat::RGBA32F, EGammaSpace::sRGB);
    ExpectLogs({DestWarning});
    ExpectChecks({"Image.IsImageInfoValid()"});
    EXPECT_EQ(EGammaSpace::sRGB, Dest.GammaSpace);
    ResetRecords();

    // A Pow22 request for 8-bit output warns twice and encodes sRGB.
    Src.ResizeTo(Dest, 2, 2, ERawImageFormat::BGRA8, EGammaSpace::Pow22);
    // The resize warns first and the conversion to 8 bits second, and the list expects them in
    // that order.
    ExpectLogs({Pow22Warning, CopyPow22Warning});
    EXPECT_EQ(EGammaSpace::sRGB, Dest.GammaSpace);
}

TEST_F(ResizeTest, OnlyTheFirstSliceIsResampled)
{
    const FImage Slices = MakeRandomFloatImage(5, 4, 2, 12);
    FImage Dest, FirstSliceDest;
    Slices.ResizeTo(Dest, 7, 3, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    // More than one slice trips a check, yet the call goes on and still delivers a result, which
    // is compared below.
    ExpectChecks({"SourceImage.NumSlices == 1"});
    // A view of slice 0 has a single slice and gives the reference for what the call above should
    // have resampled.
    FPixmill::ResizeTo(Slices.GetSlice(0), FirstSliceDest, 7, 3, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(1, Dest.NumSlices);
    PIXMILL_EXPECT_BYTES_EQ(FirstSliceDest.RawData.GetData(), Dest.RawData.GetData(), size_t(Dest.RawData.Num()), 16);
}

TEST_F(ResizeTest, ResizingAnImageIntoItself)
{
    // The source's storage outlives the re-initialisation of the destination that views it.
    FImage Image = MakeRandomFloatImage(9, 6, 1, 2);
    FImage Expected;
    // The expected result must be made first, because the next call replaces the pixels of Image.
    Image.ResizeTo(Expected, 20, 11, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    Image.ResizeTo(Image, 20, 11, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    ASSERT_EQ(Expected.RawData.Num(), Image.RawData.Num());
    PIXMILL_EXPECT_BYTES_EQ(Expected.RawData.GetData(), Image.RawData.GetData(), size_t(Image.RawData.Num()), 16);
    ExpectNoChecks();
}
} // namespace
