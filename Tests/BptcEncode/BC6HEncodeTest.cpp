// The BC6H encoder judged by the reference decoder: all fourteen modes and 32 partitions reached and
// decoded with exactly the error the search predicted, in UF16 and SF16; deltas that do not fit; NaN,
// infinities and negatives read as stated; signs kept.
#include "BlockEncode.h"
#include "BptcEncodeSearch.h"
#include "BptcReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace
{
using namespace Pixmill::Companion;
using FHalfBlock = std::array<FFloat16Color, 16>;

FBlockEncodeOptions OptionsAt(int32 Level)
{
    FBlockEncodeOptions Options;
    Options.Level = static_cast<EBlockEncodeLevel>(Level);
    return Options;
}

// A half as the error reads it, worked out here from the half layout: magnitude, negated when the sign
// is set (unsigned: 0), NaN 0, infinity 0x7BFF.
int64 AsNumber(uint16 Half, bool bSigned)
{
    const int64 Magnitude = Half & 0x7FFF;
    if (Magnitude > 0x7C00)
    {
        return 0;
    }
    const int64 Finite = Magnitude == 0x7C00 ? 0x7BFF : Magnitude;
    return (Half & 0x8000) == 0 ? Finite : bSigned ? -Finite : 0;
}

uint64 DecodedError(const FHalfBlock& Texels, const uint8* Block, bool bSigned, uint32 Mask = 0xFFFF)
{
    const auto Decoded = BptcReference::DecodeFloat(Block, bSigned);
    uint64 Error = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        if ((Mask >> Texel & 1) == 0)
        {
            continue;
        }
        const uint16 Source[3] = {Texels[Texel].R.Encoded, Texels[Texel].G.Encoded, Texels[Texel].B.Encoded};
        for (int Channel = 0; Channel < 3; ++Channel)
        {
            const int64 Wanted = AsNumber(Source[Channel], bSigned);
            const uint16 Got = Decoded[Texel][Channel];
            const int64 Delta = AsNumber(Got, true) - Wanted;
            Error += static_cast<uint64>(Delta * Delta);
            if (bSigned && Wanted != 0 && (Wanted < 0) != ((Got & 0x8000) != 0))
            {
                Error += uint64{1} << 40;
            }
        }
    }
    return Error;
}

FFloat16Color Color(float R, float G, float B)
{
    return {FFloat16::FromFloat(R), FFloat16::FromFloat(G), FFloat16::FromFloat(B), FFloat16(0x3C00)};
}

// Two smooth regions of moderate range (so the deltas of most modes can hold them), signed when asked.
FHalfBlock MakeSmoothBlock(std::mt19937& Random, bool bSigned)
{
    std::uniform_real_distribution<float> Level(0.25f, 4.0f);
    const float Sign = bSigned && (Random() & 1) != 0 ? -1.0f : 1.0f;
    const float A[3] = {Level(Random), Level(Random), Level(Random)};
    const float B[3] = {Level(Random), Level(Random), Level(Random)};
    FHalfBlock Block;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const float T = static_cast<float>((Texel & 3) + (Texel >> 2)) / 6.0f;
        const float* Base = (Texel & 3) < 2 ? A : B;
        Block[Texel] =
            Color(Sign * Base[0] * (1.0f + 0.1f * T), Base[1] * (1.0f + 0.05f * T), Sign * Base[2] * (1.0f - 0.1f * T));
    }
    return Block;
}

// Halves a step or two apart: even mode 15's 4-bit deltas hold them.
FHalfBlock MakeNarrowBlock(std::mt19937& Random, bool bSigned)
{
    const uint16 Sign = bSigned && (Random() & 1) != 0 ? 0x8000 : 0;
    const uint16 Base = static_cast<uint16>(0x3000 + Random() % 0x2000);
    FHalfBlock Block;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const auto Near = [&](int Step) { return FFloat16(static_cast<uint16>(Sign | (Base + Step))); };
        Block[Texel] = {Near(Texel % 3), Near(Texel % 2), Near(0), FFloat16(0x3C00)};
    }
    return Block;
}

// The mode and partition bits of a block, read here: 2 mode bits, or 5 when the first two are 2 or 3;
// two-region modes keep their partition in bits 77 to 81.
int ModeOf(const uint8* Block)
{
    return (Block[0] & 3) < 2 ? Block[0] & 3 : Block[0] & 31;
}

int PartitionOf(const uint8* Block)
{
    const int Bits = Block[9] >> 5 | Block[10] << 3;
    return Bits & 31;
}

constexpr int GOneRegionModes[] = {3, 7, 11, 15};
constexpr int GTwoRegionModes[] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30};

class BC6HEncode : public testing::TestWithParam<bool>
{
};

TEST_P(BC6HEncode, EveryModeAndPartitionDecodesAsPredicted)
{
    const bool bSigned = GetParam();
    std::mt19937 Random(19);
    for (const int Mode : GOneRegionModes)
    {
        for (int Index = 0; Index < 20; ++Index)
        {
            const FHalfBlock Texels =
                Index % 2 == 0 ? MakeNarrowBlock(Random, bSigned) : MakeSmoothBlock(Random, bSigned);
            uint8 Block[16];
            const uint64 Predicted =
                EncodeBC6HBlockRestricted(Texels.data(), bSigned, OptionsAt(Index % 4), Mode, -1, Block);
            ASSERT_TRUE(Mode == ModeOf(Block) || (Index % 2 == 1 && ModeOf(Block) == 3)) << Index;
            ASSERT_EQ(Predicted, DecodedError(Texels, Block, bSigned)) << "mode " << Mode;
        }
    }
    for (const int Mode : GTwoRegionModes)
    {
        for (int Partition = 0; Partition < 32; ++Partition)
        {
            const FHalfBlock Texels = MakeNarrowBlock(Random, bSigned);
            uint8 Block[16];
            const uint64 Predicted =
                EncodeBC6HBlockRestricted(Texels.data(), bSigned, OptionsAt(Partition % 4), Mode, Partition, Block);
            ASSERT_EQ(Mode, ModeOf(Block)) << Partition;
            ASSERT_EQ(Partition, PartitionOf(Block)) << "mode " << Mode;
            ASSERT_EQ(Predicted, DecodedError(Texels, Block, bSigned)) << "mode " << Mode << " partition " << Partition;
        }
    }
}

// Ends far apart in a mode of 4-bit deltas: the block is still what the prediction says, in that mode
// with its ends pulled in or in mode 3, which stores them whole.
TEST_P(BC6HEncode, DeltasThatDoNotFitArePulledInOrTheModeDropped)
{
    const bool bSigned = GetParam();
    FHalfBlock Texels;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const float T = static_cast<float>(Texel) / 15.0f;
        Texels[Texel] = Color(0.001f + 60000.0f * T, 30000.0f * (1.0f - T), bSigned ? -20000.0f * T : 0.5f);
    }
    for (const int Mode : {15, 11, 7, 1, 18})
    {
        uint8 Block[16];
        const uint64 Predicted = EncodeBC6HBlockRestricted(Texels.data(), bSigned, OptionsAt(2), Mode, 3, Block);
        EXPECT_TRUE(ModeOf(Block) == Mode || ModeOf(Block) == 3) << ModeOf(Block);
        EXPECT_EQ(Predicted, DecodedError(Texels, Block, bSigned)) << "mode " << Mode;
    }
}

// Random smooth and random-bit blocks at every level: the prediction holds, and the unrestricted
// search never writes a reserved mode.
TEST_P(BC6HEncode, ErrorsAreAsPredictedAtEveryLevel)
{
    const bool bSigned = GetParam();
    std::mt19937 Random(23);
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        for (int Index = 0; Index < 100; ++Index)
        {
            FHalfBlock Texels = MakeSmoothBlock(Random, bSigned);
            if (Index % 2 == 1)
            {
                for (FFloat16Color& Texel : Texels)
                {
                    Texel = {FFloat16(static_cast<uint16>(Random())), FFloat16(static_cast<uint16>(Random())),
                             FFloat16(static_cast<uint16>(Random())), FFloat16(0x3C00)};
                }
            }
            const uint32 Mask = Index % 3 == 0 ? (Random() & 0xFFFFu) | 1u : 0xFFFFu;
            uint8 Block[16];
            const uint64 Predicted =
                EncodeBC6HBlockRestricted(Texels.data(), bSigned, OptionsAt(Level), -1, -1, Block, Mask);
            ASSERT_NE(-1, BptcReference::FloatMode(Block));
            ASSERT_EQ(Predicted, DecodedError(Texels, Block, bSigned, Mask)) << "level " << Level;
        }
    }
}

// Blocks whose channels each keep one sign (smooth ramps and random halves): no decoded sign differs
// from a nonzero source's, and positive images never decode negative.
TEST(BC6HEncodeSigns, SignedBlocksKeepEverySign)
{
    std::mt19937 Random(29);
    std::uniform_real_distribution<float> Magnitude(0.0f, 8.0f);
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        for (int Index = 0; Index < 300; ++Index)
        {
            uint16 Signs[3];
            float A[3], B[3];
            for (int Channel = 0; Channel < 3; ++Channel)
            {
                Signs[Channel] = Index % 3 == 0 || (Random() & 1) == 0 ? 0 : 0x8000;
                A[Channel] = Magnitude(Random);
                B[Channel] = Magnitude(Random);
            }
            FHalfBlock Texels;
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                const float T = static_cast<float>(Texel) / 15.0f;
                FFloat16* Channels = &Texels[Texel].R;
                for (int Channel = 0; Channel < 3; ++Channel)
                {
                    const uint16 Bits = Index % 2 == 0
                                            ? FFloat16::FromFloat(A[Channel] + (B[Channel] - A[Channel]) * T).Encoded
                                            : static_cast<uint16>(Random() % 0x7C00);
                    Channels[Channel] = FFloat16(static_cast<uint16>(Bits | Signs[Channel]));
                }
                Texels[Texel].A = FFloat16(0x3C00);
            }
            uint8 Block[16];
            EncodeBC6HBlock(Texels.data(), true, OptionsAt(Level), Block);
            const auto Decoded = BptcReference::DecodeFloat(Block, true);
            for (int Texel = 0; Texel < 16; ++Texel)
            {
                const uint16 Source[3] = {Texels[Texel].R.Encoded, Texels[Texel].G.Encoded, Texels[Texel].B.Encoded};
                for (int Channel = 0; Channel < 3; ++Channel)
                {
                    if ((Source[Channel] & 0x7FFF) != 0)
                    {
                        ASSERT_EQ(Source[Channel] & 0x8000, Decoded[Texel][Channel] & 0x8000)
                            << "level " << Level << " block " << Index << " texel " << Texel << " channel " << Channel
                            << std::hex << " source " << Source[Channel] << " decoded " << Decoded[Texel][Channel];
                    }
                }
            }
        }
    }
}

struct FSpecialCase
{
    const char* Name;
    uint16 Input;
    bool bSigned;
    uint16 Expected; // every texel of a block of this one value decodes to it
};

// Name, input half, signed, decoded half.
const FSpecialCase GSpecialCases[] = {
    {"PlusInfinityUnsigned", 0x7C00, false, 0x7BFF}, {"PlusInfinitySigned", 0x7C00, true, 0x7BFF},
    {"MinusInfinitySigned", 0xFC00, true, 0xFBFF},   {"MinusInfinityUnsigned", 0xFC00, false, 0x0000},
    {"NaNUnsigned", 0x7E00, false, 0x0000},          {"NaNSigned", 0xFE01, true, 0x0000},
    {"NegativeUnsigned", 0xC000, false, 0x0000},     {"LargestFiniteUnsigned", 0x7BFF, false, 0x7BFF},
    {"LargestNegativeSigned", 0xFBFF, true, 0xFBFF}, {"ZeroUnsigned", 0x0000, false, 0x0000},
};

class BC6HSpecialValues : public testing::TestWithParam<FSpecialCase>
{
};

TEST_P(BC6HSpecialValues, ReadAsStated)
{
    const FSpecialCase& Case = GetParam();
    FHalfBlock Texels;
    Texels.fill({FFloat16(Case.Input), FFloat16(Case.Input), FFloat16(Case.Input), FFloat16(0x3C00)});
    for (int32 Level = 0; Level < NumBlockEncodeLevels; ++Level)
    {
        uint8 Block[16];
        EncodeBC6HBlock(Texels.data(), Case.bSigned, OptionsAt(Level), Block);
        const auto Decoded = BptcReference::DecodeFloat(Block, Case.bSigned);
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            for (int Channel = 0; Channel < 3; ++Channel)
            {
                ASSERT_EQ(Case.Expected, Decoded[Texel][Channel]) << "level " << Level;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signedness, BC6HEncode, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "SF16" : "UF16"; });
INSTANTIATE_TEST_SUITE_P(Cases, BC6HSpecialValues, testing::ValuesIn(GSpecialCases),
                         [](const testing::TestParamInfo<FSpecialCase>& Info) { return Info.param.Name; });
} // namespace
