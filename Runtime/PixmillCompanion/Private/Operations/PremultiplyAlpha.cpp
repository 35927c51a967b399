// Premultiplied and straight alpha, in linear light. 8-bit colour goes through a table of every
// (code, alpha) pair built for the call, so the curve runs 65536 times rather than per pixel.
#include "ImageOperations.h"

#include "Float16.h"
#include "LinearColor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pixmill::Companion
{
namespace
{
enum class EDirection : uint8
{
    Premultiply,
    Unpremultiply,
};

// The 8-bit code of a linear value in [0, 1] on the image's curve.
uint32 EncodeCode(float Linear, EGammaSpace GammaSpace)
{
    if (GammaSpace == EGammaSpace::Pow22)
    {
        return static_cast<uint32>(std::floor(255.0 * std::pow(static_cast<double>(Linear), 1.0 / 2.2) + 0.5));
    }
    return FLinearColor(Linear, 0.0f, 0.0f, 0.0f).ToFColorSRGB().R;
}

float DecodeCode(uint32 Code, EGammaSpace GammaSpace)
{
    if (GammaSpace == EGammaSpace::Pow22)
    {
        return FLinearColor::FromPow22Color(FColor(static_cast<uint8>(Code), 0, 0, 0)).R;
    }
    return FLinearColor::sRGBToLinearTable[Code];
}

// Table[Alpha * 256 + Code]: the code's result for that alpha.
std::vector<uint8> MakeByteTable(EGammaSpace GammaSpace, EDirection Direction)
{
    std::vector<uint8> Table(256 * 256);
    const bool bLinear = GammaSpace == EGammaSpace::Linear;
    for (uint32 Alpha = 0; Alpha < 256; ++Alpha)
    {
        for (uint32 Code = 0; Code < 256; ++Code)
        {
            uint32 Result = Code;
            if (Direction == EDirection::Premultiply)
            {
                // c a / 255 is never a half: 255 is odd.
                Result = bLinear ? (Code * Alpha + 127) / 255
                                 : EncodeCode(static_cast<float>(static_cast<double>(DecodeCode(Code, GammaSpace)) *
                                                                 Alpha / 255.0),
                                              GammaSpace);
            }
            else if (Alpha != 0)
            {
                const float Straight =
                    static_cast<float>(static_cast<double>(DecodeCode(Code, GammaSpace)) * 255.0 / Alpha);
                Result = bLinear ? std::min<uint32>(255, (2 * Code * 255 + Alpha) / (2 * Alpha))
                                 : EncodeCode(std::min(Straight, 1.0f), GammaSpace);
            }
            Table[Alpha * 256 + Code] = static_cast<uint8>(Result);
        }
    }
    return Table;
}

void ApplyToBGRA8(const FImageView& Image, EDirection Direction)
{
    const std::vector<uint8> Table = MakeByteTable(Image.GammaSpace, Direction);
    uint8* Pixel = static_cast<uint8*>(Image.RawData);
    const int64 NumPixels = Image.GetNumPixels();
    for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
    {
        const uint8* Row = Table.data() + Pixel[3] * 256;
        Pixel[0] = Row[Pixel[0]];
        Pixel[1] = Row[Pixel[1]];
        Pixel[2] = Row[Pixel[2]];
    }
}

void ApplyToRGBA16(const FImageView& Image, EDirection Direction)
{
    uint16* Pixel = static_cast<uint16*>(Image.RawData);
    const int64 NumPixels = Image.GetNumPixels();
    for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
    {
        const uint64 Alpha = Pixel[3];
        if (Direction == EDirection::Unpremultiply && Alpha == 0)
        {
            continue;
        }
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            const uint64 Value = Pixel[Channel];
            Pixel[Channel] =
                static_cast<uint16>(Direction == EDirection::Premultiply
                                        ? (Value * Alpha + 32767) / 65535
                                        : std::min<uint64>(65535, (2 * Value * 65535 + Alpha) / (2 * Alpha)));
        }
    }
}

float LoadHalf(FFloat16 Value)
{
    return Value.GetFloat();
}

FFloat16 StoreHalf(float Value)
{
    return FFloat16::FromFloat(Value);
}

float Identity(float Value)
{
    return Value;
}

// Float arithmetic rounded once into the stored type. Products of halves are exact in float, and
// a quotient of halves is never within a float's rounding of a point halfway between halves, so
// one rounding to half is the correct one.
template <typename TChannel, float (*Load)(TChannel), TChannel (*Store)(float)>
void ApplyToFloats(const FImageView& Image, EDirection Direction)
{
    TChannel* Pixel = static_cast<TChannel*>(Image.RawData);
    const int64 NumPixels = Image.GetNumPixels();
    for (int64 Index = 0; Index < NumPixels; ++Index, Pixel += 4)
    {
        const float Alpha = Load(Pixel[3]);
        if (Direction == EDirection::Unpremultiply && Alpha == 0.0f)
        {
            continue;
        }
        for (int32 Channel = 0; Channel < 3; ++Channel)
        {
            const float Value = Load(Pixel[Channel]);
            Pixel[Channel] = Store(Direction == EDirection::Premultiply ? Value * Alpha : Value / Alpha);
        }
    }
}

void Apply(const FImageView& Image, EDirection Direction)
{
    if (Image.RawData == nullptr || Image.GetNumPixels() <= 0)
    {
        return;
    }
    switch (Image.Format)
    {
    case ERawImageFormat::BGRA8:
        ApplyToBGRA8(Image, Direction);
        break;
    case ERawImageFormat::RGBA16:
        ApplyToRGBA16(Image, Direction);
        break;
    case ERawImageFormat::RGBA16F:
        ApplyToFloats<FFloat16, LoadHalf, StoreHalf>(Image, Direction);
        break;
    case ERawImageFormat::RGBA32F:
        ApplyToFloats<float, Identity, Identity>(Image, Direction);
        break;
    default:
        break; // no alpha
    }
}
} // namespace

void PremultiplyAlpha(const FImageView& Image)
{
    Apply(Image, EDirection::Premultiply);
}

void UnpremultiplyAlpha(const FImageView& Image)
{
    Apply(Image, EDirection::Unpremultiply);
}
} // namespace Pixmill::Companion
