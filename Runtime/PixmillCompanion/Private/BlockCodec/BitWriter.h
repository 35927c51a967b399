// Writes fields of a 128-bit block from its lowest bit upwards, as the BPTC formats store them: the
// twin of FBitReader, used by the encoders.
#pragma once

#include "CoreTypes.h"

#include <cstring>

namespace Pixmill::Companion::Bptc
{
class FBitWriter
{
public:
    // The next Count bits (0 to 64) from Value, lowest first; bits of Value above Count are ignored.
    void Write(uint64 Value, uint32 Count)
    {
        if (Count == 0)
        {
            return;
        }
        if (Count < 64)
        {
            Value &= (uint64{1} << Count) - 1;
        }
        if (Position < 64)
        {
            Low |= Value << Position;
            if (Position + Count > 64)
            {
                High |= Value >> (64 - Position);
            }
        }
        else
        {
            High |= Value << (Position - 64);
        }
        Position += Count;
    }

    uint32 GetPosition() const { return Position; }

    // The 16 bytes written (bits not written are 0).
    void CopyTo(uint8* Block) const
    {
        std::memcpy(Block, &Low, 8);
        std::memcpy(Block + 8, &High, 8);
    }

private:
    uint64 Low = 0;
    uint64 High = 0;
    uint32 Position = 0;
};
} // namespace Pixmill::Companion::Bptc
