// The filter kernels in double precision, their radii, and their names.
#include "Resample.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace Pixmill::Companion
{
namespace
{
double Sinc(double X)
{
    // sin(0) / 0 would be NaN; 1 is the limit of the quotient at 0.
    if (X == 0.0)
    {
        return 1.0;
    }
    const double PiX = std::numbers::pi * X;
    return std::sin(PiX) / PiX;
}

// The modified Bessel function of the first kind, order 0, by its power series (converges for
// every argument the Kaiser window uses).
double BesselI0(double X)
{
    // The sum starts with the term for K = 0, which is 1, and each later term is made from the one
    // before it, so no factorial is computed. For X = 4, HalfSquared is 4 and the terms run 1, 4,
    // 4, 1.78, 0.44 and on, to about 11.30.
    double Sum = 1.0;
    double Term = 1.0;
    const double HalfSquared = X * X * 0.25;
    for (int K = 1; K < 64; ++K)
    {
        Term *= HalfSquared / (double(K) * double(K));
        Sum += Term;
        // A term this small is below the precision of a double and cannot change Sum. For X = 0
        // the first term is 0 and the loop ends at once with 1.
        if (Term < Sum * 1e-17)
        {
            break;
        }
    }
    return Sum;
}

// Mitchell and Netravali's piecewise cubic, |X| < 2.
double Cubic(double B, double C, double X)
{
    const double A = std::fabs(X);
    if (A < 1.0)
    {
        // At A = 1 this piece and the next both give B / 6, and the next reaches 0 at A = 2, so
        // the kernel has no jumps. A change to one polynomial has to keep these joins.
        return ((12.0 - 9.0 * B - 6.0 * C) * A * A * A + (-18.0 + 12.0 * B + 6.0 * C) * A * A + (6.0 - 2.0 * B)) / 6.0;
    }
    if (A < 2.0)
    {
        return ((-B - 6.0 * C) * A * A * A + (6.0 * B + 30.0 * C) * A * A + (-12.0 * B - 48.0 * C) * A +
                (8.0 * B + 24.0 * C)) /
               6.0;
    }
    return 0.0;
}

bool EqualsIgnoringCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (size_t Index = 0; Index < A.size(); ++Index)
    {
        // The casts are needed because tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(A[Index])) != std::tolower(static_cast<unsigned char>(B[Index])))
        {
            return false;
        }
    }
    return true;
}

// The whole text must be one finite number. The End test refuses "0.5x", and isfinite refuses
// "inf" and "nan", which from_chars accepts. OutValue may have been written even when this returns
// false.
bool ParseDouble(std::string_view Text, double& OutValue)
{
    const char* End = Text.data() + Text.size();
    const std::from_chars_result Result = std::from_chars(Text.data(), End, OutValue);
    return Result.ec == std::errc() && Result.ptr == End && std::isfinite(OutValue);
}

struct FNamedFilter
{
    const char* Name;
    FResampleFilter Filter;
};

// Serves both the parser and the list of names, so a filter added here is accepted and listed at
// once, in this order.
constexpr FNamedFilter GNamedFilters[] = {
    {"box", FResampleFilter::Box()},           {"triangle", FResampleFilter::Triangle()},
    {"mitchell", FResampleFilter::Mitchell()}, {"catmull-rom", FResampleFilter::CatmullRom()},
    {"bspline", FResampleFilter::BSpline()},   {"lanczos3", FResampleFilter::Lanczos3()},
    {"kaiser", FResampleFilter::Kaiser()},
};
} // namespace
} // namespace Pixmill::Companion

double Pixmill::Companion::EvaluateResampleFilter(const Pixmill::Companion::FResampleFilter& Filter, double X)
{
    switch (Filter.Kind)
    {
    case EResampleFilterKind::Box:
        // Half open, so that of two samples exactly at -0.5 and 0.5 only one counts; with both
        // ends closed, a point midway between two pixels would take both.
        return (X >= -0.5 && X < 0.5) ? 1.0 : 0.0;
    case EResampleFilterKind::Triangle:
        return std::fabs(X) < 1.0 ? 1.0 - std::fabs(X) : 0.0;
    case EResampleFilterKind::Cubic:
        return Cubic(Filter.B, Filter.C, X);
    case EResampleFilterKind::Lanczos3:
        return std::fabs(X) < 3.0 ? Sinc(X) * Sinc(X / 3.0) : 0.0;
    case EResampleFilterKind::Kaiser:
    {
        const double T = X / Filter.KaiserRadius;
        // Cuts the kernel at its radius and keeps the argument of the square root below from going
        // negative.
        if (std::fabs(T) >= 1.0)
        {
            return 0.0;
        }
        // Dividing by the value at the centre makes the window 1 at X = 0, where T is 0.
        return Sinc(X) * BesselI0(Filter.KaiserAlpha * std::sqrt(1.0 - T * T)) / BesselI0(Filter.KaiserAlpha);
    }
    }
    return 0.0;
}

// The distance from the centre beyond which EvaluateResampleFilter gives 0, in the same units as
// its X. The two must change together: a radius too small would hide part of a kernel from code
// that stops there, as HasNegativeLobes does.
double Pixmill::Companion::ResampleFilterRadius(const FResampleFilter& Filter)
{
    switch (Filter.Kind)
    {
    case EResampleFilterKind::Box:
        return 0.5;
    case EResampleFilterKind::Triangle:
        return 1.0;
    case EResampleFilterKind::Cubic:
        return 2.0;
    case EResampleFilterKind::Lanczos3:
        return 3.0;
    case EResampleFilterKind::Kaiser:
        return Filter.KaiserRadius;
    }
    return 1.0;
}

// Tries the fixed names first, then the form with parameters. OutFilter is written only on
// success.
bool Pixmill::Companion::ParseResampleFilter(std::string_view Text, FResampleFilter& OutFilter)
{
    for (const FNamedFilter& Named : GNamedFilters)
    {
        if (EqualsIgnoringCase(Text, Named.Name))
        {
            OutFilter = Named.Filter;
            return true;
        }
    }
    constexpr std::string_view CubicPrefix = "cubic:";
    // The size must exceed the prefix, so "cubic:" alone is refused. "cubic:0,0.5" splits at the
    // comma into B = 0 and C = 0.5. A space after the comma or a second comma fails in
    // ParseDouble.
    if (Text.size() > CubicPrefix.size() && EqualsIgnoringCase(Text.substr(0, CubicPrefix.size()), CubicPrefix))
    {
        const std::string_view Parameters = Text.substr(CubicPrefix.size());
        const size_t Comma = Parameters.find(',');
        double B = 0.0;
        double C = 0.0;
        if (Comma == std::string_view::npos || !ParseDouble(Parameters.substr(0, Comma), B) ||
            !ParseDouble(Parameters.substr(Comma + 1), C))
        {
            return false;
        }
        // Evaluating a cubic reads only B and C, so the last two values do not affect its weights.
        OutFilter = FResampleFilter{EResampleFilterKind::Cubic, B, C, 3.0, 4.0};
        return true;
    }
    return false;
}

std::string Pixmill::Companion::ListResampleFilterNames()
{
    std::string Names;
    for (const FNamedFilter& Named : GNamedFilters)
    {
        Names += Named.Name;
        Names += ", ";
    }
    // The parameter form comes last and takes up the separator left by the loop, so nothing has to
    // be trimmed.
    return Names + "cubic:B,C";
}

// OutEdge keeps its old value when no name matches.
bool Pixmill::Companion::ParseResampleEdge(std::string_view Text, EResampleEdge& OutEdge)
{
    constexpr std::pair<const char*, EResampleEdge> Edges[] = {
        {"clamp", EResampleEdge::Clamp}, {"wrap", EResampleEdge::Wrap}, {"mirror", EResampleEdge::Mirror}};
    for (const auto& [Name, Edge] : Edges)
    {
        if (EqualsIgnoringCase(Text, Name))
        {
            OutEdge = Edge;
            return true;
        }
    }
    return false;
}

// Returns string literals, so the caller has nothing to free and may keep the pointer.
const char* Pixmill::Companion::DescribeResampleError(EResampleError Error)
{
    switch (Error)
    {
    case EResampleError::None:
        return "none";
    case EResampleError::InvalidSource:
        return "the source image is not valid";
    case EResampleError::InvalidDestination:
        return "the destination size or format is not valid";
    case EResampleError::OverMemoryBudget:
        return "the working memory needed exceeds the memory budget";
    }
    return "unknown error";
}
