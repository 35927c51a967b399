// The image driver: sizes and refusals, edge blocks, and the same bytes for every SIMD form, thread count
// and way the image arrives (in the source format or converted by the driver).
#include "BlockDecode.h"
#include "BlockEncode.h"
#include "HostFixture.h"
#include "HostTesting.h"
#include "TestBlocks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

class BlockEncodeImage : public PixmillTest::FHostTest
{
};

// A photo-like image: smooth gradients, a few hard edges and noise, alpha varying with cut-outs.
FImage MakeImage(int32 Width, int32 Height, int32 NumSlices, unsigned Seed)
{
    FImage Image(Width, Height, NumSlices, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::mt19937 Random(Seed);
    FColor* Pixels = Image.AsBGRA8().GetData();
    for (int64 Index = 0; Index < Image.GetNumPixels(); ++Index)
    {
        // Slices follow one another, so the row wraps at Height: in a 37 x 22 image, index 814 is
        // row 22 % 22 = 0 of the second slice.
        const int64 X = Index % Width, Y = Index / Width % Height;
        const int Noise = static_cast<int>(Random() % 9) - 4;
        // Works in int64 before narrowing: 255 - Y * 4 + Noise turns negative on low rows of a
        // tall image and would wrap to a bright value as uint8.
        const auto Clamp = [](int64 V) { return static_cast<uint8>(std::clamp<int64>(V, 0, 255)); };
        // Green jumps by 60 past the middle column, which makes the hard edge. The first three
        // rows of each slice are fully transparent, and below them alpha sweeps through 0 to 255.
        Pixels[Index] = FColor(Clamp(X * 3 + Noise), Clamp((X + Y) * 2 + (X > Width / 2 ? 60 : 0)),
                               Clamp(255 - Y * 4 + Noise), Clamp(Y < 3 ? 0 : (X * 17 + Y * 5) % 256));
    }
    return Image;
}

constexpr EDXGIFormat GFormats[] = {
    EDXGIFormat::BC1_UNORM, EDXGIFormat::BC1_UNORM_SRGB, EDXGIFormat::BC2_UNORM, EDXGIFormat::BC3_UNORM_SRGB,
    EDXGIFormat::BC4_UNORM, EDXGIFormat::BC4_SNORM,      EDXGIFormat::BC5_UNORM, EDXGIFormat::BC5_SNORM,
    EDXGIFormat::BC6H_UF16, EDXGIFormat::BC6H_SF16,      EDXGIFormat::BC7_UNORM, EDXGIFormat::BC7_UNORM_SRGB};

std::vector<uint8> Encode(EDXGIFormat Format, const FImageView& Image, const FBlockEncodeOptions& Options)
{
    // Sized exactly, because the driver refuses a buffer that is too large as well as one that is
    // too small.
    std::vector<uint8> Out(static_cast<size_t>(GetBlockEncodedSize(Format, Image.SizeX, Image.SizeY, Image.NumSlices)));
    std::string Reason;
    // EXPECT rather than ASSERT, since googletest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(EncodeBlockImage(Format, Image, Options, Out.data(), static_cast<int64>(Out.size()), &Reason))
        << Reason;
    return Out;
}

TEST_F(BlockEncodeImage, BytesAreTheSameForEveryFormThreadCountAndSource)
{
    // Neither side is a multiple of 4, so each slice has 10 x 6 blocks, the last column holding
    // one real texel column and the last row two real rows.
    const FImage Image = MakeImage(37, 22, 2, 1);
    for (const EDXGIFormat Format : GFormats)
    {
        for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
        {
            FBlockEncodeOptions Options;
            Options.Level = static_cast<EBlockEncodeLevel>(Level);
            // The reference is encoded with threading off and the scalar form; every other run is
            // compared with it.
            Orv::Testing::SetThreadingEnabled(false);
            std::vector<uint8> Expected;
            {
                // The inner braces end the scalar cap before the other forms are tried.
                PixmillTest::FScopedSimdForm Scalar(Orv::Core::ESimdForm::Scalar);
                Expected = Encode(Format, Image, Options);
            }
            // Turned back on before the first assertion that can leave the test, so a failure does
            // not leave threading off.
            Orv::Testing::SetThreadingEnabled(true);
            for (const Orv::Core::ESimdForm Form : PixmillTest::SupportedSimdForms())
            {
                PixmillTest::FScopedSimdForm Scoped(Form);
                const std::vector<uint8> Actual = Encode(Format, Image, Options);
                ASSERT_EQ(Expected, Actual)
                    << static_cast<int>(Format) << " level " << Level << " " << Orv::Core::GetSimdFormName(Form);
            }
            // Handed over in the source format, the image is read in place: the same bytes.
            FBlockEncodeSource Source;
            ASSERT_TRUE(GetBlockEncodeSource(Format, Source));
            FImage Converted;
            Image.CopyTo(Converted, Source.Format, Source.GammaSpace);
            ASSERT_EQ(Expected, Encode(Format, Converted, Options));
        }
    }
}

TEST_F(BlockEncodeImage, EdgeBlocksHoldTheImageTexelsOnly)
{
    // A 5 x 3 image: its right column of blocks has one real column, its bottom row three real rows.
    FImage Image(5, 3, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FColor* Pixels = Image.AsBGRA8().GetData();
    for (int32 Index = 0; Index < 15; ++Index)
    {
        Pixels[Index] = FColor(static_cast<uint8>(Index * 16), 40, 200);
    }
    // Indices 4, 9 and 14 are column 4 of the three rows. Their green of 250 is far from the 40
    // elsewhere, so texels leaking in from the left block would show.
    Pixels[4] = Pixels[9] = Pixels[14] = FColor(10, 250, 10);
    const std::vector<uint8> Bytes = Encode(EDXGIFormat::BC1_UNORM, Image, FBlockEncodeOptions());
    // Two blocks across and one down, at 8 bytes each.
    ASSERT_EQ(Bytes.size(), 16u);
    FColor Decoded[16];
    // Skips the left block.
    DecodeBC1Block(Bytes.data() + 8, Decoded);
    // Only column 0 of rows 0 to 2 is real here; the other 13 texels lie outside the image and may
    // hold anything.
    for (int32 Y = 0; Y < 3; ++Y)
    {
        // One colour in the edge block's real texels, so they decode to its nearest colour: within 4.
        EXPECT_LE(std::abs(Decoded[4 * Y].G - 250), 4) << Y;
        EXPECT_LE(std::abs(Decoded[4 * Y].R - 10), 4) << Y;
    }
}

TEST_F(BlockEncodeImage, RefusesWhatItCannotEncode)
{
    const FImage Image = MakeImage(8, 8, 1, 2);
    std::vector<uint8> Out(64);
    std::string Reason;
    EXPECT_FALSE(EncodeBlockImage(EDXGIFormat::R8G8B8A8_UNORM, Image, {}, Out.data(), 64, &Reason));
    EXPECT_NE(Reason.find("not block-compressed"), std::string::npos) << Reason;
    // An 8 x 8 image is four BC1 blocks, 32 bytes, so 64 is refused although it would fit.
    EXPECT_FALSE(EncodeBlockImage(EDXGIFormat::BC1_UNORM, Image, {}, Out.data(), 64, &Reason));
    EXPECT_NE(Reason.find("needs 32 bytes but 64"), std::string::npos) << Reason;
    // From here on the format and the 32-byte size are right, and the options are reset between
    // calls, so each refusal comes from one bad field.
    FBlockEncodeOptions Options;
    Options.Weights.G = NAN;
    EXPECT_FALSE(EncodeBlockImage(EDXGIFormat::BC1_UNORM, Image, Options, Out.data(), 32, &Reason));
    Options = {};
    Options.Level = static_cast<EBlockEncodeLevel>(7);
    EXPECT_FALSE(EncodeBlockImage(EDXGIFormat::BC1_UNORM, Image, Options, Out.data(), 32, &Reason));
    Options = {};
    Options.BC1AlphaThreshold = 256;
    EXPECT_FALSE(EncodeBlockImage(EDXGIFormat::BC1_UNORM, Image, Options, Out.data(), 32, &Reason));
    // Partial blocks round up: 5 x 9 texels take 2 x 3 blocks of 16 bytes, in 2 slices.
    EXPECT_EQ(GetBlockEncodedSize(EDXGIFormat::BC3_UNORM, 5, 9, 2), 16 * 2 * 3 * 2);
    // 2^29 blocks each way, 8 bytes a block and about 2^31 slices come to some 2^92 bytes, which
    // int64 cannot hold, so -1 is returned instead of a wrapped size.
    EXPECT_EQ(GetBlockEncodedSize(EDXGIFormat::BC1_UNORM, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), -1);
}

TEST(BlockEncodeLevels, NamesRoundTrip)
{
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        EBlockEncodeLevel Parsed;
        ASSERT_TRUE(ParseBlockEncodeLevel(GetBlockEncodeLevelName(static_cast<EBlockEncodeLevel>(Level)), Parsed));
        EXPECT_EQ(static_cast<int32>(Parsed), Level);
    }
    EBlockEncodeLevel Parsed;
    // Capitals are accepted too.
    EXPECT_TRUE(ParseBlockEncodeLevel("BEST", Parsed));
    EXPECT_EQ(Parsed, EBlockEncodeLevel::Best);
    EXPECT_FALSE(ParseBlockEncodeLevel("good", Parsed));
}
} // namespace
