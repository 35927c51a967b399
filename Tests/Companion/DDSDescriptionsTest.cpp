// Words for DDS errors, DXGI formats and header variants.
#include "DDSDescriptions.h"

#include <gtest/gtest.h>

namespace
{
using namespace Orv::DDS;
using namespace Pixmill::Companion;

TEST(DDSDescriptionsTest, ErrorsAndFormats)
{
    EXPECT_EQ("the file is truncated (TruncatedData)", DescribeDDSError(EDDSError::TruncatedData));
    // A value with no enumerator must still give a usable text, so the number itself is printed.
    EXPECT_EQ("DDS error 99", DescribeDDSError(static_cast<EDDSError>(99)));
    EXPECT_EQ("B8G8R8A8_UNORM (87)", DescribeDXGIFormat(EDXGIFormat::B8G8R8A8_UNORM));
}

TEST(DDSDescriptionsTest, HeaderVersionsRoundTripInAnyCase)
{
    for (const EDDSFormatVersion Version : {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
    {
        // Starts from a value that is none of the three versions, so the comparison passes only if
        // the parser really wrote its result.
        EDDSFormatVersion Parsed = static_cast<EDDSFormatVersion>(0xFF);
        ASSERT_TRUE(ParseHeaderVersion(HeaderVersionName(Version), Parsed));
        EXPECT_EQ(Version, Parsed);
    }
    EDDSFormatVersion Parsed = EDDSFormatVersion::Auto;
    EXPECT_TRUE(ParseHeaderVersion("D3D10", Parsed));
    EXPECT_EQ(EDDSFormatVersion::D3D10, Parsed);
    // This is a prefix of "d3d10", which a parser matching only the beginning of a name would
    // accept.
    EXPECT_FALSE(ParseHeaderVersion("d3d1", Parsed));
    EXPECT_FALSE(ParseHeaderVersion("", Parsed));
    EXPECT_EQ("d3d9", HeaderVersionName(EDDSFormatVersion::D3D9));
}
} // namespace
