// The scalar reference kernels: one plain loop per conversion, each stating its arithmetic.
#include "Kernels/PixelKernels.h"

#include "Kernels/PixelQuantize.h"
#include "Kernels/PixelDecode.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Pixmill::Private::Kernels::Scalar
{
namespace
{
using Pixmill::Private::Decode::Inv255;

// Channel offsets of the stored FColor layout.
constexpr int64 B8 = 0;
constexpr int64 G8 = 1;
constexpr int64 R8 = 2;
constexpr int64 A8 = 3;

// Views hand the kernels whatever addresses the caller's pixels have: channels are accessed
// through types of alignment 1, which compile to ordinary loads and stores on x86-64.
typedef float UnalignedFloat __attribute__((aligned(1)));
typedef uint16 UnalignedWord __attribute__((aligned(1)));

const UnalignedFloat* AsFloats(const void* Pointer)
{
    return static_cast<const UnalignedFloat*>(Pointer);
}
UnalignedFloat* AsFloats(void* Pointer)
{
    return static_cast<UnalignedFloat*>(Pointer);
}
const uint8* AsBytes(const void* Pointer)
{
    return static_cast<const uint8*>(Pointer);
}
uint8* AsBytes(void* Pointer)
{
    return static_cast<uint8*>(Pointer);
}
const UnalignedWord* AsWords(const void* Pointer)
{
    return static_cast<const UnalignedWord*>(Pointer);
}
UnalignedWord* AsWords(void* Pointer)
{
    return static_cast<UnalignedWord*>(Pointer);
}

// Round-to-nearest-even binary16 of a float; the two NaN rules differ only in the payload kept.
enum class EHalfNaN
{
    KeepPayload, // 0x7E00 | float bits 13..21 (below the float's quiet bit)
    Canonical,   // exactly 0x7E00
};

uint16 FloatToHalf(float Value, EHalfNaN NaNRule)
{
    const uint32 Bits = std::bit_cast<uint32>(Value);
    const uint32 Magnitude = Bits & 0x7FFFFFFFu;
    const uint32 Sign = (Bits >> 16) & 0x8000u;
    uint32 Half;
    if (Magnitude < 0x38800000u)
    {
        // Below 2^-14 the half is subnormal: adding 0.5 aligns the value's bits to the half's
        // last mantissa place, and the float addition rounds to nearest even. A value that
        // rounds up to 2^-14 lands on 0x0400, the smallest normal half.
        const float Sum = std::bit_cast<float>(Magnitude) + 0.5f;
        Half = std::bit_cast<uint32>(Sum) - 0x3F000000u;
    }
    else if (Magnitude < 0x47800000u)
    {
        // Rebias the exponent and round the 13 dropped bits to nearest even; a carry out of the
        // mantissa moves into the exponent, so 65520 and above become infinity.
        Half = ((Magnitude + 0xFFFu + ((Magnitude >> 13) & 1u) - 0x38000000u) >> 13) & 0x7FFFu;
    }
    else if (Magnitude <= 0x7F800000u)
    {
        Half = 0x7C00u;
    }
    else
    {
        Half = NaNRule == EHalfNaN::KeepPayload ? (0x7E00u | ((Bits >> 13) & 0x1FFu)) : 0x7E00u;
    }
    return static_cast<uint16>(Sign | Half);
}

void StoreColor(UnalignedFloat* Dest, float R, float G, float B, float A)
{
    Dest[0] = R;
    Dest[1] = G;
    Dest[2] = B;
    Dest[3] = A;
}

void StoreColor(UnalignedFloat* Dest, const FLinearColor& Color)
{
    StoreColor(Dest, Color.R, Color.G, Color.B, Color.A);
}

FLinearColor LoadColor(const UnalignedFloat* Source)
{
    return FLinearColor(Source[0], Source[1], Source[2], Source[3]);
}

FColor LoadFColor(const uint8* Source)
{
    FColor Color;
    std::memcpy(&Color, Source, sizeof(Color));
    return Color;
}

void StoreFColor(uint8* Dest, const FColor& Color)
{
    std::memcpy(Dest, &Color, sizeof(Color));
}
} // namespace

// --- Encodes from linear RGBA32F -----------------------------------------------------------

// Q8 of red.
void EncodeG8Linear(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = Quantize8(Src[Index * 4]);
    }
}

// The red byte of the host's sRGB encoding of the whole colour.
void EncodeG8Srgb(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = LoadColor(Src + Index * 4).ToFColorSRGB().R;
    }
}

// Q8 of each channel, stored B, G, R, A.
void EncodeBGRA8Linear(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const UnalignedFloat* Pixel = Src + Index * 4;
        uint8* Stored = Out + Index * 4;
        Stored[B8] = Quantize8(Pixel[2]);
        Stored[G8] = Quantize8(Pixel[1]);
        Stored[R8] = Quantize8(Pixel[0]);
        Stored[A8] = Quantize8(Pixel[3]);
    }
}

// One host call for the whole run: the host's encoder is exact and has its own SIMD form.
// The host takes typed (aligned) colours; pixels at unaligned addresses go through a small
// aligned buffer, a chunk per call.
void EncodeBGRA8Srgb(void* Dest, const void* Source, int64 Count)
{
    if (Count <= 0)
    {
        return;
    }
    const bool bAligned = ((reinterpret_cast<uintptr_t>(Source) % alignof(FLinearColor)) |
                           (reinterpret_cast<uintptr_t>(Dest) % alignof(FColor))) == 0;
    if (bAligned)
    {
        ConvertFLinearColorsToFColorSRGB(static_cast<const FLinearColor*>(Source), static_cast<FColor*>(Dest), Count);
        return;
    }
    constexpr int64 ChunkPixels = 256;
    FLinearColor Colors[ChunkPixels];
    FColor Encoded[ChunkPixels];
    for (int64 Start = 0; Start < Count; Start += ChunkPixels)
    {
        const int64 Num = Count - Start < ChunkPixels ? Count - Start : ChunkPixels;
        std::memcpy(Colors, AsBytes(Source) + Start * 16, static_cast<size_t>(Num) * sizeof(FLinearColor));
        ConvertFLinearColorsToFColorSRGB(Colors, Encoded, Num);
        std::memcpy(AsBytes(Dest) + Start * 4, Encoded, static_cast<size_t>(Num) * sizeof(FColor));
    }
}

// The host's shared-exponent encoding, stored as it comes.
void EncodeBGRE8(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        StoreFColor(Out + Index * 4, LoadColor(Src + Index * 4).ToRGBE());
    }
}

// Q16 of each channel, stored R, G, B, A.
void EncodeRGBA16(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    UnalignedWord* Out = AsWords(Dest);
    for (int64 Index = 0; Index < Count * 4; ++Index)
    {
        Out[Index] = Quantize16(Src[Index]);
    }
}

// Each channel to binary16; NaNs keep the nine payload bits below the quiet bit.
void EncodeRGBA16F(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    UnalignedWord* Out = AsWords(Dest);
    for (int64 Index = 0; Index < Count * 4; ++Index)
    {
        Out[Index] = FloatToHalf(Src[Index], EHalfNaN::KeepPayload);
    }
}

// Q16 of red.
void EncodeG16(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    UnalignedWord* Out = AsWords(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = Quantize16(Src[Index * 4]);
    }
}

// Red to binary16; every NaN becomes 0x7E00 with its sign.
void EncodeR16F(void* Dest, const void* Source, int64 Count)
{
    const UnalignedFloat* Src = AsFloats(Source);
    UnalignedWord* Out = AsWords(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = FloatToHalf(Src[Index * 4], EHalfNaN::Canonical);
    }
}

// Red, bit for bit (NaNs pass through).
void EncodeR32F(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        std::memcpy(Out + Index * 4, Src + Index * 16, 4);
    }
}

// --- Decodes into linear RGBA32F -----------------------------------------------------------

// (g / 255, g / 255, g / 255, 1), a true division.
void DecodeG8Linear(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const float Value = Pixmill::Private::Decode::DivideBy255(Src[Index]);
        StoreColor(Out + Index * 4, Value, Value, Value, 1.0f);
    }
}

// The host's sRGB decode table for grey, alpha 1.
void DecodeG8Srgb(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const float Value = FLinearColor::sRGBToLinearTable[Src[Index]];
        StoreColor(Out + Index * 4, Value, Value, Value, 1.0f);
    }
}

// The host's 2.2-power decode of (g, g, g, 255).
void DecodeG8Pow22(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const uint8 Grey = Src[Index];
        StoreColor(Out + Index * 4, FLinearColor::FromPow22Color(FColor(Grey, Grey, Grey, 255)));
    }
}

// Defined by position within the run: pixels in whole groups of four from the run's start are
// scaled by multiplication with 1/255, the last Count % 4 by true division. The two differ in the
// last bit for 126 byte values, so SIMD forms keep exactly this split.
void DecodeBGRA8Linear(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    const int64 NumGrouped = Count > 0 ? Count & ~int64{3} : 0;
    for (int64 Index = 0; Index < NumGrouped; ++Index)
    {
        const uint8* Pixel = Src + Index * 4;
        StoreColor(Out + Index * 4, static_cast<float>(Pixel[R8]) * Inv255, static_cast<float>(Pixel[G8]) * Inv255,
                   static_cast<float>(Pixel[B8]) * Inv255, static_cast<float>(Pixel[A8]) * Inv255);
    }
    for (int64 Index = NumGrouped; Index < Count; ++Index)
    {
        const uint8* Pixel = Src + Index * 4;
        StoreColor(Out + Index * 4, Pixmill::Private::Decode::DivideBy255(Pixel[R8]),
                   Pixmill::Private::Decode::DivideBy255(Pixel[G8]), Pixmill::Private::Decode::DivideBy255(Pixel[B8]),
                   Pixmill::Private::Decode::DivideBy255(Pixel[A8]));
    }
}

// The host's sRGB table for R, G, B; alpha multiplied by 1/255.
void DecodeBGRA8Srgb(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    const float* Table = FLinearColor::sRGBToLinearTable;
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const uint8* Pixel = Src + Index * 4;
        StoreColor(Out + Index * 4, Table[Pixel[R8]], Table[Pixel[G8]], Table[Pixel[B8]],
                   static_cast<float>(Pixel[A8]) * Inv255);
    }
}

// The host's 2.2-power decode of the stored pixel, as it comes.
void DecodeBGRA8Pow22(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        StoreColor(Out + Index * 4, FLinearColor::FromPow22Color(LoadFColor(Src + Index * 4)));
    }
}

// The host's shared-exponent decode, as it comes.
void DecodeBGRE8(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        StoreColor(Out + Index * 4, LoadFColor(Src + Index * 4).FromRGBE());
    }
}

// Each channel divided by 65535 (a true division).
void DecodeRGBA16(void* Dest, const void* Source, int64 Count)
{
    const UnalignedWord* Src = AsWords(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count * 4; ++Index)
    {
        Out[Index] = Pixmill::Private::Decode::DivideBy65535(Src[Index]);
    }
}

// Exact widening of each half; NaNs get the quiet bit.
void DecodeRGBA16F(void* Dest, const void* Source, int64 Count)
{
    const UnalignedWord* Src = AsWords(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count * 4; ++Index)
    {
        Out[Index] = Pixmill::Private::Decode::HalfToFloatQuiet(Src[Index]);
    }
}

// (g / 65535, g / 65535, g / 65535, 1).
void DecodeG16(void* Dest, const void* Source, int64 Count)
{
    const UnalignedWord* Src = AsWords(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const float Value = Pixmill::Private::Decode::DivideBy65535(Src[Index]);
        StoreColor(Out + Index * 4, Value, Value, Value, 1.0f);
    }
}

// (exact widening with the NaN payload kept, +0, +0, 1).
void DecodeR16F(void* Dest, const void* Source, int64 Count)
{
    const UnalignedWord* Src = AsWords(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        StoreColor(Out + Index * 4, Pixmill::Private::Decode::HalfToFloatKeepNaN(Src[Index]), 0.0f, 0.0f, 1.0f);
    }
}

// (x, +0, +0, 1), x bit for bit.
void DecodeR32F(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedFloat* Out = AsFloats(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        StoreColor(Out + Index * 4, 0.0f, 0.0f, 0.0f, 1.0f);
        std::memcpy(Out + Index * 4, Src + Index * 4, 4);
    }
}

// --- Direct kernels ------------------------------------------------------------------------

// Each byte b becomes b * 257 (the byte in both halves), stored R, G, B, A.
void WidenBGRA8ToRGBA16(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    UnalignedWord* Out = AsWords(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const uint8* Pixel = Src + Index * 4;
        UnalignedWord* Stored = Out + Index * 4;
        Stored[0] = static_cast<uint16>(Pixel[R8] * 257u);
        Stored[1] = static_cast<uint16>(Pixel[G8] * 257u);
        Stored[2] = static_cast<uint16>(Pixel[B8] * 257u);
        Stored[3] = static_cast<uint16>(Pixel[A8] * 257u);
    }
}

// (v * 255 + 32895) >> 16: the nearest integer to v * 255 / 65535 (no ties occur); the inverse
// of the widening. Stored B, G, R, A.
void NarrowRGBA16ToBGRA8(void* Dest, const void* Source, int64 Count)
{
    const UnalignedWord* Src = AsWords(Source);
    uint8* Out = AsBytes(Dest);
    const auto Narrow = [](uint32 Value) { return static_cast<uint8>((Value * 255u + 32895u) >> 16); };
    for (int64 Index = 0; Index < Count; ++Index)
    {
        const UnalignedWord* Pixel = Src + Index * 4;
        uint8* Stored = Out + Index * 4;
        Stored[B8] = Narrow(Pixel[2]);
        Stored[G8] = Narrow(Pixel[1]);
        Stored[R8] = Narrow(Pixel[0]);
        Stored[A8] = Narrow(Pixel[3]);
    }
}

// The red byte as it is: no curve, whatever the shared gamma space.
void RedBGRA8ToG8(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        Out[Index] = Src[Index * 4 + R8];
    }
}

// B = G = R = g, A = 255.
void GreyG8ToBGRA8(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    for (int64 Index = 0; Index < Count; ++Index)
    {
        uint8* Stored = Out + Index * 4;
        Stored[B8] = Src[Index];
        Stored[G8] = Src[Index];
        Stored[R8] = Src[Index];
        Stored[A8] = 255;
    }
}

const FPixelKernelTable& GetTable()
{
    static constexpr FPixelKernelTable Table = {
        "Scalar",
        {
            // In EPixelKernel order.
            &EncodeG8Linear,   &EncodeG8Srgb,  &EncodeBGRA8Linear,  &EncodeBGRA8Srgb,     &EncodeBGRE8,
            &EncodeRGBA16,     &EncodeRGBA16F, &EncodeG16,          &EncodeR16F,          &EncodeR32F,
            &DecodeG8Linear,   &DecodeG8Srgb,  &DecodeG8Pow22,      &DecodeBGRA8Linear,   &DecodeBGRA8Srgb,
            &DecodeBGRA8Pow22, &DecodeBGRE8,   &DecodeRGBA16,       &DecodeRGBA16F,       &DecodeG16,
            &DecodeR16F,       &DecodeR32F,    &WidenBGRA8ToRGBA16, &NarrowRGBA16ToBGRA8, &RedBGRA8ToG8,
            &GreyG8ToBGRA8,
        },
    };
    static_assert(Table.Kernels[NumPixelKernels - 1] == &GreyG8ToBGRA8, "one entry per EPixelKernel, in order");
    return Table;
}
} // namespace Pixmill::Private::Kernels::Scalar
