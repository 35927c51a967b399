// Sums over any set of the counted texels of a block in four lookups, which rank partitions cheaply:
// for each row of four texels, the sums of the values, of their squares and the count of every subset
// of the row's texels.
#pragma once

#include "CoreTypes.h"

#include <cstring>

namespace Pixmill::Companion::Bptc
{
template <typename TSum>
struct TMaskedSums
{
    // [row][subset of the row's texels][channels 0 to 3, sum of squares, count]
    TSum Rows[4][16][6];

    // ValueAt(Texel, Channel) is a texel's value in channel 0 to NumChannels - 1; texels outside Mask
    // count for nothing.
    template <typename TValueAt>
    TMaskedSums(uint32 Mask, uint32 NumChannels, TValueAt ValueAt)
    {
        for (uint32 Row = 0; Row < 4; ++Row)
        {
            std::memset(Rows[Row][0], 0, sizeof(Rows[Row][0]));
            for (uint32 Set = 1; Set < 16; ++Set)
            {
                const uint32 Texel = 4 * Row + static_cast<uint32>(__builtin_ctz(Set));
                const TSum* Previous = Rows[Row][Set & (Set - 1)];
                const bool bCounted = ((Mask >> Texel) & 1) != 0;
                TSum Squares = 0;
                for (uint32 Channel = 0; Channel < 4; ++Channel)
                {
                    const TSum Value =
                        bCounted && Channel < NumChannels ? static_cast<TSum>(ValueAt(Texel, Channel)) : 0;
                    Rows[Row][Set][Channel] = Previous[Channel] + Value;
                    Squares += Value * Value;
                }
                Rows[Row][Set][4] = Previous[4] + Squares;
                Rows[Row][Set][5] = Previous[5] + (bCounted ? 1 : 0);
            }
        }
    }

    // The scatter of the counted texels of Set (a 16-bit mask) about their mean.
    float Scatter(uint32 Set) const
    {
        const TSum* R0 = Rows[0][Set & 15];
        const TSum* R1 = Rows[1][(Set >> 4) & 15];
        const TSum* R2 = Rows[2][(Set >> 8) & 15];
        const TSum* R3 = Rows[3][(Set >> 12) & 15];
        TSum Sum[6];
        for (uint32 Value = 0; Value < 6; ++Value)
        {
            Sum[Value] = R0[Value] + R1[Value] + R2[Value] + R3[Value];
        }
        static constexpr float GInverse[17] = {0.0f,      1.0f,      1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,
                                               1.0f / 6,  1.0f / 7,  1.0f / 8,  1.0f / 9,  1.0f / 10, 1.0f / 11,
                                               1.0f / 12, 1.0f / 13, 1.0f / 14, 1.0f / 15, 1.0f / 16};
        const TSum SquaredSums = Sum[0] * Sum[0] + Sum[1] * Sum[1] + Sum[2] * Sum[2] + Sum[3] * Sum[3];
        return static_cast<float>(Sum[4]) - static_cast<float>(SquaredSums) * GInverse[Sum[5]];
    }
};
} // namespace Pixmill::Companion::Bptc
