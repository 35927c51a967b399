// The companion's DDS layout: block layouts as the DXGI documentation publishes them, mip records
// exactly as libPixmill lays out the files it creates, and the header size a file announces.
#include "DDSLayout.h"
#include "HostFixture.h"

#include <cstring>
#include <memory>

namespace
{
using namespace Orv::DDS;
using Pixmill::Companion::FDXGIBlockLayout;

class DDSLayoutTest : public PixmillTest::FHostTest
{
};

TEST_F(DDSLayoutTest, BlockLayouts)
{
    const struct
    {
        uint32 Code;
        bool bLaidOut;
        uint32 Width;
        uint32 Height;
        uint32 Bytes;
    } Rows[] = {
        // code, has a layout, block width, height, bytes
        {0, false, 0, 0, 0},    // UNKNOWN
        {1, true, 1, 1, 16},    // R32G32B32A32_TYPELESS
        {6, true, 1, 1, 12},    // R32G32B32_FLOAT
        {20, true, 1, 1, 8},    // D32_FLOAT_S8X24_UINT
        {26, true, 1, 1, 4},    // R11G11B10_FLOAT
        {55, true, 1, 1, 2},    // D16_UNORM
        {65, true, 1, 1, 1},    // A8_UNORM
        {66, false, 0, 0, 0},   // R1_UNORM
        {67, true, 1, 1, 4},    // R9G9B9E5_SHAREDEXP
        {68, false, 0, 0, 0},   // R8G8_B8G8_UNORM
        {71, true, 4, 4, 8},    // BC1_UNORM
        {75, true, 4, 4, 16},   // BC2_UNORM_SRGB
        {77, true, 4, 4, 16},   // BC3_UNORM
        {81, true, 4, 4, 8},    // BC4_SNORM
        {83, true, 4, 4, 16},   // BC5_UNORM
        {85, true, 1, 1, 2},    // B5G6R5_UNORM
        {93, true, 1, 1, 4},    // B8G8R8X8_UNORM_SRGB
        {95, true, 4, 4, 16},   // BC6H_UF16
        {99, true, 4, 4, 16},   // BC7_UNORM_SRGB
        {103, false, 0, 0, 0},  // NV12
        {113, false, 0, 0, 0},  // P8
        {115, true, 1, 1, 2},   // B4G4R4A4_UNORM
        {116, false, 0, 0, 0},  // no code
        {130, false, 0, 0, 0},  // P208
        {1001, true, 1, 1, 3},  // B8G8R8
        {1002, true, 1, 1, 3},  // R8G8B8
        {1003, true, 1, 1, 4},  // R8G8B8X8
        {1004, false, 0, 0, 0}, // no code
        {0xFFFFFFFF, false, 0, 0, 0},
    };
    for (const auto& Row : Rows)
    {
        FDXGIBlockLayout Layout;
        ASSERT_EQ(Row.bLaidOut, Pixmill::Companion::GetDXGIBlockLayout(static_cast<EDXGIFormat>(Row.Code), Layout))
            << Row.Code;
        if (Row.bLaidOut)
        {
            EXPECT_EQ(Row.Width, Layout.BlockWidth) << Row.Code;
            EXPECT_EQ(Row.Height, Layout.BlockHeight) << Row.Code;
            EXPECT_EQ(Row.Bytes, Layout.BytesPerBlock) << Row.Code;
        }
    }
}

// For every code: the companion lays out exactly the formats libPixmill creates files of, and each
// mip record (sizes and strides) is the library's, for shapes with odd sizes, several levels,
// array elements and volumes.
TEST_F(DDSLayoutTest, MipRecordsAreTheLibrarys)
{
    const struct
    {
        int32 Dimension;
        uint32 Width;
        uint32 Height;
        uint32 Depth;
        uint32 MipCount;
        uint32 ArraySize;
    } Shapes[] = {
        // dimension, width, height, depth, mips, array size
        {2, 1, 1, 1, 1, 1}, {2, 13, 6, 1, 4, 1}, {2, 5, 9, 1, 2, 3}, {1, 17, 1, 1, 5, 1}, {3, 6, 5, 7, 3, 1},
    };
    int32 NumLaidOut = 0;
    for (uint32 Code = 0; Code < 1100; ++Code)
    {
        const EDXGIFormat Format = static_cast<EDXGIFormat>(Code);
        for (const auto& Shape : Shapes)
        {
            std::unique_ptr<FDDSFile> File(FDDSFile::CreateEmpty(
                Shape.Dimension, Shape.Width, Shape.Height, Shape.Depth, Shape.MipCount, Shape.ArraySize, Format, 0));
            std::unique_ptr<FDDSFile> Header(FDDSFile::CreateEmpty(Shape.Dimension, Shape.Width, Shape.Height,
                                                                   Shape.Depth, Shape.MipCount, Shape.ArraySize, Format,
                                                                   DDSFlagNoStorage));
            FDXGIBlockLayout Layout;
            ASSERT_EQ(File != nullptr, Pixmill::Companion::GetDXGIBlockLayout(Format, Layout)) << Code;
            if (File == nullptr)
            {
                continue;
            }
            ASSERT_TRUE(Header);
            std::vector<FDDSMip> Mips;
            uint64_t TotalBytes = 0;
            ASSERT_TRUE(Pixmill::Companion::ComputeDDSMipLayout(*Header, Mips, TotalBytes)) << Code;
            ASSERT_EQ(static_cast<size_t>(File->Mips.Num()), Mips.size()) << Code;
            EXPECT_EQ(static_cast<uint64_t>(File->AllMipsData.Num()), TotalBytes) << Code;
            for (size_t Index = 0; Index < Mips.size(); ++Index)
            {
                const FDDSMip& Expected = File->Mips[static_cast<int32>(Index)];
                EXPECT_EQ(Expected.Width, Mips[Index].Width) << Code << " mip " << Index;
                EXPECT_EQ(Expected.Height, Mips[Index].Height) << Code << " mip " << Index;
                EXPECT_EQ(Expected.Depth, Mips[Index].Depth) << Code << " mip " << Index;
                EXPECT_EQ(Expected.RowStride, Mips[Index].RowStride) << Code << " mip " << Index;
                EXPECT_EQ(Expected.SliceStride, Mips[Index].SliceStride) << Code << " mip " << Index;
                EXPECT_EQ(Expected.DataSize, Mips[Index].DataSize) << Code << " mip " << Index;
                EXPECT_EQ(nullptr, Mips[Index].Data);
            }
            ++NumLaidOut;
        }
    }
    // 0 to 115, 130 to 132 and 1001 to 1003, less UNKNOWN, R1_UNORM, the two packed YUV codes, the
    // eleven video codes from 100, the four palette codes and the three planar ones from 130.
    EXPECT_EQ((122 - 1 - 1 - 2 - 11 - 4 - 3) * static_cast<int32>(std::size(Shapes)), NumLaidOut);
    ExpectNoChecks();
}

// A BC1 file's chain worked by hand: 4x4 blocks of 8 bytes, partial blocks rounded up.
TEST_F(DDSLayoutTest, BlockChainByHand)
{
    std::unique_ptr<FDDSFile> Header(FDDSFile::CreateEmpty2D(10, 5, 4, EDXGIFormat::BC1_UNORM, DDSFlagNoStorage));
    ASSERT_TRUE(Header);
    std::vector<FDDSMip> Mips;
    uint64_t TotalBytes = 0;
    ASSERT_TRUE(Pixmill::Companion::ComputeDDSMipLayout(*Header, Mips, TotalBytes));
    const int64 Expected[][4] = {
        // width, height, row stride, data size
        {10, 5, 3 * 8, 3 * 2 * 8},
        {5, 2, 2 * 8, 2 * 8},
        {2, 1, 8, 8},
        {1, 1, 8, 8},
    };
    ASSERT_EQ(std::size(Expected), Mips.size());
    for (size_t Level = 0; Level < Mips.size(); ++Level)
    {
        EXPECT_EQ(Expected[Level][0], Mips[Level].Width) << Level;
        EXPECT_EQ(Expected[Level][1], Mips[Level].Height) << Level;
        EXPECT_EQ(Expected[Level][2], Mips[Level].RowStride) << Level;
        EXPECT_EQ(Expected[Level][3], Mips[Level].DataSize) << Level;
    }
    EXPECT_EQ(uint64_t{48 + 16 + 8 + 8}, TotalBytes);
}

TEST_F(DDSLayoutTest, HeaderSize)
{
    constexpr uint32 FourCCFlag = 0x4;
    constexpr uint32 DX10 = 0x30315844;
    const struct
    {
        uint32 Flags;
        uint32 FourCC;
        uint64_t Size;
        uint32 Expected;
    } Rows[] = {
        // pixel-format flags, FourCC, bytes given, header bytes
        {FourCCFlag, DX10, 148, 148},
        {FourCCFlag, DX10, 128, 148},       // announced, whether or not the bytes are there
        {0, DX10, 148, 128},                // a FourCC without the flag is not read
        {FourCCFlag, 0x31545844, 148, 128}, // "DXT1"
        {FourCCFlag | 0x40, DX10, 148, 148},
        {FourCCFlag, DX10, 87, 128}, // too short to hold the FourCC
    };
    for (const auto& Row : Rows)
    {
        uint8_t Bytes[148] = {'D', 'D', 'S', ' '};
        std::memcpy(Bytes + 80, &Row.Flags, 4);
        std::memcpy(Bytes + 84, &Row.FourCC, 4);
        EXPECT_EQ(Row.Expected, Pixmill::Companion::DDSHeaderSize(Bytes, Row.Size)) << Row.Flags << " " << Row.Size;
    }
}
} // namespace
