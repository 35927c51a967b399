// The DDS file model: validation in its order with every message, creation of empty files and
// their mip layout, and the shape queries.
#include "DDSTestSupport.h"

namespace
{
using namespace Orv::DDS;
using namespace PixmillDDSTest;

// Creates DDS files in memory and checks what CreateEmpty accepts, how it lays out the mips and
// what the shape queries answer. Validation runs as a table: each row passes through CreateEmpty
// without pixel storage, and an accepted row is validated once more on the finished object. The
// layout tests then walk the Mips array and compare sizes, strides and data pointers with offsets
// into the single AllMipsData buffer. As before, the recorded log lines are compared as a whole
// list, so they are reset wherever a later step expects its own.
class DDSFileTest : public PixmillTest::FHostTest
{
};

struct FShapeCase
{
    const char* Name;
    int32 Dimension;
    // Passed to CreateEmpty unchanged. ArraySize counts faces here, so a cube map needs 6 and
    // five, seven or eight faces are errors; nothing multiplies it by six as the reader does for
    // the extension header.
    uint32 Width, Height, Depth, MipCount, ArraySize;
    uint32 Format;
    uint32 Flags;
    EDDSError Expected;
    // Several rows break more than one rule, and the message shows which check comes first: format
    // 0 with dimension 4 reports the format, and depth 0 in a 2D texture reports the 2D rule, not
    // the zero dimension. Reordering the checks changes these results.
    const char* Message; // nullptr: nothing logged
};

constexpr uint32 Cube = DDSFlagCubemap;
constexpr uint32 BGRA = 87;
// Equals 2^20 - 1, so the longest possible chain has 20 levels. A side of 2^19 halves down to 1 in
// exactly 20 levels, while 2^19 - 1 = 524287 gives 19, which is why 20 mips pass for the first and
// fail for the second.
constexpr uint32 Max = 1048575;

// name, dimension, width, height, depth, mips, array, format, flags, code, message
const FShapeCase ShapeCases[] = {
    {"Valid2D", 2, 256, 4, 1, 9, 1, BGRA, 0, EDDSError::Ok, nullptr},
    {"Valid1D", 1, 16, 1, 1, 5, 3, 41, 0, EDDSError::Ok, nullptr},
    {"Valid3D", 3, 4, 8, 16, 5, 1, 61, 0, EDDSError::Ok, nullptr},
    {"ValidCube", 2, 8, 8, 1, 4, 6, BGRA, Cube, EDDSError::Ok, nullptr},
    {"ValidCubeArray", 2, 8, 8, 1, 1, 12, 71, Cube, EDDSError::Ok, nullptr},
    {"TwentyMips", 2, 1u << 19, 1, 1, 20, 1, 61, 0, EDDSError::Ok, nullptr},
    {"MaximalSquare", 2, Max, Max, 1, 1, 1, 2, 0, EDDSError::Ok, nullptr},
    {"MaximalArray", 2, 1, 1, 1, 1, Max, 61, 0, EDDSError::Ok, nullptr},
    {"UnknownFormat", 2, 4, 4, 1, 1, 1, 0, 0, EDDSError::UnsupportedFormat, "Unsupported format 0 (UNKNOWN)"},
    {"NamedButUnsupported", 2, 4, 4, 1, 1, 1, 66, 0, EDDSError::UnsupportedFormat, "Unsupported format 66 (R1_UNORM)"},
    {"UnnamedCode", 2, 4, 4, 1, 1, 1, 120, 0, EDDSError::UnsupportedFormat, "Unsupported format 120 (UNKNOWN)"},
    {"FormatBeforeDimension", 4, 4, 4, 1, 1, 1, 0, 0, EDDSError::UnsupportedFormat, "Unsupported format 0 (UNKNOWN)"},
    {"VolumeArray", 3, 4, 4, 4, 1, 2, BGRA, 0, EDDSError::InvalidSize, "3D textures must have array size of 1."},
    {"DeepTexture2D", 2, 4, 4, 2, 1, 1, BGRA, 0, EDDSError::InvalidSize, "2D textures must have depth of 1."},
    {"ZeroDepth2D", 2, 4, 4, 0, 1, 1, BGRA, 0, EDDSError::InvalidSize, "2D textures must have depth of 1."},
    {"TallTexture1D", 1, 4, 2, 1, 1, 1, BGRA, 0, EDDSError::InvalidSize,
     "1D textures must have height and depth of 1."},
    {"Dimension0", 0, 4, 4, 1, 1, 1, BGRA, 0, EDDSError::InvalidDimension, "DDS textures must be 1D, 2D or 3D."},
    {"Dimension4", 4, 4, 4, 1, 1, 1, BGRA, 0, EDDSError::InvalidDimension, "DDS textures must be 1D, 2D or 3D."},
    {"DimensionNegative", -1, 4, 4, 1, 1, 1, BGRA, 0, EDDSError::InvalidDimension,
     "DDS textures must be 1D, 2D or 3D."},
    {"ZeroWidth", 2, 0, 4, 1, 1, 1, BGRA, 0, EDDSError::InvalidSize, "One or more image dimensions are zero."},
    {"ZeroHeight", 2, 4, 0, 1, 1, 1, BGRA, 0, EDDSError::InvalidSize, "One or more image dimensions are zero."},
    {"ZeroDepth3D", 3, 4, 4, 0, 1, 1, BGRA, 0, EDDSError::InvalidSize, "One or more image dimensions are zero."},
    {"ZeroMips", 2, 4, 4, 1, 0, 1, BGRA, 0, EDDSError::InvalidSize, "One or more image dimensions are zero."},
    {"ZeroArray", 2, 4, 4, 1, 1, 0, BGRA, 0, EDDSError::InvalidSize, "One or more image dimensions are zero."},
    {"WidthPastMaximum", 2, Max + 1, 1, 1, 1, 1, BGRA, 0, EDDSError::InvalidSize,
     "Image dimensions 1048576x1x1 of DDS exceed maximum of 1048575."},
    {"DepthPastMaximum", 3, 1, 1, 0xFFFFFFFF, 1, 1, BGRA, 0, EDDSError::InvalidSize,
     "Image dimensions 1x1x4294967295 of DDS exceed maximum of 1048575."},
    {"TwentyOneMips", 2, Max, Max, 1, 21, 1, BGRA, 0, EDDSError::InvalidMipCount, "Invalid mipmap count of 21."},
    {"ArrayPastMaximum", 2, 1, 1, 1, 1, Max + 1, BGRA, 0, EDDSError::InvalidSize,
     "ArraySize 1048576x of DDS exceed maximum of 1048575."},
    {"ArrayOfAllOnes", 2, 1, 1, 1, 1, 0xFFFFFFFF, BGRA, 0, EDDSError::InvalidSize,
     "ArraySize 4294967295x of DDS exceed maximum of 1048575."},
    {"PixelCountPastMaximum", 2, Max, Max, 1, 1, 2, BGRA, 0, EDDSError::InvalidSize,
     "Image dimensions 1048575x1048575x1x2 of DDS exceed maximum pixel count."},
    {"VolumePixelCountPastMaximum", 3, Max, Max, 2, 1, 1, BGRA, 0, EDDSError::InvalidSize,
     "Image dimensions 1048575x1048575x2x1 of DDS exceed maximum pixel count."},
    {"MipsPastTheChain", 2, 256, 256, 1, 10, 1, BGRA, 0, EDDSError::InvalidMipCount,
     "Invalid mipmap count of 10 for 256x256x1 image."},
    {"TwentyMipsTooFew", 2, (1u << 19) - 1, 1, 1, 20, 1, 61, 0, EDDSError::InvalidMipCount,
     "Invalid mipmap count of 20 for 524287x1x1 image."},
    {"CubeVolume", 3, 8, 8, 1, 1, 1, BGRA, Cube, EDDSError::InvalidCubemap, "Cubemap must be dimension 2!"},
    {"CubeVolumeOfSixFaces", 3, 8, 8, 1, 1, 6, BGRA, Cube, EDDSError::InvalidSize,
     "3D textures must have array size of 1."},
    {"Cube1D", 1, 8, 1, 1, 1, 6, BGRA, Cube, EDDSError::InvalidCubemap, "Cubemap must be dimension 2!"},
    {"CubeNotSquare", 2, 8, 4, 1, 1, 6, BGRA, Cube, EDDSError::InvalidCubemap,
     "Cubemap has non-square faces or non-1 depth!"},
    {"CubeOfFiveFaces", 2, 8, 8, 1, 1, 5, BGRA, Cube, EDDSError::InvalidCubemap,
     "Cubemap or cubemap array doesn't have a multiple of 6 faces."},
    {"CubeOfSevenFaces", 2, 8, 8, 1, 1, 7, BGRA, Cube, EDDSError::InvalidCubemap,
     "Cubemap or cubemap array doesn't have a multiple of 6 faces."},
    {"CubeOfEightFaces", 2, 8, 8, 1, 1, 8, BGRA, Cube, EDDSError::InvalidCubemap,
     "Cubemap or cubemap array doesn't have a multiple of 6 faces."},
};

class DDSValidationTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FShapeCase>
{
};

// Each row through CreateEmpty without storage (so that huge valid shapes allocate nothing).
TEST_P(DDSValidationTest, CodeAndMessage)
{
    const FShapeCase& Case = GetParam();
    EDDSError Error = static_cast<EDDSError>(0xBAD);
    // The no-storage flag is added for each row. Without it the largest valid square, 1048575 x
    // 1048575 at 16 bytes per pixel, would ask for more than 17 terabytes.
    FFilePtr File(FDDSFile::CreateEmpty(Case.Dimension, Case.Width, Case.Height, Case.Depth, Case.MipCount,
                                        Case.ArraySize, static_cast<EDXGIFormat>(Case.Format),
                                        Case.Flags | DDSFlagNoStorage, &Error));
    EXPECT_EQ(Case.Expected, Error);
    EXPECT_EQ(Case.Expected == EDDSError::Ok, File != nullptr);
    if (Case.Message != nullptr)
    {
        ExpectLogs({Warning(Case.Message)});
    }
    else
    {
        ExpectLogs({});
    }
    if (File != nullptr)
    {
        // Creation has already logged what it had to; the second validation of the same shape must
        // agree and add nothing.
        ResetRecords();
        EXPECT_EQ(EDDSError::Ok, File->Validate());
        // Compared with the row's own flags: the no-storage bit is a request to CreateEmpty and
        // must not remain in the file.
        EXPECT_EQ(Case.Flags, File->Flags);
        // The mip table gets an entry for each level of each element even without storage; it is
        // the pixel buffer that stays empty.
        EXPECT_EQ(static_cast<int32>(Case.MipCount * Case.ArraySize), File->Mips.Num());
        EXPECT_EQ(0, File->AllMipsData.Num());
        ExpectLogs({});
    }
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Shapes, DDSValidationTest, ::testing::ValuesIn(ShapeCases),
                         [](const ::testing::TestParamInfo<FShapeCase>& Info) { return std::string(Info.param.Name); });

TEST_F(DDSFileTest, FullChainOfB8G8R8A8)
{
    EDDSError Error = static_cast<EDDSError>(0xBAD);
    FFilePtr File(FDDSFile::CreateEmpty2D(256, 256, 9, EDXGIFormat::B8G8R8A8_UNORM, 0, &Error));
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(2, File->Dimension);
    EXPECT_EQ(1u, File->Depth);
    EXPECT_EQ(1u, File->ArraySize);
    EXPECT_EQ(0u, File->Flags);
    ASSERT_EQ(9, File->Mips.Num());
    // The sum over nine levels: 4 * (256² + 128² + ... + 1²) = 4 * 87381 = 349524 bytes.
    EXPECT_EQ(349524, File->AllMipsData.Num());
    // Adds up the sizes of the levels passed so far. Each data pointer must equal the buffer start
    // plus this sum, which proves that the levels follow each other without gaps.
    int64 Offset = 0;
    for (uint32 Level = 0; Level < 9; ++Level)
    {
        const FDDSMip& Mip = File->Mips[static_cast<int32>(Level)];
        EXPECT_EQ(256u >> Level, Mip.Width);
        EXPECT_EQ(256u >> Level, Mip.Height);
        EXPECT_EQ(1u, Mip.Depth);
        EXPECT_EQ(4 * int64(256 >> Level), Mip.RowStride);
        EXPECT_EQ(Mip.RowStride * Mip.Height, Mip.SliceStride);
        EXPECT_EQ(Mip.SliceStride, Mip.DataSize);
        EXPECT_EQ(File->AllMipsData.GetData() + Offset, Mip.Data);
        Offset += Mip.DataSize;
    }
    EXPECT_EQ(1024, File->Mips[0].RowStride);
    ExpectNoChecks();
    ExpectLogs({});
}

TEST_F(DDSFileTest, PixelStorageIsOneAllocation)
{
    ResetRecords();
    FFilePtr File(FDDSFile::CreateEmpty2D(256, 256, 9, EDXGIFormat::B8G8R8A8_UNORM, 0, nullptr));
    ASSERT_NE(nullptr, File);
    // One block of the full 349524 bytes must appear and none may be larger. Separate blocks per
    // level would leave the count at 0, and a temporary second buffer of the same size would raise
    // it to 2.
    int32 NumPixelBlocks = 0;
    for (const Orv::Testing::FMallocRecord& Malloc : Recorder().GetMallocs())
    {
        EXPECT_LE(Malloc.Size, 349524u);
        NumPixelBlocks += Malloc.Size == 349524u ? 1 : 0;
    }
    EXPECT_EQ(1, NumPixelBlocks);
}

TEST_F(DDSFileTest, BlockCompressedLevelsRoundUpToWholeBlocks)
{
    FFilePtr File(FDDSFile::CreateEmpty2D(64, 64, 7, EDXGIFormat::BC1_UNORM, 0, nullptr));
    ASSERT_NE(nullptr, File);
    // BC1 stores 8 bytes per block of 4x4 pixels: 64x64 is 16 x 16 blocks, or 2048 bytes. From 4x4
    // downwards a level still takes one whole block, so the last three are 8 bytes each and the
    // total is 2744.
    const int64 Expected[] = {2048, 512, 128, 32, 8, 8, 8};
    ASSERT_EQ(7, File->Mips.Num());
    for (int32 Level = 0; Level < 7; ++Level)
    {
        EXPECT_EQ(Expected[Level], File->Mips[Level].DataSize) << Level;
    }
    EXPECT_EQ(2, File->Mips[5].Width);
    // The width stays at the real 2 pixels while the stride covers one full block.
    EXPECT_EQ(8, File->Mips[5].RowStride);
    EXPECT_EQ(2744, File->AllMipsData.Num());
}

TEST_F(DDSFileTest, NonSquareChainKeepsHalvingTheLargerSide)
{
    FFilePtr File(FDDSFile::CreateEmpty2D(256, 4, 9, EDXGIFormat::R8_UNORM, 0, nullptr));
    ASSERT_NE(nullptr, File);
    // The levels run 256x4, 128x2, 64x1 and then 32x1 down to 1x1. The chain length follows the
    // larger side, so the height has to stop at 1 instead of reaching 0.
    for (int32 Level = 2; Level < 9; ++Level)
    {
        EXPECT_EQ(1u, File->Mips[Level].Height) << Level;
    }
    EXPECT_EQ(1u, File->Mips[8].Width);
}

TEST_F(DDSFileTest, ArrayElementsHoldTheirLevelsInTurn)
{
    FFilePtr File(FDDSFile::CreateEmpty(3, 8, 4, 2, 3, 1, EDXGIFormat::R16_UNORM, 0, nullptr));
    ASSERT_NE(nullptr, File);
    // 8x4x2, 4x2x1, 2x1x1 of 2 bytes
    EXPECT_EQ(16, File->Mips[0].RowStride);
    EXPECT_EQ(64, File->Mips[0].SliceStride);
    EXPECT_EQ(128, File->Mips[0].DataSize);
    EXPECT_EQ(1u, File->Mips[1].Depth);
    EXPECT_EQ(16, File->Mips[1].DataSize);
    EXPECT_EQ(4, File->Mips[2].DataSize);

    FFilePtr Array(FDDSFile::CreateEmpty(1, 8, 1, 1, 2, 3, EDXGIFormat::R32_FLOAT, 0, nullptr));
    ASSERT_NE(nullptr, Array);
    ASSERT_EQ(6, Array->Mips.Num());
    // The order is element first, then level: both levels of element 0 (8 and 4 pixels of 4 bytes,
    // so 32 and 16 bytes), then those of elements 1 and 2. Entry 3 is therefore level 1 of element
    // 1 and starts at 32 + 16 + 32 = 80.
    const int64 Sizes[] = {32, 16, 32, 16, 32, 16};
    int64 Offset = 0;
    for (int32 Index = 0; Index < 6; ++Index)
    {
        EXPECT_EQ(Sizes[Index], Array->Mips[Index].DataSize) << Index;
        EXPECT_EQ(Array->AllMipsData.GetData() + Offset, Array->Mips[Index].Data) << Index;
        Offset += Sizes[Index];
    }
    EXPECT_EQ(Offset, Array->AllMipsData.Num());
}

TEST_F(DDSFileTest, NoStorageAndOtherFlags)
{
    FFilePtr File(
        FDDSFile::CreateEmpty2D(16, 16, 5, EDXGIFormat::R8_UNORM, DDSFlagNoStorage | DDSFlagLegacyHeader, nullptr));
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(DDSFlagLegacyHeader, File->Flags);
    ASSERT_EQ(5, File->Mips.Num());
    // Without storage the entries exist but are not filled in: even the widths and sizes are 0.
    // Code that needs the layout cannot take it from such a file.
    for (const FDDSMip& Mip : File->Mips)
    {
        EXPECT_EQ(0u, Mip.Width);
        EXPECT_EQ(0, Mip.DataSize);
        EXPECT_EQ(nullptr, Mip.Data);
    }
    EXPECT_EQ(0, File->AllMipsData.Num());

    ResetRecords();
    // A missing error pointer does not silence the failure: the result is null and the warning is
    // still logged.
    EXPECT_EQ(nullptr, FDDSFile::CreateEmpty2D(0, 16, 1, EDXGIFormat::R8_UNORM, 0, nullptr));
    ExpectLogs({Warning("One or more image dimensions are zero.")});
}

TEST_F(DDSFileTest, ShapeQueries)
{
    // Exactly one query answers true in each row. A single 1D texture counts as 2D, and a cube
    // array counts as a cube but not as an array.
    const struct
    {
        int32 Dimension;
        uint32 Size, Depth, ArraySize, Flags;
        bool b2D, bCube, bArray, bVolume;
    } Rows[] = {
        // dimension, width = height, depth, array, flags, 2D, cube, array, volume
        {1, 8, 1, 1, 0, true, false, false, false},    {2, 8, 1, 1, 0, true, false, false, false},
        {1, 8, 1, 2, 0, false, false, true, false},    {2, 8, 1, 2, 0, false, false, true, false},
        {2, 8, 1, 6, Cube, false, true, false, false}, {2, 8, 1, 12, Cube, false, true, false, false},
        {3, 8, 4, 1, 0, false, false, false, true},
    };
    for (const auto& Row : Rows)
    {
        // The height is forced to 1 for 1D rows, as validation would otherwise reject them and no
        // file would come back.
        FFilePtr File(FDDSFile::CreateEmpty(Row.Dimension, Row.Size, Row.Dimension == 1 ? 1 : Row.Size, Row.Depth, 1,
                                            Row.ArraySize, EDXGIFormat::R8_UNORM, Row.Flags, nullptr));
        ASSERT_NE(nullptr, File);
        EXPECT_EQ(Row.b2D, File->IsValidTexture2D());
        EXPECT_EQ(Row.bCube, File->IsValidTextureCube());
        EXPECT_EQ(Row.bArray, File->IsValidTextureArray());
        EXPECT_EQ(Row.bVolume, File->IsValidTextureVolume());
    }
    ExpectNoChecks();
    ExpectLogs({});

    // Each query validates in full, with its message; the fields are public and may be broken.
    FFilePtr File(FDDSFile::CreateEmpty2D(8, 8, 1, EDXGIFormat::R8_UNORM, 0, nullptr));
    // The shape was a valid 2D texture until this line, so the false answers below come from
    // validation alone.
    File->Width = 0;
    EXPECT_FALSE(File->IsValidTexture2D());
    EXPECT_FALSE(File->IsValidTextureCube());
    EXPECT_FALSE(File->IsValidTextureArray());
    EXPECT_FALSE(File->IsValidTextureVolume());
    const std::string Zero = Warning("One or more image dimensions are zero.");
    // Four warnings for four calls: a query validates first, even where the shape could already
    // rule it out, as with the cube query on a file without the cube flag. Nothing is remembered
    // from one call to the next.
    ExpectLogs({Zero, Zero, Zero, Zero});
}
} // namespace
