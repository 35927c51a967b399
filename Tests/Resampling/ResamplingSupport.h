// What the resampling tests share: seeded images, float distances in ulps, and an sRGB encoder
// in double precision written from IEC 61966-2-1.
#pragma once

#include "HostFixture.h"
#include "Resample.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace ResamplingTest
{
using PixmillTest::FloatBits;

inline FImage MakeRandomFloatImage(int32 SizeX, int32 SizeY, int32 NumSlices, uint32 Seed, float Low, float High)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> Value(Low, High);
    for (FLinearColor& Pixel : Image.AsRGBA32F())
    {
        Pixel = FLinearColor(Value(Random), Value(Random), Value(Random), Value(Random));
    }
    return Image;
}

inline FImage MakeRandomSrgbImage(int32 SizeX, int32 SizeY, int32 NumSlices, uint32 Seed)
{
    FImage Image(SizeX, SizeY, NumSlices, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    std::mt19937 Random(Seed);
    for (uint8& Byte : Image.RawData)
    {
        Byte = static_cast<uint8>(Random() >> 24);
    }
    return Image;
}

inline const float* Floats(const FImage& Image)
{
    return reinterpret_cast<const float*>(Image.RawData.GetData());
}

// How many representable floats lie between A and B (0 when equal; huge across a sign change).
inline int64 UlpDistance(float A, float B)
{
    const auto Ordered = [](float Value) {
        int32 Bits;
        std::memcpy(&Bits, &Value, 4);
        return Bits < 0 ? int64(INT32_MIN) - Bits : int64(Bits);
    };
    return std::llabs(Ordered(A) - Ordered(B));
}

// IEC 61966-2-1 decode of an 8-bit code, in double.
inline double DecodeSrgb(uint8 Code)
{
    const double C = Code / 255.0;
    return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

// IEC 61966-2-1 encode of a linear value to the nearest 8-bit code, in double.
inline uint8 EncodeSrgb(double Linear)
{
    const double V = std::fmin(std::fmax(Linear, 0.0), 1.0);
    const double E = V <= 0.0031308 ? V * 12.92 : 1.055 * std::pow(V, 1.0 / 2.4) - 0.055;
    return static_cast<uint8>(std::floor(E * 255.0 + 0.5));
}

inline uint8 QuantiseUnit(double Value)
{
    return static_cast<uint8>(std::floor(std::fmin(std::fmax(Value, 0.0), 1.0) * 255.0 + 0.5));
}
} // namespace ResamplingTest
