// The transfer-function decoders, each written from its published definition, and the table
// that hands them out by code.
#include "ColorTesting.h"
#include "TransferFunctions.h"

#include <atomic>
#include <cmath>

namespace
{
using Orv::Color::EEncoding;
using Orv::Color::FColorDecodeFunction;

// Every curve is evaluated in double precision and rounded to float once, so the result is the
// curve to within one float step. Each states what it does outside [0, 1]; none returns NaN for
// a finite input.
using FChannelCurve = double (*)(double);

// Fixed bases as e^(x ln b): about three times faster than pow, and the rounding of the product
// moves the result by far less than one float step for every exponent these curves produce.
double Pow10(double Exponent)
{
    constexpr double Ln10 = 2.302585092994045684;
    return std::exp(Exponent * Ln10);
}

// IEC 61966-2-1. The linear toe extends to negative values, the power branch beyond 1.
double DecodeSrgb(double V)
{
    return V <= 0.04045 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
}

// SMPTE ST 2084 EOTF. The standard defines [0, 1] only, and beyond about 1.99 the denominator
// changes sign, so the input is clamped to that range. Its output Y (1 = 10000 cd/m2) is scaled
// to the host's convention.
double DecodePQ(double V)
{
    constexpr double M1 = 2610.0 / 16384.0;
    constexpr double M2 = 2523.0 / 4096.0 * 128.0;
    constexpr double C1 = 3424.0 / 4096.0;
    constexpr double C2 = 2413.0 / 4096.0 * 32.0;
    constexpr double C3 = 2392.0 / 4096.0 * 32.0;

    const double E = V > 0.0 ? (V < 1.0 ? V : 1.0) : 0.0;
    const double Ep = std::pow(E, 1.0 / M2);
    const double Numerator = Ep > C1 ? Ep - C1 : 0.0;
    return std::pow(Numerator / (C2 - C3 * Ep), 1.0 / M1) * Orv::Color::PQPeakLinearValue;
}

// Pure powers. Negative input gives 0, the max(V, 0) of ITU-R BT.1886 (a zero black level makes
// that EOTF the 2.4 power); a power of a negative number would be NaN.
template <int GammaTimesTen>
double DecodePower(double V)
{
    return V > 0.0 ? std::pow(V, GammaTimesTen / 10.0) : 0.0;
}

// Kodak Cineon printing density: black at code 95, white at 685 of 1023, 0.002 density per code
// and a negative gamma of 0.6 (300 codes per decade). REDlogFilm is the same curve. Defined for
// every V: below black it tends to -Black / (1 - Black).
double DecodeCineon(double V)
{
    const double Black = Pow10((95.0 - 685.0) / 300.0);
    return (Pow10((1023.0 * V - 685.0) / 300.0) - Black) / (1.0 - Black);
}

// RED Log3G10 (version 3): a log curve above 0 and a linear segment of matching slope below.
double DecodeLog3G10(double V)
{
    constexpr double A = 0.224282;
    constexpr double B = 155.975327;
    constexpr double C = 0.01;
    constexpr double G = 15.1927;
    return V < 0.0 ? V / G - C : (Pow10(V / A) - 1.0) / B - C;
}

// Sony S-Log1 on legal-range 10-bit codes (64 to 940 is 0 to 1 "IRE"), with the linear toe of
// slope 5 below zero light that the S-Log2 paper gives; the toe switches at the continuous
// point rather than at code 90 (5e-8 apart).
double DecodeSLog1Ire(double V)
{
    constexpr double ZeroLight = 0.030001222851889303;
    const double Y = (1023.0 * V - 64.0) / 876.0;
    return Y >= ZeroLight ? Pow10((Y - 0.616596 - 0.03) / 0.432699) - 0.037584 : (Y - ZeroLight) / 5.0;
}

// The 0.9 turns IRE into scene reflectance.
double DecodeSLog1(double V)
{
    return 0.9 * DecodeSLog1Ire(V);
}

// S-Log2 is S-Log1 applied to IRE scaled by 155/219.
double DecodeSLog2(double V)
{
    return 0.9 * (219.0 / 155.0) * DecodeSLog1Ire(V);
}

// Sony S-Log3 on full-range codes: 18 % grey at code 420, a linear toe below code 171.21.
double DecodeSLog3(double V)
{
    constexpr double ToeCode = 171.2102946929;
    const double Code = 1023.0 * V;
    return Code >= ToeCode ? Pow10((Code - 420.0) / 261.5) * 0.19 - 0.01 : (Code - 95.0) * 0.01125 / (ToeCode - 95.0);
}

// ARRI LogC3 (SUP 3.x, EI 800, scene exposure factor) with the published six-decimal constants.
double DecodeLogC3(double V)
{
    constexpr double Cut = 0.010591;
    constexpr double A = 5.555556;
    constexpr double B = 0.052272;
    constexpr double C = 0.247190;
    constexpr double D = 0.385537;
    constexpr double E = 5.367655;
    constexpr double F = 0.092809;
    return V > E * Cut + F ? (Pow10((V - D) / C) - B) / A : (V - F) / E;
}

// Canon Log (v1) on legal-range codes; below zero light (code 128) the log is mirrored through
// the origin. The 0.9 turns IRE into scene reflectance.
double DecodeCanonLog(double V)
{
    constexpr double ZeroLight = 0.0730597;
    const double Y = (1023.0 * V - 64.0) / 876.0;
    const double X = Y >= ZeroLight ? (Pow10((Y - ZeroLight) / 0.529136) - 1.0) / 10.1596
                                    : -(Pow10((ZeroLight - Y) / 0.529136) - 1.0) / 10.1596;
    return 0.9 * X;
}

// GoPro Protune Flat: 0 and 1 are fixed points; defined for every V.
double DecodeProtune(double V)
{
    constexpr double Ln113 = 4.727387818712340912;
    return (std::exp(V * Ln113) - 1.0) / 112.0;
}

// Panasonic V-Log on full-range codes: a linear toe below 0.181, black at 0.125.
double DecodeVLog(double V)
{
    constexpr double Cut2 = 0.181;
    constexpr double B = 0.00873;
    constexpr double C = 0.241514;
    constexpr double D = 0.598206;
    return V < Cut2 ? (V - 0.125) / 5.6 : Pow10((V - D) / C) - B;
}

template <FChannelCurve Curve>
float DecodeChannel(float Value)
{
    if (Value != Value)
    {
        return Value; // NaN passes with its payload; comparisons inside the curves would not keep it
    }
    return static_cast<float>(Curve(static_cast<double>(Value)));
}

template <FChannelCurve Curve>
FLinearColor DecodeColor(const FLinearColor& Encoded)
{
    return FLinearColor(DecodeChannel<Curve>(Encoded.R), DecodeChannel<Curve>(Encoded.G),
                        DecodeChannel<Curve>(Encoded.B), Encoded.A);
}

FLinearColor DecodeIdentity(const FLinearColor& Encoded)
{
    return Encoded;
}

constexpr int32 NumEncodings = static_cast<int32>(EEncoding::Max);

// Indexed by EEncoding.
constexpr FColorDecodeFunction DecodeFunctions[] = {
    &DecodeIdentity,                // None: never decoded by the library, bound so it is never null
    &DecodeIdentity,                // Linear
    &DecodeColor<&DecodeSrgb>,      // sRGB
    &DecodeColor<&DecodePQ>,        // ST2084
    &DecodeColor<&DecodePower<22>>, // Gamma22
    &DecodeColor<&DecodePower<24>>, // BT1886 with a zero black level
    &DecodeColor<&DecodePower<26>>, // Gamma26
    &DecodeColor<&DecodeCineon>,    // Cineon
    &DecodeColor<&DecodeCineon>,    // REDLog, as REDlogFilm
    &DecodeColor<&DecodeLog3G10>,   // REDLog3G10
    &DecodeColor<&DecodeSLog1>,     // SLog1
    &DecodeColor<&DecodeSLog2>,     // SLog2
    &DecodeColor<&DecodeSLog3>,     // SLog3
    &DecodeColor<&DecodeLogC3>,     // LogC3
    &DecodeColor<&DecodeCanonLog>,  // CanonLog
    &DecodeColor<&DecodeProtune>,   // Protune
    &DecodeColor<&DecodeVLog>,      // VLog
};
static_assert(sizeof(DecodeFunctions) / sizeof(DecodeFunctions[0]) == NumEncodings);

// Test overrides, one per possible code value. The function is published before its flag.
struct FDecodeOverride
{
    std::atomic<bool> bActive{false};
    std::atomic<FColorDecodeFunction> Function{nullptr};
};

FDecodeOverride DecodeOverrides[256];
std::atomic<bool> bAnyDecodeOverride{false};
} // namespace

Orv::Color::FColorDecodeFunction Orv::Color::GetColorDecodeFunction(EEncoding Encoding)
{
    const uint8 Code = static_cast<uint8>(Encoding);
    if (bAnyDecodeOverride.load(std::memory_order_acquire) &&
        DecodeOverrides[Code].bActive.load(std::memory_order_acquire))
    {
        return DecodeOverrides[Code].Function.load(std::memory_order_relaxed);
    }
    return Code < NumEncodings ? DecodeFunctions[Code] : nullptr;
}

void Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding Encoding, FColorDecodeFunction Function)
{
    FDecodeOverride& Override = DecodeOverrides[static_cast<uint8>(Encoding)];
    Override.Function.store(Function, std::memory_order_relaxed);
    Override.bActive.store(true, std::memory_order_release);
    bAnyDecodeOverride.store(true, std::memory_order_release);
}

void Orv::Color::Testing::ClearDecodeFunctionOverrides()
{
    for (FDecodeOverride& Override : DecodeOverrides)
    {
        Override.bActive.store(false, std::memory_order_release);
    }
    bAnyDecodeOverride.store(false, std::memory_order_release);
}
