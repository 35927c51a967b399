// Seeded and special inputs shared by the tests of kernels, encoders and conversions.
#pragma once

#include "Pixmill.h"

#include <cstring>
#include <random>
#include <vector>

namespace PixmillTest
{
// Float bit patterns that the kernels treat specially: signed zeros, subnormals, the clamp and
// rounding boundaries of the 8-bit, 16-bit and half encodes, infinities and NaN payloads.
inline std::vector<uint32> SpecialFloatBits()
{
    std::vector<uint32> Bits = {
        0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00400000, 0x3F800000, 0xBF800000, 0x3F7FFFFF,
        0x3F800001, 0x3F000000, 0x3B808081, 0x3C40C0C2, 0x37800080, 0x7F800000, 0xFF800000, 0x7FC00000,
        0xFFC00000, 0x7F800001, 0x7FA00000, 0xFFBFFFFF, 0x7FFFFFFF, 0x477FE000, 0x477FEFFF, 0x477FF000,
        0x477FFFFF, 0x47800000, 0x38800000, 0x387FFFFF, 0x33800000, 0x33000000, 0x33000001, 0x32FFFFFF,
        0x33C00000, 0x3A800000, 0x3F7F7F7F, 0x3EFF7FFF, 0x3F0000FF, 0x4B000000, 0xCB000000,
    };
    // Values just around the points where Q8 and Q16 step: (k - 0.5) / 255 and / 65535.
    for (uint32 Code = 0; Code <= 256; ++Code)
    {
        const float Step = (static_cast<float>(Code) - 0.5f) / 255.0f;
        uint32 StepBits;
        std::memcpy(&StepBits, &Step, sizeof(StepBits));
        Bits.push_back(StepBits - 1);
        Bits.push_back(StepBits);
        Bits.push_back(StepBits + 1);
    }
    return Bits;
}

// Special patterns, then seeded raw bit patterns, then seeded values in [-0.25, 1.25].
inline std::vector<uint32> FloatInputBits(size_t NumRandom, uint32 Seed)
{
    std::vector<uint32> Bits = SpecialFloatBits();
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> InRange(-0.25f, 1.25f);
    for (size_t Index = 0; Index < NumRandom; ++Index)
    {
        if (Index % 2 == 0)
        {
            Bits.push_back(static_cast<uint32>(Random()));
        }
        else
        {
            const float Value = InRange(Random);
            uint32 ValueBits;
            std::memcpy(&ValueBits, &Value, sizeof(ValueBits));
            Bits.push_back(ValueBits);
        }
    }
    while (Bits.size() % 4 != 0)
    {
        Bits.push_back(0x3F000000);
    }
    return Bits;
}

inline std::vector<uint8> RandomBytes(size_t NumBytes, uint32 Seed)
{
    std::mt19937 Random(Seed);
    std::vector<uint8> Bytes(NumBytes);
    for (uint8& Byte : Bytes)
    {
        Byte = static_cast<uint8>(Random());
    }
    return Bytes;
}

// Fills an image with seeded content suited to its format: raw bytes for the integer formats,
// every 16-bit pattern in turn for the half formats, floats from FloatInputBits for the rest.
inline void FillImage(FImage& Image, uint32 Seed)
{
    const size_t NumBytes = static_cast<size_t>(Image.RawData.Num());
    uint8* Bytes = Image.RawData.GetData();
    if (Image.Format == ERawImageFormat::RGBA32F || Image.Format == ERawImageFormat::R32F)
    {
        const std::vector<uint32> Floats = FloatInputBits(NumBytes / 4, Seed);
        std::memcpy(Bytes, Floats.data(), NumBytes);
    }
    else if (Image.Format == ERawImageFormat::RGBA16F || Image.Format == ERawImageFormat::R16F)
    {
        for (size_t Index = 0; Index < NumBytes / 2; ++Index)
        {
            const uint16 Half = static_cast<uint16>(Index * 40503u + Seed);
            std::memcpy(Bytes + Index * 2, &Half, 2);
        }
    }
    else
    {
        const std::vector<uint8> Random = RandomBytes(NumBytes, Seed);
        std::memcpy(Bytes, Random.data(), NumBytes);
    }
}

inline std::vector<uint8> BytesOf(const FImage& Image)
{
    return std::vector<uint8>(Image.RawData.GetData(), Image.RawData.GetData() + Image.RawData.Num());
}
} // namespace PixmillTest
