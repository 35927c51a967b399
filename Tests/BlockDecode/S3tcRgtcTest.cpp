// BC1 to BC5: hand-worked blocks, then seeded random blocks and every pair of BC4 endpoints against
// palettes computed in the test from the real-valued interpolation (double division of exact
// integers, rounded half away from zero), under every SIMD form.
#include "BlockDecode.h"
#include "SimdFormTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using namespace Pixmill::Companion;

// round(255 * (W0 a + W1 b) / ((2^Bits - 1) (W0 + W1))).
int Blend(int A, int B, int W0, int W1, int Bits)
{
    const double Value = 255.0 * (W0 * A + W1 * B) / (((1 << Bits) - 1) * double(W0 + W1));
    return static_cast<int>(std::round(Value));
}

FColor ExpectedColor(const uint8_t* Block, int Index, bool bAllowThree)
{
    const int C0 = Block[0] | Block[1] << 8, C1 = Block[2] | Block[3] << 8;
    const int R[2] = {C0 >> 11, C1 >> 11}, G[2] = {(C0 >> 5) & 63, (C1 >> 5) & 63}, B[2] = {C0 & 31, C1 & 31};
    const bool bFour = C0 > C1 || !bAllowThree;
    int W0, W1;
    switch (Index)
    {
    case 0:
        W0 = 1, W1 = 0;
        break;
    case 1:
        W0 = 0, W1 = 1;
        break;
    case 2:
        bFour ? (W0 = 2, W1 = 1) : (W0 = 1, W1 = 1);
        break;
    default:
        if (!bFour)
        {
            return FColor(0, 0, 0, 0);
        }
        W0 = 1, W1 = 2;
    }
    return FColor(uint8_t(Blend(R[0], R[1], W0, W1, 5)), uint8_t(Blend(G[0], G[1], W0, W1, 6)),
                  uint8_t(Blend(B[0], B[1], W0, W1, 5)), 255);
}

// The value of index I in an unsigned BC4 block, in units of 1/255.
int ExpectedUnorm(const uint8_t* Block, int I)
{
    const int R0 = Block[0], R1 = Block[1];
    if (I < 2)
    {
        return I == 0 ? R0 : R1;
    }
    if (R0 > R1)
    {
        return static_cast<int>(std::round(((8.0 - I) * R0 + (I - 1.0) * R1) / 7.0));
    }
    return I == 6 ? 0 : I == 7 ? 255 : static_cast<int>(std::round(((6.0 - I) * R0 + (I - 1.0) * R1) / 5.0));
}

float ExpectedSnorm(const uint8_t* Block, int I)
{
    const int S0 = int8_t(Block[0]), S1 = int8_t(Block[1]);
    const double R0 = std::max(S0, -127), R1 = std::max(S1, -127);
    double Numerator;
    double Denominator;
    if (I < 2)
    {
        Numerator = I == 0 ? R0 : R1, Denominator = 127.0;
    }
    else if (S0 > S1)
    {
        Numerator = (8.0 - I) * R0 + (I - 1.0) * R1, Denominator = 7.0 * 127.0;
    }
    else if (I >= 6)
    {
        return I == 6 ? -1.0f : 1.0f;
    }
    else
    {
        Numerator = (6.0 - I) * R0 + (I - 1.0) * R1, Denominator = 5.0 * 127.0;
    }
    // Exact integers in double, one division, then to binary32: no double rounding can occur for these
    // small denominators.
    return static_cast<float>(Numerator / Denominator);
}

int Index3(const uint8_t* Block, int Texel)
{
    uint64_t Bits = 0;
    std::memcpy(&Bits, Block + 2, 6);
    return static_cast<int>((Bits >> (3 * Texel)) & 7);
}

int Index2(const uint8_t* Block, int Texel)
{
    return (Block[4 + Texel / 4] >> (2 * (Texel % 4))) & 3;
}

struct FColorCase
{
    const char* Name;
    uint8_t Block[8];
    int Texel;
    FColor Expected;
};

// Name, block bytes (c0, c1 little-endian, indices), texel, expected RGBA.
const FColorCase GColorCases[] = {
    // 2 / 3 of red 2 (of 31) is 11.0 after rounding 10.97: blending 8-bit endpoints would give 10.
    {"TwoThirdsRoundsOnce", {0x00, 0x10, 0x00, 0x00, 0x02, 0, 0, 0}, 0, FColor(11, 0, 0, 255)},
    // Red code 3 is 3 / 31 = 24.68 / 255: 25, where bit replication gives 24.
    {"EndpointRoundsRatherThanReplicates", {0x00, 0x18, 0x00, 0x00, 0x00, 0, 0, 0}, 0, FColor(25, 0, 0, 255)},
    {"WhiteBlackThirds", {0xFF, 0xFF, 0x00, 0x00, 0x02, 0, 0, 0}, 0, FColor(170, 170, 170, 255)},
    {"WhiteBlackTwoThirds", {0xFF, 0xFF, 0x00, 0x00, 0x03, 0, 0, 0}, 0, FColor(85, 85, 85, 255)},
    // Three-colour mode: red 16 and 15 meet at 127.5, which rounds up; index 3 is transparent black.
    {"HalfwayTieRoundsUp", {0x00, 0x78, 0x00, 0x80, 0x02, 0, 0, 0}, 0, FColor(128, 0, 0, 255)},
    {"ThreeColorTransparent", {0x00, 0x78, 0x00, 0x80, 0x03, 0, 0, 0}, 0, FColor(0, 0, 0, 0)},
    {"EqualEndpointsThreeColor", {0x1F, 0x00, 0x1F, 0x00, 0x03, 0, 0, 0}, 0, FColor(0, 0, 0, 0)},
};

class BC1CaseTest : public testing::TestWithParam<FColorCase>
{
};

TEST_P(BC1CaseTest, DecodesTheWorkedValue)
{
    const FColorCase& Case = GetParam();
    FColor Texels[16];
    DecodeBC1Block(Case.Block, Texels);
    const FColor Got = Texels[Case.Texel];
    EXPECT_EQ(Got, Case.Expected) << int(Got.R) << " " << int(Got.G) << " " << int(Got.B) << " " << int(Got.A);
}

INSTANTIATE_TEST_SUITE_P(Cases, BC1CaseTest, testing::ValuesIn(GColorCases),
                         [](const testing::TestParamInfo<FColorCase>& Info) { return std::string(Info.param.Name); });

TEST(S3tcRgtcTest, BC2AndBC3ColourIgnoresTheThreeColourMode)
{
    // c0 < c1 would mean three colours in BC1; in BC2 and BC3 index 3 is still (c0 + 2 c1) / 3.
    uint8_t Block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0, 0, 0};
    FColor BC2[16], BC3[16];
    DecodeBC2Block(Block, BC2);
    DecodeBC3Block(Block, BC3);
    EXPECT_EQ(BC2[0], FColor(170, 170, 170, 255));
    EXPECT_EQ(BC3[0].R, 170);
    EXPECT_EQ(BC3[0].A, 255); // alpha block 255, 255: index 7 of the six-value mode is 255
}

TEST(S3tcRgtcTest, BC4SignedEndpointsMinus128AndMinus127AreBothMinusOne)
{
    // r0 = -128, r1 = -127 (six-value mode, as -128 < -127): index 0, 1, 6, 7.
    const uint8_t Block[8] = {0x80, 0x81, 0x08, 0x0E, 0x00, 0, 0, 0};
    float Texels[16];
    DecodeBC4SnormBlock(Block, Texels);
    EXPECT_EQ(std::bit_cast<uint32_t>(Texels[0]), 0xBF800000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(Texels[1]), 0xBF800000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(Texels[2]), 0xBF800000u); // index 2 blends -1 and -1
    const uint8_t Top[8] = {0x7F, 0x00, 0x00, 0, 0, 0, 0, 0};
    DecodeBC4SnormBlock(Top, Texels);
    EXPECT_EQ(std::bit_cast<uint32_t>(Texels[0]), 0x3F800000u);
}

class S3tcRgtcFormTest : public BlockDecodeTest::FSimdFormTest
{
};

TEST_P(S3tcRgtcFormTest, RandomBlocksMatchTheRealValuedPalettes)
{
    std::mt19937_64 Random(0x5A5A);
    for (int Iteration = 0; Iteration < 400000; ++Iteration)
    {
        uint8_t Block[16];
        const uint64_t A = Random(), B = Random();
        std::memcpy(Block, &A, 8);
        std::memcpy(Block + 8, &B, 8);
        if (Iteration % 4 == 0)
        {
            // Equal endpoints and near-equal ones are the edges of both mode choices.
            Block[2] = Block[0], Block[3] = Block[1], Block[9] = Block[8];
        }
        FColor BC1[16], BC2[16], BC3[16], BC5U[16];
        uint8_t BC4U[16];
        float BC4S[16];
        FLinearColor BC5S[16];
        DecodeBC1Block(Block, BC1);
        DecodeBC2Block(Block, BC2);
        DecodeBC3Block(Block, BC3);
        DecodeBC4UnormBlock(Block, BC4U);
        DecodeBC4SnormBlock(Block, BC4S);
        DecodeBC5UnormBlock(Block, BC5U);
        DecodeBC5SnormBlock(Block, BC5S);
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            const FColor Color1 = ExpectedColor(Block, Index2(Block, Texel), true);
            FColor Color23 = ExpectedColor(Block + 8, Index2(Block + 8, Texel), false);
            ASSERT_EQ(BC1[Texel], Color1) << "BC1 iteration " << Iteration << " texel " << Texel;
            Color23.A = uint8_t(((Block[Texel / 2] >> (4 * (Texel & 1))) & 15) * 17);
            ASSERT_EQ(BC2[Texel], Color23) << "BC2 iteration " << Iteration << " texel " << Texel;
            Color23.A = uint8_t(ExpectedUnorm(Block, Index3(Block, Texel)));
            ASSERT_EQ(BC3[Texel], Color23) << "BC3 iteration " << Iteration << " texel " << Texel;
            const int Red = ExpectedUnorm(Block, Index3(Block, Texel));
            const int Green = ExpectedUnorm(Block + 8, Index3(Block + 8, Texel));
            ASSERT_EQ(BC4U[Texel], Red) << "BC4 iteration " << Iteration;
            ASSERT_EQ(BC5U[Texel], FColor(uint8_t(Red), uint8_t(Green), 0, 255)) << "BC5 iteration " << Iteration;
            const float SignedRed = ExpectedSnorm(Block, Index3(Block, Texel));
            const float SignedGreen = ExpectedSnorm(Block + 8, Index3(Block + 8, Texel));
            ASSERT_EQ(std::bit_cast<uint32_t>(BC4S[Texel]), std::bit_cast<uint32_t>(SignedRed))
                << "BC4 signed iteration " << Iteration << " texel " << Texel;
            ASSERT_EQ(std::bit_cast<uint32_t>(BC5S[Texel].R), std::bit_cast<uint32_t>(SignedRed));
            ASSERT_EQ(std::bit_cast<uint32_t>(BC5S[Texel].G), std::bit_cast<uint32_t>(SignedGreen));
            ASSERT_EQ(std::bit_cast<uint32_t>(BC5S[Texel].B), 0u);
            ASSERT_EQ(std::bit_cast<uint32_t>(BC5S[Texel].A), 0x3F800000u);
        }
    }
}

// Every pair of BC4 endpoints (both modes, equal endpoints included), with each of the eight
// indices twice, as the red of BC4 and the alpha of BC3.
TEST_P(S3tcRgtcFormTest, EveryPairOfUnsignedEndpoints)
{
    // Texel t takes index t % 8: 0, 1, ..., 7, 0, 1, ..., 7 packed in 48 bits.
    uint64_t Indices = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        Indices |= uint64_t(Texel % 8) << (3 * Texel);
    }
    uint8_t Block[16] = {};
    std::memcpy(Block + 2, &Indices, 6);
    for (int Pair = 0; Pair < 65536; ++Pair)
    {
        Block[0] = uint8_t(Pair & 255);
        Block[1] = uint8_t(Pair >> 8);
        uint8_t BC4U[16];
        FColor BC3[16];
        DecodeBC4UnormBlock(Block, BC4U);
        DecodeBC3Block(Block, BC3);
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            const int Expected = ExpectedUnorm(Block, Texel % 8);
            ASSERT_EQ(BC4U[Texel], Expected)
                << "endpoints " << int(Block[0]) << " " << int(Block[1]) << " texel " << Texel;
            ASSERT_EQ(BC3[Texel].A, Expected) << "endpoints " << int(Block[0]) << " " << int(Block[1]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, S3tcRgtcFormTest, BlockDecodeTest::GEverySimdForm, BlockDecodeTest::SimdFormTestName);
} // namespace
