// The host's transfer-function decoders against independently computed values and published
// anchors, and their conventions outside [0, 1].
#include "HostFixture.h"
#include "TransferFunctions.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace
{
using Orv::Color::EEncoding;
using Orv::Color::FColorDecodeFunction;
using Orv::Color::GetColorDecodeFunction;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

constexpr int NumEncodings = static_cast<int>(EEncoding::Max);
// A wrong constant, branch or scale factor moves a value by 1e-3 relative or more.
constexpr double RelativeTolerance = 1e-4;
constexpr double ToleranceFloor = 1e-3;
// Alpha must come back bit for bit whatever the curve.
constexpr float ProbeAlpha = 0.3712f;

bool WithinTolerance(double Expected, double Actual)
{
    return std::fabs(Actual - Expected) <= RelativeTolerance * std::fmax(std::fabs(Expected), ToleranceFloor);
}

FColorDecodeFunction Decoder(int Code)
{
    return GetColorDecodeFunction(static_cast<EEncoding>(Code));
}

// Decodes V in all three colour channels; every channel must agree and alpha must pass.
float DecodeGrey(int Code, float V)
{
    const FLinearColor Out = Decoder(Code)(FLinearColor(V, V, V, ProbeAlpha));
    EXPECT_EQ(FloatBits(Out.R), FloatBits(Out.G)) << "code " << Code << " input " << V;
    EXPECT_EQ(FloatBits(Out.R), FloatBits(Out.B)) << "code " << Code << " input " << V;
    EXPECT_EQ(FloatBits(ProbeAlpha), FloatBits(Out.A)) << "code " << Code << " input " << V;
    return Out.R;
}

struct FDecodeVector
{
    int Code;
    double Input;
    double Expected;
};

std::vector<FDecodeVector> ReadDecodeVectors()
{
    std::vector<FDecodeVector> Rows;
    std::ifstream File(PIXMILL_TEST_DATA_DIR "/Color/decode-vectors.csv");
    std::string Line;
    std::getline(File, Line); // header
    while (std::getline(File, Line))
    {
        std::istringstream Fields(Line);
        std::string Code, Input, Expected;
        std::getline(Fields, Code, ',');
        std::getline(Fields, Input, ',');
        std::getline(Fields, Expected, ',');
        Rows.push_back({std::stoi(Code), std::stod(Input), std::stod(Expected)});
    }
    return Rows;
}

class TransferFunctionsTest : public PixmillTest::FHostTest
{
};

TEST_F(TransferFunctionsTest, MatchesReferenceVectors)
{
    const std::vector<FDecodeVector> Vectors = ReadDecodeVectors();
    ASSERT_EQ(119u, Vectors.size());
    for (const FDecodeVector& Row : Vectors)
    {
        const float Got = DecodeGrey(Row.Code, static_cast<float>(Row.Input));
        EXPECT_TRUE(WithinTolerance(Row.Expected, Got))
            << "code " << Row.Code << " input " << Row.Input << ": expected " << Row.Expected << ", got " << Got;
    }
    ExpectNoChecks();
}

TEST_F(TransferFunctionsTest, MatchesPublishedAnchorsAndRangeConventions)
{
    const struct
    {
        int Code;
        double Input;
        double Expected;
    } Rows[] = {
        // code, input, expected linear value
        {2, 1.2, 1.5168374},         // sRGB power branch continues above 1
        {2, -0.5, -0.5 / 12.92},     // sRGB linear toe continues below 0
        {3, 0.508078421517399, 1.0}, // PQ 100 cd/m2 is 1.0
        {3, 1.5, 100.0},             // PQ clamps above 1 (10000 cd/m2)
        {3, 2.5, 100.0},             // beyond the pole of the unclamped formula
        {3, -0.25, 0.0},             // PQ clamps below 0
        {4, 1.2, 1.4934777},         // powers continue above 1
        {5, 1.2, 1.5489414},
        {6, 1.2, 1.6064649},
        {4, -0.5, 0.0}, // powers give 0 for negative input
        {5, -0.5, 0.0},
        {6, -1e-30, 0.0},
        {7, 685.0 / 1023.0, 1.0},         // Cineon white code
        {7, 95.0 / 1023.0, 0.0},          // Cineon black code
        {8, 0.457319613085418, 0.18},     // REDlogFilm is Cineon
        {7, -4.0, -0.0109156},            // Cineon tends to -b/(1-b)
        {9, 1.0 / 3.0, 0.18000085},       // Log3G10: grey at one third
        {9, -0.5, -0.5 / 15.1927 - 0.01}, // Log3G10 linear toe below 0
        {10, 393.83 / 1023.0, 0.18},      // S-Log1 18 % (printed as code 394)
        {11, 347.34 / 1023.0, 0.18},      // S-Log2 18 % (printed as code 347)
        {12, 420.0 / 1023.0, 0.18},       // S-Log3 18 % at code 420 exactly
        {12, 95.0 / 1023.0, 0.0},         // S-Log3 0 % at code 95
        {13, 400.0 / 1023.0, 0.18000002}, // LogC3 18 % at code 400
        {13, 0.092809, 0.0},              // LogC3 linear 0
        {14, 128.0 / 1023.0, 0.0},        // Canon Log 0 % at code 128
        {14, 351.29 / 1023.0, 0.18},      // Canon Log 18 %
        {15, 0.645623486803636, 0.18},    // Protune
        {15, -2.0, (std::pow(113.0, -2.0) - 1.0) / 112.0},
        {16, 0.125, 0.0},            // V-Log black
        {16, 433.05 / 1023.0, 0.18}, // V-Log 18 %
    };
    for (const auto& Row : Rows)
    {
        const float Got = DecodeGrey(Row.Code, static_cast<float>(Row.Input));
        // Anchors printed with seven or eight digits, and inputs rounded to float, need a wider
        // margin near 0; a wrong curve still misses by far more.
        const double Tolerance = std::fmax(1e-4 * std::fabs(Row.Expected), 2e-6);
        EXPECT_NEAR(Row.Expected, Got, Tolerance) << "code " << Row.Code << " input " << Row.Input;
    }
}

TEST_F(TransferFunctionsTest, FiniteInputsNeverDecodeToNaNAndNaNPasses)
{
    const float Max = std::numeric_limits<float>::max();
    const float Infinity = std::numeric_limits<float>::infinity();
    const float Inputs[] = {0.0f,
                            -0.0f,
                            FloatFromBits(1),
                            -FloatFromBits(1),
                            1e-30f,
                            -1e-30f,
                            0.04045f,
                            -1.0f,
                            2.0f,
                            1.99206f,
                            100.0f,
                            -100.0f,
                            1e30f,
                            -1e30f,
                            Max,
                            -Max,
                            std::nextafter(1.0f, 2.0f),
                            Infinity,
                            -Infinity};
    const uint32 NaNBits = 0x7FC12345u;
    for (int Code = 0; Code < NumEncodings; ++Code)
    {
        for (float Input : Inputs)
        {
            EXPECT_FALSE(std::isnan(DecodeGrey(Code, Input))) << "code " << Code << " input " << Input;
        }
        EXPECT_EQ(NaNBits, FloatBits(DecodeGrey(Code, FloatFromBits(NaNBits)))) << "code " << Code;
    }
}

TEST_F(TransferFunctionsTest, IdentityForNoneAndLinearAndNoDecoderForInvalidCodes)
{
    for (int Code : {0, 1})
    {
        const FLinearColor In(-3.5f, FloatFromBits(0x7F812345u), 1e30f, -0.0f);
        const FLinearColor Out = Decoder(Code)(In);
        EXPECT_EQ(FloatBits(In.R), FloatBits(Out.R));
        EXPECT_EQ(FloatBits(In.G), FloatBits(Out.G));
        EXPECT_EQ(FloatBits(In.B), FloatBits(Out.B));
        EXPECT_EQ(FloatBits(In.A), FloatBits(Out.A));
    }
    for (int Code = NumEncodings; Code <= 255; ++Code)
    {
        EXPECT_EQ(nullptr, Decoder(Code)) << "code " << Code;
    }
}

TEST_F(TransferFunctionsTest, DecodesChannelsIndependently)
{
    const FLinearColor Out = Decoder(static_cast<int>(EEncoding::SLog3))(FLinearColor(0.5f, 0.25f, 1.0f, -2.0f));
    EXPECT_EQ(FloatBits(DecodeGrey(12, 0.5f)), FloatBits(Out.R));
    EXPECT_EQ(FloatBits(DecodeGrey(12, 0.25f)), FloatBits(Out.G));
    EXPECT_EQ(FloatBits(DecodeGrey(12, 1.0f)), FloatBits(Out.B));
    EXPECT_EQ(FloatBits(-2.0f), FloatBits(Out.A));
}

// The decode path of 8-bit images must land on the same values as the host's 8-bit tables. That
// path divides the byte by 255 in float first: the input is off by up to 2^-24 relative, which
// the curve's exponent turns into 1.4e-7 relative; both sides then round to float once more.
TEST_F(TransferFunctionsTest, AgreesWithTheHostEightBitTables)
{
    for (uint32 Byte = 0; Byte < 256; ++Byte)
    {
        const float V = static_cast<float>(Byte) / 255.0f;
        const float Srgb = DecodeGrey(static_cast<int>(EEncoding::sRGB), V);
        const float Pow22 = DecodeGrey(static_cast<int>(EEncoding::Gamma22), V);
        const FColor Grey(static_cast<uint8>(Byte), static_cast<uint8>(Byte), static_cast<uint8>(Byte));
        const float TableSrgb = FLinearColor::sRGBToLinearTable[Byte];
        const float TablePow22 = FLinearColor::FromPow22Color(Grey).R;
        EXPECT_NEAR(TableSrgb, Srgb, 3e-7 * TableSrgb) << Byte;
        EXPECT_NEAR(TablePow22, Pow22, 3e-7 * TablePow22) << Byte;
    }
    EXPECT_NEAR(0.2158605001, FLinearColor::sRGBToLinearTable[128], 1e-9);
}
} // namespace
