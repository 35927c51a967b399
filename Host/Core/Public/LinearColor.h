// The basic colour types: FLinearColor (four floats) and FColor (four bytes stored B, G, R, A),
// with the host's sRGB, 2.2-power and shared-exponent conversions.
#pragma once

#include "CoreTypes.h"

struct FColor;

struct FLinearColor
{
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
    float A = 0.0f;

    constexpr FLinearColor() = default;
    constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}

    // Entry i is the IEC 61966-2-1 decode of the 8-bit code i, computed exactly and rounded to
    // the nearest float.
    ORV_CORE_API static const float sRGBToLinearTable[256];

    // R, G, B decoded with the pure 2.2 power curve, (c / 255)^2.2 rounded to float from an exact
    // table; A is A / 255 in single precision.
    ORV_CORE_API static FLinearColor FromPow22Color(const FColor& Color);

    // Each of R, G, B clamped to [0, 1] (NaN gives 0) and encoded with the IEC 61966-2-1 curve to
    // the nearest 8-bit code; A quantised linearly, trunc(clamp(A) * 255 + 0.5).
    ORV_CORE_API FColor ToFColorSRGB() const;

    // The shared-exponent (RGBE) encoding; see FColor::FromRGBE for the format.
    ORV_CORE_API FColor ToRGBE() const;
};

struct FColor
{
    // Memory order B, G, R, A: the layout of an 8-bit BGRA pixel.
    uint8 B = 0;
    uint8 G = 0;
    uint8 R = 0;
    uint8 A = 0;

    constexpr FColor() = default;
    constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
    constexpr bool operator==(const FColor& Other) const
    {
        return B == Other.B && G == Other.G && R == Other.R && A == Other.A;
    }

    // Decodes an RGBE pixel: mantissas in R, G, B and the exponent in A. A is 0 for black;
    // otherwise each channel is (M + 0.5) * 2^(A - 136), and alpha is 1.
    ORV_CORE_API FLinearColor FromRGBE() const;
};

static_assert(sizeof(FLinearColor) == 16 && sizeof(FColor) == 4);

// Writes the ToFColorSRGB encoding of Count colours; the fastest form the CPU supports is used.
ORV_CORE_API void ConvertFLinearColorsToFColorSRGB(const FLinearColor* InColors, FColor* OutColors, int64 Count);
