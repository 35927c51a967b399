// Alpha detection, making alpha opaque, and the half-float repair for BC6H.
#include "HostFixture.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// Exercises alpha detection, alpha filling and the BC6H half repair by building small images,
// changing chosen alpha bits and comparing FPixmill's answers with expectations worked out here
// from the bit patterns. FAlphaLayout tells the shared helpers where alpha lies, so one test body
// can serve four pixel formats. Tests that reuse an image put the opaque value back, or overwrite
// the same pixel, before the next case. Where a call is expected to report a check, the records
// are reset before a later call is judged.
class AlphaTest : public PixmillTest::FHostTest
{
};

// Where the alpha channel of each format lies, and an opaque value to fill it with.
struct FAlphaLayout
{
    ERawImageFormat::Type Format;
    size_t BytesPerPixel;
    size_t AlphaOffset;
    size_t AlphaBytes;
    // Raw bits, not a number to convert: for the float formats this is the encoding of 1.0. Just
    // the first AlphaBytes bytes of it reach the image.
    uint32 Opaque;
};

// Alpha comes last in each pixel, so the offset is three channels' worth of bytes: 3 x 1, 3 x 2 or
// 3 x 4. 0x3C00 is 1.0 as a half and 0x3F800000 is 1.0 as a float.
constexpr FAlphaLayout BGRA8Layout{ERawImageFormat::BGRA8, 4, 3, 1, 0xFF};
constexpr FAlphaLayout RGBA16Layout{ERawImageFormat::RGBA16, 8, 6, 2, 0xFFFF};
constexpr FAlphaLayout RGBA16FLayout{ERawImageFormat::RGBA16F, 8, 6, 2, 0x3C00};
constexpr FAlphaLayout RGBA32FLayout{ERawImageFormat::RGBA32F, 16, 12, 4, 0x3F800000};

// Copies the low bytes of Alpha, which relies on a little-endian host. For pixel 2 of RGBA16F the
// target is 2 * 8 + 6 = byte 22, and two bytes are written. Pixel is not checked against the
// image, so the caller must keep it in range.
void WriteAlpha(FImage& Image, const FAlphaLayout& Layout, int64 Pixel, uint32 Alpha)
{
    std::memcpy(Image.RawData.GetData() + static_cast<size_t>(Pixel) * Layout.BytesPerPixel + Layout.AlphaOffset,
                &Alpha, Layout.AlphaBytes);
}

// An image whose colour channels are random and whose every alpha is the layout's opaque value.
FImage MakeOpaqueImage(const FAlphaLayout& Layout, int32 NumPixels, uint32 Seed = 1)
{
    FImage Image(NumPixels, 1, 1, Layout.Format, EGammaSpace::Linear);
    std::mt19937 Random(Seed);
    for (uint8& Byte : Image.RawData)
    {
        // This fills alpha with random bytes too, so the opaque values must be written after this
        // loop.
        Byte = static_cast<uint8>(Random());
    }
    for (int64 Pixel = 0; Pixel < NumPixels; ++Pixel)
    {
        WriteAlpha(Image, Layout, Pixel, Layout.Opaque);
    }
    return Image;
}

// The threshold the detection is defined by, derived here from its decimal definition.
const float OpaqueThreshold = 254.5f / 255.0f;

// Exact binary16 value, written from the field definitions (NaN for exponent 31 with a payload).
float HalfValue(uint16 Half)
{
    // A half has one sign bit, five exponent bits and ten mantissa bits. The sign is kept apart so
    // that it can be applied to infinity and to zero as well.
    const int Sign = (Half & 0x8000) ? -1 : 1;
    const int Exponent = (Half >> 10) & 0x1F;
    const int Mantissa = Half & 0x3FF;
    if (Exponent == 31)
    {
        return Mantissa != 0 ? NAN : static_cast<float>(Sign) * INFINITY;
    }
    // Exponent 0 means a subnormal with no implied leading bit, worth Mantissa * 2^-24. Otherwise
    // the implied bit adds 1024: 0x3BFB has exponent 14 and mantissa 1019, giving 2043 * 2^-11,
    // about 0.99756. Each half fits a float exactly, so the narrowing that follows loses nothing.
    const double Magnitude = Exponent == 0 ? std::ldexp(Mantissa, -24) : std::ldexp(1024 + Mantissa, Exponent - 25);
    return static_cast<float>(Sign * Magnitude);
}

// A value equal to the threshold counts as not opaque. The largest half at or below it is 0x3BFB
// (about 0.99756); 0x3BFC, about 0.99805, is already above.
bool HalfAlphaIsBelowOpaque(uint16 Half)
{
    const float Value = HalfValue(Half);
    return !std::isnan(Value) && Value <= OpaqueThreshold;
}

TEST_F(AlphaTest, ThresholdIsTheQuantisationBoundary)
{
    // Pins the exact bits, because the float tests use this pattern as the last value that still
    // counts as alpha. Scaled by 255 the threshold is 254.5, midway between the 8-bit levels 254
    // and 255.
    EXPECT_EQ(0x3F7F7F7Fu, FloatBits(OpaqueThreshold));
}

// One non-opaque alpha among opaque pixels is found wherever it sits: first pixel, last pixel of
// a scan block, first pixel after it, last pixel of the image (in the tail after the blocks).
TEST_F(AlphaTest, FindsOneNonOpaquePixelAnywhere)
{
    const struct
    {
        FAlphaLayout Layout;
        // Raw alpha bits. The integer rows show that the float threshold does not apply to them:
        // 65534 / 65535 is about 0.99998, above the threshold, yet it must be reported as alpha.
        // 0xBC00 is -1.0 as a half.
        uint32 HasAlpha;
    } Rows[] = {
        // layout, an alpha value just short of opaque
        {BGRA8Layout, 254},      {BGRA8Layout, 0},        {RGBA16Layout, 65534},       {RGBA16Layout, 0xFF00},
        {RGBA16FLayout, 0x3BFB}, {RGBA16FLayout, 0xBC00}, {RGBA32FLayout, 0x3F7F7F7F}, {RGBA32FLayout, 0xBF000000},
    };
    // Two blocks of 512 pixels and a tail of 76, so the positions below fall on both sides of each
    // block edge and at the end of the tail.
    const int32 NumPixels = 1100;
    for (const auto& Row : Rows)
    {
        FImage Image = MakeOpaqueImage(Row.Layout, NumPixels);
        // Establishes that the untouched image reads as opaque, so a later true can come only from
        // the one changed pixel.
        EXPECT_FALSE(FPixmill::DetectAlphaChannel(Image)) << "format " << int(Row.Layout.Format);
        for (int64 Pixel : {0, 511, 512, 1023, 1024, 1099})
        {
            WriteAlpha(Image, Row.Layout, Pixel, Row.HasAlpha);
            EXPECT_TRUE(FPixmill::DetectAlphaChannel(Image))
                << "format " << int(Row.Layout.Format) << " pixel " << Pixel;
            // Without this the earlier pixel would keep detection true and hide a miss at the next
            // position.
            WriteAlpha(Image, Row.Layout, Pixel, Row.Layout.Opaque);
        }
    }
    ExpectNoChecks();
}

TEST_F(AlphaTest, EveryHalfAlphaPattern)
{
    const int32 NumPixels = 600;
    FImage Image = MakeOpaqueImage(RGBA16FLayout, NumPixels);
    // The counter is wider than the 16-bit pattern: a uint16 would wrap after 0xFFFF and the loop
    // would not end.
    for (uint32 Half = 0; Half <= 0xFFFF; ++Half)
    {
        // Moves the pattern along the image, so pattern 599 lands on the last pixel and pattern
        // 600 on the first again. The patterns are thus tried at varying positions and not at one
        // fixed place.
        const int64 Pixel = Half % NumPixels;
        WriteAlpha(Image, RGBA16FLayout, Pixel, Half);
        ASSERT_EQ(HalfAlphaIsBelowOpaque(static_cast<uint16>(Half)), FPixmill::DetectAlphaChannel(Image))
            << std::hex << "half 0x" << Half;
        WriteAlpha(Image, RGBA16FLayout, Pixel, RGBA16FLayout.Opaque);
    }
    ExpectNoChecks();
}

TEST_F(AlphaTest, FloatAlphaPatterns)
{
    const struct
    {
        uint32 Bits;
        bool bHasAlpha;
    } Rows[] = {
        // alpha bits, has alpha
        {0x3F7F7F7F, true},  {0x3F7F7F80, false}, {0x3F800000, false}, {0x3FC00000, false}, // threshold, 1, 1.5
        {0x00000000, true},  {0x80000000, true},  {0x00000001, true},  {0xBF000000, true},  // +-0, subnormal, -0.5
        {0x7F800000, false}, {0xFF800000, true},                                            // +-infinity
        {0x7FC00000, false}, {0xFFC00000, false}, {0x7F800001, false}, {0xFFFFFFFF, false}, // NaNs count as opaque
    };
    for (const auto& Row : Rows)
    {
        // A fresh image for each row, so nothing has to be restored. Pixel 66 of 70 lies near the
        // end, with opaque pixels on both sides.
        FImage Image = MakeOpaqueImage(RGBA32FLayout, 70);
        WriteAlpha(Image, RGBA32FLayout, 66, Row.Bits);
        EXPECT_EQ(Row.bHasAlpha, FPixmill::DetectAlphaChannel(Image)) << std::hex << Row.Bits;
    }
    // A sweep of raw patterns against the ordered comparison with the threshold.
    std::mt19937 Random(7);
    FImage Image = MakeOpaqueImage(RGBA32FLayout, 3);
    for (int Iteration = 0; Iteration < 20000; ++Iteration)
    {
        const uint32 Bits = static_cast<uint32>(Random());
        WriteAlpha(Image, RGBA32FLayout, 1, Bits);
        // A NaN compares false with <=, which matches the rule that NaNs count as opaque. Each
        // iteration overwrites pixel 1 and its neighbours stay opaque, so no restore is needed.
        ASSERT_EQ(FloatFromBits(Bits) <= OpaqueThreshold, FPixmill::DetectAlphaChannel(Image)) << std::hex << Bits;
    }
    ExpectNoChecks();
}

TEST_F(AlphaTest, LargeImagesSplitIntoJobs)
{
    // The expected job count depends on the number of workers, so it is fixed before detection
    // runs.
    Orv::Testing::SetWorkerCountOverride(7);
    const int32 SizeX = 333;
    const int32 SizeY = 601; // 200133 pixels: several jobs, the last one shorter
    FImage Image(SizeX, SizeY, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::memset(Image.RawData.GetData(), 0xFF, static_cast<size_t>(Image.RawData.Num()));
    EXPECT_FALSE(FPixmill::DetectAlphaChannel(Image));
    const auto Records = Recorder().GetParallelFors();
    // Taken after a single detection call, so one record is expected. The assertion stops the test
    // before Records[0] is read from an empty list.
    ASSERT_EQ(1u, Records.size());
    EXPECT_EQ("Texture.DetectAlphaChannel.PF", Records[0].DebugName);
    EXPECT_EQ(7, Records[0].Num); // K = 12 < 2W: min(W, K) = 7 jobs of 28608 pixels (a multiple of 64)
    EXPECT_EQ(1, Records[0].MinBatchSize);
    EXPECT_EQ(2, Records[0].Flags);
    const int64 NumPixels = int64(SizeX) * SizeY;
    // The first and last pixels of the first job, the first pixel of the second, and the last
    // pixel of the image. Six jobs of 28608 cover 171648 pixels, which leaves 28485 for the
    // seventh.
    for (int64 Pixel : {int64(0), int64(28607), int64(28608), NumPixels - 1})
    {
        Image.RawData[Pixel * 4 + 3] = 0x80;
        EXPECT_TRUE(FPixmill::DetectAlphaChannel(Image)) << Pixel;
        Image.RawData[Pixel * 4 + 3] = 0xFF;
    }
    ExpectNoChecks();
}

TEST_F(AlphaTest, FormatsWithoutAlphaAreNeverScanned)
{
    for (ERawImageFormat::Type Format : {ERawImageFormat::G8, ERawImageFormat::BGRE8, ERawImageFormat::G16,
                                         ERawImageFormat::R16F, ERawImageFormat::R32F})
    {
        FImage Image(5, 3, 1, Format, EGammaSpace::Linear);
        // Zero bytes would look like transparent alpha if a format here were scanned as though it
        // had an alpha channel.
        std::memset(Image.RawData.GetData(), 0, static_cast<size_t>(Image.RawData.Num()));
        const std::vector<uint8> Before(Image.RawData.begin(), Image.RawData.end());
        ResetRecords();
        EXPECT_FALSE(FPixmill::DetectAlphaChannel(Image));
        FPixmill::SetAlphaOpaque(Image);
        EXPECT_EQ(Before, std::vector<uint8>(Image.RawData.begin(), Image.RawData.end()));
        EXPECT_TRUE(Recorder().GetParallelFors().empty());
        ExpectNoChecks();
    }
}

TEST_F(AlphaTest, OutOfRangeFormatsReportAndDoNothing)
{
    // Room for four pixels even at 16 bytes each, the largest pixel size used in these tests.
    uint8 Pixels[64] = {};
    for (int Value : {9, 254, 255})
    {
        const FImageView View(Pixels, 4, 1, 1, static_cast<ERawImageFormat::Type>(Value), EGammaSpace::Linear);
        EXPECT_FALSE(FPixmill::DetectAlphaChannel(View));
        ExpectChecks({"0"});
        ResetRecords();
        FPixmill::SetAlphaOpaque(View);
        ExpectChecks({"0"});
        ResetRecords();
        // The buffer started as zeros, so a byte that is no longer zero means the fill wrote
        // despite the unknown format.
        for (uint8 Byte : Pixels)
        {
            ASSERT_EQ(0, Byte);
        }
    }
}

TEST_F(AlphaTest, EmptyImages)
{
    for (const FAlphaLayout& Layout : {BGRA8Layout, RGBA16Layout, RGBA16FLayout, RGBA32FLayout})
    {
        const FImageView View(nullptr, 0, 4, 1, Layout.Format, EGammaSpace::Linear);
        EXPECT_FALSE(FPixmill::DetectAlphaChannel(View));
        // The pixel split of an empty image reports its two checks and still makes one job.
        ExpectChecks({"NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
        // Clears the two reports expected from detection, so the final assertion judges just the
        // fill and the repair, which must accept empty views silently.
        ResetRecords();
        FPixmill::SetAlphaOpaque(View);
        FPixmill::SanitizeFloat16AndSetAlphaOpaqueForBC6H(
            FImageView(nullptr, 0, 0, 1, ERawImageFormat::RGBA16F, EGammaSpace::Linear));
        ExpectNoChecks();
    }
}

// Sizes that multiply to a negative count describe no pixels: nothing is read or written.
TEST_F(AlphaTest, NegativeSizesTouchNothing)
{
    const struct
    {
        int32 SizeX, SizeY, NumSlices;
    } Sizes[] = {
        // size of the view
        {-1, 1, 1},
        {4, -3, 1},
        {2, 2, -1},
    };
    for (const FAlphaLayout& Layout : {BGRA8Layout, RGBA16Layout, RGBA16FLayout, RGBA32FLayout})
    {
        for (const auto& Size : Sizes)
        {
            // The products are -1, -12 and -4. Zero bytes make both mistakes visible: reading a
            // pixel would find non-opaque alpha, and filling one would change the buffer.
            std::vector<uint8> Pixels(256, 0x00);
            const std::vector<uint8> Before = Pixels;
            const FImageView View(Pixels.data(), Size.SizeX, Size.SizeY, Size.NumSlices, Layout.Format,
                                  EGammaSpace::Linear);
            EXPECT_FALSE(FPixmill::DetectAlphaChannel(View));
            FPixmill::SetAlphaOpaque(View);
            if (Layout.Format == ERawImageFormat::RGBA16F)
            {
                FPixmill::SanitizeFloat16AndSetAlphaOpaqueForBC6H(View);
            }
            ASSERT_EQ(Before, Pixels) << "format " << int(Layout.Format) << " " << Size.SizeX << "x" << Size.SizeY
                                      << "x" << Size.NumSlices;
        }
    }
}

TEST_F(AlphaTest, NonLinearFloatImagesAreReportedAndHandledAsLinear)
{
    FImage Image = MakeOpaqueImage(RGBA32FLayout, 4);
    // Changed after creation because MakeOpaqueImage builds linear images. The stored floats stay
    // the same; only the label differs.
    Image.GammaSpace = EGammaSpace::sRGB;
    WriteAlpha(Image, RGBA32FLayout, 2, 0);
    EXPECT_TRUE(FPixmill::DetectAlphaChannel(Image));
    ExpectChecks({"GammaSpace == EGammaSpace::Linear"});
    ResetRecords();
    FPixmill::SetAlphaOpaque(Image);
    ExpectChecks({"GammaSpace == EGammaSpace::Linear"});
    EXPECT_EQ(1.0f, Image.AsRGBA32F()[2].A);
}

TEST_F(AlphaTest, SetAlphaOpaqueWritesOnlyAlpha)
{
    for (const FAlphaLayout& Layout : {BGRA8Layout, RGBA16Layout, RGBA16FLayout, RGBA32FLayout})
    {
        const int32 NumPixels = 37;
        FImage Image(NumPixels, 1, 1, Layout.Format, EGammaSpace::Linear);
        std::mt19937 Random(3);
        for (uint8& Byte : Image.RawData)
        {
            Byte = static_cast<uint8>(Random());
        }
        // Taken before the call, then given opaque alpha by hand. Comparing whole buffers
        // therefore catches a changed colour byte as well as a wrong alpha.
        std::vector<uint8> Expected(Image.RawData.begin(), Image.RawData.end());
        for (int64 Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            std::memcpy(Expected.data() + Pixel * Layout.BytesPerPixel + Layout.AlphaOffset, &Layout.Opaque,
                        Layout.AlphaBytes);
        }
        FPixmill::SetAlphaOpaque(Image);
        PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Image.RawData.GetData(), Expected.size(), Layout.BytesPerPixel);
        EXPECT_FALSE(FPixmill::DetectAlphaChannel(Image));
    }
    ExpectNoChecks();
}

// BC6H's expectation, from the meaning of each pattern: negatives (-0 included) and NaNs become
// +0, +infinity the largest finite half, every other value stays.
uint16 ExpectedBC6H(uint16 Half)
{
    const bool bNegative = (Half & 0x8000) != 0;
    const bool bAllOnesExponent = ((Half >> 10) & 0x1F) == 0x1F;
    const bool bZeroMantissa = (Half & 0x3FF) == 0;
    // The NaN test comes before infinity is handled, since both have an all-ones exponent.
    // Negative infinity, 0xFC00, falls to the sign test and gives 0, while 0x7C00 becomes 0x7BFF,
    // which is 65504.
    if (bAllOnesExponent && !bZeroMantissa)
    {
        return 0;
    }
    if (bNegative)
    {
        return 0;
    }
    return bAllOnesExponent ? uint16(0x7BFF) : Half;
}

TEST_F(AlphaTest, BC6HRepairOfEveryHalfPattern)
{
    // Pixel i holds patterns i, i + 1 and i + 2 in R, G and B, so each channel sees all 65536.
    const int32 NumPixels = 65536;
    FImage Image(256, 256, 1, ERawImageFormat::RGBA16F, EGammaSpace::Linear);
    const TArrayView64<FFloat16Color> Pixels = Image.AsRGBA16F();
    for (int32 Index = 0; Index < NumPixels; ++Index)
    {
        // The casts wrap at 16 bits: pixel 65535 holds 0 in G and 1 in B. Because 7 is odd, Index
        // * 7 also gives alpha each pattern once, so the opaque result is tested from every
        // starting value.
        Pixels[Index] =
            FFloat16Color{FFloat16(static_cast<uint16>(Index)), FFloat16(static_cast<uint16>(Index + 1)),
                          FFloat16(static_cast<uint16>(Index + 2)), FFloat16(static_cast<uint16>(Index * 7))};
    }
    FPixmill::SanitizeFloat16AndSetAlphaOpaqueForBC6H(Image);
    for (int32 Index = 0; Index < NumPixels; ++Index)
    {
        const FFloat16Color& Pixel = Pixels[Index];
        ASSERT_EQ(ExpectedBC6H(static_cast<uint16>(Index)), Pixel.R.Encoded) << Index;
        ASSERT_EQ(ExpectedBC6H(static_cast<uint16>(Index + 1)), Pixel.G.Encoded) << Index;
        ASSERT_EQ(ExpectedBC6H(static_cast<uint16>(Index + 2)), Pixel.B.Encoded) << Index;
        ASSERT_EQ(0x3C00, Pixel.A.Encoded) << Index;
    }
    ExpectNoChecks();
}

TEST_F(AlphaTest, BC6HRepairRefusesOtherFormats)
{
    // Exactly sized buffers: treating their pixels as 8-byte halves would write past them.
    for (ERawImageFormat::Type Format : {ERawImageFormat::BGRA8, ERawImageFormat::G8, ERawImageFormat::RGBA32F})
    {
        FImage Image(3, 2, 1, Format, EGammaSpace::Linear);
        // Read as a half, 0xFCFC is a NaN, which the repair would turn into 0. Any pixel handled
        // by mistake would therefore show up as a changed byte.
        std::memset(Image.RawData.GetData(), 0xFC, static_cast<size_t>(Image.RawData.Num()));
        FPixmill::SanitizeFloat16AndSetAlphaOpaqueForBC6H(Image);
        ExpectChecks({"InOutImage.Format == ERawImageFormat::RGBA16F"});
        ResetRecords();
        for (uint8 Byte : Image.RawData)
        {
            ASSERT_EQ(0xFC, Byte);
        }
    }
}
} // namespace
