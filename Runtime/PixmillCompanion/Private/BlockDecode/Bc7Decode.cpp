// BC7 blocks (the BPTC unorm format): mode, partition, endpoints with P-bits, indices, rotation.
#include "BitReader.h"
#include "BlockDecode.h"
#include "BlockTexels.h"
#include "BptcTables.h"

namespace Pixmill::Companion
{
namespace
{
using namespace Bptc;

// Decodes one 16-byte BC7 block into 16 texels. The lowest set bit of the first byte picks a row
// of the mode table, and that row's bit counts drive every later step. One bit reader walks the
// block from start to end, so the fields must be read in stream order: partition, rotation, index
// selection, endpoints, P-bits, then indices. The endpoints are then widened to 8 bits, and each
// texel blends the pair of its subset by the weight its index selects.
struct FModeInfo
{
    uint8 NumSubsets;
    uint8 PartitionBits;
    uint8 RotationBits;
    uint8 IndexSelectionBits;
    uint8 ColorBits;
    uint8 AlphaBits;
    uint8 EndpointPBits;
    // One P-bit for both ends of a subset, where EndpointPBits gives each end its own.
    uint8 SharedPBits;
    uint8 IndexBits;
    // Zero when colour and alpha share one set of indices.
    uint8 SecondaryIndexBits;
};

// NS PB RB ISB CB AB EPB SPB IB IB2, mode by mode.
constexpr FModeInfo GModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

const uint8* WeightsFor(uint32 IndexBits)
{
    return IndexBits == 2 ? GWeights2 : IndexBits == 3 ? GWeights3 : GWeights4;
}

// A value of Bits bits (P-bit included) widened to 8 by repeating its top bits below it.
uint32 Widen(uint32 Value, uint32 Bits)
{
    // With 5 bits, 22 becomes 176, and 176 >> 5 adds 5, giving 181. One repeat fills the gap
    // because no mode has fewer than 5 bits here; 8 bits pass through unchanged.
    Value <<= 8 - Bits;
    return Value | (Value >> Bits);
}

uint8 Interpolate(uint32 E0, uint32 E1, uint32 Weight)
{
    // Weights run from 0 to 64, so both ends come out exact; the 32 rounds to nearest. From 0 to
    // 255 at weight 21: (5355 + 32) >> 6 = 84.
    return static_cast<uint8>(((64 - Weight) * E0 + Weight * E1 + 32) >> 6);
}

// Reads 16 indices of Bits bits; the anchor texel of each subset has one bit fewer.
void ReadIndices(FBitReader& Reader, uint32 Bits, const uint8 Anchors[3], uint32 NumSubsets, uint8* OutIndices)
{
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        bool bAnchor = Texel == 0;
        for (uint32 Subset = 1; Subset < NumSubsets; ++Subset)
        {
            bAnchor = bAnchor || Texel == Anchors[Subset];
        }
        // The bit an anchor lacks is its top one, taken as 0. In mode 0, three anchors make 16 * 3
        // - 3 = 45 bits, which ends the block at bit 128.
        OutIndices[Texel] = static_cast<uint8>(Reader.Read(bAnchor ? Bits - 1 : Bits));
    }
}
} // namespace

void StridedBlockDecode::BC7(const uint8* Block, uint8* Out, int64 RowStride)
{
    const TBlockTexels<FColor> OutTexels{Out, RowStride};
    // No mode bit is set, so there is no table row to use, and __builtin_ctz is undefined for 0.
    // This test has to come before the mode is computed.
    if (Block[0] == 0)
    {
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            OutTexels[Texel] = FColor(0, 0, 0, 0);
        }
        return;
    }
    const uint32 Mode = static_cast<uint32>(__builtin_ctz(Block[0]));
    const FModeInfo& Info = GModes[Mode];
    FBitReader Reader(Block);
    // Passes the zeros and the 1 that ends them: a first byte of 0x40 means mode 6 and 7 bits to
    // skip.
    Reader.Skip(Mode + 1);

    const uint32 Partition = Reader.Read(Info.PartitionBits);
    const uint32 Rotation = Reader.Read(Info.RotationBits);
    const uint32 IndexSelection = Reader.Read(Info.IndexSelectionBits);
    const uint32 NumSubsets = Info.NumSubsets;

    // Endpoint[subset * 2 + end][channel], channels R, G, B, A.
    uint32 Endpoints[6][4] = {};
    // The stream holds red for all ends, then green, then blue, so the channel loop must be the
    // outer one.
    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        for (uint32 End = 0; End < 2 * NumSubsets; ++End)
        {
            Endpoints[End][Channel] = Reader.Read(Info.ColorBits);
        }
    }
    for (uint32 End = 0; End < 2 * NumSubsets; ++End)
    {
        Endpoints[End][3] = Reader.Read(Info.AlphaBits);
    }

    uint32 ColorBits = Info.ColorBits;
    uint32 AlphaBits = Info.AlphaBits;
    if (Info.EndpointPBits != 0 || Info.SharedPBits != 0)
    {
        uint32 PBits[6];
        for (uint32 End = 0; End < 2 * NumSubsets; ++End)
        {
            // A shared bit is read at the even end and copied to the odd one, so mode 1 reads two
            // bits for its four ends.
            PBits[End] = Info.EndpointPBits != 0 ? Reader.Read(1) : (End % 2 == 0 ? Reader.Read(1) : PBits[End - 1]);
        }
        for (uint32 End = 0; End < 2 * NumSubsets; ++End)
        {
            for (uint32 Channel = 0; Channel < 4; ++Channel)
            {
                Endpoints[End][Channel] = Endpoints[End][Channel] << 1 | PBits[End];
            }
        }
        ++ColorBits;
        // Stays 0 in modes without alpha, which is how the widening below knows to make them
        // opaque.
        AlphaBits += AlphaBits != 0 ? 1 : 0;
    }
    for (uint32 End = 0; End < 2 * NumSubsets; ++End)
    {
        for (uint32 Channel = 0; Channel < 3; ++Channel)
        {
            Endpoints[End][Channel] = Widen(Endpoints[End][Channel], ColorBits);
        }
        Endpoints[End][3] = AlphaBits != 0 ? Widen(Endpoints[End][3], AlphaBits) : 255;
    }

    // Two bits per texel, texel 0 lowest, each a subset number; one subset is all zeros.
    const uint32 Partitions = NumSubsets == 2   ? GPartitionsOfTwo[Partition]
                              : NumSubsets == 3 ? GPartitionsOfThree[Partition]
                                                : 0;
    uint8 Anchors[3] = {0, 0, 0};
    if (NumSubsets == 2)
    {
        Anchors[1] = GAnchorsOfTwoSecond[Partition];
    }
    else if (NumSubsets == 3)
    {
        Anchors[1] = GAnchorsOfThreeSecond[Partition];
        Anchors[2] = GAnchorsOfThreeThird[Partition];
    }

    uint8 Primary[16];
    uint8 Secondary[16];
    ReadIndices(Reader, Info.IndexBits, Anchors, NumSubsets, Primary);
    if (Info.SecondaryIndexBits != 0)
    {
        // The second set follows the first in the stream. Only modes with one subset have it, so
        // texel 0 is its sole anchor.
        ReadIndices(Reader, Info.SecondaryIndexBits, Anchors, 1, Secondary);
    }

    // Colour takes the secondary indices when the selection bit says so; alpha takes them when they
    // exist and colour does not.
    const bool bColorSecondary = IndexSelection != 0;
    const bool bAlphaSecondary = Info.SecondaryIndexBits != 0 && IndexSelection == 0;
    // The table must match the width of the chosen indices: in mode 4 with the selection bit set,
    // colour uses 3-bit weights and alpha 2-bit ones.
    const uint8* ColorWeights = WeightsFor(bColorSecondary ? Info.SecondaryIndexBits : Info.IndexBits);
    const uint8* AlphaWeights = WeightsFor(bAlphaSecondary ? Info.SecondaryIndexBits : Info.IndexBits);
    const uint8* ColorIndices = bColorSecondary ? Secondary : Primary;
    const uint8* AlphaIndices = bAlphaSecondary ? Secondary : Primary;

    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        const uint32 Subset = (Partitions >> (2 * Texel)) & 3;
        const uint32* E0 = Endpoints[2 * Subset];
        const uint32* E1 = Endpoints[2 * Subset + 1];
        const uint32 ColorWeight = ColorWeights[ColorIndices[Texel]];
        const uint32 AlphaWeight = AlphaWeights[AlphaIndices[Texel]];
        uint8 Channels[4] = {Interpolate(E0[0], E1[0], ColorWeight), Interpolate(E0[1], E1[1], ColorWeight),
                             Interpolate(E0[2], E1[2], ColorWeight), Interpolate(E0[3], E1[3], AlphaWeight)};
        // Rotation 1, 2 or 3 swaps alpha with red, green or blue. It comes after blending because
        // the stored channels, not the final ones, own the index sets.
        if (Rotation != 0)
        {
            const uint8 Swapped = Channels[Rotation - 1];
            Channels[Rotation - 1] = Channels[3];
            Channels[3] = Swapped;
        }
        OutTexels[Texel] = FColor(Channels[0], Channels[1], Channels[2], Channels[3]);
    }
}

void DecodeBC7Block(const uint8* Block, FColor* OutTexels)
{
    // Rows are packed, so OutTexels must have room for 16 consecutive colours.
    StridedBlockDecode::BC7(Block, reinterpret_cast<uint8*>(OutTexels), 4 * sizeof(FColor));
}
} // namespace Pixmill::Companion
