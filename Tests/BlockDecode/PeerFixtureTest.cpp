// The decoders against independent ones: files made by nvcompress and ImageMagick (and seeded random
// blocks for the formats no tool here writes), decoded by Pillow, OpenImageIO, ImageMagick and
// nvdecompress (Tests/Data/DDS/Fixtures/Decode, made by make-decode-fixtures.py). Each row states
// the largest difference per channel a peer may show and why. In the block formats a difference is
// allowed only where the definitions part: on interpolated palette entries, and on BC1 endpoints whose
// codes widen differently by bit replication (what the peers do) and by rounding v * 255 / (2^n - 1)
// (the real-valued reference: 5-bit 3, 7, 24, 28 and 6-bit 11 to 15, 48 to 52).
#include "DDSDecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Companion;

const std::string GDir = std::string(PIXMILL_TEST_DATA_DIR) + "/DDS/Fixtures/Decode/";

std::vector<uint8_t> ReadBytes(const std::string& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
}

enum class EBlocks
{
    None,     // uncompressed: any texel may differ
    Color,    // BC1 (8-byte blocks) or BC2/BC3 (colour in the second half)
    Channels, // BC4 (one 8-byte block) or BC5 (two)
};

struct FPeerRow
{
    const char* File;
    const char* Peer;
    int MaxDifference;
    EBlocks Blocks;
    const char* Why;
};

// The peers blend BC1-BC5 palettes differently from the real-valued reference: Pillow, ImageMagick and
// nvdecompress widen the colour endpoints by bit replication and truncate (2 e0 + e1) / 3, (e0 + e1) / 2
// and (6 a0 + a1) / 7 (checked texel by texel for BC1 when the fixtures were made); OpenImageIO 2.4
// widens the same way and rounds some blended entries up, by a rule none of three candidates matched.
constexpr const char* Truncating = "bit-replicated endpoints, integer blend truncated";
constexpr const char* OiioRounding = "bit-replicated endpoints, its own rounding of the blend";
constexpr const char* Exact = "same definition";

// file, peer, largest difference, where differences may occur, why
const FPeerRow GRows[] = {
    {"nv-bc1.dds", "pillow", 1, EBlocks::Color, Truncating},
    {"nv-bc1.dds", "imagemagick", 1, EBlocks::Color, Truncating},
    {"nv-bc1.dds", "nvdecompress", 1, EBlocks::Color, Truncating},
    {"nv-bc1.dds", "oiio", 1, EBlocks::Color, OiioRounding},
    {"nv-bc1a.dds", "pillow", 1, EBlocks::Color, Truncating},
    {"nv-bc1a.dds", "imagemagick", 1, EBlocks::Color, Truncating},
    {"nv-bc1a.dds", "nvdecompress", 1, EBlocks::Color, Truncating},
    {"nv-bc1a.dds", "oiio", 1, EBlocks::Color, OiioRounding},
    {"nv-bc2.dds", "pillow", 1, EBlocks::Color, Truncating},
    {"nv-bc2.dds", "imagemagick", 1, EBlocks::Color, Truncating},
    {"nv-bc2.dds", "nvdecompress", 1, EBlocks::Color, Truncating},
    {"nv-bc2.dds", "oiio", 1, EBlocks::Color, OiioRounding},
    {"im-dxt1.dds", "pillow", 1, EBlocks::Color, Truncating},
    {"im-dxt1.dds", "imagemagick", 1, EBlocks::Color, Truncating},
    {"im-dxt1.dds", "nvdecompress", 1, EBlocks::Color, Truncating},
    {"im-dxt1.dds", "oiio", 1, EBlocks::Color, OiioRounding},
    // BC3: the colour as BC1, alpha as BC4; only colour positions are checked for endpoints.
    {"nv-bc3.dds", "pillow", 1, EBlocks::None, Truncating},
    {"nv-bc3.dds", "imagemagick", 1, EBlocks::None, Truncating},
    {"nv-bc3.dds", "nvdecompress", 1, EBlocks::None, Truncating},
    {"nv-bc3.dds", "oiio", 1, EBlocks::None, OiioRounding},
    {"nv-bc3n.dds", "pillow", 1, EBlocks::None, Truncating},
    {"nv-bc3n.dds", "imagemagick", 1, EBlocks::None, Truncating},
    {"nv-bc3n.dds", "nvdecompress", 1, EBlocks::None, Truncating},
    {"nv-bc3n.dds", "oiio", 1, EBlocks::None, OiioRounding},
    {"im-dxt5.dds", "pillow", 1, EBlocks::None, Truncating},
    {"im-dxt5.dds", "imagemagick", 1, EBlocks::None, Truncating},
    {"im-dxt5.dds", "nvdecompress", 1, EBlocks::None, Truncating},
    {"im-dxt5.dds", "oiio", 1, EBlocks::None, OiioRounding},
    {"nv-bc4.dds", "pillow", 1, EBlocks::Channels, Truncating},
    {"nv-bc4.dds", "nvdecompress", 1, EBlocks::Channels, Truncating},
    {"nv-bc4.dds", "oiio", 1, EBlocks::Channels, OiioRounding},
    {"nv-bc5.dds", "pillow", 1, EBlocks::Channels, Truncating},
    {"nv-bc5.dds", "nvdecompress", 1, EBlocks::Channels, Truncating},
    {"nv-bc5.dds", "oiio", 1, EBlocks::Channels, OiioRounding},
    {"gen-bc6h-uf16.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-bc6h-sf16.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-bc7.dds", "pillow", 0, EBlocks::None, Exact},
    {"gen-bc7.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-b5g6r5.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-b5g6r5.dds", "nvdecompress", 0, EBlocks::None, Exact},
    {"gen-b5g6r5.dds", "imagemagick", 1, EBlocks::None, "widens 5 and 6 bits by truncating v * 255 / (2^n - 1)"},
    {"gen-b5g5r5a1.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-b5g5r5a1.dds", "nvdecompress", 0, EBlocks::None, Exact},
    {"gen-b5g5r5a1.dds", "imagemagick", 1, EBlocks::None, "widens 5 bits by truncating v * 255 / 31"},
    {"gen-b4g4r4a4.dds", "oiio", 0, EBlocks::None, Exact},
    {"gen-b4g4r4a4.dds", "nvdecompress", 0, EBlocks::None, Exact},
    {"gen-b4g4r4a4.dds", "imagemagick", 0, EBlocks::None, Exact},
};

// Our mip 0 as the peers' files hold it: RGBA bytes (grey repeated, BC5 as red, green, 0, 255), or the
// half bits of red, green and blue.
std::vector<uint8_t> DecodeAsPeersStore(const std::vector<uint8_t>& File, bool& bOutHalves, int& OutWidth)
{
    std::unique_ptr<Orv::DDS::FDDSFile> Parsed(
        Orv::DDS::FDDSFile::CreateFromDDSInMemory(File.data(), static_cast<int64>(File.size()), nullptr));
    EXPECT_NE(Parsed, nullptr);
    if (!Parsed)
    {
        return {};
    }
    FImage Image;
    std::string Reason;
    EXPECT_TRUE(DecodeDDSMip(*Parsed, 0, Image, &Reason)) << Reason;
    OutWidth = Image.SizeX;
    const int64 NumPixels = Image.GetNumPixels();
    const uint8* Bytes = Image.RawData.GetData();
    std::vector<uint8_t> Out;
    bOutHalves = Image.Format == ERawImageFormat::RGBA16F;
    for (int64 Pixel = 0; Pixel < NumPixels; ++Pixel)
    {
        if (Image.Format == ERawImageFormat::BGRA8)
        {
            const uint8* P = Bytes + 4 * Pixel;
            Out.insert(Out.end(), {P[2], P[1], P[0], P[3]});
        }
        else if (Image.Format == ERawImageFormat::G8)
        {
            Out.insert(Out.end(), {Bytes[Pixel], Bytes[Pixel], Bytes[Pixel], 255});
        }
        else if (bOutHalves)
        {
            Out.insert(Out.end(), Bytes + 8 * Pixel, Bytes + 8 * Pixel + 6);
        }
    }
    return Out;
}

bool WidensDifferently(uint32_t Code, uint32_t Bits)
{
    const uint32_t Max = (1u << Bits) - 1;
    const uint32_t Replicated = (Code << (8 - Bits)) | (Code >> (2 * Bits - 8));
    return Replicated != (2 * 255 * Code + Max) / (2 * Max);
}

// Whether the definitions may part at channel Channel (R, G, B, A) of texel (X, Y) of mip 0.
bool MayDiffer(const std::vector<uint8_t>& File, EBlocks Blocks, int Width, int X, int Y, int Channel)
{
    const uint8_t* Data = File.data() + 128;
    const int BlocksX = (Width + 3) / 4;
    const int Texel = (Y % 4) * 4 + X % 4;
    const int Block = (Y / 4) * BlocksX + X / 4;
    if (Blocks == EBlocks::Color)
    {
        const bool bWide = File[84] == 'D' && File[87] != '1'; // DXT2 to DXT5: colour after 8 alpha bytes
        const uint8_t* Color = Data + Block * (bWide ? 16 : 8) + (bWide ? 8 : 0);
        const int Index = (Color[4 + Texel / 4] >> (2 * (Texel % 4))) & 3;
        if (Index >= 2 || Channel == 3)
        {
            return Index >= 2 && Channel != 3;
        }
        const uint32_t Endpoint = Color[2 * Index] | Color[2 * Index + 1] << 8;
        const uint32_t Codes[3] = {Endpoint >> 11, (Endpoint >> 5) & 63, Endpoint & 31};
        return WidensDifferently(Codes[Channel], Channel == 1 ? 6 : 5);
    }
    // BC4 (grey, all channels) or BC5 (red then green, 16 bytes a block): 8-bit endpoints are exact.
    const bool bTwo = File[84] == 'A' && File[87] == '2';
    const uint8_t* Channels = Data + Block * (bTwo ? 16 : 8) + (bTwo && Channel == 1 ? 8 : 0);
    uint64_t Indices = 0;
    std::memcpy(&Indices, Channels + 2, 6);
    return ((Indices >> (3 * Texel)) & 7) >= 2;
}

class PeerFixtureTest : public testing::TestWithParam<FPeerRow>
{
};

TEST_P(PeerFixtureTest, DiffersOnlyAsExplained)
{
    const FPeerRow& Row = GetParam();
    const std::vector<uint8_t> File = ReadBytes(GDir + Row.File);
    const std::vector<uint8_t> Peer = ReadBytes(GDir + Row.File + "." + Row.Peer + ".bin");
    ASSERT_FALSE(File.empty());
    ASSERT_FALSE(Peer.empty());
    bool bHalves = false;
    int Width = 0;
    const std::vector<uint8_t> Ours = DecodeAsPeersStore(File, bHalves, Width);
    ASSERT_EQ(Ours.size(), Peer.size());
    int Largest = 0;
    const int NumChannels = bHalves ? 6 : 4;
    for (size_t Index = 0; Index < Ours.size(); ++Index)
    {
        const int Difference = std::abs(int(Ours[Index]) - int(Peer[Index]));
        Largest = std::max(Largest, Difference);
        const int Pixel = static_cast<int>(Index) / NumChannels;
        if (Difference != 0 && Row.Blocks != EBlocks::None)
        {
            EXPECT_TRUE(
                MayDiffer(File, Row.Blocks, Width, Pixel % Width, Pixel / Width, static_cast<int>(Index) % NumChannels))
                << "pixel " << Pixel << " channel " << Index % NumChannels << " differs where the definitions agree";
        }
    }
    EXPECT_LE(Largest, Row.MaxDifference) << Row.Why;
    std::printf("%-18s %-13s largest difference %d (%s)\n", Row.File, Row.Peer, Largest, Row.Why);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerFixtureTest, testing::ValuesIn(GRows), [](const auto& Info) {
    std::string Name = std::string(Info.param.File) + "_" + Info.param.Peer;
    for (char& C : Name)
    {
        C = std::isalnum(static_cast<unsigned char>(C)) ? C : '_';
    }
    return Name;
});
} // namespace
