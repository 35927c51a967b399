// The DXGI format catalogue: names, sRGB twins, block layouts, closest raw formats.
#include "DDSTestSupport.h"

#include <set>

namespace
{
using namespace Orv::DDS;
using namespace PixmillDDSTest;

class DDSFormatCatalogueTest : public PixmillTest::FHostTest
{
};

// Lets the tables and loops use plain numbers, including those the catalogue has no name for.
EDXGIFormat Code(uint32 Value)
{
    return static_cast<EDXGIFormat>(Value);
}

// Copies the characters into a string, so that == and != in the tests compare the text and not the
// addresses of two literals.
std::u16string Name(uint32 Value)
{
    return DXGIFormatGetName(Code(Value));
}

TEST_F(DDSFormatCatalogueTest, NamesCoverTheTableAndFallBackToUnknown)
{
    const struct
    {
        uint32 Value;
        const char16_t* Name;
    } Rows[] = {
        // code, name
        {0, u"UNKNOWN"},          {1, u"R32G32B32A32_TYPELESS"},
        {28, u"R8G8B8A8_UNORM"},  {66, u"R1_UNORM"},
        {103, u"NV12"},           {106, u"_420_OPAQUE"},
        {115, u"B4G4R4A4_UNORM"}, {116, u"UNKNOWN"},
        {120, u"UNKNOWN"},        {129, u"UNKNOWN"},
        {130, u"P208"},           {132, u"V408"},
        {133, u"UNKNOWN"},        {500, u"UNKNOWN"},
        {1000, u"UNKNOWN"},       {1001, u"B8G8R8"},
        {1002, u"R8G8B8"},        {1003, u"R8G8B8X8"},
        {1004, u"UNKNOWN"},       {0xFFFFFFFF, u"UNKNOWN"},
    };
    for (const auto& Row : Rows)
    {
        EXPECT_EQ(std::u16string(Row.Name), Name(Row.Value)) << Row.Value;
    }
    // 0 to 115, 130 to 132 and 1001 to 1003 are named; 0's name is UNKNOWN itself.
    int32 NumNamed = 0;
    for (uint32 Value = 0; Value < 2000; ++Value)
    {
        // Code 0 does not count, because its real name equals the fallback.
        NumNamed += Name(Value) != u"UNKNOWN" ? 1 : 0;
    }
    // 115 names for codes 1 to 115, plus 3 for 130 to 132 and 3 for 1001 to 1003.
    EXPECT_EQ(121, NumNamed);
    ExpectNoChecks();
}

TEST_F(DDSFormatCatalogueTest, SRGBTwins)
{
    // The linear code comes first in each pair and the sRGB one second. The checks below use the
    // position, Side, as the expected answer of DXGIFormatIsSRGB.
    const uint32 Pairs[][2] = {{28, 29}, {71, 72}, {74, 75}, {77, 78}, {87, 91}, {88, 93}, {98, 99}};
    std::set<uint32> Paired;
    for (const auto& Pair : Pairs)
    {
        for (int32 Side = 0; Side < 2; ++Side)
        {
            const EDXGIFormat Format = Code(Pair[Side]);
            Paired.insert(Pair[Side]);
            EXPECT_EQ(Side == 1, DXGIFormatIsSRGB(Format)) << Pair[Side];
            EXPECT_TRUE(DXGIFormatHasLinearAndSRGBForm(Format)) << Pair[Side];
            // Both conversions are tried from either side, so converting a code already in the
            // wanted form must leave it alone: 28 and 29 both give 28 here, and both give 29 in
            // the next check.
            EXPECT_EQ(Code(Pair[0]), DXGIFormatRemoveSRGB(Format)) << Pair[Side];
            EXPECT_EQ(Code(Pair[1]), DXGIFormatAddSRGB(Format)) << Pair[Side];
        }
    }
    for (uint32 Value = 0; Value < 1100; ++Value)
    {
        // Any code outside the pairs, including 0 and numbers without a name, must report no twin
        // and pass through both conversions unchanged.
        if (Paired.count(Value) == 0)
        {
            EXPECT_FALSE(DXGIFormatIsSRGB(Code(Value))) << Value;
            EXPECT_FALSE(DXGIFormatHasLinearAndSRGBForm(Code(Value))) << Value;
            EXPECT_EQ(Code(Value), DXGIFormatRemoveSRGB(Code(Value))) << Value;
            EXPECT_EQ(Code(Value), DXGIFormatAddSRGB(Code(Value))) << Value;
        }
    }
}

TEST_F(DDSFormatCatalogueTest, ClosestRawFormats)
{
    using namespace ERawImageFormat;
    const struct
    {
        uint32 Value;
        ERawImageFormat::Type Raw;
        // Expected value of the output flag. Codes 87 and 28 both lead to BGRA8, but only 87 is
        // reported as exact.
        bool bExact;
    } Rows[] = {
        // code, closest raw format, exact
        {2, RGBA32F, true},   {10, RGBA16F, true}, {41, R32F, true},    {54, R16F, true},     {11, RGBA16, true},
        {12, RGBA16, true},   {13, RGBA16, false}, {14, RGBA16, false}, {27, BGRA8, false},   {28, BGRA8, false},
        {29, BGRA8, false},   {30, BGRA8, false},  {31, BGRA8, false},  {32, BGRA8, false},   {87, BGRA8, true},
        {90, BGRA8, true},    {91, BGRA8, true},   {88, BGRA8, false},  {92, BGRA8, false},   {93, BGRA8, false},
        {42, G16, false},     {43, G16, false},    {53, G16, true},     {56, G16, true},      {57, G16, true},
        {58, G16, false},     {59, G16, false},    {60, G8, true},      {61, G8, true},       {62, G8, true},
        {63, G8, false},      {64, G8, false},     {65, G8, false},     {1001, BGRA8, false}, {1002, BGRA8, false},
        {1003, BGRA8, false}, {48, BGRA8, false},  {49, BGRA8, false},  {50, BGRA8, false},   {51, BGRA8, false},
        {52, BGRA8, false},
    };
    // Stops the build when a row is added or lost without the count being changed as well.
    static_assert(std::size(Rows) == 41);
    std::set<uint32> Listed;
    for (const auto& Row : Rows)
    {
        Listed.insert(Row.Value);
        // Starts as the opposite of the expected value, so a call that forgets to set the flag
        // fails the check.
        bool bExact = !Row.bExact;
        EXPECT_EQ(Row.Raw, DXGIFormatGetClosestRawFormat(Code(Row.Value), &bExact)) << Row.Value;
        EXPECT_EQ(Row.bExact, bExact) << Row.Value;
        // The flag is optional: passing null must give the same format.
        EXPECT_EQ(Row.Raw, DXGIFormatGetClosestRawFormat(Code(Row.Value), nullptr)) << Row.Value;
    }
    for (uint32 Value = 0; Value < 1100; ++Value)
    {
        if (Listed.count(Value) == 0)
        {
            // Codes without a raw counterpart return Invalid and must leave the flag as it was. It
            // starts as true, so a function that cleared it by default would be caught.
            bool bUntouched = true;
            EXPECT_EQ(Invalid, DXGIFormatGetClosestRawFormat(Code(Value), &bUntouched)) << Value;
            EXPECT_TRUE(bUntouched) << Value;
        }
    }
}

TEST_F(DDSFormatCatalogueTest, FormatOfARawImage)
{
    using namespace ERawImageFormat;
    const struct
    {
        ERawImageFormat::Type Raw;
        // Matters for BGRA8, where Linear gives 87 and the other three spaces listed give the sRGB
        // code 91. G8 yields 61 even when its space is sRGB.
        EGammaSpace Gamma;
        uint32 Expected;
    } Rows[] = {
        // raw format, gamma space, DXGI code
        {G8, EGammaSpace::sRGB, 61},       {BGRA8, EGammaSpace::Linear, 87},
        {BGRA8, EGammaSpace::sRGB, 91},    {BGRA8, EGammaSpace::Pow22, 91},
        {BGRA8, EGammaSpace::Invalid, 91}, {BGRE8, EGammaSpace::Linear, 87},
        {RGBA16, EGammaSpace::Linear, 11}, {RGBA16F, EGammaSpace::Linear, 10},
        {RGBA32F, EGammaSpace::Linear, 2}, {G16, EGammaSpace::Linear, 56},
        {R16F, EGammaSpace::Linear, 54},   {R32F, EGammaSpace::Linear, 41},
        {Invalid, EGammaSpace::Linear, 0}, {static_cast<Type>(9), EGammaSpace::Linear, 0},
    };
    for (const auto& Row : Rows)
    {
        // The last row passes a raw format value of 9, and like Invalid it must map to code 0.
        EXPECT_EQ(Code(Row.Expected), DXGIFormatFromRawFormat(Row.Raw, Row.Gamma)) << int(Row.Raw);
    }
    // The maximum includes the 20-byte extension, and the minimum is the legacy header alone. The
    // writer tests build their expected file sizes on the same two numbers.
    EXPECT_EQ(148, GetDDSHeaderMaximalSize());
    EXPECT_EQ(128, GetDDSHeaderMinimalSize());
    ExpectNoChecks();
}

// The block layout of every code, seen through the storage an 8 x 8 file of that code gets.
TEST_F(DDSFormatCatalogueTest, BlockLayoutsOfEverySupportedCode)
{
    // Both ends are inclusive, and Block is the side of a square block in pixels, 1 for
    // uncompressed formats. Codes between the ranges, such as 66 or 100 to 114, are expected to be
    // refused.
    struct FRange
    {
        uint32 First;
        uint32 Last;
        uint32 Block;
        int64 BytesPerBlock;
    };
    // first code, last code, block size, bytes per block
    const FRange Ranges[] = {
        {1, 4, 1, 16},  {5, 8, 1, 12},   {9, 22, 1, 8},    {23, 47, 1, 4},     {48, 59, 1, 2},     {60, 65, 1, 1},
        {67, 67, 1, 4}, {70, 72, 4, 8},  {73, 78, 4, 16},  {79, 81, 4, 8},     {82, 84, 4, 16},    {85, 86, 1, 2},
        {87, 93, 1, 4}, {94, 99, 4, 16}, {115, 115, 1, 2}, {1001, 1002, 1, 3}, {1003, 1003, 1, 4},
    };
    PixmillTest::FScopedLibraryVerbosity Quiet(0);
    int32 NumSupported = 0;
    for (uint32 Value = 0; Value < 1100; ++Value)
    {
        // Stays negative when no range holds the code, which marks it as unsupported below.
        int64 Expected = -1;
        int64 ExpectedRowStride = -1;
        for (const FRange& Range : Ranges)
        {
            if (Value >= Range.First && Value <= Range.Last)
            {
                // Must be set before the total, which multiplies it by the number of block rows.
                // Code 71 has 2 blocks of 8 bytes a row, so a stride of 16 and 32 bytes in all;
                // code 28 has a stride of 32 and 256 bytes.
                ExpectedRowStride = (8 / Range.Block) * Range.BytesPerBlock;
                Expected = (8 / Range.Block) * ExpectedRowStride;
            }
        }
        // Starts as Ok, so a refusal that returns null without reporting its reason fails the
        // check below.
        EDDSError Error = EDDSError::Ok;
        FFilePtr File(FDDSFile::CreateEmpty2D(8, 8, 1, Code(Value), 0, &Error));
        if (Expected < 0)
        {
            EXPECT_EQ(nullptr, File.get()) << Value;
            EXPECT_EQ(EDDSError::UnsupportedFormat, Error) << Value;
            continue;
        }
        ++NumSupported;
        ASSERT_NE(nullptr, File.get()) << Value;
        EXPECT_EQ(Expected, File->AllMipsData.Num()) << Value;
        EXPECT_EQ(ExpectedRowStride, File->Mips[0].RowStride) << Value;
    }
    // The ranges add up to exactly 100 codes, so a range widened or dropped by mistake, together
    // with the same slip in the library, still shows here.
    EXPECT_EQ(100, NumSupported);
    ExpectNoChecks();
}
} // namespace
