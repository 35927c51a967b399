// Uncompressed formats: one or two stored pixels of each, decoded through DecodeDDSPixels, against
// output bytes worked out by hand (little-endian; floats as their binary32 bits).
#include "DDSDecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// Spaces are dropped before the digits are paired, so a table row may group its bytes freely:
// "2108 00f8" gives 21 08 00 f8. A pair that does not begin with a hex digit makes std::stoi
// throw, which fails the test.
std::vector<uint8_t> FromHex(const std::string& Text)
{
    std::vector<uint8_t> Out;
    std::string Digits;
    for (char C : Text)
    {
        if (C != ' ')
        {
            Digits += C;
        }
    }
    // An odd last digit has no partner and is left out without a message, so each byte in the
    // table needs both digits.
    for (size_t Index = 0; Index + 1 < Digits.size(); Index += 2)
    {
        Out.push_back(static_cast<uint8_t>(std::stoi(Digits.substr(Index, 2), nullptr, 16)));
    }
    return Out;
}

// Writes lower case without spaces. Both sides of the byte check go through here, so the spacing
// and letter case of the table cannot cause a mismatch.
std::string ToHex(const uint8_t* Bytes, int64 Count)
{
    std::string Out;
    // Two digits and the terminating zero that snprintf writes.
    char Digits[3];
    for (int64 Index = 0; Index < Count; ++Index)
    {
        std::snprintf(Digits, sizeof(Digits), "%02x", Bytes[Index]);
        Out += Digits;
    }
    return Out;
}

struct FPixelCase
{
    const char* Name;
    EDXGIFormat Format;
    // Passed as the first of the three dimensions, with the other two 1. Rows with two pixels also
    // check that the second one is read from its own offset.
    int32 NumPixels;
    // Multi-byte pixels are little-endian: "2108" is 0x0821, so red, green and blue are each code
    // 1.
    const char* Stored;
    ERawImageFormat::Type Target;
    // Bytes in the memory order of Target, so BGRA8 rows list blue first. Code 1 of 5 bits
    // replicates to 8 and code 1 of 6 bits to 4, giving "080408ff". In the 10-bit UNORM row blue
    // is 512, and 512 * 65535 / 1023 = 32799.53 rounds to 32800, or 0x8020, stored as "2080".
    const char* Expected;
};

// Name, format, pixels, stored bytes, target raw format, decoded bytes.
const FPixelCase GCases[] = {
    {"B5G6R5ReplicatesBits", EDXGIFormat::B5G6R5_UNORM, 2, "2108 00f8", ERawImageFormat::BGRA8, "080408ff 0000ffff"},
    {"B5G5R5A1OneBitAlpha", EDXGIFormat::B5G5R5A1_UNORM, 2, "0080 ff7f", ERawImageFormat::BGRA8, "000000ff ffffff00"},
    {"B4G4R4A4TimesSeventeen", EDXGIFormat::B4G4R4A4_UNORM, 1, "3412", ERawImageFormat::BGRA8, "44332211"},
    {"R10G10B10A2RoundsTo16Bits", EDXGIFormat::R10G10B10A2_UNORM, 1, "ff0300e0", ERawImageFormat::RGBA16,
     "ffff00002080ffff"},
    {"R10G10B10A2UintValues", EDXGIFormat::R10G10B10A2_UINT, 1, "ff0300e0", ERawImageFormat::RGBA32F,
     "00c07f44 00000000 00000044 00004040"},
    {"R10G10B10XrBias", EDXGIFormat::R10G10B10_XR_BIAS_A2_UNORM, 1, "80f9fde7", ERawImageFormat::RGBA32F,
     "00000000 0000803f 0000003f 0000803f"},
    {"R11G11B10AsHalves", EDXGIFormat::R11G11B10_FLOAT, 1, "c0033e74", ERawImageFormat::RGBA16F, "003c 007c 003a 003c"},
    {"R9G9B9E5AsHalves", EDXGIFormat::R9G9B9E5_SHAREDEXP, 2, "010002c0 01000000", ERawImageFormat::RGBA16F,
     "003c 005c 0000 003c 0100 0000 0000 003c"},
    {"RGBA8SnormMinus128IsMinusOne", EDXGIFormat::R8G8B8A8_SNORM, 1, "80817f00", ERawImageFormat::RGBA32F,
     "000080bf 000080bf 0000803f 00000000"},
    {"R16SnormBothNegativeEnds", EDXGIFormat::R16_SNORM, 2, "0080 0180", ERawImageFormat::R32F, "000080bf 000080bf"},
    {"R8SintValue", EDXGIFormat::R8_SINT, 1, "80", ERawImageFormat::R32F, "000000c3"},
    {"R32UintRoundsToBinary32", EDXGIFormat::R32_UINT, 1, "ffffffff", ERawImageFormat::R32F, "0000804f"},
    {"RGBA32SintExtremes", EDXGIFormat::R32G32B32A32_SINT, 1, "01000000 ffffffff 00000080 ffffff7f",
     ERawImageFormat::RGBA32F, "0000803f 000080bf 000000cf 0000004f"},
    {"RG8UintFillsBlueAndAlpha", EDXGIFormat::R8G8_UINT, 1, "ff01", ERawImageFormat::RGBA32F,
     "00007f43 0000803f 00000000 0000803f"},
    {"A8IsAlphaOverBlack", EDXGIFormat::A8_UNORM, 1, "7f", ERawImageFormat::BGRA8, "0000007f"},
    {"RG8UnormRedGreen", EDXGIFormat::R8G8_UNORM, 1, "0709", ERawImageFormat::BGRA8, "000907ff"},
    {"RGBA8UnormSwapsRedBlue", EDXGIFormat::R8G8B8A8_UNORM, 1, "0a141e28", ERawImageFormat::BGRA8, "1e140a28"},
    {"BGRX8OpaqueAlpha", EDXGIFormat::B8G8R8X8_UNORM, 1, "0a141e00", ERawImageFormat::BGRA8, "0a141eff"},
    {"RGB8Widened", EDXGIFormat::R8G8B8, 1, "0a141e", ERawImageFormat::BGRA8, "1e140aff"},
    {"BGR8Widened", EDXGIFormat::B8G8R8, 1, "0a141e", ERawImageFormat::BGRA8, "0a141eff"},
    {"RGBX8Widened", EDXGIFormat::R8G8B8X8, 1, "0a141e00", ERawImageFormat::BGRA8, "1e140aff"},
    {"RG16FloatFillsBlueAndAlpha", EDXGIFormat::R16G16_FLOAT, 1, "003c00c0", ERawImageFormat::RGBA16F,
     "003c 00c0 0000 003c"},
    {"RG16UnormFillsBlueAndAlpha", EDXGIFormat::R16G16_UNORM, 1, "34127856", ERawImageFormat::RGBA16,
     "3412 7856 0000 ffff"},
    {"RG32FloatFillsBlueAndAlpha", EDXGIFormat::R32G32_FLOAT, 1, "0000803f 000000c0", ERawImageFormat::RGBA32F,
     "0000803f 000000c0 00000000 0000803f"},
    {"RGB32FloatOpaque", EDXGIFormat::R32G32B32_FLOAT, 1, "0000803f 000000c0 0000003f", ERawImageFormat::RGBA32F,
     "0000803f 000000c0 0000003f 0000803f"},
    {"R16FloatCopied", EDXGIFormat::R16_FLOAT, 1, "017c", ERawImageFormat::R16F, "017c"},
};

class PixelFormatsTest : public testing::TestWithParam<FPixelCase>
{
};

TEST_P(PixelFormatsTest, DecodesTheWorkedBytes)
{
    const FPixelCase& Case = GetParam();
    const std::vector<uint8_t> Stored = FromHex(Case.Stored);
    // Starts empty and as G8, a format no row expects, so the format check below passes only if
    // the decoder has set the format itself.
    FImage Image(0, 0, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    std::string Reason;
    ASSERT_TRUE(DecodeDDSPixels(Case.Format, Stored.data(), int64(Stored.size()), Case.NumPixels, 1, 1, Image, &Reason))
        << Reason;
    EXPECT_EQ(Image.Format, Case.Target);
    // The whole buffer is compared, so a missing or extra byte fails as well as a wrong one.
    EXPECT_EQ(ToHex(Image.RawData.GetData(), Image.RawData.Num()),
              ToHex(FromHex(Case.Expected).data(), int64(FromHex(Case.Expected).size())));
}

// Name becomes part of the test's name, so googletest needs it to be unique in the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatsTest, testing::ValuesIn(GCases),
                         [](const testing::TestParamInfo<FPixelCase>& Info) { return std::string(Info.param.Name); });
} // namespace
