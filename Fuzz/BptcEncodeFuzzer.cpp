// libFuzzer entry for the BC7 and BC6H encoders: the input becomes one block of texels (raw, one
// colour, a ramp between two texels, or extreme halves), a texel mask and a level; both encoders run
// and each block is decoded. A predicted error that differs from the decode's, an alpha of 0 or 255
// that moves, a reserved BC6H mode, a failed check, a sanitizer report or a crash is a finding.
#include "BlockDecode.h"
#include "BptcEncodeSearch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace Pixmill::Companion;

// Halves that encoders get wrong: zeros, the smallest and largest magnitudes, infinities, NaNs.
constexpr uint16 GExtremeHalves[16] = {0x0000, 0x8000, 0x0001, 0x8001, 0x03FF, 0x0400, 0x7BFF, 0xFBFF,
                                       0x7C00, 0xFC00, 0x7E00, 0xFE00, 0x7C01, 0x3C00, 0xBC00, 0x7800};

[[noreturn]] void Fail(const char* What)
{
    std::fprintf(stderr, "finding: %s\n", What);
    std::abort();
}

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

void CheckUnorm(const FColor* Texels, const FBlockEncodeOptions& Options, uint32 Mask)
{
    // The stated weights: R, G, B and alpha's 1.0 scaled so that the largest is 256, rounded.
    const float Given[4] = {Options.Weights.R, Options.Weights.G, Options.Weights.B, 1.0f};
    const float Largest = std::max(std::max(Given[0], Given[1]), std::max(Given[2], Given[3]));
    uint64 Weights[4];
    for (int Channel = 0; Channel < 4; ++Channel)
    {
        Weights[Channel] = static_cast<uint64>(Given[Channel] / Largest * 256.0f + 0.5f);
    }
    uint8 Block[16];
    const uint32 Predicted = EncodeBC7BlockRestricted(Texels, Options, {}, Block, Mask);
    FColor Decoded[16];
    DecodeBC7Block(Block, Decoded);
    uint64 Error = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        if ((Mask >> Texel & 1) == 0)
        {
            continue;
        }
        const int Deltas[4] = {Decoded[Texel].R - Texels[Texel].R, Decoded[Texel].G - Texels[Texel].G,
                               Decoded[Texel].B - Texels[Texel].B, Decoded[Texel].A - Texels[Texel].A};
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            Error += Weights[Channel] * static_cast<uint64>(Deltas[Channel] * Deltas[Channel]);
        }
        if ((Texels[Texel].A == 0 || Texels[Texel].A == 255) && Decoded[Texel].A != Texels[Texel].A)
        {
            Fail("BC7 alpha 0 or 255 moved");
        }
    }
    if (Error != Predicted)
    {
        Fail("BC7 predicted error differs from the decode's");
    }
}

void CheckFloat(const FFloat16Color* Texels, bool bSigned, const FBlockEncodeOptions& Options, uint32 Mask)
{
    uint8 Block[16];
    const uint64 Predicted = EncodeBC6HBlockRestricted(Texels, bSigned, Options, -1, -1, Block, Mask);
    const uint32 Mode = (Block[0] & 3) < 2 ? Block[0] & 3u : Block[0] & 31u;
    // The 2-bit modes 0 and 1, or a 5-bit number ending in 10 or 11 of which 19, 23, 27 and 31 are reserved.
    if (Mode >= 19 && Mode % 4 == 3)
    {
        Fail("BC6H reserved mode written");
    }
    FFloat16Color Decoded[16];
    DecodeBC6HBlock(Block, bSigned, Decoded);
    uint64 Error = 0;
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        if ((Mask >> Texel & 1) == 0)
        {
            continue;
        }
        const FFloat16* Source = &Texels[Texel].R;
        const FFloat16* Got = &Decoded[Texel].R;
        for (int Channel = 0; Channel < 3; ++Channel)
        {
            const int64 Wanted = AsNumber(Source[Channel].Encoded, bSigned);
            const int64 Delta = AsNumber(Got[Channel].Encoded, true) - Wanted;
            Error += static_cast<uint64>(Delta * Delta);
            if (bSigned && Wanted != 0 && (Wanted < 0) != ((Got[Channel].Encoded & 0x8000) != 0))
            {
                Error += uint64{1} << 40;
            }
        }
    }
    if (Error != Predicted)
    {
        Fail("BC6H predicted error differs from the decode's");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Byte 0: level (bits 0-1), shape (bits 2-3), weights (bit 4); bytes 1-2: mask; then 16 RGBA texels
    // and 16 x 3 halves, zero where the input ends.
    uint8 Bytes[3 + 64 + 96] = {};
    std::memcpy(Bytes, Data, Size < sizeof(Bytes) ? Size : sizeof(Bytes));
    FBlockEncodeOptions Options;
    Options.Level = static_cast<EBlockEncodeLevel>(Bytes[0] & 3);
    if ((Bytes[0] & 16) != 0)
    {
        Options.Weights = GPerceptualChannelWeights;
    }
    const uint32 Shape = Bytes[0] >> 2 & 3;
    const uint32 Mask = (Bytes[1] | Bytes[2] << 8) != 0 ? static_cast<uint32>(Bytes[1] | Bytes[2] << 8) : 0xFFFFu;
    FColor Colors[16];
    FFloat16Color Halves[16];
    for (int Texel = 0; Texel < 16; ++Texel)
    {
        const int From = Shape == 1 ? 0 : Texel;
        const uint8* Color = Bytes + 3 + 4 * From;
        const uint8* Half = Bytes + 67 + 6 * From;
        uint16 Channels[3];
        for (int Channel = 0; Channel < 3; ++Channel)
        {
            std::memcpy(&Channels[Channel], Half + 2 * Channel, 2);
            if (Shape == 3)
            {
                Channels[Channel] = GExtremeHalves[Channels[Channel] & 15];
            }
        }
        Colors[Texel] = FColor(Color[0], Color[1], Color[2], Color[3]);
        if (Shape == 2)
        {
            // A ramp from texel 0 to texel 1 of the input.
            const auto Mix = [Texel](int A, int B) { return static_cast<uint8>((A * (15 - Texel) + B * Texel) / 15); };
            const uint8* A = Bytes + 3;
            const uint8* B = Bytes + 7;
            Colors[Texel] = FColor(Mix(A[0], B[0]), Mix(A[1], B[1]), Mix(A[2], B[2]), Mix(A[3], B[3]));
            for (int Channel = 0; Channel < 3; ++Channel)
            {
                uint16 Low, High;
                std::memcpy(&Low, Bytes + 67 + 2 * Channel, 2);
                std::memcpy(&High, Bytes + 73 + 2 * Channel, 2);
                Channels[Channel] = static_cast<uint16>((Low * (15 - Texel) + High * Texel) / 15);
            }
        }
        Halves[Texel] = {FFloat16(Channels[0]), FFloat16(Channels[1]), FFloat16(Channels[2]), FFloat16(0x3C00)};
    }
    CheckUnorm(Colors, Options, Mask);
    CheckFloat(Halves, false, Options, Mask);
    CheckFloat(Halves, true, Options, Mask);
    return 0;
}
