// Level-0 sizes fitted to --max-size, --pow2 and --multiple-of-4, worked by hand.
#include "TextureSizes.h"

#include <gtest/gtest.h>

namespace
{
using Pixmill::Companion::FTextureSizeRules;

TEST(TextureSizesTest, FitsTheRulesInOrder)
{
    const struct
    {
        int32 Width;
        int32 Height;
        FTextureSizeRules Rules;
        int32 ExpectedWidth;
        int32 ExpectedHeight;
    } Rows[] = {
        // size, rules (max size, power of two, multiple of 4), fitted size
        {1000, 500, {256, false, false}, 256, 128},
        {300, 200, {256, false, false}, 256, 171}, // 170.67
        {200, 300, {256, false, false}, 171, 256},
        {100, 3, {10, false, false}, 10, 1},       // 0.3 keeps a pixel
        {256, 255, {256, false, false}, 256, 255}, // within the limit: unchanged
        {600, 600, {0, true, false}, 512, 512},    // 88 below, 424 above
        {768, 100, {0, true, false}, 1024, 128},   // halfway takes the larger; 100 is 28 from 128
        {768, 100, {800, true, false}, 512, 128},  // 1024 is beyond the limit
        {1, 3, {0, true, false}, 1, 4},            // 3 is halfway between 2 and 4
        {6, 5, {0, false, true}, 8, 4},
        {1, 1, {0, false, true}, 4, 4},
        {130, 66, {0, false, true}, 132, 68},
        {130, 66, {130, false, true}, 128, 68}, // 132 is beyond the limit
        {10, 10, {3, false, true}, 4, 4},       // no multiple of four fits 3
        {2, 1, {0, true, true}, 4, 4},
        {1000, 600, {300, true, true}, 256, 128}, // 300 x 180 first; 180 is 52 from 128, 76 from 256
        {0, -5, {0, false, false}, 1, 1},
    };
    for (const auto& Row : Rows)
    {
        int32 Width = 0;
        int32 Height = 0;
        Pixmill::Companion::FitTextureSize(Row.Width, Row.Height, Row.Rules, Width, Height);
        EXPECT_EQ(Row.ExpectedWidth, Width) << Row.Width << "x" << Row.Height << " max " << Row.Rules.MaxSize;
        EXPECT_EQ(Row.ExpectedHeight, Height) << Row.Width << "x" << Row.Height << " max " << Row.Rules.MaxSize;
    }
}
} // namespace
