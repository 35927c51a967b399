// convert --max-size, --pow2, --multiple-of-4 (mip 0 fitted, the chain made anew from it) and
// --mip-edge (what the chain's filter reads beyond the edges).
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <algorithm>

namespace PixmillToolTest
{
namespace
{
// Width x Height BGRA8 Linear (DXGI 87) pixels from a fixed pseudo-random sequence; Pixel(x, y)
// may move them around.
std::vector<uint8_t> NoisePixels(uint32_t Width, uint32_t Height, uint32_t (*Source)(uint32_t X, uint32_t Y))
{
    std::vector<uint8_t> Pixels;
    for (uint32_t Y = 0; Y < Height; ++Y)
    {
        for (uint32_t X = 0; X < Width; ++X)
        {
            uint32_t State = Source(X, Y) * 2654435761u + 12345u;
            for (int Channel = 0; Channel < 4; ++Channel)
            {
                State = State * 1103515245u + 12345u;
                Pixels.push_back(static_cast<uint8_t>(State >> 24));
            }
        }
    }
    return Pixels;
}

class ToolSizesAndEdgesTest : public FToolTest
{
protected:
    FParsedDDS Convert(const std::vector<uint8_t>& Bytes, const std::vector<std::string>& Options)
    {
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(RunOnScratchDDS("convert", Bytes, Options), Parsed));
        return Parsed;
    }
};

struct FSizeCase
{
    uint32_t Width;
    uint32_t Height;
    uint32_t MipCount;
    std::vector<std::string> Options;
    uint32_t ExpectedWidth;
    uint32_t ExpectedHeight;
    uint32_t ExpectedMips;
};

const FSizeCase GSizeCases[] = {
    // input size and mips, options, output size and mips
    {300, 200, 1, {"--max-size", "256"}, 256, 171, 1},
    {300, 200, 1, {"--pow2", "--mips", "all"}, 256, 256, 9},
    {300, 200, 1, {"--multiple-of-4", "--max-size", "101", "--filter", "box"}, 100, 68, 1},
    {64, 64, 7, {"--max-size", "16"}, 16, 16, 5}, // the input's 7 mips cut to the full chain of 16 x 16
    {64, 64, 3, {"--max-size", "32"}, 32, 32, 3},
    {64, 32, 2, {"--max-size", "64", "--pow2"}, 64, 32, 2}, // nothing to change: mips kept as they are
};

class ToolSizeCases : public ToolSizesAndEdgesTest, public ::testing::WithParamInterface<FSizeCase>
{
};

TEST_P(ToolSizeCases, FitsMip0AndRemakesTheChain)
{
    const FSizeCase& Case = GetParam();
    uint32_t Bytes = 0;
    for (uint32_t Mip = 0; Mip < Case.MipCount; ++Mip)
    {
        Bytes += std::max(1u, Case.Width >> Mip) * std::max(1u, Case.Height >> Mip) * 4;
    }
    const std::vector<uint8_t> Input =
        BuildDDS(ExtensionHeader(87, Case.Width, Case.Height, Case.MipCount), std::vector<uint8_t>(Bytes, 77));
    const FParsedDDS Parsed = Convert(Input, Case.Options);
    EXPECT_EQ(Parsed.Header.Width, Case.ExpectedWidth);
    EXPECT_EQ(Parsed.Header.Height, Case.ExpectedHeight);
    EXPECT_EQ(std::max(1u, Parsed.Header.MipCount), Case.ExpectedMips);
    // A uniform image stays uniform through any filter.
    for (size_t Index = 0; Index < Parsed.Data.size(); ++Index)
    {
        ASSERT_EQ(Parsed.Data[Index], 77) << Index;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ToolSizeCases, ::testing::ValuesIn(GSizeCases));

// Wrapped edges make filtering commute with circular shifts: the chain of the image moved by two
// pixels is the chain of the image moved by one, bit for bit. Clamped edges do not.
TEST_F(ToolSizesAndEdgesTest, WrapCommutesWithCircularShifts)
{
    constexpr uint32_t Size = 8;
    const std::vector<uint8_t> Image =
        BuildDDS(ExtensionHeader(87, Size, Size, 1),
                 NoisePixels(Size, Size, [](uint32_t X, uint32_t Y) { return Y * Size + X; }));
    const std::vector<uint8_t> Shifted =
        BuildDDS(ExtensionHeader(87, Size, Size, 1), NoisePixels(Size, Size, [](uint32_t X, uint32_t Y) {
                     return (Y + Size - 2) % Size * Size + (X + Size - 2) % Size;
                 }));
    for (const char* Edge : {"wrap", "clamp"})
    {
        const std::vector<std::string> Options = {"--mips", "2", "--mip-filter", "kaiser", "--mip-edge", Edge};
        const FParsedDDS Chain = Convert(Image, Options);
        const std::vector<uint8_t> Mip1(Chain.Data.begin() + Size * Size * 4, Chain.Data.end());
        const FParsedDDS ShiftedChain = Convert(Shifted, Options);
        const std::vector<uint8_t> ShiftedMip1(ShiftedChain.Data.begin() + Size * Size * 4, ShiftedChain.Data.end());
        ASSERT_EQ(Mip1.size(), 4u * 4u * 4u);
        ASSERT_EQ(ShiftedMip1.size(), Mip1.size());
        bool bCommutes = true;
        for (uint32_t Y = 0; Y < 4; ++Y)
        {
            for (uint32_t X = 0; X < 4; ++X)
            {
                const uint32_t From = ((Y + 3) % 4 * 4 + (X + 3) % 4) * 4;
                bCommutes = bCommutes && std::equal(Mip1.begin() + From, Mip1.begin() + From + 4,
                                                    ShiftedMip1.begin() + (Y * 4 + X) * 4);
            }
        }
        EXPECT_EQ(bCommutes, std::string(Edge) == "wrap") << Edge;
    }
}

// Mirrored edges read the image reflected: the chain of a 4 x 4 image with mirrored edges is the
// top-left quarter of the wrapped chain of the 8 x 8 image made of it and its reflections.
TEST_F(ToolSizesAndEdgesTest, MirrorReadsTheReflection)
{
    const std::vector<uint8_t> Image =
        BuildDDS(ExtensionHeader(87, 4, 4, 1), NoisePixels(4, 4, [](uint32_t X, uint32_t Y) { return Y * 4 + X; }));
    const std::vector<uint8_t> Unfolded = BuildDDS(
        ExtensionHeader(87, 8, 8, 1),
        NoisePixels(8, 8, [](uint32_t X, uint32_t Y) { return (Y < 4 ? Y : 7 - Y) * 4 + (X < 4 ? X : 7 - X); }));
    const FParsedDDS Mirrored = Convert(Image, {"--mips", "2", "--mip-edge", "mirror"});
    const FParsedDDS Wrapped = Convert(Unfolded, {"--mips", "2", "--mip-edge", "wrap"});
    ASSERT_EQ(Mirrored.Data.size(), (16u + 4u) * 4u);
    ASSERT_EQ(Wrapped.Data.size(), (64u + 16u) * 4u);
    for (uint32_t Y = 0; Y < 2; ++Y)
    {
        for (uint32_t X = 0; X < 2; ++X)
        {
            const auto Ours = Mirrored.Data.begin() + 64 + (Y * 2 + X) * 4;
            const auto Theirs = Wrapped.Data.begin() + 256 + (Y * 4 + X) * 4;
            EXPECT_TRUE(std::equal(Ours, Ours + 4, Theirs)) << X << "," << Y;
        }
    }
}
} // namespace
} // namespace PixmillToolTest
