// Colour spaces from chromaticities, transforms with chromatic adaptation against published
// matrices, the comparison of colour spaces, and the working colour space under concurrency.
#include "HostFixture.h"
#include "StandardColorSpaces.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Orv::Color::EChromaticAdaptationMethod;
using Orv::Color::FColorMatrix3x3;
using Orv::Color::FColorSpace;
using Orv::Color::FColorSpaceTransform;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;
using namespace ColorTest;

// The published matrices carry 12 decimals.
constexpr double MatrixTolerance = 2e-12;

// Every entry is compared with a non-fatal check, so one run reports each wrong entry rather than
// stopping at the first. A Tolerance of 0.0 demands exact equality, and a NaN entry fails at any
// tolerance.
void ExpectMatrixNear(const FColorMatrix3x3& Expected, const FColorMatrix3x3& Actual, double Tolerance)
{
    for (int Row = 0; Row < 3; ++Row)
    {
        for (int Column = 0; Column < 3; ++Column)
        {
            EXPECT_NEAR(Expected.M[Row][Column], Actual.M[Row][Column], Tolerance)
                << "[" << Row << "][" << Column << "]";
        }
    }
}

class ColorSpaceTest : public PixmillTest::FHostTest
{
};

TEST_F(ColorSpaceTest, BuildsNormalisedPrimaryMatrices)
{
    const FColorSpace Srgb = Rec709.Make();
    ASSERT_TRUE(Srgb.IsValid());
    // The matrix is scaled so that RGB (1, 1, 1) gives the white point with Y = 1. The middle row
    // therefore sums to 1 within rounding, and the first to 0.950455927052, which is the white's x
    // / y.
    ExpectMatrixNear({{{0.412390799266, 0.357584339384, 0.180480788402},
                       {0.212639005872, 0.715168678768, 0.072192315361},
                       {0.019330818716, 0.119194779795, 0.950532152250}}},
                     Srgb.GetRgbToXyz(), MatrixTolerance);
    // AP0 has a primary at x = 0 and one with a negative y; both are valid.
    const FColorSpace Ap0 = AcesAp0.Make();
    ASSERT_TRUE(Ap0.IsValid());
    // The zero at the top of the green column comes from the primary at x = 0, and the negative
    // middle entry of the blue column from the negative y. The middle row still sums to 1 within
    // rounding.
    ExpectMatrixNear({{{0.952552395938, 0.0, 0.000093678632},
                       {0.343966449765, 0.728166096613, -0.072132546379},
                       {0.0, 0.0, 1.008825184352}}},
                     Ap0.GetRgbToXyz(), MatrixTolerance);
    ExpectNoChecks();
}

// One case of the parameterised test below. The primaries are kept as plain chromaticities and
// turned into colour spaces in the test body.
struct FTransformRow
{
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as GoogleTest requires.
    const char* Name;
    FPrimaries Source;
    FPrimaries Target;
    EChromaticAdaptationMethod Method;
    // Rows are output channels and columns are input channels: M[1][0] is how much source red adds
    // to target green.
    FColorMatrix3x3 Expected;
};

// Shared by the first three table rows. The two spaces have the same white, so the adaptation
// method makes no difference, and each row sums to 1 even with None.
const FColorMatrix3x3 Rec709ToRec2020 = {{{0.627403895935, 0.329283038378, 0.043313065687},
                                          {0.069097289358, 0.919540395075, 0.011362315566},
                                          {0.016391438875, 0.088013307877, 0.895595253248}}};

// Other tests pick rows by position: index 5 is Ap0To709Bradford and index 7 is Ap0To709None. Add
// new rows at the end, or update those indices. Where the whites differ, the row sums tell
// adaptation from none: the first row of Ap0To709Bradford sums to 1, that of Ap0To709None to about
// 1.047.
const FTransformRow TransformRows[] = {
    // name, source, target, method, expected RGB -> RGB matrix
    {"709To2020None", Rec709, Rec2020, EChromaticAdaptationMethod::None, Rec709ToRec2020},
    {"709To2020Bradford", Rec709, Rec2020, EChromaticAdaptationMethod::Bradford, Rec709ToRec2020},
    {"709To2020Cat02", Rec709, Rec2020, EChromaticAdaptationMethod::CAT02, Rec709ToRec2020},
    {"2020To709",
     Rec2020,
     Rec709,
     EChromaticAdaptationMethod::Bradford,
     {{{1.660491002108, -0.587641138789, -0.072849863320},
       {-0.124550474522, 1.132899897126, -0.008349422604},
       {-0.018150763355, -0.100578898008, 1.118729661363}}}},
    {"P3D65To709",
     P3D65,
     Rec709,
     EChromaticAdaptationMethod::CAT02,
     {{{1.224940176281, -0.224940176281, 0.0},
       {-0.042056954710, 1.042056954710, 0.0},
       {-0.019637554590, -0.078636045551, 1.098273600141}}}},
    {"Ap0To709Bradford",
     AcesAp0,
     Rec709,
     EChromaticAdaptationMethod::Bradford,
     {{{2.521686186744, -1.134130988240, -0.387555198504},
       {-0.276479914230, 1.372719087668, -0.096239173438},
       {-0.015378064966, -0.152975335867, 1.168353400833}}}},
    {"Ap0To709Cat02",
     AcesAp0,
     Rec709,
     EChromaticAdaptationMethod::CAT02,
     {{{2.521934729997, -1.137023896503, -0.384910833494},
       {-0.275479427995, 1.369828978670, -0.094349550675},
       {-0.015982869988, -0.147789234134, 1.163772104123}}}},
    {"Ap0To709None",
     AcesAp0,
     Rec709,
     EChromaticAdaptationMethod::None,
     {{{2.558385449807, -1.119470307410, -0.391812119185},
       {-0.277985466619, 1.366015932947, -0.093487321775},
       {-0.017170664681, -0.148529105953, 1.081018071507}}}},
    {"709ToAp0Bradford",
     Rec709,
     AcesAp0,
     EChromaticAdaptationMethod::Bradford,
     {{{0.439632981919, 0.382988698152, 0.177378319929},
       {0.089776442959, 0.813439428749, 0.096784128292},
       {0.017541170383, 0.111546553302, 0.870912276314}}}},
    {"709ToAp0Cat02",
     Rec709,
     AcesAp0,
     EChromaticAdaptationMethod::CAT02,
     {{{0.439575684215, 0.383912589331, 0.176511726454},
       {0.089600382916, 0.814714154222, 0.095685462862},
       {0.017415482729, 0.108734352237, 0.873850165034}}}},
    {"P3DciTo709Bradford",
     P3Dci,
     Rec709,
     EChromaticAdaptationMethod::Bradford,
     {{{1.157516406200, -0.154962378074, -0.002554028126},
       {-0.041500071531, 1.045567923080, -0.004067851549},
       {-0.018050038956, -0.078578272653, 1.096628311609}}}},
};

class ColorSpaceTransformTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FTransformRow>
{
};

TEST_P(ColorSpaceTransformTest, MatchesPublishedMatrix)
{
    const FTransformRow& Row = GetParam();
    // The source comes first and the target second. Swapping them would give the inverse matrix,
    // as the 709To2020 and 2020To709 rows show.
    const FColorSpaceTransform Transform(Row.Source.Make(), Row.Target.Make(), Row.Method);
    ExpectMatrixNear(Row.Expected, Transform.GetMatrix(), MatrixTolerance);
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Published, ColorSpaceTransformTest, ::testing::ValuesIn(TransformRows),
                         [](const ::testing::TestParamInfo<FTransformRow>& Info) {
                             // Replaces GoogleTest's default numeric suffix, so a failing case
                             // reads as MatchesPublishedMatrix/Ap0To709None instead of a number
                             // that shifts when rows are inserted.
                             return std::string(Info.param.Name);
                         });

TEST_F(ColorSpaceTest, ApplyMapsRgbByTheMatrixAndKeepsAlpha)
{
    const FColorSpaceTransform Transform(AcesAp0.Make(), Rec709.Make(), EChromaticAdaptationMethod::Bradford);
    // Index 5 is Ap0To709Bradford and has to describe the same transform as the one built above.
    const FColorMatrix3x3& Expected = TransformRows[5].Expected;
    // An input with a single non-zero channel isolates one matrix column. The factors 2 and -4
    // show that values above 1 and below 0 are not clamped: blue -4 gives red -4 * -0.387555198504
    // = 1.550220794016.
    const struct
    {
        FLinearColor In;
        double R, G, B;
    } Rows[] = {
        // input, expected R, G, B (from the published matrix)
        {{1.0f, 0.0f, 0.0f, 0.5f}, Expected.M[0][0], Expected.M[1][0], Expected.M[2][0]},
        {{0.0f, 2.0f, 0.0f, -1.0f}, 2 * Expected.M[0][1], 2 * Expected.M[1][1], 2 * Expected.M[2][1]},
        {{0.0f, 0.0f, -4.0f, 1e30f}, -4 * Expected.M[0][2], -4 * Expected.M[1][2], -4 * Expected.M[2][2]},
        {{0.25f, 0.25f, 0.25f, 0.0f}, 0.25, 0.25, 0.25}, // adaptation keeps grey grey
    };
    for (const auto& Row : Rows)
    {
        const FLinearColor Out = Transform.Apply(Row.In);
        // Rounding to float costs a relative error of up to about 6e-8, so 1e-7 leaves little room
        // beyond one rounding. The 1e-12 term keeps the bound above zero for tiny expected values.
        EXPECT_NEAR(Row.R, Out.R, 1e-7 * std::fabs(Row.R) + 1e-12);
        EXPECT_NEAR(Row.G, Out.G, 1e-7 * std::fabs(Row.G) + 1e-12);
        EXPECT_NEAR(Row.B, Out.B, 1e-7 * std::fabs(Row.B) + 1e-12);
        EXPECT_EQ(FloatBits(Row.In.A), FloatBits(Out.A));
    }
    // A NaN differs from itself under ==, so the alpha is compared as bits. The payload bit 1 also
    // shows that this very NaN comes through, not a freshly made one.
    const FLinearColor NaNAlpha = Transform.Apply(FLinearColor(0.0f, 0.0f, 0.0f, FloatFromBits(0x7FC00001u)));
    EXPECT_EQ(0x7FC00001u, FloatBits(NaNAlpha.A));
}

TEST_F(ColorSpaceTest, DegenerateChromaticitiesGiveTheIdentity)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // A y of 0 leaves x / y undefined. Three primaries on one line, here y = x, or two equal ones
    // enclose no triangle, so their matrix has no inverse. The NaN and infinity rows cover input
    // that is not finite.
    const struct
    {
        const char* Name;
        FPrimaries Space;
    } Rows[] = {
        // name, chromaticities that span no colour space
        {"primary y of 0", {{0.64, 0.0}, {0.30, 0.60}, {0.15, 0.06}, D65}},
        {"white y of 0", {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3, 0.0}}},
        {"collinear primaries", {{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}, D65}},
        {"repeated primary", {{0.64, 0.33}, {0.64, 0.33}, {0.15, 0.06}, D65}},
        {"NaN", {{NaN, 0.33}, {0.30, 0.60}, {0.15, 0.06}, D65}},
        {"infinite", {{0.64, 0.33}, {0.30, std::numeric_limits<double>::infinity()}, {0.15, 0.06}, D65}},
    };
    for (const auto& Row : Rows)
    {
        const FColorSpace Degenerate = Row.Space.Make();
        EXPECT_FALSE(Degenerate.IsValid()) << Row.Name;
        // None and Bradford are both tried, because the identity must result whether or not an
        // adaptation step is asked for.
        for (auto Method : {EChromaticAdaptationMethod::None, EChromaticAdaptationMethod::Bradford})
        {
            ExpectMatrixNear(FColorMatrix3x3::Identity(),
                             FColorSpaceTransform(Degenerate, Rec709.Make(), Method).GetMatrix(), 0.0);
            // The same holds with the degenerate space as the target. The tolerance of 0.0 accepts
            // nothing but an exact identity.
            ExpectMatrixNear(FColorMatrix3x3::Identity(),
                             FColorSpaceTransform(Rec709.Make(), Degenerate, Method).GetMatrix(), 0.0);
        }
    }
    // Degenerate chromaticities are an accepted input: they yield the identity without a failed
    // check, unlike the unknown method in the next test.
    ExpectNoChecks();
}

TEST_F(ColorSpaceTest, UnknownAdaptationMethodIsReportedAndTreatedAsNone)
{
    const FColorSpaceTransform Unknown(AcesAp0.Make(), Rec709.Make(), static_cast<EChromaticAdaptationMethod>(7));
    // The string is the text of the condition in the library, so rewording that condition means
    // changing it here too.
    ExpectChecks({"Method <= EChromaticAdaptationMethod::CAT02"});
    // Index 7 is Ap0To709None. The whites of these spaces differ, so the result can be told from
    // an adapted one: the first entry is 2.5584 here and 2.5217 with Bradford.
    ExpectMatrixNear(TransformRows[7].Expected, Unknown.GetMatrix(), MatrixTolerance);
}

TEST_F(ColorSpaceTest, EqualsComparesEachChromaticityWithinTolerance)
{
    const FColorSpace Srgb = Rec709.Make();
    // A tolerance of 0 must accept identical spaces, so the bound itself counts as within
    // tolerance.
    EXPECT_TRUE(Srgb.Equals(Rec709.Make(), 0.0));
    // Move each of the eight coordinates alone by 1e-3.
    for (int Coordinate = 0; Coordinate < 8; ++Coordinate)
    {
        FPrimaries Moved = Rec709;
        FXy* Points[4] = {&Moved.Red, &Moved.Green, &Moved.Blue, &Moved.White};
        // Coordinate / 2 picks the point and the parity picks the axis: 5 gives Points[2], which
        // is Blue, and its Y. The pointers lead into Moved, so Rec709 itself stays unchanged.
        double& Value = Coordinate % 2 == 0 ? Points[Coordinate / 2]->X : Points[Coordinate / 2]->Y;
        Value += 1e-3;
        const FColorSpace Other = Moved.Make();
        // The two tolerances bracket the 1e-3 shift rather than equal it, since adding 1e-3 to a
        // double rounds and an exact bound could fall either way.
        EXPECT_TRUE(Srgb.Equals(Other, 1.5e-3)) << Coordinate;
        EXPECT_FALSE(Srgb.Equals(Other, 0.5e-3)) << Coordinate;
        EXPECT_FALSE(Other.Equals(Srgb, 0.5e-3)) << Coordinate;
    }
    // Comparisons with NaN are false, so a NaN tolerance has to mean not equal, even for identical
    // spaces. No difference is as small as -1, so a negative tolerance rejects them as well.
    EXPECT_FALSE(Srgb.Equals(Rec709.Make(), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Srgb.Equals(Rec709.Make(), -1.0));
    EXPECT_FALSE(Srgb.Equals(Rec2020.Make(), 0.05));
}

TEST_F(ColorSpaceTest, WorkingSpaceDefaultsToSrgbAndCanBeReplaced)
{
    // Binds a reference rather than a copy, which the check after the replacement depends on. The
    // working space is shared by the whole process, so this default is seen here as long as other
    // tests put Rec709 back.
    const FColorSpace& Default = FColorSpace::GetWorking();
    EXPECT_TRUE(Default.Equals(Rec709.Make(), 0.0));
    EXPECT_TRUE(Default.GetWhiteChromaticity() == D65);

    FColorSpace::SetWorking(Rec2020.Make());
    EXPECT_TRUE(FColorSpace::GetWorking().Equals(Rec2020.Make(), 0.0));
    // A reference handed out earlier still reads the space it named.
    EXPECT_TRUE(Default.Equals(Rec709.Make(), 0.0));

    // Restores the default for tests that run later in the same process.
    FColorSpace::SetWorking(Rec709.Make());
    EXPECT_TRUE(FColorSpace::GetWorking().Equals(Rec709.Make(), 0.0));
}

// Readers see either space whole while another thread keeps replacing it; under the thread
// sanitizer this also proves that reading needs no lock.
TEST_F(ColorSpaceTest, WorkingSpaceIsSafeToReadWhileReplaced)
{
    // Has to stay even: the last index, 199, is odd and so installs Rec709, which the final check
    // expects and which leaves the default in place for other tests.
    constexpr int NumReplacements = 200;
    std::atomic<bool> bDone{false};
    std::atomic<int> NumTorn{0};
    std::vector<std::thread> Readers;
    for (int Index = 0; Index < 3; ++Index)
    {
        Readers.emplace_back([&] {
            while (!bDone.load())
            {
                // Every read in this pass goes through one reference. A second GetWorking call
                // could return the other space and look like a torn read.
                const FColorSpace& Space = FColorSpace::GetWorking();
                const bool bIs709 = Space.Equals(Rec709.Make(), 0.0);
                const bool bIsP3 = Space.Equals(P3Dci.Make(), 0.0);
                // The first row sums to the white's X, that is x / y. This ties the matrix to the
                // chromaticities compared above, so old chromaticities beside a new matrix would
                // be noticed.
                const double WhiteX =
                    Space.GetRgbToXyz().M[0][0] + Space.GetRgbToXyz().M[0][1] + Space.GetRgbToXyz().M[0][2];
                // The two values are about 0.9505 for D65 and 0.8946 for the P3Dci white, far
                // further apart than the 1e-12 allowed for rounding.
                const double ExpectedWhiteX = bIs709 ? D65.X / D65.Y : 0.314 / 0.351;
                if (!(bIs709 || bIsP3) || std::fabs(WhiteX - ExpectedWhiteX) > 1e-12)
                {
                    NumTorn.fetch_add(1);
                }
            }
        });
    }
    for (int Index = 0; Index < NumReplacements; ++Index)
    {
        FColorSpace::SetWorking((Index % 2 == 0 ? P3Dci : Rec709).Make());
    }
    // Must come before the joins, because the readers loop until they see it.
    bDone.store(true);
    for (std::thread& Reader : Readers)
    {
        // Joining first makes the count below final and keeps the locals the readers captured by
        // reference alive until they have finished.
        Reader.join();
    }
    EXPECT_EQ(0, NumTorn.load());
    EXPECT_TRUE(FColorSpace::GetWorking().Equals(Rec709.Make(), 0.0));
}
} // namespace
