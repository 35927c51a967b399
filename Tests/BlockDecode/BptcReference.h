// A second decoder of the BPTC formats, written in the test from the format definition's printed tables
// (BptcPrintedTables.h) and its pseudocode, one bit at a time, to check the library's decoders against.
#pragma once

#include <array>
#include <cstdint>

namespace BptcReference
{
// RGBA bytes of the 16 texels.
std::array<std::array<uint8_t, 4>, 16> DecodeUnorm(const uint8_t* Block);
// Half-float bits R, G, B, A of the 16 texels.
std::array<std::array<uint16_t, 4>, 16> DecodeFloat(const uint8_t* Block, bool bSigned);

// What a block uses, so that sweeps can show every case was met.
struct FUnormBlockInfo
{
    int Mode = -1; // -1: no valid mode
    int Partition = 0;
    int Rotation = 0;
    int IndexSelection = 0;
};
FUnormBlockInfo DescribeUnorm(const uint8_t* Block);
// The mode number of Table.MF, or -1 for a reserved one.
int FloatMode(const uint8_t* Block);
} // namespace BptcReference
