// The BPTC decoders of the test, straight from the published format definition: fields read LSB first in byte
// order, tables parsed from their printed form.
#include "BptcReference.h"

#include "BptcPrintedTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace BptcReference
{
namespace
{
// Decodes single BPTC blocks into sixteen texels, unorm blocks to bytes and float blocks to
// half-float bits. The printed tables are parsed once into FTables, which gives both decoders
// their field widths, partitions and anchor texels. Each decoder takes the mode from the first
// byte, then pulls its fields through one FBits cursor that advances with every bit, so the order
// of the reads is the block layout and moving one read shifts all that follow. Endpoints are
// widened first, then each texel blends the two endpoints of its subset by the weight of its
// index.
struct FBits
{
    const uint8_t* Block;
    int Position = 0;

    // The first bit read becomes the lowest of the result. From position 6, a count of 3 takes
    // bits 6 and 7 of byte 0 and then bit 0 of byte 1, worth 1, 2 and 4. A count of 0 returns 0
    // and leaves the cursor alone, so callers can read fields that a mode lacks without testing
    // for them.
    int Get(int Count)
    {
        int Value = 0;
        for (int Bit = 0; Bit < Count; ++Bit, ++Position)
        {
            Value |= ((Block[Position / 8] >> (Position % 8)) & 1) << Bit;
        }
        return Value;
    }
};

// Turns commas and braces into spaces and reads integers until the text ends or something that is
// not a number appears; whatever follows that point is dropped.
std::vector<int> Numbers(const std::string& Text)
{
    std::vector<int> Out;
    std::string Clean = Text;
    for (char& C : Clean)
    {
        if (C == ',' || C == '{' || C == '}')
        {
            C = ' ';
        }
    }
    std::istringstream Stream(Clean);
    int Value;
    while (Stream >> Value)
    {
        Out.push_back(Value);
    }
    return Out;
}

struct FTables
{
    int Modes[8][11];
    int Two[64][16];
    int Three[64][16];
    int AnchorTwo[64];
    int AnchorThree2[64];
    int AnchorThree3[64];
    // Float modes: by mode number; Header[mode] = list of (variable, bit) pairs in block order.
    struct FFloat
    {
        bool bValid = false;
        int Transformed = 0, PartitionBits = 0, EndpointBits = 0, Delta[3] = {};
        int ModeBits = 0;
        std::vector<std::pair<std::string, int>> Header;
    } Float[32];

    FTables()
    {
        for (int Row = 0; Row < 8; ++Row)
        {
            const std::vector<int> V = Numbers(BptcPrintedTables::ModeTable[Row]);
            // Copies a full row whatever the parser returned, so the text must yield at least 11
            // numbers here, 16 for each partition row and 64 for each anchor list.
            std::memcpy(Modes[Row], V.data(), sizeof(Modes[Row]));
        }
        for (int Row = 0; Row < 64; ++Row)
        {
            const std::vector<int> A = Numbers(BptcPrintedTables::PartitionsOfTwo[Row]);
            const std::vector<int> B = Numbers(BptcPrintedTables::PartitionsOfThree[Row]);
            std::memcpy(Two[Row], A.data(), sizeof(Two[Row]));
            std::memcpy(Three[Row], B.data(), sizeof(Three[Row]));
        }
        const std::vector<int> A2 = Numbers(BptcPrintedTables::AnchorsOfTwo);
        const std::vector<int> A3a = Numbers(BptcPrintedTables::AnchorsOfThreeSecond);
        const std::vector<int> A3b = Numbers(BptcPrintedTables::AnchorsOfThreeThird);
        std::memcpy(AnchorTwo, A2.data(), sizeof(AnchorTwo));
        std::memcpy(AnchorThree2, A3a.data(), sizeof(AnchorThree2));
        std::memcpy(AnchorThree3, A3b.data(), sizeof(AnchorThree3));

        for (const char* Row : BptcPrintedTables::FloatModeTable)
        {
            const std::vector<int> V = Numbers(Row);
            // The first number of the row is the mode number and must be below 32. Modes without a
            // row keep bValid false, which is how FloatMode recognises reserved ones.
            FFloat& Mode = Float[V[0]];
            Mode.bValid = true;
            Mode.Transformed = V[1];
            Mode.PartitionBits = V[2];
            Mode.EndpointBits = V[3];
            Mode.Delta[0] = V[4];
            Mode.Delta[1] = V[5];
            Mode.Delta[2] = V[6];
        }
        // Matches a name with one bit or a range in brackets; the third group stays unmatched for
        // a single bit, which is then treated as a range of one.
        const std::regex Field(R"((\w+)\[(\d+)(?::(\d+))?\])");
        for (const char* Row : BptcPrintedTables::FloatFormatTable)
        {
            // The iterator below points into this string, so it has to outlive the loop.
            const std::string Text(Row);
            // Conversion stops at the first character that is not a digit, leaving just the mode
            // number that opens the row.
            const int Number = std::atoi(Text.c_str());
            FFloat& Mode = Float[Number];
            for (std::sregex_iterator It(Text.begin(), Text.end(), Field), End; It != End; ++It)
            {
                const std::string Name = (*It)[1];
                const int A = std::stoi((*It)[2]);
                const int B = (*It)[3].matched ? std::stoi((*It)[3]) : A;
                // v[a:b] with a >= b: bits b..a, lowest first; a < b: reversed, bit b first.
                if (A >= B)
                {
                    // A field written r0[9:0] appends r0 bits 0 to 9 in that order, while
                    // r0[10:15] goes to the other branch and appends bit 15 first and bit 10 last.
                    for (int Bit = B; Bit <= A; ++Bit)
                    {
                        Mode.Header.push_back({Name, Bit});
                    }
                }
                else
                {
                    for (int Bit = B; Bit >= A; --Bit)
                    {
                        Mode.Header.push_back({Name, Bit});
                    }
                }
                if (Name == "m")
                {
                    Mode.ModeBits = std::max(A, B) + 1;
                }
            }
        }
    }
};

const FTables& Tables()
{
    // Built on the first call and shared afterwards, so the text and regex parsing happens once;
    // the language makes this initialisation thread-safe.
    static const FTables Instance;
    return Instance;
}

// Returns the share of the second endpoint in 64ths. Index must be below 2 to the power Bits, and
// any width other than 2 or 3 uses the 4-bit table.
int Weight(int Bits, int Index)
{
    static const int W2[] = {0, 21, 43, 64};
    static const int W3[] = {0, 9, 18, 27, 37, 46, 55, 64};
    static const int W4[] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
    return Bits == 2 ? W2[Index] : Bits == 3 ? W3[Index] : W4[Index];
}

int Subset(int NumSubsets, int Partition, int Texel)
{
    const FTables& T = Tables();
    return NumSubsets == 1 ? 0 : NumSubsets == 2 ? T.Two[Partition][Texel] : T.Three[Partition][Texel];
}

// Tells which texels store their index with one bit less, the missing top bit being zero. Texel 0
// is an anchor for every partition, and each further subset adds one from the tables.
bool IsAnchor(int NumSubsets, int Partition, int Texel)
{
    const FTables& T = Tables();
    if (Texel == 0)
    {
        return true;
    }
    if (NumSubsets == 2)
    {
        return Texel == T.AnchorTwo[Partition];
    }
    if (NumSubsets == 3)
    {
        return Texel == T.AnchorThree2[Partition] || Texel == T.AnchorThree3[Partition];
    }
    return false;
}

// The mode is the position of the lowest set bit of the first byte: 0x50 has bits 4 and 6 set and
// gives mode 4. A zero byte gives -1, which callers must test before indexing the mode table.
int UnormMode(const uint8_t* Block)
{
    for (int Mode = 0; Mode < 8; ++Mode)
    {
        if ((Block[0] >> Mode) & 1)
        {
            return Mode;
        }
    }
    return -1;
}

// Value must hold nothing above its low Bits bits. With 5 bits, 29 has its top bit set and becomes
// 29 - 32 = -3, while 13 stays 13.
int SignExtend(int Value, int Bits)
{
    return (Value & (1 << (Bits - 1))) ? Value - (1 << Bits) : Value;
}
} // namespace

FUnormBlockInfo DescribeUnorm(const uint8_t* Block)
{
    FUnormBlockInfo Info;
    Info.Mode = UnormMode(Block);
    if (Info.Mode < 0)
    {
        return Info;
    }
    const int* M = Tables().Modes[Info.Mode];
    // Mode m occupies m zeros-then-one bits, m + 1 in all, so the fields start right after them.
    FBits Bits{Block, Info.Mode + 1};
    Info.Partition = Bits.Get(M[2]);
    Info.Rotation = Bits.Get(M[3]);
    Info.IndexSelection = Bits.Get(M[4]);
    return Info;
}

std::array<std::array<uint8_t, 4>, 16> DecodeUnorm(const uint8_t* Block)
{
    std::array<std::array<uint8_t, 4>, 16> Out{};
    const int Mode = UnormMode(Block);
    if (Mode < 0)
    {
        return Out; // reserved: zero in every channel
    }
    const int* M = Tables().Modes[Mode];
    const int NS = M[1], PB = M[2], RB = M[3], ISB = M[4], CB = M[5], AB = M[6], EPB = M[7], SPB = M[8];
    const int IB = M[9], IB2 = M[10];
    FBits Bits{Block, Mode + 1};
    const int Partition = Bits.Get(PB);
    const int Rotation = Bits.Get(RB);
    const int Selection = Bits.Get(ISB);
    int Color[3][2][4] = {}; // subset, endpoint, channel
    // The channel loop is outermost because the block stores red for every subset and endpoint,
    // then green, then blue.
    for (int Channel = 0; Channel < 3; ++Channel)
    {
        for (int S = 0; S < NS; ++S)
        {
            for (int E = 0; E < 2; ++E)
            {
                Color[S][E][Channel] = Bits.Get(CB);
            }
        }
    }
    for (int S = 0; S < NS; ++S)
    {
        for (int E = 0; E < 2; ++E)
        {
            Color[S][E][3] = Bits.Get(AB);
        }
    }
    int P[3][2] = {};
    for (int S = 0; S < NS; ++S)
    {
        // Either each endpoint has its own extra low bit or the two endpoints of a subset share
        // one.
        if (EPB)
        {
            P[S][0] = Bits.Get(1);
            P[S][1] = Bits.Get(1);
        }
        else if (SPB)
        {
            P[S][0] = P[S][1] = Bits.Get(1);
        }
    }
    const int HasP = EPB || SPB;
    for (int S = 0; S < NS; ++S)
    {
        for (int E = 0; E < 2; ++E)
        {
            for (int Channel = 0; Channel < 4; ++Channel)
            {
                const int Stored = Channel < 3 ? CB : AB;
                // A channel without stored bits is opaque alpha. This comes before the extra bit
                // is appended, which would otherwise give such a channel a one-bit value.
                if (Stored == 0)
                {
                    Color[S][E][Channel] = 255;
                    continue;
                }
                int Value = Color[S][E][Channel];
                int Width = Stored;
                if (HasP)
                {
                    Value = Value * 2 + P[S][E];
                    ++Width;
                }
                // Place as the high bits of a byte and repeat the top bits into the rest.
                int Byte = Value << (8 - Width);
                // Five bits holding 22 become 176 after the shift, and 176 >> 5 = 5 fills the low
                // bits to give 181. An 8-bit value skips the loop.
                for (int Filled = Width; Filled < 8; Filled += Width)
                {
                    Byte |= Byte >> Width;
                }
                Color[S][E][Channel] = Byte & 255;
            }
        }
    }
    int Primary[16], Secondary[16] = {};
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        // All primary indices precede the secondary ones, so the two loops cannot be merged.
        Primary[Texel] = Bits.Get(IsAnchor(NS, Partition, Texel) ? IB - 1 : IB);
    }
    if (IB2)
    {
        for (int Texel = 0; Texel < 16; ++Texel)
        {
            Secondary[Texel] = Bits.Get(Texel == 0 ? IB2 - 1 : IB2);
        }
    }
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const int S = Subset(NS, Partition, Texel);
        // With a selection bit set to 1, colour takes the secondary indices and alpha the primary
        // ones; otherwise colour stays on the primary set and alpha uses the secondary set if
        // there is one.
        const bool bColorSecondary = ISB && Selection == 1;
        const bool bAlphaSecondary = IB2 && (!ISB || Selection == 0);
        const int CW = bColorSecondary ? Weight(IB2, Secondary[Texel]) : Weight(IB, Primary[Texel]);
        const int AW = bAlphaSecondary ? Weight(IB2, Secondary[Texel]) : Weight(IB, Primary[Texel]);
        int Result[4];
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            const int W = Channel < 3 ? CW : AW;
            // Adding 32 rounds to nearest: endpoints 0 and 255 with weight 21 give (5355 + 32) >>
            // 6 = 84.
            Result[Channel] = ((64 - W) * Color[S][0][Channel] + W * Color[S][1][Channel] + 32) >> 6;
        }
        // Applied after blending, since alpha may have used other indices. Rotation 1, 2 or 3
        // exchanges alpha with red, green or blue.
        if (Rotation)
        {
            std::swap(Result[3], Result[Rotation - 1]);
        }
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            Out[Texel][Channel] = static_cast<uint8_t>(Result[Channel]);
        }
    }
    return Out;
}

int FloatMode(const uint8_t* Block)
{
    // Low bits 0 and 1 are complete two-bit modes, and the bits above them are already endpoint
    // data; the other two values need five bits to name the mode.
    const int Low2 = Block[0] & 3;
    const int Number = Low2 < 2 ? Low2 : (Block[0] & 31);
    return Tables().Float[Number].bValid ? Number : -1;
}

std::array<std::array<uint16_t, 4>, 16> DecodeFloat(const uint8_t* Block, bool bSigned)
{
    std::array<std::array<uint16_t, 4>, 16> Out;
    for (auto& Texel : Out)
    {
        Texel = {0, 0, 0, 0x3C00};
    }
    const int Number = FloatMode(Block);
    if (Number < 0)
    {
        return Out; // reserved: (0, 0, 0, 1)
    }
    const auto& Mode = Tables().Float[Number];
    // Starts at bit 0, unlike the unorm decoder, because the header list includes the mode bits,
    // which the loop reads and discards.
    FBits Bits{Block, 0};
    int Values[4][3] = {}; // e0..e3, r g b
    for (const auto& [Name, Bit] : Mode.Header)
    {
        const int Value = Bits.Get(1);
        if (Name == "m")
        {
            continue;
        }
        const int Channel = Name[0] == 'r' ? 0 : Name[0] == 'g' ? 1 : 2;
        // Bits of one endpoint can be scattered over the header, so each is merged at its own
        // place.
        Values[Name[1] - '0'][Channel] |= Value << Bit;
    }
    const int NS = Mode.PartitionBits ? 2 : 1;
    const int Partition = Bits.Get(Mode.PartitionBits);
    const int EPB = Mode.EndpointBits;
    for (int Channel = 0; Channel < 3; ++Channel)
    {
        if (bSigned)
        {
            // The base endpoint must be extended before the loop below adds deltas to it.
            Values[0][Channel] = SignExtend(Values[0][Channel], EPB);
        }
        for (int E = 1; E < 2 * NS; ++E)
        {
            int& V = Values[E][Channel];
            if (Mode.Transformed)
            {
                V = SignExtend(V, Mode.Delta[Channel]);
                // The sum wraps within the endpoint width: with 10 bits, base 1020 plus delta 7 is
                // 1027, which becomes 3.
                V = (Values[0][Channel] + V) & ((1 << EPB) - 1);
                if (bSigned)
                {
                    V = SignExtend(V, EPB);
                }
            }
            else if (bSigned)
            {
                V = SignExtend(V, EPB);
            }
        }
    }
    // Widens an endpoint to the 16-bit range, or to a signed 15-bit magnitude. Zero and the
    // largest value are mapped exactly, and the rest land mid-step: unsigned 512 of 10 bits gives
    // (512 * 32768 + 16384) >> 9 = 32800. Signed values are handled by magnitude, so x and -x
    // mirror each other.
    auto Unq = [&](int X) {
        if (!bSigned)
        {
            if (EPB >= 15)
                return X;
            if (X == 0)
                return 0;
            if (X == (1 << EPB) - 1)
                return 0xFFFF;
            return ((X << 15) + 0x4000) >> (EPB - 1);
        }
        int S = 0, U;
        if (EPB >= 16)
            return X;
        if (X < 0)
        {
            S = 1;
            X = -X;
        }
        if (X == 0)
            U = 0;
        else if (X >= (1 << (EPB - 1)) - 1)
            U = 0x7FFF;
        else
            U = ((X << 15) + 0x4000) >> (EPB - 1);
        return S ? -U : U;
    };
    for (auto& E : Values)
    {
        for (int& V : E)
        {
            V = Unq(V);
        }
    }
    const int IB = NS == 2 ? 3 : 4;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const int Index = Bits.Get(IsAnchor(NS, Partition, Texel) ? IB - 1 : IB);
        const int S = Subset(NS, Partition, Texel);
        const int W = Weight(IB, Index);
        for (int Channel = 0; Channel < 3; ++Channel)
        {
            // Subset S owns endpoints 2S and 2S + 1. Flooring matters for signed blocks: two
            // endpoints of -1 give -32 / 64 = -0.5, hence -1, where integer division would give 0.
            const int A = Values[2 * S][Channel], B = Values[2 * S + 1][Channel];
            // Integer interpolation, rounding toward minus infinity after adding 32.
            const int L = static_cast<int>(std::floor(((64.0 - W) * A + W * B + 32.0) / 64.0));
            uint16_t Half;
            if (!bSigned)
            {
                // Scales into half-float bits without reaching infinity: 65535 * 31 / 64 is 31743,
                // or 0x7BFF, the largest finite half.
                Half = static_cast<uint16_t>((L * 31) / 64);
            }
            else
            {
                // Halves store sign and magnitude, so a negative value is negated before scaling
                // and then gets the sign bit; 32767 also ends at 0x7BFF.
                Half = L < 0 ? static_cast<uint16_t>(0x8000 | ((-L * 31) / 32)) : static_cast<uint16_t>((L * 31) / 32);
            }
            Out[Texel][Channel] = Half;
        }
    }
    return Out;
}
} // namespace BptcReference
