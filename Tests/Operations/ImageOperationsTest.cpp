// Swizzles, flips and alpha premultiplication, against oiiotool's results on the same pixels and
// against tables computed with numpy (Tests/Data/Operations/make-operation-fixtures.py).
#include "HostFixture.h"
#include "ImageOperations.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
using namespace Pixmill::Companion;

// Apart from the parsing test, each test puts known bytes into an image, runs an operation that
// changes the image in place, and compares the stored bytes exactly, with no tolerance for
// rounding. Pixels come from a raw fixture through ReadFixture and ImageOf or are written by the
// test itself, and BytesOf copies the result out for comparison. The fixtures carry no header, so
// the size and format a test passes to ImageOf must be those the file was made with. Because
// operations overwrite their input, a second operation on the same source needs the image loaded
// again.
const std::string GDir = std::string(PIXMILL_TEST_DATA_DIR) + "/Operations/";

std::vector<uint8> ReadFixture(const std::string& Name)
{
    // Binary mode keeps a platform with newline translation from altering pixel bytes.
    std::ifstream File(GDir + Name, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that can't be opened gives an empty
    // vector and no failure here; it shows up when the caller compares sizes or bytes.
    return std::vector<uint8>(std::istreambuf_iterator<char>(File), {});
}

// An image of the fixture's bytes.
FImage ImageOf(const std::string& Name, int32 Width, int32 Height, ERawImageFormat::Type Format,
               EGammaSpace GammaSpace = EGammaSpace::Linear)
{
    FImage Image(Width, Height, 1, Format, GammaSpace);
    const std::vector<uint8> Bytes = ReadFixture(Name);
    // A nonfatal check, since gtest's ASSERT macros need a function returning void and this one
    // returns the image.
    EXPECT_EQ(static_cast<size_t>(Image.RawData.Num()), Bytes.size()) << Name;
    // On a size mismatch the copy is skipped, so it can't run past either buffer. The test has
    // already failed by then and goes on without the fixture's pixels.
    if (static_cast<size_t>(Image.RawData.Num()) == Bytes.size())
    {
        std::memcpy(Image.RawData.GetData(), Bytes.data(), Bytes.size());
    }
    return Image;
}

std::vector<uint8> BytesOf(const FImage& Image)
{
    // The result is a copy, so a snapshot taken before an operation stays as it was when the image
    // changes.
    return std::vector<uint8>(Image.RawData.GetData(), Image.RawData.GetData() + Image.RawData.Num());
}

class ImageOperationsTest : public PixmillTest::FHostTest
{
};

// Both sizes are odd, so a flip has a middle column or row that must stay in place, and they
// differ, so mixing up width and height shows. As RGBA32F the source is 7 * 5 * 16 = 560 bytes.
constexpr int32 GPeerWidth = 7;
constexpr int32 GPeerHeight = 5;

TEST_F(ImageOperationsTest, FlipsAsOiiotool)
{
    const struct
    {
        bool bHorizontal;
        bool bVertical;
        const char* Expected;
    } Rows[] = {
        // left for right, top for bottom, oiiotool's result
        {true, false, "flop.rgba32f"},
        {false, true, "flip.rgba32f"},
        {true, true, "flip-flop.rgba32f"},
    };
    for (const auto& Row : Rows)
    {
        // Loaded anew for each row, or a flip would start from the previous row's result.
        FImage Image = ImageOf("source.rgba32f", GPeerWidth, GPeerHeight, ERawImageFormat::RGBA32F);
        FlipImage(Image, Row.bHorizontal, Row.bVertical);
        EXPECT_EQ(ReadFixture(Row.Expected), BytesOf(Image)) << Row.Expected;
    }
}

// Every pixel size flips the same way: a 3 x 2 image of two slices whose bytes count up.
TEST_F(ImageOperationsTest, FlipsEveryPixelSizeAndSlice)
{
    // These formats have pixels of 1, 2, 4, 8 and 16 bytes.
    for (ERawImageFormat::Type Format : {ERawImageFormat::G8, ERawImageFormat::G16, ERawImageFormat::BGRA8,
                                         ERawImageFormat::RGBA16F, ERawImageFormat::RGBA32F})
    {
        FImage Image(3, 2, 2, Format, EGammaSpace::Linear);
        const int64 PixelBytes = ERawImageFormat::GetBytesPerPixel(Format);
        for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
        {
            // The largest image has 3 * 2 * 2 * 16 = 192 bytes, so the cast never wraps and no two
            // bytes are alike: a pixel taken from a wrong place can't match by chance.
            Image.RawData[Index] = static_cast<uint8>(Index);
        }
        const std::vector<uint8> Before = BytesOf(Image);
        FlipImage(Image, true, true);
        for (int64 Slice = 0; Slice < 2; ++Slice)
        {
            for (int64 Y = 0; Y < 2; ++Y)
            {
                for (int64 X = 0; X < 3; ++X)
                {
                    const int64 To = ((Slice * 2 + Y) * 3 + X) * PixelBytes;
                    // Only x and y are mirrored; the slice is the same on both sides. For slice 1,
                    // pixel (0, 0) is pixel number 6 and must hold what was number (2 + 1) * 3 + 2
                    // = 11.
                    const int64 From = ((Slice * 2 + (1 - Y)) * 3 + (2 - X)) * PixelBytes;
                    EXPECT_EQ(0, std::memcmp(Image.RawData.GetData() + To, Before.data() + From, PixelBytes))
                        << static_cast<int32>(Format) << " " << Slice << " " << X << "," << Y;
                }
            }
        }
    }
}

TEST_F(ImageOperationsTest, SwizzlesAsOiiotool)
{
    const struct
    {
        // Each character names the source of one output channel in the order r, g, b, a: "bra1"
        // puts blue in red, red in green, alpha in blue and 1 in alpha. "000R" shows that capitals
        // are accepted, and "rgba" must give back the source.
        const char* Swizzle;
        const char* Expected;
    } Rows[] = {
        // swizzle, oiiotool's --ch result
        {"bra1", "swizzle-bra1.rgba32f"},
        {"000R", "swizzle-000r.rgba32f"},
        {"rgba", "source.rgba32f"},
    };
    for (const auto& Row : Rows)
    {
        FSwizzle Swizzle;
        ASSERT_TRUE(ParseSwizzle(Row.Swizzle, Swizzle)) << Row.Swizzle;
        FImage Image = ImageOf("source.rgba32f", GPeerWidth, GPeerHeight, ERawImageFormat::RGBA32F);
        SwizzleImage(Image, Swizzle);
        EXPECT_EQ(ReadFixture(Row.Expected), BytesOf(Image)) << Row.Swizzle;
    }
}

TEST_F(ImageOperationsTest, SwizzleParsing)
{
    // Refused are an empty string, three or five characters, an unknown letter, a digit other than
    // 0 and 1, and spaces in place of channels.
    for (const char* Bad : {"", "rgb", "rgbaa", "rgbx", "2rgb", "r g "})
    {
        FSwizzle Swizzle;
        EXPECT_FALSE(ParseSwizzle(Bad, Swizzle)) << Bad;
        EXPECT_TRUE(Swizzle.IsIdentity()) << Bad;
    }
}

// Stored values move untouched in each four-channel format, and a single channel v widens to
// (v, v, v, 1) of its kin before the swizzle: "ag01" of one pixel, bits compared.
TEST_F(ImageOperationsTest, SwizzleMovesStoredValuesInEveryFormat)
{
    struct FRow
    {
        ERawImageFormat::Type Format;
        EGammaSpace GammaSpace;
        // Bytes in storage order: BGRA8 has blue first, and wider channels have their low byte
        // first, so a float 1 is 00 00 80 3F.
        std::vector<uint8> Pixel;
        // Four-channel formats keep their format, single-channel ones widen to four channels of
        // the same depth, and BGRE8 becomes RGBA32F.
        ERawImageFormat::Type Swizzled;
        std::vector<uint8> Expected;
    };
    const FRow Rows[] = {
        // BGRA8 bytes b, g, r, a = 1, 2, 3, 4: output r = a, g = g, b = 0, a = 1.
        {ERawImageFormat::BGRA8, EGammaSpace::sRGB, {1, 2, 3, 4}, ERawImageFormat::BGRA8, {0, 2, 4, 255}},
        // RGBA16 r, g, b, a = 0x0201, 0x0403, 0x0605, 0x0807.
        {ERawImageFormat::RGBA16,
         EGammaSpace::Linear,
         {1, 2, 3, 4, 5, 6, 7, 8},
         ERawImageFormat::RGBA16,
         {7, 8, 3, 4, 0, 0, 0xFF, 0xFF}},
        // RGBA16F: a NaN payload in alpha moves as it is; 1 is 0x3C00.
        {ERawImageFormat::RGBA16F,
         EGammaSpace::Linear,
         {1, 2, 3, 4, 5, 6, 0x01, 0x7C},
         ERawImageFormat::RGBA16F,
         {0x01, 0x7C, 3, 4, 0, 0, 0x00, 0x3C}},
        {ERawImageFormat::RGBA32F,
         EGammaSpace::Linear,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         ERawImageFormat::RGBA32F,
         {13, 14, 15, 16, 5, 6, 7, 8, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        // A grey byte v becomes (v, v, v, 255): alpha 255 to red.
        {ERawImageFormat::G8, EGammaSpace::sRGB, {9}, ERawImageFormat::BGRA8, {0, 9, 255, 255}},
        {ERawImageFormat::G16,
         EGammaSpace::Linear,
         {9, 1},
         ERawImageFormat::RGBA16,
         {0xFF, 0xFF, 9, 1, 0, 0, 0xFF, 0xFF}},
        {ERawImageFormat::R16F,
         EGammaSpace::Linear,
         {9, 1},
         ERawImageFormat::RGBA16F,
         {0x00, 0x3C, 9, 1, 0, 0, 0x00, 0x3C}},
        {ERawImageFormat::R32F,
         EGammaSpace::Linear,
         {1, 2, 3, 4},
         ERawImageFormat::RGBA32F,
         {0x00, 0x00, 0x80, 0x3F, 1, 2, 3, 4, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
        // Shared exponents are decoded: mantissas 128 with exponent 129 are (128.5) 2^-7 = 1.00390625.
        {ERawImageFormat::BGRE8,
         EGammaSpace::Linear,
         {128, 128, 128, 129},
         ERawImageFormat::RGBA32F,
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x80, 0x80, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}},
    };
    FSwizzle Swizzle;
    ASSERT_TRUE(ParseSwizzle("ag01", Swizzle));
    for (const FRow& Row : Rows)
    {
        FImage Image(1, 1, 1, Row.Format, Row.GammaSpace);
        // Fatal, because the copy below trusts the row's length to be the image's.
        ASSERT_EQ(Row.Pixel.size(), static_cast<size_t>(Image.RawData.Num())) << static_cast<int32>(Row.Format);
        std::memcpy(Image.RawData.GetData(), Row.Pixel.data(), Row.Pixel.size());
        // The format foretold from the source format alone must be the one the image really has
        // after the swizzle, checked below.
        EXPECT_EQ(Row.Swizzled, GetSwizzledFormat(Row.Format));
        SwizzleImage(Image, Swizzle);
        EXPECT_EQ(Row.Swizzled, Image.Format) << static_cast<int32>(Row.Format);
        // The curve's label survives widening too: an sRGB G8 image becomes an sRGB BGRA8 one with
        // its grey byte 9 still 9.
        EXPECT_EQ(Row.GammaSpace, Image.GammaSpace) << static_cast<int32>(Row.Format);
        EXPECT_EQ(Row.Expected, BytesOf(Image)) << static_cast<int32>(Row.Format);
    }
}

TEST_F(ImageOperationsTest, PremultiplyFloatAsOiiotool)
{
    FImage Image = ImageOf("source.rgba32f", GPeerWidth, GPeerHeight, ERawImageFormat::RGBA32F);
    PremultiplyAlpha(Image);
    EXPECT_EQ(ReadFixture("premult.rgba32f"), BytesOf(Image));
    // Back to the source pixels: unpremultiplying is checked on its own, not as the undoing of the
    // step above.
    Image = ImageOf("source.rgba32f", GPeerWidth, GPeerHeight, ERawImageFormat::RGBA32F);
    UnpremultiplyAlpha(Image);
    EXPECT_EQ(ReadFixture("unpremult.rgba32f"), BytesOf(Image));
}

TEST_F(ImageOperationsTest, PremultiplyWideFormatsAsNumpy)
{
    const struct
    {
        ERawImageFormat::Type Format;
        const char* Source;
        const char* Premultiplied;
        const char* Unpremultiplied;
    } Rows[] = {
        // format, pixels, premultiplied, unpremultiplied
        {ERawImageFormat::RGBA16, "pixels.rgba16", "premult.rgba16", "unpremult.rgba16"},
        {ERawImageFormat::RGBA16F, "pixels.rgba16f", "premult.rgba16f", "unpremult.rgba16f"},
    };
    for (const auto& Row : Rows)
    {
        FImage Image = ImageOf(Row.Source, 512, 1, Row.Format);
        PremultiplyAlpha(Image);
        EXPECT_EQ(ReadFixture(Row.Premultiplied), BytesOf(Image)) << Row.Premultiplied;
        Image = ImageOf(Row.Source, 512, 1, Row.Format);
        UnpremultiplyAlpha(Image);
        EXPECT_EQ(ReadFixture(Row.Unpremultiplied), BytesOf(Image)) << Row.Unpremultiplied;
    }
}

// Every 8-bit code at 16 alphas, for each curve and direction: one table row per alpha.
TEST_F(ImageOperationsTest, PremultiplyBytesInLinearLightAsNumpy)
{
    const std::vector<uint8> Alphas = ReadFixture("alpha8.u8");
    const std::vector<uint8> Tables = ReadFixture("table8.u8");
    ASSERT_EQ(16u, Alphas.size());
    // Three curves times two directions make six tables, each with 16 alpha rows of 256 codes,
    // 24576 bytes in all. Both size checks are fatal because the loops below index these vectors
    // unchecked.
    ASSERT_EQ(6u * 16 * 256, Tables.size());
    // The order is that of the tables in the file, since the curve's index picks the table.
    const EGammaSpace Curves[] = {EGammaSpace::Linear, EGammaSpace::sRGB, EGammaSpace::Pow22};
    for (int32 Curve = 0; Curve < 3; ++Curve)
    {
        for (int32 Direction = 0; Direction < 2; ++Direction)
        {
            // Pixel (code, row): blue, green, red all the code, alpha the row's.
            FImage Image(256, 16, 1, ERawImageFormat::BGRA8, Curves[Curve]);
            for (int32 Row = 0; Row < 16; ++Row)
            {
                for (int32 Code = 0; Code < 256; ++Code)
                {
                    uint8* Pixel = Image.RawData.GetData() + (Row * 256 + Code) * 4;
                    // With one code in all three colours, a single table byte gives the expected
                    // value of each.
                    Pixel[0] = Pixel[1] = Pixel[2] = static_cast<uint8>(Code);
                    Pixel[3] = Alphas[Row];
                }
            }
            Direction == 0 ? PremultiplyAlpha(Image) : UnpremultiplyAlpha(Image);
            // The direction varies fastest: unpremultiplying sRGB is table 1 * 2 + 1 = 3, which
            // starts at byte 3 * 4096 = 12288.
            const uint8* Expected = Tables.data() + (Curve * 2 + Direction) * 16 * 256;
            int32 NumWrong = 0;
            for (int32 Index = 0; Index < 16 * 256; ++Index)
            {
                const uint8* Pixel = Image.RawData.GetData() + Index * 4;
                // Index 517 is row 517 / 256 = 2 and code 517 % 256 = 5. The table holds colours
                // only, so alpha is compared with the input and must come through unchanged.
                const bool bRight = Pixel[0] == Expected[Index] && Pixel[1] == Expected[Index] &&
                                    Pixel[2] == Expected[Index] && Pixel[3] == Alphas[Index / 256];
                // The count goes up for wrong pixels only, and just the first five are described,
                // so a broken curve doesn't print thousands of messages; the total is checked
                // after the loop.
                if (!bRight && ++NumWrong <= 5)
                {
                    ADD_FAILURE() << "curve " << Curve << " direction " << Direction << " code " << Index % 256
                                  << " alpha " << int32{Alphas[Index / 256]} << ": " << int32{Pixel[2]} << ", not "
                                  << int32{Expected[Index]};
                }
            }
            EXPECT_EQ(0, NumWrong) << "curve " << Curve << " direction " << Direction;
        }
    }
}

// Formats without alpha are left as they are.
TEST_F(ImageOperationsTest, PremultiplyLeavesFormatsWithoutAlpha)
{
    for (ERawImageFormat::Type Format : {ERawImageFormat::G8, ERawImageFormat::G16, ERawImageFormat::R16F,
                                         ERawImageFormat::R32F, ERawImageFormat::BGRE8})
    {
        FImage Image(4, 1, 1, Format, EGammaSpace::Linear);
        for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
        {
            // Gives 1, 38, 75 and so on, wrapping at index 7, where 260 becomes 4. The largest
            // image here has 16 bytes, and within these all values differ and none is 0, so a
            // scaled or cleared byte would show.
            Image.RawData[Index] = static_cast<uint8>(37 * Index + 1);
        }
        const std::vector<uint8> Before = BytesOf(Image);
        PremultiplyAlpha(Image);
        UnpremultiplyAlpha(Image);
        EXPECT_EQ(Before, BytesOf(Image)) << static_cast<int32>(Format);
    }
}
} // namespace
