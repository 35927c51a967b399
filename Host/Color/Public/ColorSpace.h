// RGB colour spaces from chromaticities, the host's working colour space, and linear transforms
// between colour spaces with chromatic adaptation.
#pragma once

#include "ColorTypes.h"
#include "LinearColor.h"
#include "Vector2.h"

#include <type_traits>

namespace Orv::Color
{
// Row-major; applied to column vectors.
struct FColorMatrix3x3
{
    double M[3][3];

    static constexpr FColorMatrix3x3 Identity() { return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}}; }
};

class ORV_COLOR_API FColorSpace
{
public:
    // From the xy chromaticities of the three primaries and the white point. Chromaticities that
    // span no colour space (a y of 0, collinear primaries, non-finite values) give a space that
    // IsValid() denies; every transform to or from it is the identity.
    FColorSpace(const Orv::Math::TVector2<double>& InRed, const Orv::Math::TVector2<double>& InGreen,
                const Orv::Math::TVector2<double>& InBlue, const Orv::Math::TVector2<double>& InWhite);

    // The working colour space: sRGB / Rec. 709 primaries with the D65 white point unless the
    // host has set another. The reference stays valid for the life of the library, even after a
    // later SetWorking.
    static const FColorSpace& GetWorking();
    // Installs a copy of Space as the working colour space; safe against concurrent GetWorking.
    static void SetWorking(const FColorSpace& Space);

    // True when each of the eight chromaticity coordinates differs by at most Tolerance.
    bool Equals(const FColorSpace& Other, double Tolerance) const;

    bool IsValid() const { return bValid; }
    const Orv::Math::TVector2<double>& GetRedChromaticity() const { return Red; }
    const Orv::Math::TVector2<double>& GetGreenChromaticity() const { return Green; }
    const Orv::Math::TVector2<double>& GetBlueChromaticity() const { return Blue; }
    const Orv::Math::TVector2<double>& GetWhiteChromaticity() const { return White; }
    // RGB to CIE XYZ, scaled so that RGB white has Y = 1; the identity when not valid.
    const FColorMatrix3x3& GetRgbToXyz() const { return RgbToXyz; }
    const FColorMatrix3x3& GetXyzToRgb() const { return XyzToRgb; }

private:
    Orv::Math::TVector2<double> Red;
    Orv::Math::TVector2<double> Green;
    Orv::Math::TVector2<double> Blue;
    Orv::Math::TVector2<double> White;
    FColorMatrix3x3 RgbToXyz;
    FColorMatrix3x3 XyzToRgb;
    bool bValid;
};

// A linear map of RGB from one colour space to another. Plain data, so that callers may copy it
// as bytes into parallel jobs; Apply is pure and safe on many threads at once.
class ORV_COLOR_API FColorSpaceTransform
{
public:
    // None converts colorimetrically (the source white is not preserved); Bradford and CAT02
    // adapt the source white to the target white with a von Kries scaling in their cone space.
    // Method values beyond CAT02 are reported and treated as None. Equal white points need no
    // adaptation, so every method then gives the same matrix.
    FColorSpaceTransform(const FColorSpace& Source, const FColorSpace& Target, EChromaticAdaptationMethod Method);

    // R, G and B mapped by the matrix in double precision and rounded once to float; alpha is
    // returned unchanged.
    FLinearColor Apply(const FLinearColor& Color) const
    {
        const double R = Color.R;
        const double G = Color.G;
        const double B = Color.B;
        return FLinearColor(static_cast<float>(Matrix.M[0][0] * R + Matrix.M[0][1] * G + Matrix.M[0][2] * B),
                            static_cast<float>(Matrix.M[1][0] * R + Matrix.M[1][1] * G + Matrix.M[1][2] * B),
                            static_cast<float>(Matrix.M[2][0] * R + Matrix.M[2][1] * G + Matrix.M[2][2] * B), Color.A);
    }

    const FColorMatrix3x3& GetMatrix() const { return Matrix; }

private:
    FColorMatrix3x3 Matrix;
};

static_assert(std::is_trivially_copyable_v<FColorSpaceTransform>, "transforms are copied as bytes into job contexts");
} // namespace Orv::Color
