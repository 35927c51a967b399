// BC7 blocks (the BPTC unorm format): mode, partition, endpoints with P-bits, indices, rotation.
#include "BitReader.h"
#include "BlockDecode.h"
#include "BlockDecodeForms.h"
#include "BptcArithmetic.h"
#include "BptcTables.h"

namespace Pixmill::Companion
{
namespace
{
using namespace Bptc;

// An FColor's bytes (B, G, R, A in memory) as one little-endian word.
uint32 PackColor(uint32 R, uint32 G, uint32 B, uint32 A)
{
    // Nothing is masked, so each channel must already be 0 to 255 or it spills into its neighbour.
    // R 1, G 2, B 3, A 255 gives 0xFF010203.
    return B | G << 8 | R << 16 | A << 24;
}

// Hands out 16 indices of Bits bits from a stream read whole; anchor texels (set in AnchorMask) have
// one bit fewer.
class FIndexStream
{
public:
    // Takes all its bits from Reader at once, leaving Reader at whatever follows the indices.
    // NumAnchors must equal the number of bits set in InAnchorMask; 4-bit indices with one anchor
    // need 63 bits, which still fits the 64-bit word.
    FIndexStream(FBitReader& Reader, uint32 InBits, uint32 InAnchorMask, uint32 NumAnchors)
        : Stream(Reader.Read64(16 * InBits - NumAnchors)), Bits(InBits), AnchorMask(InAnchorMask)
    {
    }

    // Each call shifts the stream, so texels must be asked for once each, in order from 0 to 15.
    uint32 Next(uint32 Texel)
    {
        // An anchor's top bit is not stored and counts as 0: a 3-bit index at an anchor reads 2
        // bits and can only be 0 to 3.
        const uint32 Count = Bits - ((AnchorMask >> Texel) & 1);
        const uint32 Index = static_cast<uint32>(Stream & ((uint64{1} << Count) - 1));
        Stream >>= Count;
        return Index;
    }

private:
    uint64 Stream;
    uint32 Bits;
    uint32 AnchorMask;
};

// The endpoints must already be widened to 8 bits. Between 0 and 255, weight 21 gives (21 * 255 +
// 32) >> 6 = 84.
void MakePalette(const uint32* E0, const uint32* E1, const uint8* Weights, uint32 NumEntries, uint32* OutWords)
{
    for (uint32 Entry = 0; Entry < NumEntries; ++Entry)
    {
        const uint32 W = Weights[Entry];
        OutWords[Entry] = PackColor(Interpolate(E0[0], E1[0], W), Interpolate(E0[1], E1[1], W),
                                    Interpolate(E0[2], E1[2], W), Interpolate(E0[3], E1[3], W));
    }
}
} // namespace

// The scalar and AVX2 forms share this function and differ only in MakeSubsetPalette, which modes
// 4 and 5 never call because they interpolate colour and alpha apart. RowStride is in bytes.
void DecodeBC7WithPalette(const uint8* Block, uint8* Out, int64 RowStride, FBC7PaletteFunction MakeSubsetPalette)
{
    const TBlockTexels<FColor> OutTexels{Out, RowStride};
    // Without a mode bit in the first byte the block decodes to transparent black. The test must
    // precede __builtin_ctz, whose result is undefined for 0.
    if (Block[0] == 0)
    {
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            OutTexels[Texel] = FColor(0, 0, 0, 0);
        }
        return;
    }
    // The mode is the number of zero bits below the lowest set bit: 0x40 in the low bits means
    // mode 6, whose prefix takes 7 bits.
    const uint32 Mode = static_cast<uint32>(__builtin_ctz(Block[0]));
    const FUnormMode& Info = GUnormModes[Mode];
    FBitReader Reader(Block);
    Reader.Skip(Mode + 1);

    const uint32 Partition = Reader.Read(Info.PartitionBits);
    const uint32 Rotation = Reader.Read(Info.RotationBits);
    const uint32 IndexSelection = Reader.Read(Info.IndexSelectionBits);
    const uint32 NumSubsets = Info.NumSubsets;

    // Endpoint[subset * 2 + end][channel], channels R, G, B, A.
    uint32 Endpoints[6][4] = {};
    // Endpoints are stored channel by channel: red of every endpoint, then green, then blue, then
    // alpha.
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
            // A shared P-bit is read at the even end and copied to the odd end of the same subset.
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
        // A mode without alpha keeps AlphaBits at 0, so the loop below replaces the stray P-bit
        // now in its alpha with 255.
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

    // Two bits per texel give its subset; texel 5 uses bits 10 and 11. With one subset the word is
    // 0, which puts every texel in subset 0.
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

    // Unused anchors stay 0 and merely set bit 0 again, so the set bits number NumSubsets. A
    // second anchor at texel 15 gives 0x8001.
    const uint32 AnchorMask = 1u | (1u << Anchors[1]) | (1u << Anchors[2]);

    if (Info.SecondaryIndexBits == 0)
    {
        // One index per texel for all four channels: interpolate each subset's palette once, then look
        // the texels up.
        const uint8* Weights = GetWeights(Info.IndexBits);
        const uint32 NumEntries = 1u << Info.IndexBits;
        uint32 Palette[3][16];
        for (uint32 Subset = 0; Subset < NumSubsets; ++Subset)
        {
            MakeSubsetPalette(Endpoints[2 * Subset], Endpoints[2 * Subset + 1], Weights, NumEntries, Palette[Subset]);
        }
        FIndexStream Indices(Reader, Info.IndexBits, AnchorMask, NumSubsets);
        const TBlockTexels<uint32> OutWords{Out, RowStride};
        for (uint32 Texel = 0; Texel < 16; ++Texel)
        {
            OutWords[Texel] = Palette[(Partitions >> (2 * Texel)) & 3][Indices.Next(Texel)];
        }
        return;
    }

    // Modes 4 and 5: separate colour and alpha indices. Colour takes the secondary ones when the
    // selection bit says so, alpha takes the others; then the rotation swaps a channel with alpha.
    FIndexStream Primary(Reader, Info.IndexBits, 1, 1);
    uint8 PrimaryIndices[16];
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        PrimaryIndices[Texel] = static_cast<uint8>(Primary.Next(Texel));
    }
    // Must be constructed after Primary, because each constructor advances Reader past its own
    // indices. Both sets have their one anchor at texel 0.
    FIndexStream Secondary(Reader, Info.SecondaryIndexBits, 1, 1);
    const bool bColorSecondary = IndexSelection != 0;
    // The two widths can differ, so each palette takes its size and weights from the index set
    // that addresses it. In mode 4 a set selection bit gives colour 3-bit indices and alpha 2-bit
    // ones.
    const uint32 ColorBitsPerIndex = bColorSecondary ? Info.SecondaryIndexBits : Info.IndexBits;
    const uint32 AlphaBitsPerIndex = bColorSecondary ? Info.IndexBits : Info.SecondaryIndexBits;
    const uint8* ColorWeights = GetWeights(ColorBitsPerIndex);
    const uint8* AlphaWeights = GetWeights(AlphaBitsPerIndex);
    const uint32* E0 = Endpoints[0];
    const uint32* E1 = Endpoints[1];
    uint8 Colors[8][3];
    uint8 Alphas[8];
    for (uint32 Entry = 0; Entry < (1u << ColorBitsPerIndex); ++Entry)
    {
        const uint32 W = ColorWeights[Entry];
        Colors[Entry][0] = Interpolate(E0[0], E1[0], W);
        Colors[Entry][1] = Interpolate(E0[1], E1[1], W);
        Colors[Entry][2] = Interpolate(E0[2], E1[2], W);
    }
    for (uint32 Entry = 0; Entry < (1u << AlphaBitsPerIndex); ++Entry)
    {
        Alphas[Entry] = Interpolate(E0[3], E1[3], AlphaWeights[Entry]);
    }
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        const uint32 SecondaryIndex = Secondary.Next(Texel);
        const uint32 ColorIndex = bColorSecondary ? SecondaryIndex : PrimaryIndices[Texel];
        const uint32 AlphaIndex = bColorSecondary ? PrimaryIndices[Texel] : SecondaryIndex;
        uint8 Channels[4] = {Colors[ColorIndex][0], Colors[ColorIndex][1], Colors[ColorIndex][2], Alphas[AlphaIndex]};
        // Rotation 1, 2 or 3 swaps red, green or blue with alpha, after interpolation. With
        // rotation 2, (10, 20, 30, 40) becomes (10, 40, 30, 20).
        if (Rotation != 0)
        {
            const uint8 Swapped = Channels[Rotation - 1];
            Channels[Rotation - 1] = Channels[3];
            Channels[3] = Swapped;
        }
        OutTexels[Texel] = FColor(Channels[0], Channels[1], Channels[2], Channels[3]);
    }
}

void StridedBlockDecode::BC7(const uint8* Block, uint8* Out, int64 RowStride)
{
    DecodeBC7WithPalette(Block, Out, RowStride, MakePalette);
}

// Writes 16 contiguous texels row by row, hence the stride of four FColors; the form that does the
// work is chosen on each call from the SIMD form reported.
void DecodeBC7Block(const uint8* Block, FColor* OutTexels)
{
    ChooseBlockDecodeForm(StridedBlockDecode::BC7, Orv::Core::GetSimdForm())(Block, reinterpret_cast<uint8*>(OutTexels),
                                                                             4 * sizeof(FColor));
}
} // namespace Pixmill::Companion
