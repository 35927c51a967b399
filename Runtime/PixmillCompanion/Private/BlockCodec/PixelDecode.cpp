// Decoders of the uncompressed DXGI formats. Channel widening is exact: bit replication where it equals
// rounding to the nearest wider value (5, 6 and 4 bits to 8), rounding where it does not (10 bits to 16),
// and binary32 divisions of exact integers for signed normalised values.
#include "PixelDecode.h"

#include "Float16.h"
#include "LinearColor.h"

#include <cmath>
#include <cstring>

namespace Pixmill::Companion::PixelDecode
{
namespace
{
// Unaligned read: memcpy takes any address, where a cast pointer would need Source aligned to T.
// The bytes are taken in host order, so the shifts and masks of the packed formats below count on
// a little-endian machine.
template <typename T>
T Load(const uint8* Bytes)
{
    T Value;
    std::memcpy(&Value, Bytes, sizeof(T));
    return Value;
}

// The write side of Load, equally free of alignment needs. T is deduced from the argument, so the
// literal's type sets the byte count: 1.0f writes four bytes, 1.0 would write eight.
template <typename T>
void Store(uint8* Bytes, T Value)
{
    std::memcpy(Bytes, &Value, sizeof(T));
}

// Repeats the top three bits in the low bits that the shift leaves empty, so both ends of the
// range are reached: 0 gives 0, 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. Value must
// already be masked to 5 bits.
uint8 Widen5(uint32 Value)
{
    return static_cast<uint8>(Value << 3 | Value >> 2);
}

// Same scheme with two bits to fill: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130. Value must
// be at most 63.
uint8 Widen6(uint32 Value)
{
    return static_cast<uint8>(Value << 2 | Value >> 4);
}

// round(65535 v / 1023), half up (no ties occur).
uint16 Widen10To16(uint32 Value)
{
    // Numerator and divisor are doubled so that half the divisor, 1023, is a whole number to add
    // before the truncating division. For 9 this is 1180653 / 2046 = 577, where bit replication
    // would give 576. The largest numerator, for 1023, is about 134 million and fits 32 bits.
    return static_cast<uint16>((Value * 65535u * 2u + 1023u) / 2046u);
}

// Arguments come in R, G, B, A order and are stored as B, G, R, A, so callers never deal with the
// target's byte order. Each channel must be at most 255, since the casts keep just the low byte.
void StoreColor(uint8* Out, uint32 R, uint32 G, uint32 B, uint32 A)
{
    Out[0] = static_cast<uint8>(B);
    Out[1] = static_cast<uint8>(G);
    Out[2] = static_cast<uint8>(R);
    Out[3] = static_cast<uint8>(A);
}

void StoreLinear(uint8* Out, float R, float G, float B, float A)
{
    const float Channels[4] = {R, G, B, A};
    std::memcpy(Out, Channels, sizeof(Channels));
}

// Takes encoded halves, not numbers: 1.0 has to be passed as 0x3C00.
void StoreHalves(uint8* Out, uint16 R, uint16 G, uint16 B, uint16 A)
{
    const uint16 Channels[4] = {R, G, B, A};
    std::memcpy(Out, Channels, sizeof(Channels));
}

// A float of the format with Mantissa bits and a 5-bit exponent, no sign: the same value as a half.
uint16 SmallFloatToHalf(uint32 Bits, uint32 MantissaBits)
{
    // The exponent has the same width and bias as a half's, so it moves over unchanged and the
    // mantissa is padded with zeros on the right. Zero, denormals, infinity and NaN carry over
    // too. With 6 mantissa bits, 1.5 is 0x3E0: exponent 15, mantissa 32, giving 0x3C00 | 0x200 =
    // 0x3E00. Bits must hold nothing above the exponent, as it is not masked here.
    const uint32 Mantissa = Bits & ((1u << MantissaBits) - 1);
    const uint32 Exponent = Bits >> MantissaBits;
    return static_cast<uint16>(Exponent << 10 | Mantissa << (10 - MantissaBits));
}

// Normalised use is meant for signed channels of 8 or 16 bits: Max is the signed maximum, and the
// int32 shift that builds it has no room for a 32-bit channel.
template <typename TChannel, bool bNormalised>
float ChannelValue(TChannel Stored)
{
    if constexpr (bNormalised)
    {
        // Signed normalised: the most negative code is -1.0 like the one above it.
        constexpr int32 Max = (1 << (8 * sizeof(TChannel) - 1)) - 1;
        // For int8, Max is 127, so -128 and -127 both give -1.0, 0 gives 0.0 and 127 gives 1.0.
        // Value and Max stay below 2^24, so both convert to float exactly and the division is the
        // one rounding.
        const int32 Value = Stored < -Max ? -Max : static_cast<int32>(Stored);
        return static_cast<float>(Value) / static_cast<float>(Max);
    }
    else
    {
        // Exact for 8 and 16 bits. A 32-bit value beyond 2^24 may round to the nearest float:
        // 16777217 becomes 16777216.
        return static_cast<float>(Stored);
    }
}
} // namespace

// NumPixels must not be negative in the copies, because the cast to size_t would turn it into a
// huge length. Zero copies nothing. Source and Out must not overlap, as memcpy requires.
void Copy1(const uint8* Source, uint8* Out, int64 NumPixels)
{
    std::memcpy(Out, Source, static_cast<size_t>(NumPixels));
}

void Copy2(const uint8* Source, uint8* Out, int64 NumPixels)
{
    std::memcpy(Out, Source, static_cast<size_t>(NumPixels) * 2);
}

void Copy4(const uint8* Source, uint8* Out, int64 NumPixels)
{
    std::memcpy(Out, Source, static_cast<size_t>(NumPixels) * 4);
}

void Copy8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    std::memcpy(Out, Source, static_cast<size_t>(NumPixels) * 8);
}

void Copy16(const uint8* Source, uint8* Out, int64 NumPixels)
{
    std::memcpy(Out, Source, static_cast<size_t>(NumPixels) * 16);
}

void RGBA8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 4)
    {
        StoreColor(Out, Source[0], Source[1], Source[2], Source[3]);
    }
}

// The fourth stored byte is padding with no defined meaning, so it is dropped and the pixel made
// opaque.
void RGBX8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 4)
    {
        StoreColor(Out, Source[0], Source[1], Source[2], 255);
    }
}

void BGRX8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 4)
    {
        // The source already has the target's order. Indices 2, 1, 0 hand StoreColor its R, G, B,
        // which it writes back in the same places, so just the fourth byte changes.
        StoreColor(Out, Source[2], Source[1], Source[0], 255);
    }
}

// Pixels grow from 3 to 4 bytes, so Out runs ahead of Source and the two buffers cannot be shared.
void BGR8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 3, Out += 4)
    {
        StoreColor(Out, Source[2], Source[1], Source[0], 255);
    }
}

void RGB8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 3, Out += 4)
    {
        StoreColor(Out, Source[0], Source[1], Source[2], 255);
    }
}

void RG8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 2, Out += 4)
    {
        StoreColor(Out, Source[0], Source[1], 0, 255);
    }
}

// Colour is black and the stored byte becomes alpha, so coverage is not visible in the colour
// channels.
void A8ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 1, Out += 4)
    {
        StoreColor(Out, 0, 0, 0, Source[0]);
    }
}

void B5G6R5ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 2, Out += 4)
    {
        const uint32 Bits = Load<uint16>(Source);
        // Red is in the top five bits and needs no mask, as Bits came from 16 bits. 0xF800 gives
        // red 31, widened to 255, and stores the bytes 0, 0, 255, 255.
        StoreColor(Out, Widen5(Bits >> 11), Widen6((Bits >> 5) & 63), Widen5(Bits & 31), 255);
    }
}

void B5G5R5A1ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 2, Out += 4)
    {
        const uint32 Bits = Load<uint16>(Source);
        StoreColor(Out, Widen5((Bits >> 10) & 31), Widen5((Bits >> 5) & 31), Widen5(Bits & 31),
                   (Bits >> 15) != 0 ? 255 : 0);
    }
}

void B4G4R4A4ToBGRA8(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 2, Out += 4)
    {
        const uint32 Bits = Load<uint16>(Source);
        // Multiplying by 17 repeats the nibble (15 gives 255, 8 gives 136). 0x8F0A has alpha 8,
        // red 15, green 0 and blue 10, stored as the bytes 170, 0, 255, 136.
        StoreColor(Out, ((Bits >> 8) & 15) * 17, ((Bits >> 4) & 15) * 17, (Bits & 15) * 17, (Bits >> 12) * 17);
    }
}

void RG16ToRGBA16(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 8)
    {
        const uint16 Channels[4] = {Load<uint16>(Source), Load<uint16>(Source + 2), 0, 65535};
        std::memcpy(Out, Channels, sizeof(Channels));
    }
}

void R10G10B10A2ToRGBA16(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 8)
    {
        const uint32 Bits = Load<uint32>(Source);
        // Red is in the lowest ten bits. The 2-bit alpha widens exactly, since 65535 / 3 = 21845:
        // codes 0 to 3 give 0, 21845, 43690 and 65535.
        const uint16 Channels[4] = {Widen10To16(Bits & 1023), Widen10To16((Bits >> 10) & 1023),
                                    Widen10To16((Bits >> 20) & 1023), static_cast<uint16>((Bits >> 30) * 21845)};
        std::memcpy(Out, Channels, sizeof(Channels));
    }
}

void RG16FToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 8)
    {
        // Halves move as bit patterns without passing through float, so NaN payloads and denormals
        // survive.
        StoreHalves(Out, Load<uint16>(Source), Load<uint16>(Source + 2), 0, 0x3C00);
    }
}

void R11G11B10FToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 8)
    {
        const uint32 Bits = Load<uint32>(Source);
        // Red and green have 11 bits with 6 of mantissa, blue 10 bits with 5. The shift by 22
        // leaves exactly blue's ten bits.
        StoreHalves(Out, SmallFloatToHalf(Bits & 2047, 6), SmallFloatToHalf((Bits >> 11) & 2047, 6),
                    SmallFloatToHalf(Bits >> 22, 5), 0x3C00);
    }
}

// m 2^(e - 24) with a 9-bit m: every such value is a half, so the conversion never rounds.
void R9G9B9E5ToRGBA16F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 8)
    {
        const uint32 Bits = Load<uint32>(Source);
        // The 24 is the exponent bias of 15 plus the 9 fraction bits, as the mantissa has no
        // implied leading one. Stored exponent 16 with mantissa 256 gives 256 * 2^-8 = 1.0. The
        // largest value, 511 * 2^7 = 65408, is still below the largest finite half.
        const int32 Exponent = static_cast<int32>(Bits >> 27) - 24;
        const auto Half = [Exponent](uint32 Mantissa) {
            return FFloat16::FromFloat(std::ldexp(static_cast<float>(Mantissa), Exponent)).Encoded;
        };
        StoreHalves(Out, Half(Bits & 511), Half((Bits >> 9) & 511), Half((Bits >> 18) & 511), 0x3C00);
    }
}

void RG32FToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 8, Out += 16)
    {
        StoreLinear(Out, Load<float>(Source), Load<float>(Source + 4), 0.0f, 1.0f);
    }
}

void RGB32FToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 12, Out += 16)
    {
        std::memcpy(Out, Source, 12);
        Store(Out + 12, 1.0f);
    }
}

// Channels keep their integer values and are not scaled to 0..1: full red is 1023.0 and full alpha
// 3.0.
void R10G10B10A2UintToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 16)
    {
        const uint32 Bits = Load<uint32>(Source);
        StoreLinear(Out, static_cast<float>(Bits & 1023), static_cast<float>((Bits >> 10) & 1023),
                    static_cast<float>((Bits >> 20) & 1023), static_cast<float>(Bits >> 30));
    }
}

// Extended range: colour (v - 384) / 510, alpha a / 3, each one correctly rounded division.
void R10G10B10XrBiasA2ToRGBA32F(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += 4, Out += 16)
    {
        const uint32 Bits = Load<uint32>(Source);
        // The cast to int32 comes before the subtraction, or codes below 384 would wrap to huge
        // unsigned values. Code 384 gives 0.0, 894 gives 1.0, 0 gives about -0.753 and 1023 about
        // 1.253.
        const auto Color = [](uint32 Value) { return static_cast<float>(static_cast<int32>(Value) - 384) / 510.0f; };
        StoreLinear(Out, Color(Bits & 1023), Color((Bits >> 10) & 1023), Color((Bits >> 20) & 1023),
                    static_cast<float>(Bits >> 30) / 3.0f);
    }
}

// NumChannels must be 1 to 4, the size of the Channels array. Out is advanced in the body, because
// its step depends on the channel count.
template <typename TChannel, bool bNormalised, int32 NumChannels>
void IntegerToFloat(const uint8* Source, uint8* Out, int64 NumPixels)
{
    for (int64 Index = 0; Index < NumPixels; ++Index, Source += sizeof(TChannel) * NumChannels)
    {
        // The loop overwrites the first NumChannels defaults and the rest stand. Two normalised
        // int8 channels 127 and -64 give 1.0, about -0.504, 0.0, 1.0.
        float Channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (size_t Channel = 0; Channel < NumChannels; ++Channel)
        {
            Channels[Channel] =
                ChannelValue<TChannel, bNormalised>(Load<TChannel>(Source + Channel * sizeof(TChannel)));
        }
        // A single channel targets R32F, so one float is written per pixel; writing all four would
        // run past the end of an R32F buffer.
        const size_t OutBytes = NumChannels == 1 ? 4 : 16;
        std::memcpy(Out, Channels, OutBytes);
        Out += OutBytes;
    }
}

// Every instantiation the format table names.
template void IntegerToFloat<uint8, false, 1>(const uint8*, uint8*, int64);
// The template's body is visible in this source file alone, so a combination used elsewhere must
// be listed here or it will not link.
template void IntegerToFloat<uint8, false, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint8, false, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<int8, false, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<int8, false, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<int8, false, 4>(const uint8*, uint8*, int64);
// Signed normalised forms exist for 8 and 16 bits, the widths ChannelValue can scale.
template void IntegerToFloat<int8, true, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<int8, true, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<int8, true, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint16, false, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint16, false, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint16, false, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, false, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, false, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, false, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, true, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, true, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<int16, true, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint32, false, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint32, false, 2>(const uint8*, uint8*, int64);
// Three channels occur with 32-bit types: 12 stored bytes become 16, with alpha 1.0.
template void IntegerToFloat<uint32, false, 3>(const uint8*, uint8*, int64);
template void IntegerToFloat<uint32, false, 4>(const uint8*, uint8*, int64);
template void IntegerToFloat<int32, false, 1>(const uint8*, uint8*, int64);
template void IntegerToFloat<int32, false, 2>(const uint8*, uint8*, int64);
template void IntegerToFloat<int32, false, 3>(const uint8*, uint8*, int64);
template void IntegerToFloat<int32, false, 4>(const uint8*, uint8*, int64);
} // namespace Pixmill::Companion::PixelDecode
