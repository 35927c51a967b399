// convert --swizzle, --premultiply, --unpremultiply, --flip-horizontal, --flip-vertical: applied to
// every mip of every element (to mip 0 before --mips).
#include "DdsBytes.h"
#include "ToolRunner.h"

#include <algorithm>

namespace PixmillToolTest
{
namespace
{
// The pixels of a 2 x 2 BGRA8 Linear file of two elements of two mips, as the file stores them:
// pixel i of element e, level m is (b, g, r, a) = (16 e + 4 i + m, 100 + i, 200 + i, 60 + 60 i),
// and each level-1 pixel has alpha 255.
std::vector<uint8_t> SourceBytes()
{
    std::vector<uint8_t> Pixels;
    for (uint32_t Element = 0; Element < 2; ++Element)
    {
        for (uint32_t Mip = 0; Mip < 2; ++Mip)
        {
            for (uint32_t Pixel = 0; Pixel < (Mip == 0 ? 4u : 1u); ++Pixel)
            {
                Pixels.insert(Pixels.end(), {static_cast<uint8_t>(16 * Element + 4 * Pixel + Mip),
                                             static_cast<uint8_t>(100 + Pixel), static_cast<uint8_t>(200 + Pixel),
                                             static_cast<uint8_t>(Mip == 0 ? 60 + 60 * Pixel : 255)});
            }
        }
    }
    return Pixels;
}

class ToolImageOperationsTest : public FToolTest
{
protected:
    static std::vector<uint8_t> TwoElements() { return BuildDDS(ExtensionHeader(87, 2, 2, 2, 2), SourceBytes()); }

    std::vector<uint8_t> Convert(const std::vector<std::string>& Options)
    {
        FParsedDDS Parsed;
        EXPECT_TRUE(ParseDDS(RunOnScratchDDS("convert", TwoElements(), Options), Parsed));
        return Parsed.Data;
    }
};

struct FOperationCase
{
    const char* Name;
    std::vector<std::string> Options;
    // The output's pixel bytes, from the source's.
    std::vector<uint8_t> (*Expected)(const std::vector<uint8_t>& Source);
};

// Each 2 x 2 level 0 at offsets 0 and 20; the 1 x 1 levels at 16 and 36 stay where they are.
std::vector<uint8_t> MovePixels(const std::vector<uint8_t>& Source, const int (&From)[4])
{
    std::vector<uint8_t> Out = Source;
    for (size_t Base : {size_t{0}, size_t{20}})
    {
        for (int Pixel = 0; Pixel < 4; ++Pixel)
        {
            std::copy_n(Source.begin() + static_cast<std::ptrdiff_t>(Base + From[Pixel] * 4), 4,
                        Out.begin() + static_cast<std::ptrdiff_t>(Base + Pixel * 4));
        }
    }
    return Out;
}

const FOperationCase GOperationCases[] = {
    {"FlipHorizontal",
     {"--flip-horizontal"},
     [](const std::vector<uint8_t>& Source) {
         return MovePixels(Source, {1, 0, 3, 2});
     }},
    {"FlipVertical",
     {"--flip-vertical"},
     [](const std::vector<uint8_t>& Source) {
         return MovePixels(Source, {2, 3, 0, 1});
     }},
    {"FlipBoth",
     {"--flip-vertical", "--flip-horizontal"},
     [](const std::vector<uint8_t>& Source) {
         return MovePixels(Source, {3, 2, 1, 0});
     }},
    // Output red from alpha, green 0, blue from red, alpha 1: bytes (b, g, r, a) = (r, 0, a, 255).
    {"Swizzle",
     {"--swizzle", "a0r1"},
     [](const std::vector<uint8_t>& Source) {
         std::vector<uint8_t> Out = Source;
         for (size_t Pixel = 0; Pixel < Source.size(); Pixel += 4)
         {
             Out[Pixel] = Source[Pixel + 2];
             Out[Pixel + 1] = 0;
             Out[Pixel + 2] = Source[Pixel + 3];
             Out[Pixel + 3] = 255;
         }
         return Out;
     }},
    // Linear bytes: round(c a / 255), alpha kept.
    {"Premultiply",
     {"--premultiply"},
     [](const std::vector<uint8_t>& Source) {
         std::vector<uint8_t> Out = Source;
         for (size_t Index = 0; Index < Source.size(); ++Index)
         {
             const uint32_t Alpha = Source[Index | 3];
             Out[Index] =
                 Index % 4 == 3 ? Source[Index] : static_cast<uint8_t>((2 * Source[Index] * Alpha + 255) / 510);
         }
         return Out;
     }},
};

class ToolImageOperationCases : public ToolImageOperationsTest, public ::testing::WithParamInterface<FOperationCase>
{
};

TEST_P(ToolImageOperationCases, EveryMipOfEveryElement)
{
    EXPECT_EQ(GetParam().Expected(SourceBytes()), Convert(GetParam().Options));
}

INSTANTIATE_TEST_SUITE_P(Operations, ToolImageOperationCases, ::testing::ValuesIn(GOperationCases),
                         [](const ::testing::TestParamInfo<FOperationCase>& Info) { return Info.param.Name; });

// With --mips the chain is made from the operated mip 0: a box over the premultiplied pixels, so
// level 1 of element 0 is the average of round(c a / 255) and of the alphas (not the input's
// level 1, which had alpha 255).
TEST_F(ToolImageOperationsTest, MipsAreMadeAfterTheOperations)
{
    const std::vector<uint8_t> Data =
        Convert({"--premultiply", "--flip-horizontal", "--mips", "all", "--mip-filter", "box"});
    ASSERT_EQ(Data.size(), 40u);
    const std::vector<uint8_t> Source = SourceBytes();
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        double Sum = 0.0;
        for (int Pixel = 0; Pixel < 4; ++Pixel)
        {
            const uint32_t Value = Source[Pixel * 4 + Channel];
            const uint32_t Alpha = Source[Pixel * 4 + 3];
            Sum += Channel == 3 ? Value : (2 * Value * Alpha + 255) / 510;
        }
        EXPECT_NEAR(Data[16 + Channel], Sum / 4.0, 0.5) << "channel " << Channel;
    }
    // Level 0 flipped after premultiplying: pixel 0 is source pixel 1.
    EXPECT_EQ(Data[3], Source[7]);
}
} // namespace
} // namespace PixmillToolTest
