// Colour spaces from chromaticities (the SMPTE RP 177 derivation), the working colour space, and
// transforms with von Kries chromatic adaptation. All matrix work is done in double precision.
#include "ColorSpace.h"

#include "Check.h"

#include <atomic>
#include <cmath>

namespace
{
using Orv::Color::EChromaticAdaptationMethod;
using Orv::Color::FColorMatrix3x3;
using Orv::Color::FColorSpace;
using FChromaticity = Orv::Math::TVector2<double>;

// Derives RGB to XYZ matrices from chromaticities, keeps one process-wide working space and builds
// the matrices that lead from one space to another. The FColorSpace constructor chains
// ComputeRgbToXyz and Invert and marks the space valid only if both succeed; FColorSpaceTransform
// joins the matrices of two valid spaces with a white adaptation between them. Numeric failures
// end in false or the identity rather than in infinities or NaNs. Matrices act on column vectors,
// so the right factor of a product applies first. The working space is the head of an atomically
// replaced linked list.
constexpr const char* CheckSourcePath = "Host/Color/Private/ColorSpace";

// A column vector that serves in turn as XYZ, cone response and per-primary gains.
struct FVector3
{
    double V[3];
};

// XYZ -> cone response, exactly as published: Bradford (Lam 1985) and CAT02 (CIE 159:2004).
constexpr FColorMatrix3x3 BradfordConeResponse = {
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
// Each row sums to 1, so XYZ (1, 1, 1) gives the cone response (1, 1, 1); a mistyped coefficient
// would break that.
constexpr FColorMatrix3x3 Cat02ConeResponse = {
    {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}}};

FColorMatrix3x3 Multiply(const FColorMatrix3x3& A, const FColorMatrix3x3& B)
{
    FColorMatrix3x3 Result{};
    for (int Row = 0; Row < 3; ++Row)
    {
        for (int Column = 0; Column < 3; ++Column)
        {
            Result.M[Row][Column] =
                A.M[Row][0] * B.M[0][Column] + A.M[Row][1] * B.M[1][Column] + A.M[Row][2] * B.M[2][Column];
        }
    }
    return Result;
}

FVector3 Multiply(const FColorMatrix3x3& A, const FVector3& X)
{
    FVector3 Result{};
    for (int Row = 0; Row < 3; ++Row)
    {
        Result.V[Row] = A.M[Row][0] * X.V[0] + A.M[Row][1] * X.V[1] + A.M[Row][2] * X.V[2];
    }
    return Result;
}

bool IsFinite(const FColorMatrix3x3& A)
{
    for (const auto& Row : A.M)
    {
        for (double Value : Row)
        {
            if (!std::isfinite(Value))
            {
                return false;
            }
        }
    }
    return true;
}

// The inverse by the adjugate. A matrix whose determinant is negligible against the product of
// its column lengths (the largest a determinant of such columns can be) counts as singular:
// rounding leaves collinear primaries with a tiny determinant rather than zero.
bool Invert(const FColorMatrix3x3& A, FColorMatrix3x3& OutInverse)
{
    const auto& M = A.M;
    const double Cofactor00 = M[1][1] * M[2][2] - M[1][2] * M[2][1];
    const double Cofactor01 = M[1][2] * M[2][0] - M[1][0] * M[2][2];
    const double Cofactor02 = M[1][0] * M[2][1] - M[1][1] * M[2][0];
    // Expansion along the first row. For a diagonal matrix of 2, 4 and 5, Cofactor00 is 20 and the
    // determinant 40, so the first entry of the inverse is 20 / 40 = 0.5.
    const double Determinant = M[0][0] * Cofactor00 + M[0][1] * Cofactor01 + M[0][2] * Cofactor02;

    double ColumnLengths = 1.0;
    for (int Column = 0; Column < 3; ++Column)
    {
        ColumnLengths *=
            std::sqrt(M[0][Column] * M[0][Column] + M[1][Column] * M[1][Column] + M[2][Column] * M[2][Column]);
    }
    constexpr double SingularRatio = 1e-9;
    // The comparison is negated so that a NaN determinant is rejected too, and an all-zero matrix
    // fails because 0 > 0 is false. The ratio makes the test independent of scale: multiplying a
    // column by 1000 multiplies both sides alike.
    if (!(std::fabs(Determinant) > SingularRatio * ColumnLengths) || !std::isfinite(Determinant))
    {
        return false;
    }
    const double InvDet = 1.0 / Determinant;
    // Cofactors go in transposed: those of row 0 fill column 0. Because the entries are written
    // before the final check, OutInverse may hold unusable values when the result is false.
    OutInverse.M[0][0] = Cofactor00 * InvDet;
    OutInverse.M[1][0] = Cofactor01 * InvDet;
    OutInverse.M[2][0] = Cofactor02 * InvDet;
    OutInverse.M[0][1] = (M[0][2] * M[2][1] - M[0][1] * M[2][2]) * InvDet;
    OutInverse.M[1][1] = (M[0][0] * M[2][2] - M[0][2] * M[2][0]) * InvDet;
    OutInverse.M[2][1] = (M[0][1] * M[2][0] - M[0][0] * M[2][1]) * InvDet;
    OutInverse.M[0][2] = (M[0][1] * M[1][2] - M[0][2] * M[1][1]) * InvDet;
    OutInverse.M[1][2] = (M[0][2] * M[1][0] - M[0][0] * M[1][2]) * InvDet;
    OutInverse.M[2][2] = (M[0][0] * M[1][1] - M[0][1] * M[1][0]) * InvDet;
    return IsFinite(OutInverse);
}

// XYZ of a chromaticity at Y = 1; y = 0 has none.
bool ChromaticityToXyz(const FChromaticity& Xy, FVector3& OutXyz)
{
    // A NaN y passes the comparison with zero, so the finiteness tests are needed as well.
    if (!(Xy.Y != 0.0) || !std::isfinite(Xy.X) || !std::isfinite(Xy.Y))
    {
        return false;
    }
    // For the white point (0.3127, 0.3290) this gives about (0.9505, 1, 1.0891).
    OutXyz = {{Xy.X / Xy.Y, 1.0, (1.0 - Xy.X - Xy.Y) / Xy.Y}};
    return true;
}

// The normalised primary matrix: the columns are the primaries' XYZ, each scaled so that RGB
// (1, 1, 1) lands on the white point with Y = 1.
bool ComputeRgbToXyz(const FChromaticity (&Primaries)[3], const FChromaticity& White, FColorMatrix3x3& OutRgbToXyz)
{
    FColorMatrix3x3 PrimaryXyz{};
    for (int Column = 0; Column < 3; ++Column)
    {
        FVector3 Xyz{};
        if (!ChromaticityToXyz(Primaries[Column], Xyz))
        {
            return false;
        }
        for (int Row = 0; Row < 3; ++Row)
        {
            PrimaryXyz.M[Row][Column] = Xyz.V[Row];
        }
    }
    FVector3 WhiteXyz{};
    FColorMatrix3x3 InversePrimaryXyz{};
    // Collinear or coinciding primaries span no gamut and are refused by Invert.
    if (!ChromaticityToXyz(White, WhiteXyz) || !Invert(PrimaryXyz, InversePrimaryXyz))
    {
        return false;
    }
    // Solves PrimaryXyz * Gains = WhiteXyz. The Y row of PrimaryXyz is all ones, so each gain is
    // the luminance of its primary and the three add up to 1, apart from rounding.
    const FVector3 Gains = Multiply(InversePrimaryXyz, WhiteXyz);
    for (int Row = 0; Row < 3; ++Row)
    {
        for (int Column = 0; Column < 3; ++Column)
        {
            OutRgbToXyz.M[Row][Column] = PrimaryXyz.M[Row][Column] * Gains.V[Column];
        }
    }
    return IsFinite(OutRgbToXyz);
}

// XYZ -> XYZ mapping SourceWhite onto TargetWhite: Cone^-1 * diag(target / source) * Cone.
// The identity when the cone response of the source white has a zero component.
FColorMatrix3x3 ComputeAdaptation(const FColorMatrix3x3& Cone, const FChromaticity& SourceWhite,
                                  const FChromaticity& TargetWhite)
{
    FVector3 SourceXyz{};
    FVector3 TargetXyz{};
    FColorMatrix3x3 InverseCone{};
    if (!ChromaticityToXyz(SourceWhite, SourceXyz) || !ChromaticityToXyz(TargetWhite, TargetXyz) ||
        !Invert(Cone, InverseCone))
    {
        return FColorMatrix3x3::Identity();
    }
    const FVector3 SourceCone = Multiply(Cone, SourceXyz);
    const FVector3 TargetCone = Multiply(Cone, TargetXyz);
    FColorMatrix3x3 Scale{};
    for (int Index = 0; Index < 3; ++Index)
    {
        // A zero source component gives an infinity or NaN here instead of stopping; it spreads
        // through the products and the final IsFinite check turns it into the identity.
        Scale.M[Index][Index] = TargetCone.V[Index] / SourceCone.V[Index];
    }
    const FColorMatrix3x3 Adaptation = Multiply(InverseCone, Multiply(Scale, Cone));
    return IsFinite(Adaptation) ? Adaptation : FColorMatrix3x3::Identity();
}

bool NearlyEqual(double A, double B, double Tolerance)
{
    // The bound is inclusive, so a tolerance of 0 asks for exact equality. A NaN on either side
    // compares as different.
    return std::fabs(A - B) <= Tolerance;
}

bool NearlyEqual(const FChromaticity& A, const FChromaticity& B, double Tolerance)
{
    return NearlyEqual(A.X, B.X, Tolerance) && NearlyEqual(A.Y, B.Y, Tolerance);
}

// The installed working spaces. Each SetWorking publishes a new immutable node; older nodes stay
// alive because GetWorking has handed out references to them, and are freed at unload.
struct FWorkingSpaceNode
{
    FColorSpace Space;
    // Null only in the default node; the destructor follows these links.
    const FWorkingSpaceNode* Previous;
};

struct FWorkingSpaceRegistry
{
    // The Rec. 709 primaries with a D65 white, in force until the first SetWorking. This node is a
    // member and not a heap allocation, so the destructor must stop at it without deleting it.
    const FWorkingSpaceNode Default{FColorSpace(FChromaticity(0.64, 0.33), FChromaticity(0.30, 0.60),
                                                FChromaticity(0.15, 0.06), FChromaticity(0.3127, 0.3290)),
                                    nullptr};
    std::atomic<const FWorkingSpaceNode*> Current{&Default};

    ~FWorkingSpaceRegistry()
    {
        const FWorkingSpaceNode* Node = Current.load(std::memory_order_acquire);
        while (Node != &Default)
        {
            // The link has to be read before the node that holds it is deleted.
            const FWorkingSpaceNode* Previous = Node->Previous;
            delete Node;
            Node = Previous;
        }
    }
};

FWorkingSpaceRegistry& WorkingSpaces()
{
    // Built on first use, which lets initialisers of other translation units ask for the working
    // space. References from GetWorking end with this object.
    static FWorkingSpaceRegistry Registry;
    return Registry;
}
} // namespace

Orv::Color::FColorSpace::FColorSpace(const FChromaticity& InRed, const FChromaticity& InGreen,
                                     const FChromaticity& InBlue, const FChromaticity& InWhite)
    : Red(InRed), Green(InGreen), Blue(InBlue), White(InWhite), RgbToXyz(FColorMatrix3x3::Identity()),
      XyzToRgb(FColorMatrix3x3::Identity()), bValid(false)
{
    const FChromaticity Primaries[3] = {InRed, InGreen, InBlue};
    FColorMatrix3x3 Forward{};
    FColorMatrix3x3 Inverse{};
    if (ComputeRgbToXyz(Primaries, InWhite, Forward) && Invert(Forward, Inverse))
    {
        // Both matrices and the flag change together; after any failure the space keeps its
        // chromaticities, with identity matrices and bValid false.
        RgbToXyz = Forward;
        XyzToRgb = Inverse;
        bValid = true;
    }
}

const Orv::Color::FColorSpace& Orv::Color::FColorSpace::GetWorking()
{
    // The acquire pairs with the release in SetWorking, so a reader that sees a new node also sees
    // its finished contents.
    return WorkingSpaces().Current.load(std::memory_order_acquire)->Space;
}

void Orv::Color::FColorSpace::SetWorking(const FColorSpace& Space)
{
    FWorkingSpaceRegistry& Registry = WorkingSpaces();
    auto* Node = new FWorkingSpaceNode{Space, Registry.Current.load(std::memory_order_relaxed)};
    // A failed exchange stores the actual head in Node->Previous, so the loop needs no body. If
    // two threads both start from the default, the loser relinks to the winner's node and retries,
    // and neither node is lost. Every call keeps one more node until unload.
    while (!Registry.Current.compare_exchange_weak(Node->Previous, Node, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed))
    {
    }
}

bool Orv::Color::FColorSpace::Equals(const FColorSpace& Other, double Tolerance) const
{
    // The matrices need no comparison because they are derived from these four points.
    return NearlyEqual(Red, Other.Red, Tolerance) && NearlyEqual(Green, Other.Green, Tolerance) &&
           NearlyEqual(Blue, Other.Blue, Tolerance) && NearlyEqual(White, Other.White, Tolerance);
}

Orv::Color::FColorSpaceTransform::FColorSpaceTransform(const FColorSpace& Source, const FColorSpace& Target,
                                                       EChromaticAdaptationMethod Method)
    : Matrix(FColorMatrix3x3::Identity())
{
    ORV_CHECK_TEXT(Method <= EChromaticAdaptationMethod::CAT02, "Method <= EChromaticAdaptationMethod::CAT02",
                   CheckSourcePath, u"");
    if (!Source.IsValid() || !Target.IsValid())
    {
        return;
    }
    FColorMatrix3x3 Adaptation = FColorMatrix3x3::Identity();
    // Identical whites skip the adaptation, which would only add rounding error. A method handled
    // by neither branch keeps the identity, so the source white is then not mapped onto the target
    // white.
    if (!(Source.GetWhiteChromaticity() == Target.GetWhiteChromaticity()))
    {
        if (Method == EChromaticAdaptationMethod::Bradford)
        {
            Adaptation =
                ComputeAdaptation(BradfordConeResponse, Source.GetWhiteChromaticity(), Target.GetWhiteChromaticity());
        }
        else if (Method == EChromaticAdaptationMethod::CAT02)
        {
            Adaptation =
                ComputeAdaptation(Cat02ConeResponse, Source.GetWhiteChromaticity(), Target.GetWhiteChromaticity());
        }
    }
    // Read from the right: source RGB to XYZ, adaptation to the target white, then XYZ to target
    // RGB.
    const FColorMatrix3x3 Combined = Multiply(Target.GetXyzToRgb(), Multiply(Adaptation, Source.GetRgbToXyz()));
    if (IsFinite(Combined))
    {
        Matrix = Combined;
    }
}
