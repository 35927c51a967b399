// Chromaticities of the standard colour spaces that the colour tests convert between.
#pragma once

#include "ColorSpace.h"

namespace ColorTest
{
using FXy = Orv::Math::TVector2<double>;

struct FPrimaries
{
    FXy Red, Green, Blue, White;

    Orv::Color::FColorSpace Make() const { return Orv::Color::FColorSpace(Red, Green, Blue, White); }
};

// D65 as Rec. 709 and sRGB print it; the CIE's five-digit values would fail tight comparisons.
inline const FXy D65(0.3127, 0.3290);
inline const FXy AcesWhite(0.32168, 0.33767);
inline const FPrimaries Rec709{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, D65};
inline const FPrimaries Rec2020{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, D65};
inline const FPrimaries P3D65{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, D65};
inline const FPrimaries P3Dci{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}};
inline const FPrimaries AcesAp0{{0.7347, 0.2653}, {0.0, 1.0}, {0.0001, -0.0770}, AcesWhite};
} // namespace ColorTest
