// What must come out exactly: one colour as the nearest colour any block holds, one BC4/BC5 value as
// itself, alpha 0 and 255 kept, BC1 cut-outs at the threshold, and masked-out texels leaving no trace.
#include "BlockDecode.h"
#include "BlockEncode.h"
#include "TestBlocks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
using namespace Pixmill::Companion;
using PixmillTest::EBlockKind;
using PixmillTest::FTestBlock;

// Written out by hand, so a new level is not swept by the tests here until it is added.
constexpr EBlockEncodeLevel GLevels[] = {EBlockEncodeLevel::Fastest, EBlockEncodeLevel::Fast, EBlockEncodeLevel::Normal,
                                         EBlockEncodeLevel::Best};

// Fields other than Level keep their defaults; a test that needs another value sets it on the
// returned copy.
FBlockEncodeOptions OptionsAt(EBlockEncodeLevel Level)
{
    FBlockEncodeOptions Options;
    Options.Level = Level;
    return Options;
}

// round(255 * (W0 a + W1 b) / ((2^Bits - 1) (W0 + W1))), in doubles, apart from the encoder's tables.
int Blend(int A, int B, int W0, int W1, int Bits)
{
    // Numerator and denominator are exact in double, so only the one division rounds before
    // std::round. Code 2 against 0 at weights 2 : 1 in 5 bits is 255 * 4 / 93 = 10.97, so 11.
    return static_cast<int>(std::round(255.0 * (W0 * A + W1 * B) / (((1 << Bits) - 1) * double(W0 + W1))));
}

// The least squared error with which one channel value is held by an entry of weights W0 : W1.
int ChannelError(int Value, int W0, int W1, int Bits)
{
    // Above any squared difference (255 * 255 = 65025), so the first pair tried replaces it.
    int Best = 1 << 30;
    // Tries every pair of endpoint codes: 1024 for 5 bits, 4096 for 6. Each channel can be
    // searched alone because its endpoint bits are independent of the other channels' bits.
    for (int A = 0; A < 1 << Bits; ++A)
    {
        // B covers its full range instead of starting at A because weights 2 : 1 are not
        // symmetric. This also covers 1 : 2, which is the same pair swapped.
        for (int B = 0; B < 1 << Bits; ++B)
        {
            const int Difference = Blend(A, B, W0, W1, Bits) - Value;
            Best = std::min(Best, Difference * Difference);
        }
    }
    return Best;
}

// The squared RGB error of the nearest colour a block holds: every channel from the same kind of entry
// (endpoint, third, or with the three-colour mode a half).
int NearestColorError(const FColor& Color, bool bAllowThree)
{
    struct FEntry
    {
        int W0, W1;
    };
    // The mirrored weights 0 : 1 and 1 : 2 add nothing, as the search tries both endpoint orders.
    // The half must stay last, since the loop below leaves it out by stopping one entry early.
    static constexpr FEntry GEntries[] = {{1, 0}, {2, 1}, {1, 1}};
    int Best = 1 << 30;
    for (int Entry = 0; Entry < (bAllowThree ? 3 : 2); ++Entry)
    {
        const FEntry E = GEntries[Entry];
        // The channels are summed before taking the minimum because a texel has one index, hence
        // one pair of weights for all three. A minimum per channel could mix weights and give an
        // error no block can reach.
        Best = std::min(Best, ChannelError(Color.R, E.W0, E.W1, 5) + ChannelError(Color.G, E.W0, E.W1, 6) +
                                  ChannelError(Color.B, E.W0, E.W1, 5));
    }
    return Best;
}

// Alpha is left out, so callers check it separately. The uint8 channels promote to int, so
// negative differences are kept.
int SquaredRgbError(const FColor& A, const FColor& B)
{
    const int R = A.R - B.R, G = A.G - B.G, Bl = A.B - B.B;
    return R * R + G * G + Bl * Bl;
}

TEST(BlockEncodeExactness, OneColorDecodesToTheNearestColorABlockHolds)
{
    std::vector<FColor> Colors;
    for (int Value = 0; Value < 256; Value += 5)
    {
        Colors.push_back(
            FColor(static_cast<uint8>(Value), static_cast<uint8>(255 - Value), static_cast<uint8>(Value / 2)));
    }
    // Only red, green and blue are taken, so the alpha of the test block cannot bring a cut-out
    // into this test.
    for (const FTestBlock& Block : PixmillTest::MakeTestBlocks(60, 11))
    {
        Colors.push_back(FColor(Block[0].R, Block[0].G, Block[0].B));
    }
    for (const FColor& Color : Colors)
    {
        FTestBlock Texels;
        Texels.fill(Color);
        // The bound depends on the colour alone, so the exhaustive search runs once and serves
        // every level.
        const int ExpectedBC1 = NearestColorError(Color, true);
        // The colour half of BC3 has no three-colour mode, so the half entry is not available to
        // it.
        const int ExpectedFour = NearestColorError(Color, false);
        for (const EBlockEncodeLevel Level : GLevels)
        {
            // Sized for BC3; BC1 uses the first 8 bytes.
            uint8 Block[16];
            FColor Decoded[16];
            EncodeBC1Block(Texels.data(), OptionsAt(Level), Block);
            DecodeBC1Block(Block, Decoded);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                // Compares errors, not colours, because two different colours can be equally near.
                // Equality means that even the fastest level must reach the optimum for a single
                // colour.
                ASSERT_EQ(SquaredRgbError(Decoded[Texel], Color), ExpectedBC1)
                    << "BC1 " << GetBlockEncodeLevelName(Level) << " colour " << int(Color.R) << "," << int(Color.G)
                    << "," << int(Color.B) << " texel " << Texel;
                ASSERT_EQ(Decoded[Texel].A, 255);
            }
            EncodeBC3Block(Texels.data(), OptionsAt(Level), Block);
            DecodeBC3Block(Block, Decoded);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                ASSERT_EQ(SquaredRgbError(Decoded[Texel], Color), ExpectedFour)
                    << "BC3 " << GetBlockEncodeLevelName(Level) << " colour " << int(Color.R) << "," << int(Color.G)
                    << "," << int(Color.B) << " texel " << Texel;
            }
        }
    }
}

TEST(BlockEncodeExactness, OneValueDecodesToItself)
{
    for (const EBlockEncodeLevel Level : GLevels)
    {
        for (int Value = 0; Value < 256; ++Value)
        {
            uint8 Values[16], Block[16], Decoded[16];
            std::memset(Values, Value, sizeof(Values));
            EncodeBC4UnormBlock(Values, OptionsAt(Level), Block);
            DecodeBC4UnormBlock(Block, Decoded);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                ASSERT_EQ(Decoded[Texel], Value) << GetBlockEncodeLevelName(Level);
            }
            FTestBlock Texels;
            // Green is the complement of red. The two are never equal, as 255 is odd, so swapped
            // channels would be noticed.
            Texels.fill(FColor(static_cast<uint8>(Value), static_cast<uint8>(255 - Value), 0));
            FColor DecodedColors[16];
            EncodeBC5UnormBlock(Texels.data(), OptionsAt(Level), Block);
            DecodeBC5UnormBlock(Block, DecodedColors);
            ASSERT_EQ(DecodedColors[5].R, Value);
            ASSERT_EQ(DecodedColors[5].G, 255 - Value);
        }
        // Code -128 is left out because it decodes to -1 just as -127 does, so it has no value of
        // its own to give back.
        for (int Code = -127; Code <= 127; ++Code)
        {
            // The value the decoder gives for the code, which the encoder must give back.
            const float Value = static_cast<float>(Code) / 127.0f;
            float Values[16], Decoded[16];
            uint8 Block[16];
            std::fill(Values, Values + 16, Value);
            EncodeBC4SnormBlock(Values, OptionsAt(Level), Block);
            DecodeBC4SnormBlock(Block, Decoded);
            ASSERT_EQ(std::bit_cast<uint32>(Decoded[9]), std::bit_cast<uint32>(Value))
                << GetBlockEncodeLevelName(Level) << " code " << Code;
            // The value check cannot catch this: 0x80 in place of 0x81 would also decode to -1.
            ASSERT_NE(Block[0], 0x80) << "-128 is never stored";
            FLinearColor Texels[16];
            std::fill(Texels, Texels + 16, FLinearColor(Value, -Value, 0.0f, 1.0f));
            FLinearColor DecodedColors[16];
            EncodeBC5SnormBlock(Texels, OptionsAt(Level), Block);
            DecodeBC5SnormBlock(Block, DecodedColors);
            ASSERT_EQ(std::bit_cast<uint32>(DecodedColors[3].R), std::bit_cast<uint32>(Value));
            // Computed from -Code rather than by negating Value: at code 0, -Value is -0.0f, whose
            // bits differ from the +0.0f expected here.
            ASSERT_EQ(std::bit_cast<uint32>(DecodedColors[3].G),
                      std::bit_cast<uint32>(static_cast<float>(-Code) / 127.0f));
        }
    }
}

TEST(BlockEncodeExactness, AlphaZeroAndFullStayExactInBC3)
{
    for (const EBlockEncodeLevel Level : GLevels)
    {
        for (const FTestBlock& Texels : PixmillTest::MakeTestBlocks(500, 5))
        {
            uint8 Block[16];
            FColor Decoded[16];
            EncodeBC3Block(Texels.data(), OptionsAt(Level), Block);
            DecodeBC3Block(Block, Decoded);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                // Other alphas may be off, since a block has only eight alpha values. These two
                // can always be kept: the six-value mode holds 0 at index 6 and 255 at index 7
                // whatever the endpoints are.
                if (Texels[Texel].A == 0 || Texels[Texel].A == 255)
                {
                    ASSERT_EQ(Decoded[Texel].A, Texels[Texel].A)
                        << GetBlockEncodeLevelName(Level) << " texel " << Texel;
                }
            }
        }
    }
}

TEST(BlockEncodeExactness, BC1CutsOutBelowTheThresholdOnly)
{
    // Threshold 0 cuts nothing, 1 cuts alpha 0 only, 128 splits the range and 255 keeps only full
    // alpha.
    for (const int Threshold : {0, 1, 128, 255})
    {
        for (const EBlockEncodeLevel Level : GLevels)
        {
            FBlockEncodeOptions Options = OptionsAt(Level);
            Options.BC1AlphaThreshold = Threshold;
            for (const FTestBlock& Texels : PixmillTest::MakeTestBlocks(300, 9))
            {
                uint8 Block[8];
                FColor Decoded[16];
                EncodeBC1Block(Texels.data(), Options, Block);
                DecodeBC1Block(Block, Decoded);
                for (int Texel = 0; Texel < 16; ++Texel)
                {
                    // The comparison is strict: at threshold 128, alpha 127 is cut and 128 is
                    // kept.
                    const bool bCut = Texels[Texel].A < Threshold;
                    ASSERT_EQ(Decoded[Texel].A, bCut ? 0 : 255) << "threshold " << Threshold << " texel " << Texel;
                    if (bCut)
                    {
                        // BC1's transparent index decodes to black, so the colour of a cut texel
                        // is lost along with its alpha.
                        ASSERT_EQ(Decoded[Texel], FColor(0, 0, 0, 0));
                    }
                }
            }
        }
    }
}

// Rewrites the masked-out texels with other colours: the bytes must not change.
TEST(BlockEncodeExactness, MaskedTexelsLeaveNoTrace)
{
    // Seeded once outside the loops: runs repeat, while each level meets new masks and replacement
    // colours on the same blocks.
    std::mt19937 Random(3);
    using FEncode = void (*)(const FColor*, const FBlockEncodeOptions&, uint8*, uint32);
    // These encoders share one signature. BC4 takes single values instead of colours, so it is
    // checked separately below.
    static constexpr FEncode GEncoders[] = {EncodeBC1Block, EncodeBC2Block, EncodeBC3Block, EncodeBC5UnormBlock,
                                            EncodeBC7Block};
    for (const EBlockEncodeLevel Level : GLevels)
    {
        for (const FTestBlock& Texels : PixmillTest::MakeTestBlocks(200, 21))
        {
            // Bit t set means texel t counts. Texel 0 is forced in, so the mask is never empty.
            const uint32 Mask = (Random() & 0xFFFFu) | 1u;
            FTestBlock Other = Texels;
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                if ((Mask >> Texel & 1) == 0)
                {
                    Other[Texel] = FColor(static_cast<uint8>(Random()), static_cast<uint8>(Random()),
                                          static_cast<uint8>(Random()), static_cast<uint8>(Random()));
                }
            }
            for (const FEncode Encode : GEncoders)
            {
                // Both start as zero because BC1 writes only 8 bytes; the unused halves then
                // compare equal and one 16-byte memcmp serves every format.
                uint8 Expected[16] = {}, Actual[16] = {};
                Encode(Texels.data(), OptionsAt(Level), Expected, Mask);
                Encode(Other.data(), OptionsAt(Level), Actual, Mask);
                ASSERT_EQ(0, std::memcmp(Expected, Actual, 16)) << "mask " << std::hex << Mask;
            }
            uint8 Values[16], OtherValues[16], Expected[8], Actual[8];
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                Values[Texel] = Texels[Texel].G;
                OtherValues[Texel] = Other[Texel].G;
            }
            EncodeBC4UnormBlock(Values, OptionsAt(Level), Expected, Mask);
            EncodeBC4UnormBlock(OtherValues, OptionsAt(Level), Actual, Mask);
            ASSERT_EQ(0, std::memcmp(Expected, Actual, 8));
        }
    }
}
} // namespace
