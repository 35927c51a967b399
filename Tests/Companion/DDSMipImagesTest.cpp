// Taking the mips of DDS files into images: the per-file choice and the read of each mip.
#include "DDSMipImages.h"
#include "HostFixture.h"

#include <memory>

namespace
{
using namespace Orv::DDS;
using Pixmill::Companion::EMipImageMethod;
using Pixmill::Companion::FMipImageSource;

class DDSMipImagesTest : public PixmillTest::FHostTest
{
protected:
    // A 2D file of the format whose pixel bytes count up from 1.
    static std::unique_ptr<FDDSFile> MakeFile(EDXGIFormat Format, uint32 Width, uint32 Height, uint32 MipCount)
    {
        std::unique_ptr<FDDSFile> File(FDDSFile::CreateEmpty2D(Width, Height, MipCount, Format, 0));
        for (int64 Index = 0; File && Index < File->AllMipsData.Num(); ++Index)
        {
            File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index + 1);
        }
        return File;
    }

    static std::vector<uint8> BytesOf(const FImage& Image)
    {
        return std::vector<uint8>(Image.RawData.GetData(), Image.RawData.GetData() + Image.RawData.Num());
    }
};

// Red-first UINT data keeps its order through the file's channel fix; it is decoded to its values.
TEST_F(DDSMipImagesTest, RedFirstUintArrivesAsItsValues)
{
    const auto File = MakeFile(EDXGIFormat::R8G8B8A8_UINT, 2, 1, 1);
    ASSERT_TRUE(File);
    FMipImageSource Source;
    std::string Error;
    ASSERT_TRUE(Pixmill::Companion::PrepareMipImages(*File, Source, Error)) << Error;
    EXPECT_EQ(ERawImageFormat::RGBA32F, Source.Format);
    EXPECT_EQ(EGammaSpace::Linear, Source.GammaSpace);
    EXPECT_EQ(EMipImageMethod::Decode, Source.Method);
    FImage Image;
    ASSERT_TRUE(Pixmill::Companion::ReadMipImage(*File, Source, 0, Image, Error)) << Error;
    const FLinearColor* Pixels = reinterpret_cast<const FLinearColor*>(Image.RawData.GetData());
    EXPECT_EQ(1.0f, Pixels[0].R);
    EXPECT_EQ(4.0f, Pixels[0].A);
    EXPECT_EQ(7.0f, Pixels[1].B);
}

// An sRGB file's whole chain: one image per mip, in the file's order, each of its mip's size.
TEST_F(DDSMipImagesTest, WholeSrgbChain)
{
    const auto File = MakeFile(EDXGIFormat::B8G8R8A8_UNORM_SRGB, 2, 2, 2);
    ASSERT_TRUE(File);
    std::vector<FImage> Images;
    FMipImageSource Source;
    std::string Error;
    ASSERT_TRUE(Pixmill::Companion::ReadMipImages(*File, Images, Source, Error)) << Error;
    EXPECT_EQ(EGammaSpace::sRGB, Source.GammaSpace);
    EXPECT_EQ(EMipImageMethod::Copy, Source.Method);
    ASSERT_EQ(2u, Images.size());
    EXPECT_EQ(2, Images[0].SizeX);
    EXPECT_EQ(1, Images[1].SizeX);
    EXPECT_EQ(EGammaSpace::sRGB, Images[1].GammaSpace);
    EXPECT_EQ((std::vector<uint8>{17, 18, 19, 20}), BytesOf(Images[1]));
    std::string Missing;
    FImage Image;
    EXPECT_FALSE(Pixmill::Companion::ReadMipImage(*File, Source, 2, Image, Missing));
    EXPECT_EQ("mip 2 does not exist", Missing);
    EXPECT_FALSE(Pixmill::Companion::ReadMipImage(*File, Source, -1, Image, Missing));
    EXPECT_EQ("mip -1 does not exist", Missing);
}

struct FChoiceRow
{
    const char* Name;
    EDXGIFormat Format;
    ERawImageFormat::Type ExpectedRaw; // Invalid when refused
    const char* ExpectedText;          // the note, or the error when refused
};

// name, file format, raw format its mips arrive in, note or error
const FChoiceRow ChoiceRows[] = {
    {"Snorm", EDXGIFormat::R8G8B8A8_SNORM, ERawImageFormat::RGBA32F, ""},
    {"AlphaOnly", EDXGIFormat::A8_UNORM, ERawImageFormat::BGRA8, ""},
    {"Half", EDXGIFormat::R16G16B16A16_FLOAT, ERawImageFormat::RGBA16F, ""},
    {"BlockCompressed", EDXGIFormat::BC1_UNORM, ERawImageFormat::BGRA8, ""},
    {"WiderThanNearest", EDXGIFormat::R32_UINT, ERawImageFormat::R32F, ""},
    {"Depth", EDXGIFormat::D32_FLOAT, ERawImageFormat::Invalid,
     "format D32_FLOAT (40) holds depth and stencil values, not colour; it cannot be decoded into an image"},
};

class DDSMipImageChoiceTest : public DDSMipImagesTest, public ::testing::WithParamInterface<FChoiceRow>
{
};

TEST_P(DDSMipImageChoiceTest, ChoosesOrRefuses)
{
    const FChoiceRow& Row = GetParam();
    const auto File = MakeFile(Row.Format, 4, 4, 1);
    ASSERT_TRUE(File);
    FMipImageSource Source;
    std::string Error;
    const bool bPrepared = Pixmill::Companion::PrepareMipImages(*File, Source, Error);
    EXPECT_EQ(Row.ExpectedRaw != ERawImageFormat::Invalid, bPrepared);
    if (bPrepared)
    {
        EXPECT_EQ(Row.ExpectedRaw, Source.Format);
        EXPECT_EQ(Row.ExpectedText, Source.Note);
        EXPECT_EQ("", Error);
    }
    else
    {
        EXPECT_EQ(Row.ExpectedText, Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DDSMipImageChoiceTest, ::testing::ValuesIn(ChoiceRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace
