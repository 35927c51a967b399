// The gamma spaces each raw format carries and the DXGI format that stores each pair.
#include "DDSFormatChoice.h"
#include "HostFixture.h"

namespace
{
using Orv::DDS::EDXGIFormat;
using Raw = ERawImageFormat::Type;

// One case for StoresOrRefuses. A row either has a code and an empty error, or code 0 and the full
// refusal text.
struct FChoiceRow
{
    const char* Name;
    // The plain enumeration type allows a row to cast in a number beyond the last format, as
    // FirstBeyondFormats does with 9.
    Raw Format;
    EGammaSpace Gamma;
    uint32 ExpectedDXGICode; // 0 when refused
    const char* ExpectedError;
};

// name, raw format, gamma, DXGI code (published numbering), error when refused
const FChoiceRow ChoiceRows[] = {
    {"G8Linear", ERawImageFormat::G8, EGammaSpace::Linear, 61, ""},
    {"BGRA8Linear", ERawImageFormat::BGRA8, EGammaSpace::Linear, 87, ""},
    {"BGRA8sRGB", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 91, ""},
    {"BGRA8Pow22", ERawImageFormat::BGRA8, EGammaSpace::Pow22, 91, ""},
    {"RGBA16", ERawImageFormat::RGBA16, EGammaSpace::Linear, 11, ""},
    {"RGBA16F", ERawImageFormat::RGBA16F, EGammaSpace::Linear, 10, ""},
    {"RGBA32F", ERawImageFormat::RGBA32F, EGammaSpace::Linear, 2, ""},
    {"G16", ERawImageFormat::G16, EGammaSpace::Linear, 56, ""},
    {"R16F", ERawImageFormat::R16F, EGammaSpace::Linear, 54, ""},
    {"R32F", ERawImageFormat::R32F, EGammaSpace::Linear, 41, ""},
    {"BGRE8", ERawImageFormat::BGRE8, EGammaSpace::Linear, 0,
     "BGRE8 cannot be stored in a DDS file: no DXGI format holds shared-exponent bytes; choose RGBA16F or RGBA32F "
     "for HDR data"},
    {"G8sRGB", ERawImageFormat::G8, EGammaSpace::sRGB, 0,
     "G8 is stored as R8_UNORM, which has no sRGB form; use --gamma Linear, or BGRA8 for sRGB data"},
    {"G8Pow22", ERawImageFormat::G8, EGammaSpace::Pow22, 0,
     "G8 is stored as R8_UNORM, which has no sRGB form; use --gamma Linear, or BGRA8 for sRGB data"},
    {"RGBA16FsRGB", ERawImageFormat::RGBA16F, EGammaSpace::sRGB, 0,
     "gamma sRGB applies only to G8 and BGRA8; RGBA16F is always Linear"},
    {"R32FPow22", ERawImageFormat::R32F, EGammaSpace::Pow22, 0,
     "gamma Pow22 applies only to G8 and BGRA8; R32F is always Linear"},
    {"FirstBeyondFormats", static_cast<Raw>(9), EGammaSpace::Linear, 0,
     "raw format 9 in gamma space 0 has no DXGI format"},
    {"InvalidGamma", ERawImageFormat::BGRA8, EGammaSpace::Invalid, 0,
     "raw format 1 in gamma space 3 has no DXGI format"},
};

// FHostTest supplies the recording of checks and WithParamInterface supplies GetParam, which
// TEST_P needs.
class DDSFormatChoiceTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FChoiceRow>
{
};

TEST_P(DDSFormatChoiceTest, StoresOrRefuses)
{
    const FChoiceRow& Row = GetParam();
    // UNKNOWN is 0 in DXGI, the same as the code of a refused row. One comparison therefore covers
    // both outcomes, and a refusal that left some other format behind would fail it.
    EDXGIFormat Format = EDXGIFormat::UNKNOWN;
    std::string Error;
    const bool bChosen = Pixmill::Companion::ChooseDXGIFormat(Row.Format, Row.Gamma, Format, Error);
    EXPECT_EQ(Row.ExpectedDXGICode != 0, bChosen);
    EXPECT_EQ(Row.ExpectedDXGICode, static_cast<uint32>(Format));
    // Compares the text, so a reworded message needs its row changed. On success the string must
    // still be empty.
    EXPECT_EQ(Row.ExpectedError, Error);
    ExpectNoChecks();
}

// The row's name becomes part of the test name, so it must be unique and may hold only letters and
// digits, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Rows, DDSFormatChoiceTest, ::testing::ValuesIn(ChoiceRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every format and gamma value, including one past each enumeration's end.
TEST(RawFormatGammaTest, OnlyG8AndBGRA8CarryAGammaOtherThanLinear)
{
    // Formats 9 and 10 and gamma 3 lie outside the valid values and must be refused, not read as a
    // neighbour.
    for (int32 Format = 0; Format <= 10; ++Format)
    {
        for (int32 Gamma = 0; Gamma <= 3; ++Gamma)
        {
            const bool bKnownFormat = Format < 9;
            const bool bEightBit = Format == 0 || Format == 1;
            // Linear suits all nine known formats, and the other two gammas suit only formats 0
            // and 1, which makes 9 + 2 * 2 = 13 accepted pairs out of 44. Format 1 with gamma 2 is
            // accepted, format 4 with gamma 1 is not, and format 9 is refused even with gamma 0.
            const bool bExpected = bKnownFormat && Gamma < 3 && (Gamma == 0 || bEightBit);
            EXPECT_EQ(bExpected, Pixmill::Companion::RawFormatCanCarryGamma(static_cast<Raw>(Format),
                                                                            static_cast<EGammaSpace>(Gamma)))
                << "format " << Format << " gamma " << Gamma;
        }
    }
}
} // namespace
