// Texture-format mapping: each lookup table row by row, the values outside the tables, the common
// source format, the import limit and the mip count.
#include "HostFixture.h"
#include "PixmillUtils.h"

#include <cstdint>
#include <limits>
#include <string>

namespace
{
using ESource = ETextureSourceFormat;
using Raw = ERawImageFormat::Type;

// The whole record as ExpectLogs compares it, with category, verbosity number and message
// separated by bars. The 3 matters to SourceToRawTest, which lowers the limit to 2 and then
// expects this line to be gone.
constexpr const char* DeprecatedWarning =
    "LogPixmillUtils|3|Deprecated format in ConvertToRawImageFormat not supported.";

// Joins the host fixture, with its records of checks and logs, to a table row as parameter.
// WithParamInterface is used instead of TestWithParam because the latter brings in its own
// ::testing::Test base, and FHostTest already supplies one.
template <typename RowType>
class TTableTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<RowType>
{
};

// Works for any row type with a Name member. Names must be unique within a table and made of
// letters, digits and underscores. The row type is spelled out at each use, since it cannot be
// deduced where the function is merely passed along.
template <typename RowType>
std::string RowName(const ::testing::TestParamInfo<RowType>& Info)
{
    return Info.param.Name;
}

// Builds the list of failed checks that NumCalls identical calls should leave behind.
// ChecksOf("0", 2) gives two entries "0", and a null Check gives an empty list whatever the number
// of calls.
std::vector<std::string> ChecksOf(const char* Check, int NumCalls)
{
    // Null has to be sorted out first, because a std::string must not be built from a null
    // pointer.
    return Check == nullptr ? std::vector<std::string>{} : std::vector<std::string>(NumCalls, Check);
}

// ---- Texture-source format to raw format --------------------------------------------------------

struct FSourceToRawRow
{
    const char* Name;
    // Kept as a plain integer so that rows can hold values without an enumerator, such as -1 and
    // the limits of int32.
    int32 Source;
    Raw Expected;
    const char* Check; // null: no failed check
    // Set for values 6 and 7 only. These rows have a null Check: a deprecated value is reported in
    // the log, any other unmapped value by a failed check, and no row expects both.
    bool bWarns;
};

// Covers each value from 0 to 12 without a gap, then the extremes. The numbering is not that of
// the raw formats, so the rows cannot be replaced by a plain cast: G16, for example, is source
// value 8 but raw value 6.
const FSourceToRawRow SourceToRawRows[] = {
    // name, source value, raw format, failed check, deprecated warning
    {"None", 0, ERawImageFormat::Invalid, "0", false},
    {"G8", 1, ERawImageFormat::G8, nullptr, false},
    {"BGRA8", 2, ERawImageFormat::BGRA8, nullptr, false},
    {"BGRE8", 3, ERawImageFormat::BGRE8, nullptr, false},
    {"RGBA16", 4, ERawImageFormat::RGBA16, nullptr, false},
    {"RGBA16F", 5, ERawImageFormat::RGBA16F, nullptr, false},
    {"Deprecated6", 6, ERawImageFormat::Invalid, nullptr, true},
    {"Deprecated7", 7, ERawImageFormat::Invalid, nullptr, true},
    {"G16", 8, ERawImageFormat::G16, nullptr, false},
    {"RGBA32F", 9, ERawImageFormat::RGBA32F, nullptr, false},
    {"R16F", 10, ERawImageFormat::R16F, nullptr, false},
    {"R32F", 11, ERawImageFormat::R32F, nullptr, false},
    {"FirstBeyond", 12, ERawImageFormat::Invalid, "0", false},
    {"Largest", std::numeric_limits<int32>::max(), ERawImageFormat::Invalid, "0", false},
    {"MinusOne", -1, ERawImageFormat::Invalid, "0", false},
    {"Lowest", std::numeric_limits<int32>::min(), ERawImageFormat::Invalid, "0", false},
};

using SourceToRawTest = TTableTest<FSourceToRawRow>;

// Converts the same value twice, first at the default verbosity and then with warnings silenced,
// to show that the setting changes the log and nothing else.
TEST_P(SourceToRawTest, MapsAndReports)
{
    const FSourceToRawRow& Row = GetParam();
    const auto Source = static_cast<ESource>(Row.Source);
    EXPECT_EQ(Row.Expected, FPixmillUtils::ConvertToRawImageFormat(Source));
    ExpectChecks(ChecksOf(Row.Check, 1));
    ExpectLogs(Row.bWarns ? std::vector<std::string>{DeprecatedWarning} : std::vector<std::string>{});

    // The warning is a log line only: below warning verbosity the answer stays and nothing is written.
    ResetRecords();
    // A named local on purpose: it lives to the end of the test and so covers the second
    // conversion, whereas an unnamed temporary would be gone at the end of this statement.
    const PixmillTest::FScopedLibraryVerbosity Quiet(2);
    EXPECT_EQ(Row.Expected, FPixmillUtils::ConvertToRawImageFormat(Source));
    // One failed check again rather than two, because the records were reset in between. Row None
    // still expects its "0" here, so failed checks do not depend on the log verbosity.
    ExpectChecks(ChecksOf(Row.Check, 1));
    ExpectLogs({});
}

INSTANTIATE_TEST_SUITE_P(Table, SourceToRawTest, ::testing::ValuesIn(SourceToRawRows), RowName<FSourceToRawRow>);

// ---- Raw format to texture-source format --------------------------------------------------------

struct FRawToSourceRow
{
    const char* Name;
    Raw Format;
    // The number itself rather than an enumerator, which pins the numeric values of the source
    // formats as well as the mapping.
    int32 Expected;
    const char* Check;
};

// The nine raw formats, then three values outside them. 9 is the first value past the last format;
// all three give 0, the source value that SourceToRawRows calls None, along with a failed check.
const FRawToSourceRow RawToSourceRows[] = {
    // name, raw format, source value, failed check
    {"G8", ERawImageFormat::G8, 1, nullptr},           {"BGRA8", ERawImageFormat::BGRA8, 2, nullptr},
    {"BGRE8", ERawImageFormat::BGRE8, 3, nullptr},     {"RGBA16", ERawImageFormat::RGBA16, 4, nullptr},
    {"RGBA16F", ERawImageFormat::RGBA16F, 5, nullptr}, {"RGBA32F", ERawImageFormat::RGBA32F, 9, nullptr},
    {"G16", ERawImageFormat::G16, 8, nullptr},         {"R16F", ERawImageFormat::R16F, 10, nullptr},
    {"R32F", ERawImageFormat::R32F, 11, nullptr},      {"FirstBeyond", static_cast<Raw>(9), 0, "0"},
    {"Undefined254", static_cast<Raw>(254), 0, "0"},   {"Invalid", ERawImageFormat::Invalid, 0, "0"},
};

using RawToSourceTest = TTableTest<FRawToSourceRow>;

// Checks the forward conversion and its report first, then converts the result back for rows that
// have a mapping.
TEST_P(RawToSourceTest, MapsAndReports)
{
    const FRawToSourceRow& Row = GetParam();
    const ESource Source = FPixmillUtils::ConvertToTextureSourceFormat(Row.Format);
    EXPECT_EQ(Row.Expected, static_cast<int32>(Source));
    ExpectChecks(ChecksOf(Row.Check, 1));
    // Rows with a failed check are left out because their result is 0, which converts back to
    // Invalid with another failed check. For raw value 9 the way back could never return 9.
    if (Row.Check == nullptr)
    {
        // The two conversions are inverse on the nine raw formats.
        EXPECT_EQ(Row.Format, FPixmillUtils::ConvertToRawImageFormat(Source));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RawToSourceTest, ::testing::ValuesIn(RawToSourceRows), RowName<FRawToSourceRow>);

// ---- Raw format to pixel format ------------------------------------------------------------------

struct FPixelFormatRow
{
    const char* Name;
    Raw Format;
    uint8 ExpectedCode;
    // The raw format the pixels must have to match the pixel format. It differs from Format in two
    // rows: BGRE8 and RGBA32F both become RGBA16F.
    Raw ExpectedEquivalent;
    const char* Check;
};

// Three raw formats share code 10, and all three name RGBA16F as their equivalent. Unmapped values
// give code 0 and hand the input back unchanged as the equivalent.
const FPixelFormatRow PixelFormatRows[] = {
    // name, raw format, pixel-format code, equivalent raw format written out, failed check
    {"G8", ERawImageFormat::G8, 3, ERawImageFormat::G8, nullptr},
    {"BGRA8", ERawImageFormat::BGRA8, 2, ERawImageFormat::BGRA8, nullptr},
    {"BGRE8", ERawImageFormat::BGRE8, 10, ERawImageFormat::RGBA16F, nullptr},
    {"RGBA16", ERawImageFormat::RGBA16, 62, ERawImageFormat::RGBA16, nullptr},
    {"RGBA16F", ERawImageFormat::RGBA16F, 10, ERawImageFormat::RGBA16F, nullptr},
    {"RGBA32F", ERawImageFormat::RGBA32F, 10, ERawImageFormat::RGBA16F, nullptr},
    {"G16", ERawImageFormat::G16, 4, ERawImageFormat::G16, nullptr},
    {"R16F", ERawImageFormat::R16F, 21, ERawImageFormat::R16F, nullptr},
    {"R32F", ERawImageFormat::R32F, 13, ERawImageFormat::R32F, nullptr},
    {"FirstBeyond", static_cast<Raw>(9), 0, static_cast<Raw>(9), "0"},
    {"Invalid", ERawImageFormat::Invalid, 0, ERawImageFormat::Invalid, "0"},
};

using PixelFormatTest = TTableTest<FPixelFormatRow>;

// Calls the function once with an output pointer and once with null, since the pointer is optional
// and the returned code must not depend on it.
TEST_P(PixelFormatTest, MapsWithAndWithoutOutParameter)
{
    const FPixelFormatRow& Row = GetParam();
    // A value that no row expects, so that a missing write shows.
    Raw Equivalent = static_cast<Raw>(200);
    EXPECT_EQ(Row.ExpectedCode,
              static_cast<uint8>(FPixmillUtils::GetPixelFormatForRawImageFormat(Row.Format, &Equivalent)));
    // Unmapped rows are held to this too: raw value 9 must come back as 9, so a function that
    // returned early without writing would leave 200 and fail.
    EXPECT_EQ(Row.ExpectedEquivalent, Equivalent);
    EXPECT_EQ(Row.ExpectedCode,
              static_cast<uint8>(FPixmillUtils::GetPixelFormatForRawImageFormat(Row.Format, nullptr)));
    // Two calls were made above, so an unmapped row must have recorded its failed check twice.
    ExpectChecks(ChecksOf(Row.Check, 2));
}

INSTANTIATE_TEST_SUITE_P(Table, PixelFormatTest, ::testing::ValuesIn(PixelFormatRows), RowName<FPixelFormatRow>);

// ---- Raw format to uncompressed texture-format name ----------------------------------------------

struct FFormatNameRow
{
    const char* Name;
    Raw Format;
    const char16_t* ExpectedText; // null: the none name
};

// Nine formats share seven names: BGRE8 takes the name RGBA16F and RGBA16 takes BGRA8. RGBA32F
// keeps a name of its own here, although PixelFormatRows reduces it to RGBA16F.
const FFormatNameRow FormatNameRows[] = {
    // name, raw format, name text
    {"G8", ERawImageFormat::G8, u"G8"},
    {"BGRA8", ERawImageFormat::BGRA8, u"BGRA8"},
    {"BGRE8", ERawImageFormat::BGRE8, u"RGBA16F"},
    {"RGBA16", ERawImageFormat::RGBA16, u"BGRA8"},
    {"RGBA16F", ERawImageFormat::RGBA16F, u"RGBA16F"},
    {"RGBA32F", ERawImageFormat::RGBA32F, u"RGBA32F"},
    {"G16", ERawImageFormat::G16, u"G16"},
    {"R16F", ERawImageFormat::R16F, u"R16F"},
    {"R32F", ERawImageFormat::R32F, u"R32F"},
    {"FirstBeyond", static_cast<Raw>(9), nullptr},
    {"Invalid", ERawImageFormat::Invalid, nullptr},
};

using FormatNameTest = TTableTest<FFormatNameRow>;

// A row without text must give the none name and one failed check; any other row must give the
// right name with no failed check.
TEST_P(FormatNameTest, MapsToName)
{
    const FFormatNameRow& Row = GetParam();
    const FName Result = FPixmillUtils::ConvertToUncompressedTextureFormatName(Row.Format);
    if (Row.ExpectedText == nullptr)
    {
        EXPECT_TRUE(Result.IsNone());
        ExpectChecks({"0"});
        // Leaves before the comparisons below, which would build a string from the null
        // ExpectedText.
        return;
    }
    EXPECT_EQ(std::u16string(Row.ExpectedText), std::u16string(Result.GetText()));
    // Compares the name itself after its text. FNAME_Find only looks for an existing name and does
    // not create one, so this also shows that the lookup above registered it.
    EXPECT_EQ(FName(Row.ExpectedText, FNAME_Find), Result);
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Table, FormatNameTest, ::testing::ValuesIn(FormatNameRows), RowName<FFormatNameRow>);

// ---- Common source format -----------------------------------------------------------------------

class CommonSourceFormatTest : public PixmillTest::FHostTest
{
};

// Tries all 81 ordered pairs. The grid is symmetric, so for these formats the order of the
// arguments does not matter, and each format paired with itself gives itself.
TEST_F(CommonSourceFormatTest, NineMappedFormatsInEitherOrder)
{
    // Short local names keep the grid below readable as a table.
    constexpr ESource G8 = ESource::G8, BGRA8 = ESource::BGRA8, BGRE8 = ESource::BGRE8, RGBA16 = ESource::RGBA16,
                      RGBA16F = ESource::RGBA16F, G16 = ESource::G16, RGBA32F = ESource::RGBA32F, R16F = ESource::R16F,
                      R32F = ESource::R32F;
    // This order labels both the rows and the columns of Expected. Moving a format here means
    // moving its row and its column there.
    const ESource Formats[9] = {G8, BGRA8, BGRE8, RGBA16, RGBA16F, G16, RGBA32F, R16F, R32F};
    // Row: first argument; column: second argument, in the order of Formats.
    const ESource Expected[9][9] = {
        {G8, BGRA8, RGBA32F, RGBA16, RGBA32F, G16, RGBA32F, RGBA32F, RGBA32F},
        {BGRA8, BGRA8, RGBA32F, RGBA16, RGBA32F, RGBA16, RGBA32F, RGBA32F, RGBA32F},
        {RGBA32F, RGBA32F, BGRE8, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F},
        {RGBA16, RGBA16, RGBA32F, RGBA16, RGBA32F, RGBA16, RGBA32F, RGBA32F, RGBA32F},
        {RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA16F, RGBA32F, RGBA32F, RGBA16F, RGBA32F},
        {G16, RGBA16, RGBA32F, RGBA16, RGBA32F, G16, RGBA32F, RGBA32F, RGBA32F},
        {RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F},
        {RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA16F, RGBA32F, RGBA32F, R16F, R32F},
        {RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, RGBA32F, R32F, R32F},
    };
    // Two entries show how the grid reads. Row 0, column 5 is G8 with G16 and gives G16, as both
    // are grey. Row 1, column 5 is BGRA8 with G16 and gives RGBA16, which keeps the colour of one
    // and the 16 bits of the other.
    for (int Row = 0; Row < 9; ++Row)
    {
        for (int Column = 0; Column < 9; ++Column)
        {
            // Cast to int32 so that a failure prints readable numbers, followed by the pair that
            // caused it.
            EXPECT_EQ(static_cast<int32>(Expected[Row][Column]),
                      static_cast<int32>(FPixmillUtils::GetCommonSourceFormat(Formats[Row], Formats[Column])))
                << "first " << static_cast<int32>(Formats[Row]) << ", second " << static_cast<int32>(Formats[Column]);
        }
    }
    ExpectNoChecks();
}

// With a value outside the nine formats the result depends on which argument it is. G8 with 6
// gives 6, but 6 with G8 gives 9, which is RGBA32F.
TEST_F(CommonSourceFormatTest, UnmappedValuesMakeTheOrderMatter)
{
    // These are values that SourceToRawRows maps to Invalid: none, the two deprecated ones, the
    // first past the end and a negative one.
    const int32 Unmapped[] = {0, 6, 7, 12, -1};
    // The answer for a mapped first argument and any unmapped second one; 0 stands for "the second
    // argument itself".
    const struct
    {
        ESource First;
        int32 Expected;
    } Rows[] = {
        {ESource::G8, 0},  {ESource::BGRA8, 4},   {ESource::BGRE8, 9}, {ESource::RGBA16, 4}, {ESource::RGBA16F, 9},
        {ESource::G16, 4}, {ESource::RGBA32F, 9}, {ESource::R16F, 9},  {ESource::R32F, 9},
    };
    for (const int32 Value : Unmapped)
    {
        const auto Other = static_cast<ESource>(Value);
        for (const auto& Row : Rows)
        {
            // Only the G8 row uses the placeholder 0, so G8 hands back whatever unmapped value it
            // is paired with.
            const int32 Expected = Row.Expected == 0 ? Value : Row.Expected;
            EXPECT_EQ(Expected, static_cast<int32>(FPixmillUtils::GetCommonSourceFormat(Row.First, Other)))
                << static_cast<int32>(Row.First) << " with " << Value;
            // An unmapped first argument always widens to RGBA32F.
            EXPECT_EQ(9, static_cast<int32>(FPixmillUtils::GetCommonSourceFormat(Other, Row.First)))
                << Value << " with " << static_cast<int32>(Row.First);
        }
        // Both arguments are unmapped here. Equal values return that value, as 6 with 6 gives 6,
        // and different ones widen, as 6 with 7 gives 9.
        for (const int32 SecondValue : Unmapped)
        {
            const int32 Expected = SecondValue == Value ? Value : 9;
            EXPECT_EQ(Expected, static_cast<int32>(
                                    FPixmillUtils::GetCommonSourceFormat(Other, static_cast<ESource>(SecondValue))))
                << Value << " with " << SecondValue;
        }
    }
    // No failed check is expected, even though converting 0, 12 or -1 to a raw format records one.
    ExpectNoChecks();
}

// ---- Import limit and mip count -----------------------------------------------------------------

TEST(ImageImportLimit, Boundaries)
{
    // Held in 64 bits so that MaxInt32 + 1 in the rows below is a valid number and not an
    // overflow.
    constexpr int64 MaxInt32 = 2147483647;
    const struct
    {
        int64 SizeX;
        int64 SizeY;
        bool bPossible;
    } Rows[] = {
        // sizes, possible
        {1, 1, true},
        {0, 100, false},
        {100, 0, false},
        {-1, 5, false},
        {5, -1, false},
        {-65536, -65536, false}, // a positive product of two negative sizes
        {MaxInt32, 1, true},
        {1, MaxInt32, true},
        {MaxInt32 + 1, 1, false},
        {1, MaxInt32 + 1, false},
        {MaxInt32, 2, true}, // 2^32 - 2 pixels
        {2, MaxInt32, true},
        {MaxInt32, 3, false}, // past 2^32
        {65536, 65535, true},
        {65535, 65536, true},
        {65536, 65536, false}, // exactly 2^32
        {4294967296, 1, false},
        {std::numeric_limits<int64>::max(), std::numeric_limits<int64>::max(), false},
    };
    // The rows describe two limits that must both hold: each side lies from 1 to 2147483647, and
    // the product stays below 2^32. 65536 x 65535 is 4294901760 and passes, while 65536 x 65536 is
    // 4294967296 and does not. In the last row the product would not even fit in int64, so the
    // sides alone have to settle the answer.
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(Row.bPossible, FPixmillUtils::IsImageImportPossible(Row.SizeX, Row.SizeY))
            << Row.SizeX << " x " << Row.SizeY;
    }
}

// The expected count is the number of bits in the largest side, and at least 1. 255 needs 8 bits
// and gives 8, 256 and 257 need 9 and give 9. A size of 0 still gives one mip.
TEST(MipCount, VolumesAndNonVolumes)
{
    const struct
    {
        int32 SizeX;
        int32 SizeY;
        // Taken as 1 when bVolume is false. That is why 16 x 8 x 1024 gives 5, from the 16, and
        // why -8 on every side gives 1 and not a count from a negative number.
        int32 SizeZ;
        bool bVolume;
        int32 Expected;
    } Rows[] = {
        // sizes, volume, mip count
        {4096, 2048, 0, false, 13},    {2048, 4096, 0, false, 13},
        {1, 1, 1024, true, 11},        {1, 1, 1024, false, 1}, // depth counts only for volumes
        {16, 8, 1024, false, 5},       {16, 8, 2, true, 5},
        {0, 0, 0, false, 1},           {0, 0, 0, true, 1},
        {1, 1, 1, false, 1},           {2, 1, 1, false, 2},
        {3, 1, 1, false, 2},           {255, 1, 1, false, 8},
        {256, 1, 1, false, 9},         {1, 257, 1, false, 9},
        {2147483647, 1, 1, false, 31}, {-8, -8, -8, false, 1}, // the depth of 1 is the largest
        {-1, -1, -1, true, 32},                                // the bit pattern of -1
    };
    // For a volume all three sides count as they are, so -1 on each side leaves -1 as the largest.
    // Its 32 set bits give the expected 32, one more than the 31 for 2147483647.
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(Row.Expected, FPixmillUtils::GetMipCountFromDimensions(Row.SizeX, Row.SizeY, Row.SizeZ, Row.bVolume))
            << Row.SizeX << " x " << Row.SizeY << " x " << Row.SizeZ << (Row.bVolume ? " volume" : "");
    }
}
} // namespace
