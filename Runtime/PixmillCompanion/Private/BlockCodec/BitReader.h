// Reads fields of a 128-bit block from its lowest bit upwards, as the BPTC formats store them.
#pragma once

#include "CoreTypes.h"

#include <cstring>

namespace Pixmill::Companion::Bptc
{
class FBitReader
{
public:
    explicit FBitReader(const uint8* Block)
    {
        std::memcpy(&Low, Block, 8);
        std::memcpy(&High, Block + 8, 8);
    }

    // The next Count bits (0 to 32), lowest first.
    uint32 Read(uint32 Count)
    {
        const uint32 Value = static_cast<uint32>(Low & ((uint64{1} << Count) - 1));
        Skip(Count);
        return Value;
    }

    // The next Count bits (0 to 63), lowest first.
    uint64 Read64(uint32 Count)
    {
        const uint64 Value = Low & ((uint64{1} << Count) - 1);
        Skip(Count);
        return Value;
    }

    void Skip(uint32 Count)
    {
        if (Count == 0)
        {
            return;
        }
        Low = (Low >> Count) | (High << (64 - Count));
        High >>= Count;
    }

private:
    uint64 Low = 0;
    uint64 High = 0;
};
} // namespace Pixmill::Companion::Bptc
