// Decoding whole mips: targets and refusals by format, edge blocks, slices, the size and budget checks,
// and many jobs giving the bytes of one block at a time.
#include "BlockDecode.h"
#include "DDSDecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// Uses the low byte of one draw per output byte, so count and seed alone fix the data.
std::vector<uint8_t> RandomBytes(size_t Count, uint64_t Seed)
{
    std::mt19937_64 Random(Seed);
    std::vector<uint8_t> Out(Count);
    for (uint8_t& Byte : Out)
    {
        Byte = static_cast<uint8_t>(Random());
    }
    return Out;
}

// A DXGI format with the image format and gamma space its decoded pixels should have.
struct FTargetCase
{
    EDXGIFormat Format;
    ERawImageFormat::Type Target;
    EGammaSpace Gamma;
};

TEST(DDSDecodeTest, TargetsKeepTheValuesAndTheGamma)
{
    // Signed formats go to float images because 8-bit unsigned channels can't hold their negative
    // values. The SRGB formats expect sRGB gamma and the others here linear, with the stored
    // values left as they are.
    const FTargetCase Cases[] = {
        {EDXGIFormat::BC1_UNORM_SRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
        {EDXGIFormat::BC7_UNORM, ERawImageFormat::BGRA8, EGammaSpace::Linear},
        {EDXGIFormat::BC4_UNORM, ERawImageFormat::G8, EGammaSpace::Linear},
        {EDXGIFormat::BC4_SNORM, ERawImageFormat::R32F, EGammaSpace::Linear},
        {EDXGIFormat::BC5_SNORM, ERawImageFormat::RGBA32F, EGammaSpace::Linear},
        {EDXGIFormat::BC6H_SF16, ERawImageFormat::RGBA16F, EGammaSpace::Linear},
        {EDXGIFormat::R8G8B8A8_UNORM_SRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
        {EDXGIFormat::B8G8R8X8_UNORM_SRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB},
        {EDXGIFormat::R16_UNORM, ERawImageFormat::G16, EGammaSpace::Linear},
    };
    for (const FTargetCase& Case : Cases)
    {
        FDDSDecodeTarget Target;
        // Stops here on a refusal, since the comparisons below need a filled target.
        ASSERT_TRUE(GetDDSDecodeTarget(Case.Format, Target)) << static_cast<int>(Case.Format);
        EXPECT_EQ(Target.Format, Case.Target) << static_cast<int>(Case.Format);
        EXPECT_EQ(Target.GammaSpace, Case.Gamma) << static_cast<int>(Case.Format);
    }
}

TEST(DDSDecodeTest, FormatsWithoutColourAreRefusedByName)
{
    // The texts are the openings of the expected reasons, with the format's name and its DXGI
    // number.
    const std::pair<EDXGIFormat, const char*> Cases[] = {
        {EDXGIFormat::D32_FLOAT, "format D32_FLOAT (40) holds depth and stencil values"},
        {EDXGIFormat::R24G8_TYPELESS, "format R24G8_TYPELESS (44) holds depth and stencil values"},
        {EDXGIFormat::BC7_TYPELESS, "format BC7_TYPELESS (97) is typeless"},
        {EDXGIFormat::R8G8B8A8_TYPELESS, "format R8G8B8A8_TYPELESS (27) is typeless"},
        {EDXGIFormat::NV12, "format NV12 (103) is a video (YUV) format"},
        {EDXGIFormat::P8, "format P8 (113) holds palette indices"},
        {EDXGIFormat::UNKNOWN, "format UNKNOWN (0) is not a format pixmill knows"},
    };
    for (const auto& [Format, Expected] : Cases)
    {
        FDDSDecodeTarget Target;
        std::string Reason;
        EXPECT_FALSE(GetDDSDecodeTarget(Format, Target, &Reason));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: the reason may go on after the expected words.
        EXPECT_EQ(Reason.rfind(Expected, 0), 0u) << Reason;
        const uint8_t Byte = 0;
        // Starts as a valid 1 x 1 G8 image, so that a refused decode which had already set up its
        // output would show as a changed format.
        FImage Image(1, 1, 1, ERawImageFormat::G8, EGammaSpace::Linear);
        EXPECT_FALSE(DecodeDDSPixels(Format, &Byte, 1, 1, 1, 1, Image, &Reason));
        EXPECT_EQ(Image.Format, ERawImageFormat::G8); // untouched
    }
}

TEST(DDSDecodeTest, EdgeBlocksKeepOnlyTheTexelsInsideAndSlicesFollowEachOther)
{
    // 5 x 3 x 2: two block columns, one block row, two slices of BC7.
    const std::vector<uint8_t> Data = RandomBytes(4 * 16, 11);
    // Starts empty and in another format, so the sizes and pixels checked below must come from the
    // decode.
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    std::string Reason;
    ASSERT_TRUE(DecodeDDSPixels(EDXGIFormat::BC7_UNORM, Data.data(), int64(Data.size()), 5, 3, 2, Image, &Reason))
        << Reason;
    ASSERT_EQ(Image.SizeX, 5);
    ASSERT_EQ(Image.SizeY, 3);
    ASSERT_EQ(Image.NumSlices, 2);
    const FColor* Pixels = reinterpret_cast<const FColor*>(Image.RawData.GetData());
    for (int Slice = 0; Slice < 2; ++Slice)
    {
        for (int BlockX = 0; BlockX < 2; ++BlockX)
        {
            FColor Texels[16];
            // Blocks run along x and then by slice, 16 bytes each: slice 1, column 1 is block 3 at
            // byte 48.
            DecodeBC7Block(Data.data() + (Slice * 2 + BlockX) * 16, Texels);
            // The image is 3 rows high, so the fourth row of each block has no place in it.
            for (int Y = 0; Y < 3; ++Y)
            {
                // The second column keeps just its first texel: 4 + 0 is below 5, 4 + 1 is not.
                for (int X = 0; X < 4 && BlockX * 4 + X < 5; ++X)
                {
                    // Rows are 5 pixels with no padding and a slice is 3 rows. The last texel,
                    // slice 1, y 2, x 4, is at (3 + 2) * 5 + 4 = 29 of 30 pixels. A decoder that
                    // padded rows to whole blocks would shift everything after the first row.
                    EXPECT_EQ(Pixels[(Slice * 3 + Y) * 5 + BlockX * 4 + X], Texels[Y * 4 + X])
                        << "slice " << Slice << " x " << BlockX * 4 + X << " y " << Y;
                }
            }
        }
    }
}

TEST(DDSDecodeTest, ManyJobsGiveTheBytesOfOneBlockAtATime)
{
    // 256 x 128 blocks, 32,768 in all, meant to be enough work to be split among jobs. The
    // single-block decoder then serves as the reference for where each piece landed.
    constexpr int Width = 1024, Height = 512;
    const std::vector<uint8_t> Data = RandomBytes(Width / 4 * Height / 4 * 16, 12);
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    ASSERT_TRUE(DecodeDDSPixels(EDXGIFormat::BC6H_UF16, Data.data(), int64(Data.size()), Width, Height, 1, Image));
    const FFloat16Color* Pixels = reinterpret_cast<const FFloat16Color*>(Image.RawData.GetData());
    for (int Block = 0; Block < Width / 4 * Height / 4; ++Block)
    {
        FFloat16Color Texels[16];
        DecodeBC6HBlock(Data.data() + Block * 16, false, Texels);
        // Turns the block number into its top left pixel: block 257 is column 1 of row 1, so pixel
        // (4, 4).
        const int X0 = Block % (Width / 4) * 4, Y0 = Block / (Width / 4) * 4;
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            // Eight bytes are the four halves of a pixel. Comparing memory keeps the check exact
            // for any bit pattern, and ASSERT stops at the first difference.
            ASSERT_EQ(std::memcmp(&Pixels[(Y0 + Texel / 4) * Width + X0 + Texel % 4], &Texels[Texel], 8), 0)
                << "block " << Block << " texel " << Texel;
        }
    }
}

TEST(DDSDecodeTest, DataOfTheWrongSizeIsRefused)
{
    const std::vector<uint8_t> Data = RandomBytes(64, 13);
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    std::string Reason;
    // 8 x 8 BC1 needs 4 blocks of 8 bytes; 4 x 4 R8 needs 16 bytes.
    EXPECT_FALSE(DecodeDDSPixels(EDXGIFormat::BC1_UNORM, Data.data(), 31, 8, 8, 1, Image, &Reason));
    // The whole text is compared, so a change to the wording, the size or the format number shows
    // up here.
    EXPECT_EQ(Reason, "a 8x8x1 BC1_UNORM (71) mip needs 32 bytes but has 31");
    // One byte too many is refused as well: the size must match exactly, not just suffice.
    EXPECT_FALSE(DecodeDDSPixels(EDXGIFormat::R8_UNORM, Data.data(), 17, 4, 4, 1, Image, &Reason));
    // -4 times -4 is 16, just the bytes given, so a check of the product alone would let these
    // sizes through.
    EXPECT_FALSE(DecodeDDSPixels(EDXGIFormat::R8_UNORM, Data.data(), 16, -4, -4, 1, Image, &Reason));
    // None of the three refusals may have resized the image.
    EXPECT_EQ(Image.SizeX, 0);
}

TEST(DDSDecodeTest, EmptyMipsGiveEmptyImages)
{
    FImage Image(1, 1, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    // With a width of 0 the mip needs 0 bytes, so a null pointer is valid input. The image still
    // takes the format's target, RGBA32F, and loses its old pixel.
    EXPECT_TRUE(DecodeDDSPixels(EDXGIFormat::R16G16B16A16_SNORM, nullptr, 0, 0, 8, 1, Image));
    EXPECT_EQ(Image.Format, ERawImageFormat::RGBA32F);
    EXPECT_EQ(Image.RawData.Num(), 0);
    // Here the width and height are real and the slice count is 0, which must replace the 1 left
    // by the call before.
    EXPECT_TRUE(DecodeDDSPixels(EDXGIFormat::BC7_UNORM, nullptr, 0, 4, 4, 0, Image));
    EXPECT_EQ(Image.NumSlices, 0);
}

TEST(DDSDecodeTest, ImagesBeyondTheBudgetAreRefusedBeforeAnyByteIsRead)
{
    // 65536 x 65536 BC6H claims 4 GiB of blocks and would decode to 32 GiB; the data is never read.
    const uint8_t Byte = 0;
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    std::string Reason;
    // 16,384 x 16,384 blocks of 16 bytes are exactly 1 << 32, so the claimed size is consistent
    // and the refusal has to come from the budget. Only one byte really exists behind the pointer.
    EXPECT_FALSE(DecodeDDSPixels(EDXGIFormat::BC6H_UF16, &Byte, int64{1} << 32, 65536, 65536, 1, Image, &Reason));
    EXPECT_NE(Reason.find("budget"), std::string::npos) << Reason;
    // 2^30 * 2^30 * 2^2 is 2^62 texels, and at 16 bytes each 2^66 bytes, more than an int64 holds.
    // A wrapped product must not pass for a small image.
    EXPECT_FALSE(DecodeDDSPixels(EDXGIFormat::R32G32B32A32_FLOAT, &Byte, int64{1} << 62, 1 << 30, 1 << 30, 1 << 2,
                                 Image, &Reason));
}

TEST(DDSDecodeTest, MipsOfAFileDecodeByIndex)
{
    // The 8 x 4 base level is followed by a 4 x 2 one, which still takes a whole 8-byte BC4 block.
    std::unique_ptr<Orv::DDS::FDDSFile> File(
        Orv::DDS::FDDSFile::CreateEmpty2D(8, 4, 2, EDXGIFormat::BC4_UNORM, 0, nullptr));
    ASSERT_NE(File, nullptr);
    ASSERT_EQ(File->Mips.Num(), 2);
    std::memset(File->Mips[1].Data, 0x40, static_cast<size_t>(File->Mips[1].DataSize)); // r0 = r1 = 64
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    std::string Reason;
    ASSERT_TRUE(DecodeDDSMip(*File, 1, Image, &Reason)) << Reason;
    EXPECT_EQ(Image.SizeX, 4);
    EXPECT_EQ(Image.SizeY, 2);
    // The index bytes are 0x40 too, and their lowest three bits are 0, so the first texel selects
    // r0 and comes out as 64 without any blending.
    EXPECT_EQ(Image.RawData[0], 64);
    // Mips count from 0, so with two of them index 2 is the first one past the end.
    EXPECT_FALSE(DecodeDDSMip(*File, 2, Image, &Reason));
    EXPECT_EQ(Reason, "mip 2 does not exist");
}
} // namespace
