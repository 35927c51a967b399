// The BC7 encoder judged by the reference decoder: every mode, partition, rotation and index selection
// reached and decoded with exactly the error the search predicted; alpha 0 and 255 kept and single
// colours exact at every level.
#include "BlockEncode.h"
#include "BptcEncodeSearch.h"
#include "BptcReference.h"
#include "TestBlocks.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace Pixmill::Companion;
using PixmillTest::EBlockKind;
using PixmillTest::FTestBlock;

// The level comes in as a number so that tests can loop from 0 to NumBlockEncodeLevels - 1; the
// other options keep their defaults.
FBlockEncodeOptions OptionsAt(int32 Level)
{
    FBlockEncodeOptions Options;
    Options.Level = static_cast<EBlockEncodeLevel>(Level);
    return Options;
}

// 256 x the squared RGBA error of the reference decode over the texels of Mask: the prediction's units
// for uniform weights.
uint64 DecodedError(const FTestBlock& Texels, const uint8* Block, uint32 Mask = 0xFFFF)
{
    // Decoding goes through the reference decoder, so a mistake in the encoder's own idea of the
    // decoded colours shows up as a mismatch with its prediction.
    const auto Decoded = BptcReference::DecodeUnorm(Block);
    uint64 Error = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        // Bit n of Mask stands for texel n; a texel whose bit is clear may decode to anything
        // without adding error.
        if ((Mask >> Texel & 1) == 0)
        {
            continue;
        }
        const int Source[4] = {Texels[Texel].R, Texels[Texel].G, Texels[Texel].B, Texels[Texel].A};
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            const int Delta = Decoded[Texel][Channel] - Source[Channel];
            // A channel that is off by 3 adds 256 * 9 = 2304. The worst block, 64 channels each
            // off by 255, gives 1,065,369,600, so the sum also fits the uint32 the encoder returns
            // and the tests can compare the two exactly.
            Error += 256u * static_cast<uint64>(Delta * Delta);
        }
    }
    return Error;
}

// The first texel whose alpha 0 or 255 did not decode to itself, or -1.
int AlphaBreak(const FTestBlock& Texels, const uint8* Block, uint32 Mask = 0xFFFF)
{
    // Returning the texel rather than a bool lets a failed ASSERT_EQ(-1, ...) print which texel
    // broke. Other alphas, such as 1 or 254, are not held to exactness here.
    const auto Decoded = BptcReference::DecodeUnorm(Block);
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const int Alpha = Texels[Texel].A;
        if ((Mask >> Texel & 1) != 0 && (Alpha == 0 || Alpha == 255) && Decoded[Texel][3] != Alpha)
        {
            return Texel;
        }
    }
    return -1;
}

// The block is taken by value, so the caller's copy keeps its alpha. Modes 0 to 3 store no alpha
// and decode it as 255, so only opaque texels can pass AlphaBreak there.
FTestBlock Opaque(FTestBlock Block)
{
    for (FColor& Texel : Block)
    {
        Texel.A = 255;
    }
    return Block;
}

// Partitions of each mode, counted from the format's partition bits.
constexpr int GNumPartitions[8] = {16, 64, 64, 64, 1, 1, 1, 64};

// Walks each combination the format allows: 208 for modes 0 to 3 with two blocks each, and 8 + 4 +
// 1 + 64 = 77 for modes 4 to 7 with three, 647 encodes in all.
TEST(BC7Encode, EveryModePartitionRotationAndSelectionDecodesAsPredicted)
{
    // One generator with a fixed seed feeds all the loops, so an added or removed draw changes
    // every block after it.
    std::mt19937 Random(7);
    for (int Mode = 0; Mode < 8; ++Mode)
    {
        // Only modes 4 and 5 have rotation bits, and only mode 4 has an index selection bit; the
        // other modes run these loops once, with 0.
        const int NumRotations = Mode == 4 || Mode == 5 ? 4 : 1;
        const int NumSelections = Mode == 4 ? 2 : 1;
        for (int Partition = 0; Partition < GNumPartitions[Mode]; ++Partition)
        {
            for (int Rotation = 0; Rotation < NumRotations; ++Rotation)
            {
                for (int Selection = 0; Selection < NumSelections; ++Selection)
                {
                    // Opaque blocks for every mode; blocks with alpha for the modes that store it.
                    FTestBlock Blocks[3] = {Opaque(PixmillTest::MakeTestBlock(EBlockKind::Ramp, Random)),
                                            Opaque(PixmillTest::MakeTestBlock(EBlockKind::Random, Random)),
                                            PixmillTest::MakeTestBlock(EBlockKind::AlphaEdges, Random)};
                    // The third block is built for modes 0 to 3 as well but not encoded, since its
                    // alpha could not be kept.
                    const int NumBlocks = Mode >= 4 ? 3 : 2;
                    for (int Index = 0; Index < NumBlocks; ++Index)
                    {
                        const FTestBlock& Texels = Blocks[Index];
                        FBC7Restriction Restriction;
                        Restriction.Mode = Mode;
                        // A field in which the mode has no choice is passed as -1, and the block
                        // must then read back as 0. Mode 6, for example, passes -1 for partition,
                        // rotation and selection.
                        Restriction.Partition = GNumPartitions[Mode] > 1 ? Partition : -1;
                        Restriction.Rotation = NumRotations > 1 ? Rotation : -1;
                        Restriction.IndexSelection = NumSelections > 1 ? Selection : -1;
                        uint8 Block[16];
                        // The block's index doubles as its level, so levels 0 and 1 meet every
                        // mode and level 2 only modes 4 to 7.
                        const uint32 Predicted =
                            EncodeBC7BlockRestricted(Texels.data(), OptionsAt(Index), Restriction, Block);
                        // The fields are read back from the block's bits, which shows that the
                        // restriction was obeyed and not merely that the error matched.
                        const BptcReference::FUnormBlockInfo Info = BptcReference::DescribeUnorm(Block);
                        const std::string Where = "mode " + std::to_string(Mode) + " partition " +
                                                  std::to_string(Partition) + " rotation " + std::to_string(Rotation) +
                                                  " selection " + std::to_string(Selection) + " block " +
                                                  std::to_string(Index);
                        ASSERT_EQ(Mode, Info.Mode) << Where;
                        ASSERT_EQ(GNumPartitions[Mode] > 1 ? Partition : 0, Info.Partition) << Where;
                        ASSERT_EQ(Rotation, Info.Rotation) << Where;
                        ASSERT_EQ(Selection, Info.IndexSelection) << Where;
                        ASSERT_EQ(Predicted, DecodedError(Texels, Block)) << Where;
                        ASSERT_EQ(-1, AlphaBreak(Texels, Block)) << Where;
                    }
                }
            }
        }
    }
}

TEST(BC7Encode, AlphaZeroAndFullStayExactAndErrorsAreAsPredictedAtEveryLevel)
{
    // This generator draws only the masks. The blocks come from their own seed, so each level sees
    // the same 300, 60 of each kind, under different masks.
    std::mt19937 Random(11);
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        for (const FTestBlock& Texels : PixmillTest::MakeTestBlocks(300, 5))
        {
            // About a third of the blocks get a partial mask; the | 1 keeps texel 0 in it, so the
            // mask is never empty.
            const uint32 Mask = (Random() % 3 == 0) ? ((Random() & 0xFFFFu) | 1u) : 0xFFFFu;
            uint8 Block[16];
            const uint32 Predicted = EncodeBC7BlockRestricted(Texels.data(), OptionsAt(Level), {}, Block, Mask);
            ASSERT_EQ(Predicted, DecodedError(Texels, Block, Mask)) << "level " << Level;
            ASSERT_EQ(-1, AlphaBreak(Texels, Block, Mask)) << "level " << Level;
            // The public entry point is run separately because the checks above cover only the
            // restricted one; here just the alpha promise is tested, on texels inside the mask.
            uint8 Public[16];
            EncodeBC7Block(Texels.data(), OptionsAt(Level), Public, Mask);
            const auto Decoded = BptcReference::DecodeUnorm(Public);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                const int Alpha = Texels[Texel].A;
                if ((Mask >> Texel & 1) != 0 && (Alpha == 0 || Alpha == 255))
                {
                    ASSERT_EQ(Alpha, Decoded[Texel][3]) << "level " << Level << " texel " << Texel;
                }
            }
        }
    }
}

TEST(BC7Encode, OneColorDecodesToExactlyThatColor)
{
    std::mt19937 Random(13);
    std::vector<FColor> Colors;
    // These 256 colours move the channels in different directions and mix opaque with translucent:
    // 99 gives (99, 156, 49, 255) and 100 gives (100, 155, 50, 100).
    for (int Value = 0; Value < 256; ++Value)
    {
        Colors.emplace_back(static_cast<uint8>(Value), static_cast<uint8>(255 - Value), static_cast<uint8>(Value / 2),
                            static_cast<uint8>(Value % 3 == 0 ? 255 : Value));
    }
    // With these random RGBA colours, each level is tried on 756 colours.
    for (int Index = 0; Index < 500; ++Index)
    {
        Colors.emplace_back(static_cast<uint8>(Random()), static_cast<uint8>(Random()), static_cast<uint8>(Random()),
                            static_cast<uint8>(Random()));
    }
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        for (const FColor& Color : Colors)
        {
            FTestBlock Texels;
            Texels.fill(Color);
            uint8 Block[16];
            EncodeBC7Block(Texels.data(), OptionsAt(Level), Block);
            const auto Decoded = BptcReference::DecodeUnorm(Block);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                // The casts to int make the message print a number, since a uint8 would be
                // streamed as a character.
                ASSERT_EQ(Color.R, Decoded[Texel][0]) << int(Color.R) << " level " << Level;
                ASSERT_EQ(Color.G, Decoded[Texel][1]) << int(Color.G) << " level " << Level;
                ASSERT_EQ(Color.B, Decoded[Texel][2]) << int(Color.B) << " level " << Level;
                ASSERT_EQ(Color.A, Decoded[Texel][3]) << int(Color.A) << " level " << Level;
            }
        }
    }
}

} // namespace
