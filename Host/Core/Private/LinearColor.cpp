// The host's colour conversions: exact 8-bit decode tables, the exact sRGB encoder, and RGBE.
#include "LinearColor.h"

#include "SrgbEncode.h"

#include <cmath>

#include "ColorTables.inc"

namespace
{
constexpr float Pow22DecodeTable[256] = {ORV_POW22_DECODE_TABLE};

// Largest float below 2^127: the top of the range that an exponent byte can carry.
constexpr float MaxRgbeValue = 0x1.fffffep+126f;

float ClampRgbeChannel(float Value)
{
    // NaN and negatives carry no light; +infinity is clamped to the largest encodable value.
    if (!(Value > 0.0f))
    {
        return 0.0f;
    }
    return Value < MaxRgbeValue ? Value : MaxRgbeValue;
}

uint8 QuantizeAlpha(float Alpha)
{
    float Clamped = Alpha > 0.0f ? Alpha : 0.0f; // NaN gives 0
    Clamped = Clamped < 1.0f ? Clamped : 1.0f;
    return static_cast<uint8>(Clamped * 255.0f + 0.5f);
}
} // namespace

const float FLinearColor::sRGBToLinearTable[256] = {ORV_SRGB_DECODE_TABLE};

FLinearColor FLinearColor::FromPow22Color(const FColor& Color)
{
    return FLinearColor(Pow22DecodeTable[Color.R], Pow22DecodeTable[Color.G], Pow22DecodeTable[Color.B],
                        static_cast<float>(Color.A) / 255.0f);
}

FColor FLinearColor::ToFColorSRGB() const
{
    const float* Thresholds = Orv::Core::Private::GetSrgbEncodeThresholds();
    return FColor(Orv::Core::Private::EncodeSrgbChannel(Thresholds, R),
                  Orv::Core::Private::EncodeSrgbChannel(Thresholds, G),
                  Orv::Core::Private::EncodeSrgbChannel(Thresholds, B), QuantizeAlpha(A));
}

// Shared-exponent encoding (Radiance RGBE): with v the largest of the clamped channels and
// v = m * 2^e, m in [0.5, 1), each mantissa byte is trunc(c * 2^(8 - e)) and the exponent byte
// is e + 128; v below 1e-32 is stored as four zero bytes. Computed in double, where every step is
// exact, so the result depends on nothing but the input bits.
FColor FLinearColor::ToRGBE() const
{
    const double Red = ClampRgbeChannel(R);
    const double Green = ClampRgbeChannel(G);
    const double Blue = ClampRgbeChannel(B);
    const double Largest = std::fmax(Red, std::fmax(Green, Blue));
    if (Largest < 1e-32)
    {
        return FColor(0, 0, 0, 0);
    }
    int Exponent = 0;
    (void)std::frexp(Largest, &Exponent);
    const double Scale = std::ldexp(1.0, 8 - Exponent);
    return FColor(static_cast<uint8>(Red * Scale), static_cast<uint8>(Green * Scale), static_cast<uint8>(Blue * Scale),
                  static_cast<uint8>(Exponent + 128));
}

// Decoding adds half a step to each mantissa so that a decoded value sits in the middle of the
// interval that encodes to it: c = (M + 0.5) * 2^(E - 136); E = 0 is black. Exact in float.
FLinearColor FColor::FromRGBE() const
{
    if (A == 0)
    {
        return FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const float Scale = std::ldexp(1.0f, static_cast<int>(A) - 136);
    return FLinearColor((static_cast<float>(R) + 0.5f) * Scale, (static_cast<float>(G) + 0.5f) * Scale,
                        (static_cast<float>(B) + 0.5f) * Scale, 1.0f);
}
