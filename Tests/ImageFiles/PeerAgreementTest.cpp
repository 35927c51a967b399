// Our decode of files made by other tools against the decodes of other readers (Pillow,
// OpenImageIO, ImageMagick), recorded by Tests/Data/ImageFiles/make_fixtures.py. Each row states the
// raw format and gamma space the mapping table gives the file, and the largest difference each
// reader is allowed; every non-zero one says why.
#include "ImageFiles.h"
#include "PeerReference.h"
#include "RawFormatNames.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>

namespace
{
using namespace Pixmill::Companion;
using namespace PixmillTest;

constexpr double GNotRead = -1; // the reader cannot open the file, or holds it in another way

struct FPeerRow
{
    const char* Fixture;
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
    double Pillow; // largest difference allowed against each reader, in its units (0: bit-exact)
    double Oiio;
    double Magick;
};

constexpr auto G8 = ERawImageFormat::G8;
constexpr auto BGRA8 = ERawImageFormat::BGRA8;
constexpr auto BGRE8 = ERawImageFormat::BGRE8;
constexpr auto RGBA16 = ERawImageFormat::RGBA16;
constexpr auto RGBA16F = ERawImageFormat::RGBA16F;
constexpr auto RGBA32F = ERawImageFormat::RGBA32F;
constexpr auto G16 = ERawImageFormat::G16;
constexpr auto R32F = ERawImageFormat::R32F;
constexpr auto Linear = EGammaSpace::Linear;
constexpr auto sRGB = EGammaSpace::sRGB;
// ImageMagick reads EXR with its 16-bit integer build (Debian's floating-point build has no EXR
// support): our values are compared clamped to 0..1 and rounded to sixteen bits.
// It reads float channels through its half-float interface, hence up to half a half step, 2^-12.
constexpr double GMagickFloatThroughHalf = 0.000244140625;

// Fixture, format, gamma, Pillow, OpenImageIO, ImageMagick.
const FPeerRow GPeerRows[] = {
    {"bmp-1bit.bmp", BGRA8, sRGB, 0, 0, 0},
    {"bmp-4bit-im.bmp", BGRA8, sRGB, 0, 0, 0},
    {"bmp-8bit.bmp", BGRA8, sRGB, 0, 0, 0},
    {"bmp-24bit.bmp", BGRA8, sRGB, 0, 0, 0},
    {"bmp-24bit-v2-im.bmp", BGRA8, sRGB, 0, 0, 0},
    {"bmp-32bit-alpha-im.bmp", BGRA8, sRGB, 0, 0, 0},
    // Pillow widens 5- and 6-bit fields by truncating v * 255 / max; we, OpenImageIO and
    // ImageMagick repeat the top bits (v << 3 | v >> 2), one step higher for some values.
    {"bmp-rgb555-im.bmp", BGRA8, sRGB, 1, 0, 0},
    {"bmp-rgb565-im.bmp", BGRA8, sRGB, 1, 0, 0},
    {"exr-float-r.exr", R32F, Linear, GNotRead, 0, GMagickFloatThroughHalf},
    {"exr-float-rgb-piz.exr", RGBA32F, Linear, GNotRead, 0, GMagickFloatThroughHalf},
    // ImageMagick paints what lies outside the data window in its white background.
    {"exr-half-rgb-datawindow.exr", RGBA16F, Linear, GNotRead, 0, 1},
    {"exr-half-rgba-im.exr", RGBA16F, Linear, GNotRead, 0, 0},
    {"exr-half-rgba-tiled.exr", RGBA16F, Linear, GNotRead, 0, 0},
    {"exr-half-rgba-zip.exr", RGBA16F, Linear, GNotRead, 0, 0},
    {"exr-half-y.exr", RGBA16F, Linear, GNotRead, 0, 0},
    {"exr-half-ya.exr", RGBA16F, Linear, GNotRead, 0, 0},
    {"exr-mixed-rgb.exr", RGBA32F, Linear, GNotRead, 0, GMagickFloatThroughHalf},
    {"exr-multipart.exr", RGBA16F, Linear, GNotRead, 0, 0},
    // 2^32 - 1 has no float: it becomes 2^32, as our note on uint channels says. ImageMagick
    // takes uint as normalised and clamps, so after clamping only zero and one remain, equal.
    {"exr-uint-rgb.exr", RGBA32F, Linear, GNotRead, 1, 0},
    {"hdr-flat-oiio.hdr", BGRE8, Linear, GNotRead, 0, 0},
    {"hdr-rle-im.hdr", BGRE8, Linear, GNotRead, 0, 0},
    {"hdr-rle-oiio.hdr", BGRE8, Linear, GNotRead, 0, 0},
    {"jpeg-grey.jpg", G8, sRGB, 0, 0, 0},
    {"jpeg-rgb420.jpg", BGRA8, sRGB, 0, 0, 0},
    {"jpeg-rgb444-progressive.jpg", BGRA8, sRGB, 0, 0, 0},
    {"png-grey1.png", G8, sRGB, 0, 0, 0},
    {"png-grey2.png", G8, sRGB, 0, 0, 0},
    {"png-grey4.png", G8, sRGB, 0, 0, 0},
    {"png-grey8.png", G8, sRGB, 0, 0, 0},
    {"png-grey8-trns.png", BGRA8, sRGB, 0, 0, 0},
    {"png-greyalpha8.png", BGRA8, sRGB, 0, 0, 0},
    {"png-palette4-trns.png", BGRA8, sRGB, 0, 0, 0},
    {"png-palette8.png", BGRA8, sRGB, 0, 0, 0},
    {"png-rgb8.png", BGRA8, sRGB, 0, 0, 0},
    {"png-rgb8-interlaced.png", BGRA8, sRGB, 0, 0, 0},
    {"png-rgba8.png", BGRA8, sRGB, 0, 0, 0},
    // ImageMagick's gAMA 45455 beside sRGB's cHRM, what sRGB writers store for older readers.
    {"png-rgba8-gama22.png", BGRA8, sRGB, 0, 0, 0},
    // Pillow holds 16-bit colour as 8 bits, so it is not asked.
    {"png-grey16.png", G16, Linear, 0, 0, 0},
    {"png-greyalpha16.png", RGBA16, Linear, GNotRead, 0, 0},
    {"png-rgb16.png", RGBA16, Linear, GNotRead, 0, 0},
    {"png-rgb16-oiio.png", RGBA16, Linear, GNotRead, 0, 0},
    {"png-rgba16.png", RGBA16, Linear, GNotRead, 0, 0},
    // A hand-made A1R5G5B5 file (no tool here writes one): OpenImageIO widens 5 bits as we do but
    // ignores the alpha bit the descriptor announces; ImageMagick keeps the alpha but rounds
    // v * 255 / 31; Pillow truncates that product and ignores the alpha.
    {"tga-argb1555-spec.tga", BGRA8, sRGB, 255, 255, 1},
    {"tga-grey8.tga", G8, sRGB, 0, 0, 0},
    {"tga-grey8-rle-im.tga", G8, sRGB, 0, 0, 0},
    // ImageMagick reads 16-bit grey+alpha TGA as 16-bit grey, mixing each pixel's two bytes.
    {"tga-greyalpha.tga", BGRA8, sRGB, 0, 0, 255},
    {"tga-palette.tga", BGRA8, sRGB, 0, 0, 0},
    {"tga-rgb24.tga", BGRA8, sRGB, 0, 0, 0},
    {"tga-rgb24-topleft.tga", BGRA8, sRGB, 0, 0, 0},
    {"tga-rgba32-rle.tga", BGRA8, sRGB, 0, 0, 0},
    {"tga-rgba32-rle-im.tga", BGRA8, sRGB, 0, 0, 0},
};

class PeerAgreementTest : public ::testing::TestWithParam<FPeerRow>
{
};

TEST_P(PeerAgreementTest, MatchesEachReader)
{
    const FPeerRow& Row = GetParam();
    const std::vector<uint8_t> Bytes = LoadBytes(FixturePath(Row.Fixture));
    ASSERT_FALSE(Bytes.empty()) << Row.Fixture;
    FReadImageResult Result;
    std::string Error;
    FImageReadOptions Options;
    Options.MaxMemoryBytes = 1 << 20;
    ASSERT_TRUE(ReadImage(Bytes, DetectContainer(Bytes, Row.Fixture), Options, Result, Error)) << Error;
    EXPECT_EQ(RawFormatName(Result.Image.Format), RawFormatName(Row.Format));
    EXPECT_EQ(GammaSpaceName(Result.Image.GammaSpace), GammaSpaceName(Row.Gamma));
    EXPECT_EQ(Result.Info.Format, Result.Image.Format);
    EXPECT_EQ(Result.Info.DecodedBytes, Result.Image.RawData.Num());

    const struct
    {
        const char* Reader;
        double Allowed;
    } Readers[] = {{"pillow", Row.Pillow}, {"oiio", Row.Oiio}, {"magick", Row.Magick}};
    const bool bExr = std::string(Row.Fixture).ends_with(".exr");
    for (const auto& Reader : Readers)
    {
        const std::string RefPath = FixturePath(std::string(Row.Fixture) + "." + Reader.Reader + ".ref");
        FPeerReference Reference;
        const bool bLoaded = LoadPeerReference(RefPath, Reference, Error);
        if (Reader.Allowed == GNotRead)
        {
            EXPECT_FALSE(bLoaded) << Reader.Reader << " has a decode; give it a column value";
            continue;
        }
        ASSERT_TRUE(bLoaded) << Error;
        FPeerDifference Difference;
        ASSERT_TRUE(
            ComparePeer(Result.Image, Reference, bExr && std::string(Reader.Reader) == "magick", Difference, Error))
            << Reader.Reader << ": " << Error;
        // A non-zero allowance is a bound that the explanation gives; it must still be needed.
        if (Reader.Allowed == 0)
        {
            EXPECT_EQ(Difference.MaxAbsolute, 0)
                << Reader.Reader << ": " << Difference.NumDiffering << " samples differ, first " << Difference.First;
        }
        else
        {
            EXPECT_LE(Difference.MaxAbsolute, Reader.Allowed) << Reader.Reader << ": first " << Difference.First;
            EXPECT_GT(Difference.MaxAbsolute, 0) << Reader.Reader << " now agrees exactly: set its column to 0";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PeerAgreementTest, ::testing::ValuesIn(GPeerRows),
                         [](const ::testing::TestParamInfo<FPeerRow>& Info) {
                             std::string Name = Info.param.Fixture;
                             for (char& Letter : Name)
                             {
                                 Letter = std::isalnum(static_cast<unsigned char>(Letter)) ? Letter : '_';
                             }
                             return Name;
                         });

// A fixture added to the script without a row here would go unchecked.
TEST(PeerAgreementCoverage, EveryFixtureHasARow)
{
    std::set<std::string> Rows;
    for (const FPeerRow& Row : GPeerRows)
    {
        Rows.insert(Row.Fixture);
    }
    DIR* Directory = opendir(FixturePath("").c_str());
    ASSERT_NE(Directory, nullptr);
    while (const dirent* Entry = readdir(Directory))
    {
        const std::string Name = Entry->d_name;
        if (Name.ends_with(".ref"))
        {
            EXPECT_TRUE(Rows.count(Name.substr(0, Name.rfind('.', Name.size() - 5)))) << Name;
        }
    }
    closedir(Directory);
}
} // namespace
