// Files with the faults writers are known for, made byte by byte and named after what they imitate:
// the lenient reader repairs each, reports exactly its repairs and hints, and reads the pixels the
// file holds. Every file is also read from an exactly sized buffer at every length.
#include "LenientTestSupport.h"


namespace
{
using namespace PixmillDDSTest;
using Orv::DDS::DDSFlagCubemap;
using Orv::DDS::DDSFlagLegacyHeader;
using Pixmill::Companion::EDDSHint;
using Pixmill::Companion::EDDSRepair;
using Pixmill::Companion::FDDSLenientRead;

// A file and the records a reader must find in it: Records[i] are the bytes of mip record i.
struct FMadeFile
{
    FBytes Bytes;
    // The tests match this list index by index with the reader's Mips, so records stand in file
    // order: all levels of the first element or face, then those of the next.
    std::vector<FBytes> Records;
};

// Appends one record of Count pattern bytes to the file; bKept says whether it is expected back.
void AddRecord(FMadeFile& File, size_t Count, bool bKept = true)
{
    FBytes Record;
    AppendPattern(Record, Count, static_cast<uint32>(File.Bytes.size()));
    File.Bytes.insert(File.Bytes.end(), Record.begin(), Record.end());
    // A record that is not kept still lies in the file: it stands for the cut bytes the reader
    // must leave out of its result.
    if (bKept)
    {
        File.Records.push_back(Record);
    }
}

FMadeFile Legacy(uint32 Width, uint32 Height, uint32 Flags, uint32 Bits, uint32 Red, uint32 Alpha, size_t Count)
{
    FMadeFile File{LegacyHeader(Width, Height), {}};
    SetBitMasks(File.Bytes, Flags, Bits, Red, 0, 0, Alpha);
    AddRecord(File, Count);
    return File;
}

FMadeFile LegacyBGRA8(uint32 Width, uint32 Height)
{
    return FMadeFile{LegacyBGRA8Header(Width, Height), {}};
}

FMadeFile DX10(uint32 Width, uint32 Height, EDXGIFormat Format, uint32 Dimension, uint32 Misc, uint32 ArraySize)
{
    return FMadeFile{DX10Header(Width, Height, Format, Dimension, Misc, ArraySize), {}};
}

// Files as their writers made them.
FMadeFile OldToolL8()
{
    // 0x40 is the RGB flag, where a luminance file carries 0x20000. At 8 bits a pixel, 4 x 2
    // pixels take 8 bytes.
    return Legacy(4, 2, 0x40, 8, 0xFF, 0, 8);
}
FMadeFile OldToolL16()
{
    return Legacy(4, 2, 0x40, 16, 0xFFFF, 0, 16);
}
FMadeFile OldToolA8L8()
{
    return Legacy(4, 2, 0x41, 16, 0xFF, 0xFF00, 16);
}
FMadeFile OldToolA8L8With8Bits()
{
    // Two faults at once: the RGB flag, and a bit count of 8 although the alpha mask 0xFF00
    // reaches bit 15. The data follows the masks: 8 pixels at 2 bytes each, 16 in all.
    return Legacy(4, 2, 0x41, 8, 0xFF, 0xFF00, 16);
}
FMadeFile A8L8With8Bits()
{
    return Legacy(4, 2, 0x20001, 8, 0xFF, 0xFF00, 16);
}

FMadeFile PillowL8()
{
    FMadeFile File{LegacyHeader(8, 4), {}};
    // The masks and the 24 bits claim three bytes a pixel, 96 for 8 x 4, but the file holds 32,
    // one byte a pixel. The luminance flag 0x20000 is the part of the block that is right.
    SetBitMasks(File.Bytes, 0x20000, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    AddRecord(File, 32);
    return File;
}

FMadeFile PillowLA8()
{
    FMadeFile File{LegacyHeader(8, 4), {}};
    SetBitMasks(File.Bytes, 0x20001, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    AddRecord(File, 64);
    return File;
}

FMadeFile HeaderSizes(uint32 Value)
{
    FMadeFile File = LegacyBGRA8(2, 2);
    // A sound header has 124 and 32 in these two fields. Both get the same wrong value, so two
    // repairs are expected, the header size first.
    SetU32(File.Bytes, Offset::HeaderSize, Value);
    SetU32(File.Bytes, Offset::PixelFormatSize, Value);
    AddRecord(File, 16);
    return File;
}
FMadeFile HeaderSizesZero()
{
    return HeaderSizes(0);
}
FMadeFile HeaderSizes24()
{
    return HeaderSizes(24);
}

FMadeFile DX10ArraySizeZero()
{
    FMadeFile File = DX10(2, 2, EDXGIFormat::R8G8B8A8_UNORM, 3, 0, 0);
    AddRecord(File, 16);
    return File;
}

FMadeFile DX10DimensionZero(uint32 Width, uint32 Height, uint32 Depth, EDXGIFormat Format, size_t Count)
{
    // The dimension field is 0, so the reader has to infer it from the other sizes. The three
    // files below cover the outcomes: 4 x 2 with depth 0 reads as 2D, 4 x 1 with depth 0 as 1D,
    // and depth 3 as a volume.
    FMadeFile File = DX10(Width, Height, Format, 0, 0, 1);
    SetU32(File.Bytes, Offset::Depth, Depth);
    AddRecord(File, Count);
    return File;
}
FMadeFile DX10DimensionZero2D()
{
    return DX10DimensionZero(4, 2, 0, EDXGIFormat::R16_FLOAT, 16);
}
FMadeFile DX10DimensionZero1D()
{
    return DX10DimensionZero(4, 1, 0, EDXGIFormat::R16_FLOAT, 8);
}
FMadeFile DX10DimensionZeroVolume()
{
    return DX10DimensionZero(2, 2, 3, EDXGIFormat::R8_UNORM, 12);
}

FMadeFile DX10CubeCountedInFaces()
{
    // The extension header counts whole cubes, so 6 with the cube flag 4 would mean 36 faces, 144
    // bytes here. The file has 24 bytes, six faces of 4, which is one cube.
    FMadeFile File = DX10(2, 2, EDXGIFormat::R8_UNORM, 3, 4, 6);
    for (int32 Face = 0; Face < 6; ++Face)
    {
        AddRecord(File, 4);
    }
    return File;
}

FMadeFile MipCountZero()
{
    FMadeFile File = LegacyBGRA8(2, 2);
    SetMipChain(File.Bytes, 0);
    AddRecord(File, 16);
    return File;
}

FMadeFile MipCountBeyondChain()
{
    FMadeFile File = LegacyBGRA8(4, 2);
    // A 4 x 2 image has just three levels, 4 x 2, 2 x 1 and 1 x 1, of 32, 8 and 4 bytes. The
    // header claims 7, and the count read must come down to 3.
    SetMipChain(File.Bytes, 7);
    AddRecord(File, 32);
    AddRecord(File, 8);
    AddRecord(File, 4);
    return File;
}

FMadeFile ChainCutShort()
{
    FMadeFile File = LegacyBGRA8(4, 4);
    SetMipChain(File.Bytes, 3);
    AddRecord(File, 64);
    AddRecord(File, 16);
    // The 1 x 1 level needs 4 bytes and gets 3, so it is dropped and two of the three levels
    // remain.
    AddRecord(File, 3, false);
    return File;
}

FMadeFile Bc1ChainCutShort()
{
    FMadeFile File{LegacyFourCCHeader(8, 8, FourCC("DXT1")), {}};
    SetMipChain(File.Bytes, 4);
    AddRecord(File, 32);
    AddRecord(File, 8);
    // The 2 x 2 and 1 x 1 levels of BC1 still take a whole 8-byte block each. Seven bytes fall one
    // short, so only the 8 x 8 and 4 x 4 levels are kept.
    AddRecord(File, 7, false);
    return File;
}

FMadeFile DX10ArrayCutInsideSecondElement()
{
    FMadeFile File = DX10(2, 2, EDXGIFormat::R8_UNORM, 3, 0, 3);
    SetMipChain(File.Bytes, 2);
    AddRecord(File, 4);
    AddRecord(File, 1);
    // Each element takes 4 + 1 bytes, 15 for three, and the data ends after 9. Element 1 lacks its
    // last level and element 2 is absent, so the array shrinks to element 0, with both its levels.
    AddRecord(File, 4, false);
    return File;
}

FMadeFile DX10ArrayCutInsideLastElement()
{
    FMadeFile File = DX10(2, 2, EDXGIFormat::R8_UNORM, 3, 0, 2);
    // 9 of 10 bytes are there. Since only the last element is incomplete, the chain is shortened
    // rather than the array: both elements keep level 0, at offsets 0 and 5 after the headers.
    SetMipChain(File.Bytes, 2);
    AddRecord(File, 4);
    AddRecord(File, 1, false); // every element keeps one level, so level 1 of element 0 goes too
    AddRecord(File, 4);
    return File;
}

FMadeFile DX10CubeArrayCutInsideSecondCube()
{
    FMadeFile File = DX10(1, 1, EDXGIFormat::R8_UNORM, 3, 4, 2);
    // Two cubes need 12 faces and the file has 8. Faces 6 and 7 do not make a cube, so six
    // elements remain and the cubemap flag still holds.
    for (int32 Face = 0; Face < 8; ++Face)
    {
        AddRecord(File, 1, Face < 6);
    }
    return File;
}

FMadeFile LegacyCubeWithTwoFaces()
{
    FMadeFile File = LegacyBGRA8(2, 2);
    // 0x200 marks a cube, 0x400 is +X and 0x2000 is -Y. Two faces are no cube, so the expected
    // shape is an array of two elements without the cubemap flag.
    SetU32(File.Bytes, Offset::Caps2, 0x200 | 0x400 | 0x2000);
    AddRecord(File, 16);
    AddRecord(File, 16);
    return File;
}

// One face bit, but all six faces: the strict reader's six faces stand.
FMadeFile CubeWithOneFaceBitAndSixFaces()
{
    FMadeFile File = LegacyBGRA8(1, 1);
    SetU32(File.Bytes, Offset::Caps2, 0x200 | 0x400);
    for (int32 Face = 0; Face < 6; ++Face)
    {
        AddRecord(File, 4);
    }
    return File;
}

FMadeFile TextureToolSrgbFlag()
{
    FMadeFile File = LegacyBGRA8(2, 1);
    SetU32(File.Bytes, Offset::PixelFormatFlags, 0x40000041);
    AddRecord(File, 8);
    return File;
}

FMadeFile Dxt2Premultiplied()
{
    // DXT2 has the block layout of BC2 but premultiplied alpha, which the DXGI format cannot
    // express: the format reads as BC2_UNORM and the hint carries the rest.
    FMadeFile File{LegacyFourCCHeader(4, 4, FourCC("DXT2")), {}};
    AddRecord(File, 16);
    return File;
}

// The shape read: dimension, width, height, depth, mips, array size, format, flags.
struct FShape
{
    int32 Dimension;
    uint32 Width, Height, Depth, MipCount, ArraySize;
    EDXGIFormat Format;
    uint32 Flags;
};

struct FFaultyFile
{
    const char* Name; // what it imitates
    FMadeFile (*Make)();
    // Compared as a whole vector, like Hints, so the order and number of entries count, not just
    // which kinds occur.
    std::vector<EDDSRepair> Repairs;
    std::vector<EDDSHint> Hints;
    FShape Shape;
    bool bStrictReads; // the strict reader reads it too (the faults are in fields it ignores)
};

using R = EDDSRepair;
using H = EDDSHint;
using F = EDXGIFormat;
constexpr uint32 Legacy2D = DDSFlagLegacyHeader;

// clang-format off
// name, file, repairs, hints, shape read, strict reader reads it
const FFaultyFile FaultyFiles[] = {
    {"old-tool-l8-flagged-rgb", OldToolL8, {R::LuminanceFlaggedRGB}, {}, {2, 4, 2, 1, 1, 1, F::R8_UNORM, Legacy2D}, false},
    {"old-tool-l16-flagged-rgb", OldToolL16, {R::LuminanceFlaggedRGB}, {}, {2, 4, 2, 1, 1, 1, F::R16_UNORM, Legacy2D}, false},
    {"old-tool-a8l8-flagged-rgb", OldToolA8L8, {R::LuminanceFlaggedRGB}, {H::LuminanceAlpha}, {2, 4, 2, 1, 1, 1, F::R8G8_UNORM, Legacy2D}, false},
    {"old-tool-a8l8-flagged-rgb-8-bits", OldToolA8L8With8Bits, {R::LuminanceFlaggedRGB, R::LuminanceAlphaBitCount}, {H::LuminanceAlpha}, {2, 4, 2, 1, 1, 1, F::R8G8_UNORM, Legacy2D}, false},
    {"a8l8-8-bits", A8L8With8Bits, {R::LuminanceAlphaBitCount}, {H::LuminanceAlpha}, {2, 4, 2, 1, 1, 1, F::R8G8_UNORM, Legacy2D}, true},
    {"pil-l8-rgb-bit-count-and-masks", PillowL8, {R::LuminanceRGBLayout}, {}, {2, 8, 4, 1, 1, 1, F::R8_UNORM, Legacy2D}, false},
    {"pil-la8-rgba-bit-count-and-masks", PillowLA8, {R::LuminanceRGBLayout}, {H::LuminanceAlpha}, {2, 8, 4, 1, 1, 1, F::R8G8_UNORM, Legacy2D}, false},
    {"header-sizes-zero", HeaderSizesZero, {R::HeaderSize, R::PixelFormatSize}, {}, {2, 2, 2, 1, 1, 1, F::B8G8R8A8_UNORM, Legacy2D}, true},
    {"header-sizes-24", HeaderSizes24, {R::HeaderSize, R::PixelFormatSize}, {}, {2, 2, 2, 1, 1, 1, F::B8G8R8A8_UNORM, Legacy2D}, true},
    {"dx10-array-size-zero", DX10ArraySizeZero, {R::ArraySizeZero}, {}, {2, 2, 2, 1, 1, 1, F::R8G8B8A8_UNORM, 0}, false},
    {"dx10-dimension-zero-2d", DX10DimensionZero2D, {R::ResourceDimensionZero}, {}, {2, 4, 2, 1, 1, 1, F::R16_FLOAT, 0}, false},
    {"dx10-dimension-zero-1d", DX10DimensionZero1D, {R::ResourceDimensionZero}, {}, {1, 4, 1, 1, 1, 1, F::R16_FLOAT, 0}, false},
    {"dx10-dimension-zero-volume", DX10DimensionZeroVolume, {R::ResourceDimensionZero}, {}, {3, 2, 2, 3, 1, 1, F::R8_UNORM, 0}, false},
    {"dx10-cube-counted-in-faces", DX10CubeCountedInFaces, {R::CubeCountInFaces}, {}, {2, 2, 2, 1, 1, 6, F::R8_UNORM, DDSFlagCubemap}, false},
    {"mip-count-zero-with-mipmap-caps", MipCountZero, {R::MipCountZero}, {}, {2, 2, 2, 1, 1, 1, F::B8G8R8A8_UNORM, Legacy2D}, false},
    {"mip-count-beyond-chain", MipCountBeyondChain, {R::MipCountBeyondChain}, {}, {2, 4, 2, 1, 3, 1, F::B8G8R8A8_UNORM, Legacy2D}, false},
    {"chain-cut-short", ChainCutShort, {R::MipChainCut}, {}, {2, 4, 4, 1, 2, 1, F::B8G8R8A8_UNORM, Legacy2D}, false},
    {"bc1-chain-cut-short", Bc1ChainCutShort, {R::MipChainCut}, {}, {2, 8, 8, 1, 2, 1, F::BC1_UNORM, Legacy2D}, false},
    {"dx10-array-cut-inside-second-element", DX10ArrayCutInsideSecondElement, {R::ArrayCut}, {}, {2, 2, 2, 1, 2, 1, F::R8_UNORM, 0}, false},
    {"dx10-array-cut-inside-last-element", DX10ArrayCutInsideLastElement, {R::MipChainCut}, {}, {2, 2, 2, 1, 1, 2, F::R8_UNORM, 0}, false},
    {"dx10-cube-array-cut-inside-second-cube", DX10CubeArrayCutInsideSecondCube, {R::ArrayCut}, {}, {2, 1, 1, 1, 1, 6, F::R8_UNORM, DDSFlagCubemap}, false},
    {"legacy-cube-with-two-faces", LegacyCubeWithTwoFaces, {R::PartialCube}, {}, {2, 2, 2, 1, 1, 2, F::B8G8R8A8_UNORM, Legacy2D}, false},
    {"cube-with-one-face-bit-and-six-faces", CubeWithOneFaceBitAndSixFaces, {}, {}, {2, 1, 1, 1, 1, 6, F::B8G8R8A8_UNORM, Legacy2D | DDSFlagCubemap}, true},
    {"texture-tool-srgb-flag", TextureToolSrgbFlag, {}, {H::SRGBFlag}, {2, 2, 1, 1, 1, 1, F::B8G8R8A8_UNORM, Legacy2D}, true},
    {"dxt2-premultiplied", Dxt2Premultiplied, {}, {H::PremultipliedAlpha}, {2, 4, 4, 1, 1, 1, F::BC2_UNORM, Legacy2D}, true},
};
// clang-format on

class FaultyFileTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FFaultyFile>
{
};

TEST_P(FaultyFileTest, RepairsReportsAndReadsThePixels)
{
    const FFaultyFile& Row = GetParam();
    const FMadeFile Made = Row.Make();
    const FDDSLenientRead Read = PixmillLenientTest::ReadLeniently(Made.Bytes);
    ASSERT_NE(nullptr, Read.File) << static_cast<uint32>(Read.Error) << " " << Read.Problem;
    EXPECT_EQ(EDDSError::Ok, Read.Error);

    std::vector<EDDSRepair> Repairs;
    for (const auto& Note : Read.Repairs)
    {
        Repairs.push_back(Note.Kind);
        EXPECT_FALSE(Note.Detail.empty());
    }
    EXPECT_EQ(Row.Repairs, Repairs);
    std::vector<EDDSHint> Hints;
    for (const auto& Note : Read.Hints)
    {
        Hints.push_back(Note.Kind);
    }
    EXPECT_EQ(Row.Hints, Hints);

    const FDDSFile& File = *Read.File;
    const FShape& Shape = Row.Shape;
    EXPECT_EQ(Shape.Dimension, File.Dimension);
    EXPECT_EQ(Shape.Width, File.Width);
    EXPECT_EQ(Shape.Height, File.Height);
    EXPECT_EQ(Shape.Depth, File.Depth);
    EXPECT_EQ(Shape.MipCount, File.MipCount);
    EXPECT_EQ(Shape.ArraySize, File.ArraySize);
    EXPECT_EQ(Shape.Format, File.DXGIFormat);
    EXPECT_EQ(Shape.Flags, File.Flags);
    EXPECT_EQ(EDDSError::Ok, File.Validate());
    ASSERT_EQ(static_cast<int32>(Made.Records.size()), File.Mips.Num());
    for (int32 Index = 0; Index < File.Mips.Num(); ++Index)
    {
        SCOPED_TRACE("record " + std::to_string(Index));
        // A size mismatch ends the test here, because the byte comparison takes its length from
        // the expected record and could run past a shorter mip.
        ASSERT_EQ(static_cast<int64>(Made.Records[Index].size()), File.Mips[Index].DataSize);
        PIXMILL_EXPECT_BYTES_EQ(Made.Records[Index].data(), File.Mips[Index].Data, Made.Records[Index].size(), 1);
    }
    ExpectNoChecks();
}

// The strict reader refuses the file, or (faults in fields it ignores, hints) reads the same.
TEST_P(FaultyFileTest, AgreesWithTheStrictReaderWhereThatReadsTheFile)
{
    const FMadeFile Made = GetParam().Make();
    EDDSError Error;
    const FFilePtr Strict = ReadAll(Made.Bytes, Error);
    // Checked both ways: a row also fails when the strict reader accepts a file the table says it
    // refuses.
    ASSERT_EQ(GetParam().bStrictReads, Strict != nullptr);
    if (Strict == nullptr)
    {
        return;
    }
    const FDDSLenientRead Read = PixmillLenientTest::ReadLeniently(Made.Bytes);
    ASSERT_NE(nullptr, Read.File);
    PixmillLenientTest::ExpectSameFile(*Strict, *Read.File);
}

// From the headers and the file's length alone: the same repairs and shape, and record offsets
// that find each record's bytes in the file.
TEST_P(FaultyFileTest, HeadersAndLengthAloneGiveTheSameReadAndWhereTheRecordsAre)
{
    const FMadeFile Made = GetParam().Make();
    const FDDSLenientRead Whole = PixmillLenientTest::ReadLeniently(Made.Bytes);
    ASSERT_NE(nullptr, Whole.File);
    // 148 is the 128 bytes of magic and legacy header plus the 20 of the extension header. A
    // legacy file hands over up to 20 bytes of pixel data with it, and a short one, such as the
    // 136 bytes of OldToolL8, is given whole.
    const size_t HeaderBytes = std::min<size_t>(Made.Bytes.size(), 148);
    // An allocation of just this size lets a memory checker catch a read past the headers, which
    // the larger Made.Bytes would hide.
    std::unique_ptr<uint8[]> Exact(new uint8[HeaderBytes]);
    std::memcpy(Exact.get(), Made.Bytes.data(), HeaderBytes);
    // The last argument is the length of the whole file: without it the reader could not tell a
    // cut chain or array from a complete one.
    const FDDSLenientRead Headers = Pixmill::Companion::ReadDDSHeadersLeniently(
        Exact.get(), static_cast<int64>(HeaderBytes), static_cast<int64>(Made.Bytes.size()));
    ASSERT_NE(nullptr, Headers.File);
    EXPECT_EQ(0, Headers.File->Mips.Num());
    EXPECT_EQ(0, Headers.File->AllMipsData.Num());
    EXPECT_EQ(Whole.File->MipCount, Headers.File->MipCount);
    EXPECT_EQ(Whole.File->ArraySize, Headers.File->ArraySize);
    EXPECT_EQ(Whole.File->Flags, Headers.File->Flags);
    EXPECT_EQ(Whole.Repairs.size(), Headers.Repairs.size());
    EXPECT_EQ(Whole.Hints.size(), Headers.Hints.size());
    // The header read loads no mips, so RecordOffsets takes their place, with one entry for each
    // mip of the full read.
    ASSERT_EQ(static_cast<size_t>(Whole.File->Mips.Num()), Headers.RecordOffsets.size());
    for (int32 Index = 0; Index < Whole.File->Mips.Num(); ++Index)
    {
        const Orv::DDS::FDDSMip& Mip = Whole.File->Mips[Index];
        ASSERT_LE(static_cast<size_t>(Headers.RecordOffsets[Index] + Mip.DataSize), Made.Bytes.size());
        PIXMILL_EXPECT_BYTES_EQ(Mip.Data, Made.Bytes.data() + Headers.RecordOffsets[Index],
                                static_cast<size_t>(Mip.DataSize), 1);
    }
}

// Every prefix, from a buffer of exactly that size: sound results or a failure, never a read past it.
TEST_P(FaultyFileTest, EveryPrefixReadsSoundlyOrFails)
{
    const FMadeFile Made = GetParam().Make();
    for (size_t Length = 0; Length <= Made.Bytes.size(); ++Length)
    {
        const FDDSLenientRead Read = PixmillLenientTest::ReadLeniently(Made.Bytes, Length);
        // A file and the result Ok must come together: neither a file with an error nor Ok without
        // a file is allowed.
        ASSERT_EQ(Read.File != nullptr, Read.Error == EDDSError::Ok) << Length;
        if (Read.File != nullptr)
        {
            int64 Total = 0;
            for (const auto& Mip : Read.File->Mips)
            {
                Total += Mip.DataSize;
            }
            EXPECT_EQ(Total, Read.File->AllMipsData.Num());
            EXPECT_LE(Total, static_cast<int64>(Length));
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// two row names must differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Files, FaultyFileTest, ::testing::ValuesIn(FaultyFiles), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Character : Name)
    {
        // The cast matters: isalnum is undefined for a negative char.
        Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
    }
    return Name;
});
} // namespace
