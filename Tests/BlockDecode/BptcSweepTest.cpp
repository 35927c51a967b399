// BC7 and BC6H against the test's own decoder from the format definition's tables: seeded random blocks
// with the mode field forced so that every mode, every partition, every rotation and index selection,
// every BC6H mode and the reserved encodings all appear; BC7 under every SIMD form.
#include "BlockDecode.h"
#include "BptcReference.h"
#include "SimdFormTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace
{
using namespace Pixmill::Companion;

// Gives two lower-case digits per byte in memory order, so a failing block can be read off the
// message and typed back in as a byte array.
std::string Hex(const uint8_t* Bytes, int Count)
{
    std::string Out;
    // Two hex digits and the terminator that snprintf writes.
    char Digits[3];
    for (int Index = 0; Index < Count; ++Index)
    {
        std::snprintf(Digits, sizeof(Digits), "%02x", Bytes[Index]);
        Out += Digits;
    }
    return Out;
}

// Takes two 64-bit draws, the first for bytes 0 to 7, so a fixed seed gives the same run of blocks
// each time. Callers overwrite the mode bits in byte 0 afterwards.
void RandomBlock(std::mt19937_64& Random, uint8_t* Block)
{
    const uint64_t Low = Random(), High = Random();
    std::memcpy(Block, &Low, 8);
    std::memcpy(Block + 8, &High, 8);
}

class BC7FormTest : public BlockDecodeTest::FSimdFormTest
{
};

TEST_P(BC7FormTest, MatchesTheReferenceDecoder)
{
    std::mt19937_64 Random(0xB7B7);
    // Pairs of mode and case, with reserved blocks entered under mode -1. Being sets, they count
    // distinct cases and not how often each was met.
    std::set<std::pair<int, int>> Partitions, Rotations;
    int NumInvalid = 0;
    constexpr int NumBlocks = 600000;
    for (int Iteration = 0; Iteration < NumBlocks; ++Iteration)
    {
        uint8_t Block[16];
        RandomBlock(Random, Block);
        // 0 to 7 pick a mode and 8 a reserved block, so each gets about 66,666 blocks, or roughly
        // a thousand for each of 64 partitions.
        const int Mode = Iteration % 9;
        // A BC7 mode is written as that many zero bits and then a one, from the lowest bit up. The
        // shifts clear the low Mode + 1 bits and leave the rest random: mode 2 turns 0xFF into
        // 0xF8 and then 0xFC. A byte of zero has no marker bit and is the reserved case.
        Block[0] = Mode == 8 ? 0 : static_cast<uint8_t>(((Block[0] >> (Mode + 1)) << (Mode + 1)) | (1 << Mode));
        const BptcReference::FUnormBlockInfo Info = BptcReference::DescribeUnorm(Block);
        if (Info.Mode < 0)
        {
            ++NumInvalid;
        }
        Partitions.insert({Info.Mode, Info.Partition});
        // Packs both fields into one number: rotation 3 with index selection 1 is 7. Mode 4 can so
        // reach 0 to 7, while mode 5, without a selection bit, reaches 0, 2, 4 and 6.
        Rotations.insert({Info.Mode, Info.Rotation * 2 + Info.IndexSelection});

        FColor Ours[16];
        DecodeBC7Block(Block, Ours);
        const auto Expected = BptcReference::DecodeUnorm(Block);
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            const FColor& Got = Ours[Texel];
            const auto& Want = Expected[Texel];
            if (Got.R != Want[0] || Got.G != Want[1] || Got.B != Want[2] || Got.A != Want[3])
            {
                // FAIL leaves the test at the first wrong texel, so a broken decoder prints one
                // block and not hundreds of thousands.
                FAIL() << "block " << Hex(Block, 16) << " texel " << Texel << ": RGBA " << int(Got.R) << " "
                       << int(Got.G) << " " << int(Got.B) << " " << int(Got.A) << ", expected " << int(Want[0]) << " "
                       << int(Want[1]) << " " << int(Want[2]) << " " << int(Want[3]);
            }
        }
    }
    // Modes 0 has 16 partitions, 1, 2, 3 and 7 have 64, the rest one; modes 4 (with its index
    // selection bit) and 5 have four rotations.
    int NumPartitionsSeen[8] = {};
    for (const auto& [Mode, Partition] : Partitions)
    {
        // Reserved blocks carry mode -1, which would index before the array.
        if (Mode >= 0)
        {
            ++NumPartitionsSeen[Mode];
        }
    }
    const int ExpectedPartitions[8] = {16, 64, 64, 64, 1, 1, 1, 64};
    for (int Mode = 0; Mode < 8; ++Mode)
    {
        EXPECT_EQ(NumPartitionsSeen[Mode], ExpectedPartitions[Mode]) << "mode " << Mode;
    }
    int NumRotationCases[8] = {};
    for (const auto& [Mode, Case] : Rotations)
    {
        if (Mode >= 0)
        {
            ++NumRotationCases[Mode];
        }
    }
    EXPECT_EQ(NumRotationCases[4], 8);
    EXPECT_EQ(NumRotationCases[5], 4);
    EXPECT_GT(NumInvalid, 0);
}

// The seed is fixed inside the test, so each SIMD form decodes the same blocks and its failures
// can be compared with another form's.
INSTANTIATE_TEST_SUITE_P(Forms, BC7FormTest, BlockDecodeTest::GEverySimdForm, BlockDecodeTest::SimdFormTestName);

TEST(BptcSweepTest, BC7ReservedModeIsTransparentBlack)
{
    uint8_t Block[16];
    // The other 15 bytes are all ones, so a decoder that went on to read fields from them would
    // hardly come out as zero.
    std::memset(Block, 0xFF, sizeof(Block));
    Block[0] = 0;
    FColor Ours[16];
    DecodeBC7Block(Block, Ours);
    for (const FColor& Texel : Ours)
    {
        EXPECT_EQ(Texel, FColor(0, 0, 0, 0));
    }
}

// The parameter is bSigned: false decodes as UF16, true as SF16.
class BC6HSweepTest : public testing::TestWithParam<bool>
{
};

TEST_P(BC6HSweepTest, MatchesTheReferenceDecoder)
{
    const bool bSigned = GetParam();
    std::mt19937_64 Random(bSigned ? 0x6E6E : 0x6F6F);
    // The two 2-bit modes, then the sixteen 5-bit codes (four of them reserved).
    std::vector<int> Codes = {0, 1};
    for (int Code = 0; Code < 32; ++Code)
    {
        // Low bits 00 and 01 are complete 2-bit modes whose next bits are already data. Low bits
        // 10 and 11 announce a 5-bit code, which gives 2, 3, 6, 7 and so on up to 31. With the
        // first two that makes 18 entries, 20,000 blocks each.
        if ((Code & 3) >= 2)
        {
            Codes.push_back(Code);
        }
    }
    std::set<int> ModesSeen;
    int NumReserved = 0;
    constexpr int NumBlocks = 360000;
    for (int Iteration = 0; Iteration < NumBlocks; ++Iteration)
    {
        uint8_t Block[16];
        RandomBlock(Random, Block);
        const int Code = Codes[Iteration % Codes.size()];
        const int ModeBits = Code < 2 ? 2 : 5;
        // Replaces just the mode field, so the bits above it stay random. Code 19 turns 0xA5 into
        // 0xA0 and then 0xB3.
        Block[0] = static_cast<uint8_t>(((Block[0] >> ModeBits) << ModeBits) | Code);
        const int Mode = BptcReference::FloatMode(Block);
        NumReserved += Mode < 0 ? 1 : 0;
        ModesSeen.insert(Mode);

        FFloat16Color Ours[16];
        DecodeBC6HBlock(Block, bSigned, Ours);
        const auto Expected = BptcReference::DecodeFloat(Block, bSigned);
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            const FFloat16Color& Got = Ours[Texel];
            const auto& Want = Expected[Texel];
            // Compares the encoded bits, since as floats a NaN would differ from itself and -0
            // would equal 0.
            if (Got.R.Encoded != Want[0] || Got.G.Encoded != Want[1] || Got.B.Encoded != Want[2] ||
                Got.A.Encoded != Want[3])
            {
                FAIL() << "block " << Hex(Block, 16) << " texel " << Texel << std::hex << ": " << Got.R.Encoded << " "
                       << Got.G.Encoded << " " << Got.B.Encoded << " " << Got.A.Encoded << ", expected " << Want[0]
                       << " " << Want[1] << " " << Want[2] << " " << Want[3];
            }
        }
    }
    EXPECT_EQ(ModesSeen.size(), 15u); // fourteen modes and the reserved ones
    EXPECT_GT(NumReserved, 0);
}

INSTANTIATE_TEST_SUITE_P(Signedness, BC6HSweepTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "SF16" : "UF16"; });

TEST(BptcSweepTest, BC6HReservedModesAreOpaqueBlack)
{
    // The 5-bit codes with bits 0, 1 and 4 all set.
    for (const uint8_t Code : {19, 23, 27, 31})
    {
        uint8_t Block[16];
        std::memset(Block, 0xA5, sizeof(Block));
        // 0xA0 has its low five bits clear, so the code goes in unchanged: 19 gives 0xB3.
        Block[0] = static_cast<uint8_t>(0xA0 | Code);
        for (const bool bSigned : {false, true})
        {
            FFloat16Color Ours[16];
            DecodeBC6HBlock(Block, bSigned, Ours);
            for (const FFloat16Color& Texel : Ours)
            {
                // The OR is zero only if all three are, and a negative zero, 0x8000, would fail
                // too. The alpha below, 0x3C00, is 1.0 as a half.
                EXPECT_EQ(Texel.R.Encoded | Texel.G.Encoded | Texel.B.Encoded, 0) << int(Code);
                EXPECT_EQ(Texel.A.Encoded, 0x3C00);
            }
        }
    }
}
} // namespace
