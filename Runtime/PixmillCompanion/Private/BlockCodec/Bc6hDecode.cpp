// BC6H blocks (the BPTC float formats): mode, header layout, endpoint deltas, unquantisation,
// interpolation and the final scaling into half-float bits.
#include "BitReader.h"
#include "BlockDecode.h"
#include "BlockTexels.h"
#include "BptcArithmetic.h"
#include "BptcTables.h"

namespace Pixmill::Companion
{
using namespace Bptc;

// Turns one 16-byte block into 4x4 half-float texels for both the signed and unsigned formats. The
// header is read strictly in bit order: mode, endpoint runs, partition, then indices, because one
// reader's position carries through all of them. Endpoints become full codes, then
// interpolation-range values, then a small palette per subset, so each texel costs only a lookup.
// The three entry points below differ only in signedness and output stride.
static void DecodeFloatBlock(const uint8* Block, bool bSigned, TBlockTexels<FFloat16Color> OutTexels)
{
    constexpr FFloat16 One(0x3C00);
    FBitReader Reader(Block);
    uint32 ModeNumber = Reader.Read(2);
    if (ModeNumber >= 2)
    {
        // Two-bit modes are 0 and 1; otherwise the low two bits stay at the bottom, so 2 followed
        // by 1 gives 2 | 4 = 6.
        ModeNumber |= Reader.Read(3) << 2;
    }
    const FFloatMode& Mode = GFloatModes[ModeNumber];
    if (Mode.NumRuns == 0)
    {
        // A mode without header runs has no endpoints to read, so the block becomes opaque black.
        for (int32 Texel = 0; Texel < 16; ++Texel)
        {
            OutTexels[Texel] = FFloat16Color{FFloat16(0), FFloat16(0), FFloat16(0), One};
        }
        return;
    }

    // Values[end * 3 + channel] for the ends e0..e3 (two per subset).
    int32 Values[12] = {};
    for (uint32 Run = 0; Run < Mode.NumRuns; ++Run)
    {
        const FHeaderRun& Header = Mode.Runs[Run];
        if (Header.Reversed == 0)
        {
            // One value may be spread over several runs, hence the OR into a zeroed array.
            Values[Header.Value] |= static_cast<int32>(Reader.Read(Header.Count) << Header.LowBit);
            continue;
        }
        // Reversed runs: the first bit read is the highest.
        for (uint32 Bit = 0; Bit < Header.Count; ++Bit)
        {
            // With LowBit 10 and Count 2, the first bit lands at 11 and the second at 10.
            Values[Header.Value] |=
                static_cast<int32>(Reader.Read(1) << (uint32{Header.LowBit} + Header.Count - 1 - Bit));
        }
    }
    const uint32 Partition = Mode.NumSubsets == 2 ? Reader.Read(5) : 0;
    const uint32 NumEnds = 2 * Mode.NumSubsets;
    const uint32 EndpointBits = Mode.EndpointBits;

    for (uint32 Channel = 0; Channel < 3; ++Channel)
    {
        if (bSigned)
        {
            Values[Channel] = SignExtend(Values[Channel], EndpointBits);
        }
        for (uint32 End = 1; End < NumEnds; ++End)
        {
            int32& Value = Values[End * 3 + Channel];
            if (Mode.Transformed != 0)
            {
                Value = SignExtend(Value, Mode.DeltaBits[Channel]);
                // The sum wraps at the endpoint width: with 10 bits, base 1020 plus delta 8 gives
                // 1028 & 1023 = 4.
                Value = (Values[Channel] + Value) & ((1 << EndpointBits) - 1);
                if (bSigned)
                {
                    Value = SignExtend(Value, EndpointBits);
                }
            }
            else if (bSigned)
            {
                Value = SignExtend(Value, EndpointBits);
            }
        }
    }
    // Runs only after every delta is resolved, since deltas add to the first end's quantised code.
    for (uint32 Index = 0; Index < NumEnds * 3; ++Index)
    {
        Values[Index] = Unquantize(Values[Index], EndpointBits, bSigned);
    }

    const uint32 IndexBits = Mode.NumSubsets == 2 ? 3 : 4;
    const uint8* Weights = IndexBits == 3 ? GWeights3 : GWeights4;
    const uint32 Partitions = Mode.NumSubsets == 2 ? GPartitionsOfTwo[Partition] : 0;
    // 16 matches no texel, so one-subset blocks have a single anchor.
    const uint32 SecondAnchor = Mode.NumSubsets == 2 ? GAnchorsOfTwoSecond[Partition] : 16;
    // Each subset's palette of finished halves (red, green, blue, 1.0 as one word), then the texels by
    // index from the rest of the block, read whole.
    uint64 Palette[2][16] = {};
    for (uint32 Subset = 0; Subset < Mode.NumSubsets; ++Subset)
    {
        const int32* E0 = &Values[Subset * 6];
        const int32* E1 = E0 + 3;
        for (uint32 Entry = 0; Entry < (1u << IndexBits); ++Entry)
        {
            const int32 Weight = Weights[Entry];
            uint64 Word = uint64{One.Encoded} << 48;
            for (uint32 Channel = 0; Channel < 3; ++Channel)
            {
                const int32 Blended = BlendFloat(E0[Channel], E1[Channel], Weight);
                Word |= uint64{FinishUnquantize(Blended, bSigned)} << (16 * Channel);
            }
            Palette[Subset][Entry] = Word;
        }
    }
    // 46 bits for two subsets (48 - 2) or 63 for one (64 - 1), so the indices fit one word.
    uint64 Indices = Reader.Read64(16 * IndexBits - Mode.NumSubsets);
    const TBlockTexels<uint64> OutWords{OutTexels.Base, OutTexels.RowStride};
    for (uint32 Texel = 0; Texel < 16; ++Texel)
    {
        // An anchor's top index bit is not stored and is taken as zero.
        const uint32 Count = (Texel == 0 || Texel == SecondAnchor) ? IndexBits - 1 : IndexBits;
        const uint32 Index = static_cast<uint32>(Indices & ((uint64{1} << Count) - 1));
        Indices >>= Count;
        OutWords[Texel] = Palette[(Partitions >> (2 * Texel)) & 3][Index];
    }
}

void StridedBlockDecode::BC6HUnsigned(const uint8* Block, uint8* Out, int64 RowStride)
{
    DecodeFloatBlock(Block, false, {Out, RowStride});
}

void StridedBlockDecode::BC6HSigned(const uint8* Block, uint8* Out, int64 RowStride)
{
    DecodeFloatBlock(Block, true, {Out, RowStride});
}

void DecodeBC6HBlock(const uint8* Block, bool bSigned, FFloat16Color* OutTexels)
{
    // The stride is in bytes, four texels per row, so OutTexels needs room for 16 contiguous
    // texels.
    DecodeFloatBlock(Block, bSigned, {reinterpret_cast<uint8*>(OutTexels), 4 * sizeof(FFloat16Color)});
}
} // namespace Pixmill::Companion
