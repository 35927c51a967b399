// The kernels' arithmetic on the cases where a plausible implementation goes wrong: clamp order
// and NaN in the quantisers, the narrowing formula, division versus reciprocal by position.
#include "ConversionTestSupport.h"

namespace
{
using namespace ConversionTest;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

class KernelArithmeticTest : public PixmillTest::FHostTest
{
};

const float NaN = FloatFromBits(0x7FC00000);
const float Infinity = FloatFromBits(0x7F800000);

FImage OnePixelFloat(float R, float G, float B, float A)
{
    FImage Image(1, 1, 1, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    Image.AsRGBA32F()[0] = FLinearColor(R, G, B, A);
    return Image;
}

TEST_F(KernelArithmeticTest, QuantisersClampInOppositeOrders)
{
    const FImage Pixel = OnePixelFloat(0.5f, NaN, -1.0f, Infinity);
    FImage Bytes;
    Pixel.CopyTo(Bytes, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    const uint8 ExpectedBytes[4] = {0, 0, 128, 255}; // B, G (NaN), R, A
    EXPECT_EQ(0, std::memcmp(ExpectedBytes, Bytes.RawData.GetData(), 4));

    FImage Words;
    Pixel.CopyTo(Words, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    const uint16 ExpectedWords[4] = {32768, 65535, 0, 65535};
    EXPECT_EQ(0, std::memcmp(ExpectedWords, Words.RawData.GetData(), 8));

    const FImage RedNaN = OnePixelFloat(NaN, 0.0f, 0.0f, 0.0f);
    FImage Grey8;
    FImage Grey16;
    RedNaN.CopyTo(Grey8, ERawImageFormat::G8, EGammaSpace::Linear);
    RedNaN.CopyTo(Grey16, ERawImageFormat::G16, EGammaSpace::Linear);
    EXPECT_EQ(0, Grey8.AsG8()[0]);
    EXPECT_EQ(65535, Grey16.AsG16()[0]);

    FImage Red;
    const FImage SignallingRed = OnePixelFloat(FloatFromBits(0x7F800001), 1.0f, 1.0f, 1.0f);
    SignallingRed.CopyTo(Red, ERawImageFormat::R32F, EGammaSpace::Linear);
    EXPECT_EQ(0x7F800001u, FloatBits(Red.AsR32F()[0]));
}

TEST_F(KernelArithmeticTest, NarrowingRoundsToNearestAndInvertsWidening)
{
    FImage Words(1, 1, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    const uint16 Channels[4] = {65535, 32768, 128, 127};
    std::memcpy(Words.RawData.GetData(), Channels, sizeof(Channels));
    FImage Bytes;
    Words.CopyTo(Bytes, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    const FColor Narrowed = Bytes.AsBGRA8()[0];
    EXPECT_EQ(255, Narrowed.R);
    EXPECT_EQ(128, Narrowed.G);
    EXPECT_EQ(0, Narrowed.B);
    EXPECT_EQ(0, Narrowed.A);

    // Every 16-bit value narrows to round(v * 255 / 65535); every byte widens to b * 257 and back.
    FImage AllWords(16384, 1, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    for (int64 Index = 0; Index < 65536; ++Index)
    {
        AllWords.AsRGBA16()[Index] = static_cast<uint16>(Index);
    }
    FImage AllBytes;
    AllWords.CopyTo(AllBytes, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    for (int64 Value = 0; Value < 65536; ++Value)
    {
        const int64 Pixel = Value / 4;
        const int64 Offset = Value % 4 == 3 ? 3 : 2 - Value % 4; // R, G, B, A to B, G, R, A
        const uint8 Got = AllBytes.RawData.GetData()[Pixel * 4 + Offset];
        ASSERT_EQ((Value * 255 * 2 + 65535) / (2 * 65535), Got) << Value;
    }
    FImage Widened;
    AllBytes.CopyTo(Widened, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    for (int64 Index = 0; Index < 65536; ++Index)
    {
        const int64 Pixel = Index / 4;
        const int64 Offset = Index % 4 == 3 ? 3 : 2 - Index % 4;
        ASSERT_EQ(AllBytes.RawData.GetData()[Pixel * 4 + Offset] * 257, Widened.AsRGBA16()[Index]);
    }
    FImage Renarrowed;
    Widened.CopyTo(Renarrowed, ERawImageFormat::BGRA8, EGammaSpace::Linear);
    EXPECT_EQ(BytesOf(AllBytes), BytesOf(Renarrowed));
}

// The linear BGRA8 decode multiplies by 1/255 in whole groups of four from the start of each job
// and divides the rest, so with job runs of multiples of 64 only the image's last
// NumPixels % 4 pixels are divided.
TEST_F(KernelArithmeticTest, LinearByteDecodeDependsOnPosition)
{
    for (ESimdForm Form : SupportedSimdForms())
    {
        FScopedSimdForm Scope(Form);
        for (int32 NumPixels : {1, 4, 5, 23, 70001})
        {
            SCOPED_TRACE(std::to_string(NumPixels));
            Orv::Testing::SetWorkerCountOverride(4);
            FImage Bytes(NumPixels, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::Linear);
            std::memset(Bytes.RawData.GetData(), 3, static_cast<size_t>(Bytes.RawData.Num()));
            FImage Floats;
            Bytes.CopyTo(Floats, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
            const int64 NumDivided = NumPixels % 4;
            for (int64 Index = 0; Index < NumPixels; ++Index)
            {
                const uint32 Expected = Index < NumPixels - NumDivided ? 0x3C40C0C2u : 0x3C40C0C1u;
                const FLinearColor Pixel = Floats.AsRGBA32F()[Index];
                ASSERT_EQ(Expected, FloatBits(Pixel.R)) << Index;
                ASSERT_EQ(Expected, FloatBits(Pixel.A)) << Index;
            }
        }
    }
}

TEST_F(KernelArithmeticTest, DecodesDivideAndKeepChannelsApart)
{
    // 16-bit decodes divide by 65535 (the single-pixel decode multiplies; they differ here).
    FImage Grey(1, 1, 1, ERawImageFormat::G16, EGammaSpace::Linear);
    Grey.AsG16()[0] = 3;
    FImage Floats;
    Grey.CopyTo(Floats, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    const FLinearColor Pixel = Floats.AsRGBA32F()[0];
    EXPECT_EQ(FloatBits(3.0f / 65535.0f), FloatBits(Pixel.R));
    EXPECT_EQ(FloatBits(3.0f / 65535.0f), FloatBits(Pixel.B));
    EXPECT_EQ(0x3F800000u, FloatBits(Pixel.A));

    // sRGB bytes decode colour through the table and alpha by the reciprocal.
    FImage Srgb(1, 1, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const uint8 Bgra[4] = {0x10, 0x20, 0x30, 3};
    std::memcpy(Srgb.RawData.GetData(), Bgra, 4);
    Srgb.CopyTo(Floats, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(FloatBits(FLinearColor::sRGBToLinearTable[0x30]), FloatBits(Floats.AsRGBA32F()[0].R));
    EXPECT_EQ(FloatBits(FLinearColor::sRGBToLinearTable[0x10]), FloatBits(Floats.AsRGBA32F()[0].B));
    EXPECT_EQ(0x3C40C0C2u, FloatBits(Floats.AsRGBA32F()[0].A));

    // Single-channel decodes give (x, +0, +0, 1); the red and grey kernels apply no curve.
    FImage Red(1, 1, 1, ERawImageFormat::R16F, EGammaSpace::Linear);
    Red.AsR16F()[0] = FFloat16(0x7C01);
    Red.CopyTo(Floats, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    EXPECT_EQ(0x7F802000u, FloatBits(Floats.AsRGBA32F()[0].R));
    EXPECT_EQ(0u, FloatBits(Floats.AsRGBA32F()[0].G));

    FImage GreySrgb(1, 1, 1, ERawImageFormat::G8, EGammaSpace::sRGB);
    GreySrgb.AsG8()[0] = 77;
    FImage Expanded;
    GreySrgb.CopyTo(Expanded, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    const uint8 ExpectedExpanded[4] = {77, 77, 77, 255};
    EXPECT_EQ(0, std::memcmp(ExpectedExpanded, Expanded.RawData.GetData(), 4));
    FImage RedByte;
    Expanded.CopyTo(RedByte, ERawImageFormat::G8, EGammaSpace::sRGB);
    EXPECT_EQ(77, RedByte.AsG8()[0]);

    // G8 sRGB to G8 Linear is two passes through the curve, not a copy.
    FImage Linear;
    GreySrgb.CopyTo(Linear, ERawImageFormat::G8, EGammaSpace::Linear);
    const float Decoded = FLinearColor::sRGBToLinearTable[77];
    EXPECT_EQ(static_cast<uint8>(Decoded * 255.0f + 0.5f), Linear.AsG8()[0]);
    ExpectNoChecks();
}
} // namespace
