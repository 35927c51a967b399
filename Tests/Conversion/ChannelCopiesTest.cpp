// The two-channel 16-bit copy and the channel swaps, including destinations too small for them.
#include "ConversionTestSupport.h"

namespace
{
using namespace ConversionTest;
using PixmillTest::FloatFromBits;

// Runs the copy that packs red and green into two 16-bit values per pixel, and the copy and
// in-place swaps of the first and third channels. A call given unsuitable images reports a check
// and returns, so the tests compare both the recorded check texts and the destination bytes.
// Checks, log lines and parallel-for calls collect in a recorder shared by the calls of a test.
// ResetRecords therefore stands between calls wherever the next expectation is about the later
// call alone.
class ChannelCopiesTest : public PixmillTest::FHostTest
{
};

// The destination is labelled BGRA8, but its four bytes hold two 16-bit values, red in bytes 0 and
// 1. The memcpy reads them without assuming alignment or breaking aliasing rules.
uint16 PackedRed(const FImage& Dest, int64 Pixel)
{
    uint16 Value;
    std::memcpy(&Value, Dest.RawData.GetData() + Pixel * 4, 2);
    return Value;
}

uint16 PackedGreen(const FImage& Dest, int64 Pixel)
{
    uint16 Value;
    std::memcpy(&Value, Dest.RawData.GetData() + Pixel * 4 + 2, 2);
    return Value;
}

TEST_F(ChannelCopiesTest, FloatRedAndGreenPackTo16Bits)
{
    const float Reds[] = {0.5f, 0.25f, 0.75f, 1.0f, 1.5f, -0.25f, FloatFromBits(0x7FC00000)};
    // Values are clamped to 0..1, scaled by 65535, then 0.5 is added and the fraction dropped:
    // 0.25 gives 16383.75 + 0.5 = 16384.25, so 16384, and 0.75 gives 49151.75, so 49151. The NaN
    // at the end becomes 65535.
    const uint16 Expected[] = {32768, 16384, 49151, 65535, 65535, 0, 65535};
    FImage Source(7, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    for (int64 Index = 0; Index < 7; ++Index)
    {
        // Green takes the same values in reverse, so each one passes through both channels. The
        // 9.0 in blue and alpha would show up as 65535 if a wrong channel were packed.
        Source.AsRGBA32F()[Index] = FLinearColor(Reds[Index], Reds[6 - Index], 9.0f, 9.0f);
    }
    FImage Dest(7, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    FPixmill::CopyImageTo2U16(Source, Dest);
    for (int64 Index = 0; Index < 7; ++Index)
    {
        EXPECT_EQ(Expected[Index], PackedRed(Dest, Index));
        EXPECT_EQ(Expected[6 - Index], PackedGreen(Dest, Index));
    }
    // The destination keeps its sRGB label although the packed values above are linear ones.
    EXPECT_EQ(EGammaSpace::sRGB, Dest.GammaSpace);
    ExpectNoChecks();
}

TEST_F(ChannelCopiesTest, ByteSourcesWidenOrDecodeFirst)
{
    PixmillTest::FScopedLibraryVerbosity Verbose(6);
    FImage Linear(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    // Bytes are B, G, R, A, so red is 0xFF and green 0x80. Widening repeats the byte: 0x80 * 257 =
    // 0x8080. Blue 0x11 and alpha 0x22 are dropped.
    const uint8 Pixel[4] = {0x11, 0x80, 0xFF, 0x22};
    std::memcpy(Linear.RawData.GetData(), Pixel, 4);
    FImage Dest(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FPixmill::CopyImageTo2U16(Linear, Dest);
    const uint8 ExpectedBytes[4] = {0xFF, 0xFF, 0x80, 0x80};
    EXPECT_EQ(0, std::memcmp(ExpectedBytes, Dest.RawData.GetData(), 4));
    ExpectLogs({"LogPixmill|6|CopyImageTo2U16: BGRA8 Linear -> BGRA8 Linear 1x1"});

    // sRGB mid-grey is decoded before packing.
    FImage Srgb(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const uint8 Grey[4] = {0x80, 0x80, 0x80, 0xFF};
    std::memcpy(Srgb.RawData.GetData(), Grey, 4);
    ResetRecords();
    FPixmill::CopyImageTo2U16(Srgb, Dest);
    // The three lines show the route: the byte image is first converted to linear floats by
    // CopyImage, then CopyImageTo2U16 runs again on that float image.
    ExpectLogs({"LogPixmill|6|CopyImageTo2U16: BGRA8 sRGB -> BGRA8 Linear 1x1",
                "LogPixmill|6|CopyImage: BGRA8 sRGB -> RGBA32F Linear 1x1",
                "LogPixmill|6|CopyImageTo2U16: RGBA32F Linear -> BGRA8 Linear 1x1"});
    FImage Decoded;
    Srgb.CopyTo(Decoded, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const float Red = Decoded.AsRGBA32F()[0].R;
    // Repeats the packing by hand on a separately decoded red, so the test does not depend on a
    // fixed sRGB value.
    EXPECT_EQ(static_cast<uint16>(Red * 65535.0f + 0.5f), PackedRed(Dest, 0));
    // 0x8080 is what widening the undecoded byte would give.
    EXPECT_NE(0x8080, PackedRed(Dest, 0));
}

TEST_F(ChannelCopiesTest, FloatSourceWithGammaIsPackedFromItsRawFloats)
{
    FImage Source(1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::sRGB);
    Source.AsRGBA32F()[0] = FLinearColor(0.5f, 0.25f, 0.0f, 0.0f);
    FImage Dest(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    ResetRecords();
    FPixmill::CopyImageTo2U16(Source, Dest);
    // The float image labelled sRGB is reported but still packed. Its values are taken as they
    // stand: 0.5 gives 32768, whereas decoding it from sRGB first would give about 0.214 * 65535.
    ExpectChecks({"SrcImage.IsImageInfoValid()"});
    EXPECT_EQ(32768, PackedRed(Dest, 0));
    EXPECT_EQ(16384, PackedGreen(Dest, 0));
}

TEST_F(ChannelCopiesTest, LargeImagesPackInJobs)
{
    // A fixed worker count keeps the job split from depending on the machine's cores.
    Orv::Testing::SetWorkerCountOverride(4);
    FImage Source(300, 300, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillImage(Source, 12);
    FImage Dest(300, 300, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FPixmill::CopyImageTo2U16(Source, Dest);
    const auto ParallelFors = Recorder().GetParallelFors();
    ASSERT_EQ(1u, ParallelFors.size());
    EXPECT_EQ("Texture.CopyImageTo2U16.PF", ParallelFors[0].DebugName);
    EXPECT_GT(ParallelFors[0].Num, 1);
    FImage Red16;
    Source.CopyTo(Red16, ERawImageFormat::G16, EGammaSpace::Linear); // the same quantiser on red
    for (int64 Index = 0; Index < Source.GetNumPixels(); ++Index)
    {
        // Comparing all 90000 pixels covers the seams between jobs. ASSERT stops at the first
        // mismatch instead of reporting thousands.
        ASSERT_EQ(Red16.AsG16()[Index], PackedRed(Dest, Index));
    }
}

// After the reports (the Verbose line and the job split included) nothing is written into a
// destination too small for the source's pixels; a destination of an undefined format holds
// no bytes and is reported by its format check alone.
TEST_F(ChannelCopiesTest, DestinationsTooSmallAreNotWritten)
{
    PixmillTest::FScopedLibraryVerbosity Verbose(6);
    FImage Source(4, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillImage(Source, 1);
    FImage Encoded(4, 4, 1, ERawImageFormat::G16, EGammaSpace::Linear);
    const struct
    {
        // Only the description is kept: a row built from an FImage drops its pixels, and
        // SourceBytes supplies them in the loop.
        FImageInfo Source;
        FImageInfo Dest;
        std::vector<std::string> Checks;
        std::vector<std::string> Logs;
    } Rows[] = {
        {Source,
         FImageInfo(4, 3, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear),
         {"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"},
         {"LogPixmill|6|CopyImageTo2U16: RGBA32F Linear -> BGRA8 Linear 4x4"}},
        {Source,
         FImageInfo(4, 4, 1, ERawImageFormat::G16, EGammaSpace::Linear),
         {"DestImage.Format == ERawImageFormat::BGRA8"},
         {"LogPixmill|6|CopyImageTo2U16: RGBA32F Linear -> G16 Linear 4x4"}},
        {Encoded,
         FImageInfo(4, 3, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear),
         {"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"},
         {"LogPixmill|6|CopyImageTo2U16: G16 Linear -> BGRA8 Linear 4x4"}},
    };
    for (const auto& Row : Rows)
    {
        FImage Dest(Row.Dest.SizeX, Row.Dest.SizeY, 1, Row.Dest.Format, Row.Dest.GammaSpace);
        // Packing 16 pixels needs 64 bytes, but these destinations have 48 (4x3 BGRA8) or 32 (4x4
        // G16). The 0xCD pattern reveals a write inside them.
        std::memset(Dest.RawData.GetData(), 0xCD, static_cast<size_t>(Dest.RawData.Num()));
        const std::vector<uint8> Before = BytesOf(Dest);
        // 256 bytes are enough for the largest source, 16 pixels of 16 bytes. As floats the bytes
        // read about 0.747, which does not pack to 0xCD bytes.
        std::vector<uint8> SourceBytes(256, 0x3F);
        ResetRecords();
        FPixmill::CopyImageTo2U16(FImageView(Row.Source, SourceBytes.data()), Dest);
        ExpectChecks(Row.Checks);
        // The G16 source also logs just one line, so it is refused before a decode to floats
        // begins.
        ExpectLogs(Row.Logs);
        EXPECT_EQ(Before, BytesOf(Dest));
        EXPECT_TRUE(Recorder().GetParallelFors().empty());
    }
}

TEST_F(ChannelCopiesTest, UndefinedDestinationFormatsAreNotWritten)
{
    const auto Format9 = static_cast<ERawImageFormat::Type>(9);
    FImage Source(4, 4, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FillImage(Source, 1);
    // Sized for 4x4 pixels of four bytes, so a write made as if the format were BGRA8 would land
    // in this buffer and be seen. All three calls below share it.
    std::vector<uint8> DestBytes(64, 0xCD);
    FPixmill::CopyImageTo2U16(Source, FImageView(FImageInfo(4, 4, 1, Format9, EGammaSpace::Linear), DestBytes.data()));
    ExpectChecks({"DestImage.Format == ERawImageFormat::BGRA8"});
    EXPECT_EQ(std::vector<uint8>(64, 0xCD), DestBytes);

    FImage Bytes(4, 4, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FillImage(Bytes, 2);
    ResetRecords();
    FPixmill::CopyImageRGBABGRA(Bytes, FImageView(FImageInfo(4, 4, 1, Format9, EGammaSpace::Linear), DestBytes.data()));
    ExpectChecks({"SrcImage.Format == DestImage.Format"});
    EXPECT_EQ(std::vector<uint8>(64, 0xCD), DestBytes);

    ResetRecords();
    FPixmill::TransposeImageRGBABGRA(FImageView(FImageInfo(4, 4, 1, Format9, EGammaSpace::Linear), DestBytes.data()));
    // Checks are recorded by the text of their condition; this one is the literal 0, reported when
    // the format is not one the swap handles.
    ExpectChecks({"0"});
    EXPECT_EQ(std::vector<uint8>(64, 0xCD), DestBytes);
}

TEST_F(ChannelCopiesTest, SwapsIntoSmallerDestinationsWriteNothing)
{
    FImage Words(4, 4, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    FillImage(Words, 2);
    FImage Bytes(4, 4, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    std::memset(Bytes.RawData.GetData(), 0xCD, static_cast<size_t>(Bytes.RawData.Num()));
    FPixmill::CopyImageRGBABGRA(Words, Bytes);
    // Both images have 16 pixels, so only the format check fires. The source holds 128 bytes and
    // the destination 64.
    ExpectChecks({"SrcImage.Format == DestImage.Format"});
    EXPECT_EQ(std::vector<uint8>(64, 0xCD), BytesOf(Bytes));

    FImage Fewer(4, 3, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    std::memset(Fewer.RawData.GetData(), 0xCD, static_cast<size_t>(Fewer.RawData.Num()));
    ResetRecords();
    FPixmill::CopyImageRGBABGRA(Words, Fewer);
    // Here the formats agree and only the pixel count differs, 16 against 12, which leaves a
    // 96-byte destination.
    ExpectChecks({"SrcImage.GetNumPixels() == DestImage.GetNumPixels()"});
    EXPECT_EQ(std::vector<uint8>(96, 0xCD), BytesOf(Fewer));
}

TEST_F(ChannelCopiesTest, SwapsExchangeFirstAndThirdChannels)
{
    FImage Bytes(3, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    FillImage(Bytes, 6);
    // Kept because the in-place swap below overwrites Bytes.
    const std::vector<uint8> Original = BytesOf(Bytes);
    FImage Swapped(3, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    FPixmill::CopyImageRGBABGRA(Bytes, Swapped);
    for (int64 Pixel = 0; Pixel < 3; ++Pixel)
    {
        const uint8* In = Original.data() + Pixel * 4;
        const uint8 Expected[4] = {In[2], In[1], In[0], In[3]};
        EXPECT_EQ(0, std::memcmp(Expected, Swapped.RawData.GetData() + Pixel * 4, 4));
    }
    FPixmill::TransposeImageRGBABGRA(Bytes);
    EXPECT_EQ(BytesOf(Swapped), BytesOf(Bytes));
    // Swapping twice has to restore the image, alpha and green included.
    FPixmill::TransposeImageRGBABGRA(Bytes);
    EXPECT_EQ(Original, BytesOf(Bytes));

    FImage Words(2, 1, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    // Small values such as 1 show that whole 16-bit channels move, since exchanging single bytes
    // would turn 1 into 256.
    const uint16 Channels[8] = {1, 2, 3, 4, 0x1111, 0x2222, 0x3333, 0x4444};
    std::memcpy(Words.RawData.GetData(), Channels, sizeof(Channels));
    FPixmill::TransposeImageRGBABGRA(Words);
    const uint16 Expected[8] = {3, 2, 1, 4, 0x3333, 0x2222, 0x1111, 0x4444};
    EXPECT_EQ(0, std::memcmp(Expected, Words.RawData.GetData(), sizeof(Expected)));
    // Has to precede the G8 case, which reports a check on purpose.
    ExpectNoChecks();

    FImage Grey(2, 2, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    FillImage(Grey, 3);
    const std::vector<uint8> GreyBefore = BytesOf(Grey);
    FPixmill::TransposeImageRGBABGRA(Grey);
    ExpectChecks({"0"});
    EXPECT_EQ(GreyBefore, BytesOf(Grey));
}

TEST_F(ChannelCopiesTest, EmptyImageWritesNothing)
{
    FImage Source(0, 0, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    FImage Dest(0, 0, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    FPixmill::CopyImageTo2U16(Source, Dest);
    // With no pixels both checks of the job split fail: 0 is not above 0, and a product that is at
    // least 0 cannot be below 0.
    ExpectChecks({"NumPixels > 0", "(NumJobs-1)*OutNumPixelsPerJob < NumPixels"});
}
} // namespace
