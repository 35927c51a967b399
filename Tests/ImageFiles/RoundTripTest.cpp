// Every raw format through every container that holds it losslessly comes back byte for byte,
// with its format and gamma space; the containers that cannot say why.
#include "HostFixture.h"
#include "ImageFiles.h"
#include "PeerReference.h"
#include "RawFormatNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Companion;

// Deterministic bytes that visit many values without making invalid floats for the float formats.
FImage MakePattern(int32 SizeX, int32 SizeY, ERawImageFormat::Type Format, EGammaSpace Gamma)
{
    FImage Image(SizeX, SizeY, 1, Format, Gamma);
    uint8* Bytes = Image.RawData.GetData();
    const int64 NumBytes = Image.RawData.Num();
    uint32 State = 12345;
    for (int64 Index = 0; Index < NumBytes; ++Index)
    {
        State = State * 1103515245u + 12345u;
        Bytes[Index] = static_cast<uint8>(State >> 16);
    }
    const int64 NumPixels = Image.GetNumPixels();
    if (Format == ERawImageFormat::RGBA16F || Format == ERawImageFormat::R16F)
    {
        // Keep exponents below all ones: no infinities or NaNs, whose payloads a codec may quiet.
        uint16* Halves = reinterpret_cast<uint16*>(Bytes);
        for (int64 Index = 0; Index < NumBytes / 2; ++Index)
        {
            Halves[Index] &= 0xBBFF;
        }
    }
    else if (Format == ERawImageFormat::RGBA32F || Format == ERawImageFormat::R32F)
    {
        uint32* Floats = reinterpret_cast<uint32*>(Bytes);
        for (int64 Index = 0; Index < NumBytes / 4; ++Index)
        {
            Floats[Index] &= 0xBF7FFFFF;
        }
    }
    (void)NumPixels;
    return Image;
}

struct FRoundTripRow
{
    const char* Name;
    EImageContainer Container;
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
    bool bOpaque; // alpha forced to its maximum, which lets the writer drop the channel
    EExrCompression Compression = EExrCompression::ZIP;
};

// Name, container, format, gamma, opaque[, EXR compression].
const FRoundTripRow GRoundTrips[] = {
    {"PngG8sRGB", EImageContainer::PNG, ERawImageFormat::G8, EGammaSpace::sRGB, false},
    {"PngG8Linear", EImageContainer::PNG, ERawImageFormat::G8, EGammaSpace::Linear, false},
    {"PngBgra8sRGB", EImageContainer::PNG, ERawImageFormat::BGRA8, EGammaSpace::sRGB, false},
    {"PngBgra8Opaque", EImageContainer::PNG, ERawImageFormat::BGRA8, EGammaSpace::sRGB, true},
    {"PngBgra8Linear", EImageContainer::PNG, ERawImageFormat::BGRA8, EGammaSpace::Linear, false},
    {"PngG16", EImageContainer::PNG, ERawImageFormat::G16, EGammaSpace::Linear, false},
    {"PngRgba16", EImageContainer::PNG, ERawImageFormat::RGBA16, EGammaSpace::Linear, false},
    {"PngRgba16Opaque", EImageContainer::PNG, ERawImageFormat::RGBA16, EGammaSpace::Linear, true},
    {"TgaG8", EImageContainer::TGA, ERawImageFormat::G8, EGammaSpace::sRGB, false},
    {"TgaBgra8", EImageContainer::TGA, ERawImageFormat::BGRA8, EGammaSpace::sRGB, false},
    {"TgaBgra8Opaque", EImageContainer::TGA, ERawImageFormat::BGRA8, EGammaSpace::sRGB, true},
    {"HdrBgre8", EImageContainer::HDR, ERawImageFormat::BGRE8, EGammaSpace::Linear, false},
    {"ExrRgba16f", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false},
    {"ExrRgba16fOpaque", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, true},
    {"ExrRgba16fNone", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false,
     EExrCompression::None},
    {"ExrRgba16fRle", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false, EExrCompression::RLE},
    {"ExrRgba16fZips", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false,
     EExrCompression::ZIPS},
    {"ExrRgba16fPiz", EImageContainer::EXR, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false, EExrCompression::PIZ},
    {"ExrR16f", EImageContainer::EXR, ERawImageFormat::R16F, EGammaSpace::Linear, false},
    {"ExrRgba32f", EImageContainer::EXR, ERawImageFormat::RGBA32F, EGammaSpace::Linear, false},
    {"ExrRgba32fPiz", EImageContainer::EXR, ERawImageFormat::RGBA32F, EGammaSpace::Linear, false, EExrCompression::PIZ},
    {"ExrR32f", EImageContainer::EXR, ERawImageFormat::R32F, EGammaSpace::Linear, false},
    {"DdsG8", EImageContainer::DDS, ERawImageFormat::G8, EGammaSpace::Linear, false},
    {"DdsBgra8sRGB", EImageContainer::DDS, ERawImageFormat::BGRA8, EGammaSpace::sRGB, false},
    {"DdsBgra8Linear", EImageContainer::DDS, ERawImageFormat::BGRA8, EGammaSpace::Linear, false},
    {"DdsRgba16", EImageContainer::DDS, ERawImageFormat::RGBA16, EGammaSpace::Linear, false},
    {"DdsRgba16f", EImageContainer::DDS, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false},
    {"DdsRgba32f", EImageContainer::DDS, ERawImageFormat::RGBA32F, EGammaSpace::Linear, false},
    {"DdsG16", EImageContainer::DDS, ERawImageFormat::G16, EGammaSpace::Linear, false},
    {"DdsR16f", EImageContainer::DDS, ERawImageFormat::R16F, EGammaSpace::Linear, false},
    {"DdsR32f", EImageContainer::DDS, ERawImageFormat::R32F, EGammaSpace::Linear, false},
};

class RoundTripTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FRoundTripRow>
{
};

TEST_P(RoundTripTest, SameBytesFormatAndGamma)
{
    const FRoundTripRow& Row = GetParam();
    std::string WhyNot;
    ASSERT_TRUE(CanWriteLosslessly(Row.Container, Row.Format, Row.Gamma, WhyNot)) << WhyNot;
    // Odd sizes catch row-stride mistakes.
    FImage Image = MakePattern(7, 5, Row.Format, Row.Gamma);
    if (Row.bOpaque)
    {
        const int64 Stride = ERawImageFormat::GetBytesPerPixel(Row.Format);
        const int64 AlphaBytes = Stride / 4;
        for (int64 Pixel = 0; Pixel < Image.GetNumPixels(); ++Pixel)
        {
            std::memset(Image.RawData.GetData() + Pixel * Stride + 3 * AlphaBytes, 0xFF, AlphaBytes);
        }
    }
    std::vector<uint8> Bytes;
    std::string Error;
    FImageWriteOptions Options;
    Options.ExrCompression = Row.Compression;
    ASSERT_TRUE(WriteImage(Image, Row.Container, Options, Bytes, Error)) << Error;
    // TGA has no signature: the name decides.
    EXPECT_EQ(DetectContainer(Bytes, std::string("image.") + ContainerName(Row.Container)), Row.Container);
    FReadImageResult Result;
    ASSERT_TRUE(ReadImage(Bytes, Row.Container, FImageReadOptions(), Result, Error)) << Error;
    EXPECT_EQ(RawFormatName(Result.Image.Format), RawFormatName(Row.Format));
    EXPECT_EQ(GammaSpaceName(Result.Image.GammaSpace), GammaSpaceName(Row.Gamma));
    EXPECT_TRUE(Result.Info.bExact);
    ASSERT_EQ(Result.Image.SizeX, 7);
    ASSERT_EQ(Result.Image.SizeY, 5);
    ASSERT_EQ(Result.Image.RawData.Num(), Image.RawData.Num());
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        ASSERT_EQ(Result.Image.RawData[Index], Image.RawData[Index]) << "byte " << Index;
    }
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Containers, RoundTripTest, ::testing::ValuesIn(GRoundTrips),
                         [](const ::testing::TestParamInfo<FRoundTripRow>& Info) { return Info.param.Name; });

// PNG's gAMA for a 2.2 power is what sRGB writers store, and reads back as sRGB: a Pow22 image is
// written as its sRGB encode (the library's exact conversion), labelled with the sRGB chunk.
TEST(PngPow22Test, WrittenAsItsSrgbEncode)
{
    for (const ERawImageFormat::Type Format : {ERawImageFormat::G8, ERawImageFormat::BGRA8})
    {
        SCOPED_TRACE(RawFormatName(Format));
        const FImage Image = MakePattern(7, 5, Format, EGammaSpace::Pow22);
        FImage Expected;
        Image.CopyTo(Expected, Format, EGammaSpace::sRGB);
        std::vector<uint8> Bytes;
        std::string Error;
        ASSERT_TRUE(WriteImage(Image, EImageContainer::PNG, FImageWriteOptions(), Bytes, Error)) << Error;
        FReadImageResult Result;
        ASSERT_TRUE(ReadImage(Bytes, EImageContainer::PNG, FImageReadOptions(), Result, Error)) << Error;
        EXPECT_EQ(GammaSpaceName(Result.Image.GammaSpace), "sRGB");
        EXPECT_EQ(int(Result.Info.Transfer), int(EFileTransfer::sRGB));
        EXPECT_EQ(Result.Info.TransferNote, "");
        ASSERT_EQ(Result.Image.RawData.Num(), Expected.RawData.Num());
        EXPECT_EQ(std::memcmp(Result.Image.RawData.GetData(), Expected.RawData.GetData(),
                              static_cast<size_t>(Expected.RawData.Num())),
                  0);
    }
}
} // namespace

namespace
{
// Narrow Radiance pictures are written flat, where mantissas (1, 1, 1) mean "repeat": such a
// pixel is written in its normalised form, with the same value.
TEST(HdrWriterTest, FlatPixelThatLooksLikeARepeatMarker)
{
    FImage Image(4, 1, 1, ERawImageFormat::BGRE8, EGammaSpace::Linear);
    const uint8_t Pixels[16] = {10, 20, 200, 130, 1, 1, 1, 140, 1, 1, 1, 3, 1, 1, 1, 1}; // B, G, R, E
    std::memcpy(Image.RawData.GetData(), Pixels, sizeof(Pixels));
    std::vector<uint8_t> Bytes;
    std::string Error;
    ASSERT_TRUE(WriteImage(Image, EImageContainer::HDR, FImageWriteOptions(), Bytes, Error)) << Error;
    FReadImageResult Read;
    ASSERT_TRUE(ReadImage(Bytes, EImageContainer::HDR, FImageReadOptions(), Read, Error)) << Error;
    ASSERT_EQ(Read.Image.SizeX, 4);
    // 1 * 2^(140 - 136) is 128 * 2^(133 - 136), 1 * 2^(3 - 136) is 4 * 2^(1 - 136); 2^-135 has no
    // other form and becomes zero.
    const uint8_t Expected[16] = {10, 20, 200, 130, 128, 128, 128, 133, 4, 4, 4, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(Read.Image.RawData.GetData(), Expected, sizeof(Expected)), 0);
}

// Pixels that deflate to exactly their own length (found by fuzzing): the writer must store them
// raw, or readers take the deflated bytes for pixels.
TEST(ExrWriterTest, ZipBlockAsLongAsItsPixels)
{
    const std::vector<uint8_t> Input = PixmillTest::LoadBytes(std::string(PIXMILL_TEST_DATA_DIR) +
                                                              "/ImageFiles/Fuzz/crash-exr-zip-block-as-long-as-pixels");
    ASSERT_GT(Input.size(), 1u);
    FReadImageResult Read;
    std::string Error;
    ASSERT_TRUE(
        ReadImage(std::span<const uint8_t>(Input).subspan(1), EImageContainer::EXR, FImageReadOptions(), Read, Error))
        << Error;
    for (EExrCompression Compression : {EExrCompression::ZIP, EExrCompression::ZIPS})
    {
        FImageWriteOptions Options;
        Options.ExrCompression = Compression;
        std::vector<uint8_t> Written;
        ASSERT_TRUE(WriteImage(Read.Image, EImageContainer::EXR, Options, Written, Error)) << Error;
        FReadImageResult Again;
        ASSERT_TRUE(ReadImage(Written, EImageContainer::EXR, FImageReadOptions(), Again, Error)) << Error;
        ASSERT_EQ(Again.Image.RawData.Num(), Read.Image.RawData.Num());
        EXPECT_EQ(
            std::memcmp(Again.Image.RawData.GetData(), Read.Image.RawData.GetData(), size_t(Read.Image.RawData.Num())),
            0);
    }
}
} // namespace
