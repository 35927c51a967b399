// The legacy-compatible writer: the legacy header wherever it can describe the file, a plain reason
// where it cannot, and the pixel-format block and faces of a leniently read file written back.
#include "DDSLegacyWriter.h"
#include "DDSTestSupport.h"

namespace
{
using namespace PixmillDDSTest;
using Orv::DDS::DDSFlagCubemap;
using Pixmill::Companion::EDDSHint;
using Pixmill::Companion::EDDSRepair;
using Pixmill::Companion::FDDSLegacyWrite;
using Pixmill::Companion::FDDSLenientRead;

// Copies out of the engine array into a std::vector, which compares with == and suits GetU32 and
// the other byte helpers.
FBytes ToBytes(const TArray64<uint8>& Array)
{
    return FBytes(Array.GetData(), Array.GetData() + Array.Num());
}

// A file of that shape whose pixel bytes are a pattern.
FFilePtr MakeFile(int32 Dimension, uint32 Size, uint32 Depth, uint32 MipCount, uint32 ArraySize, EDXGIFormat Format,
                  uint32 Flags)
{
    // Size is both width and height, except that a 1D file has height 1. ArraySize counts faces: 6
    // is one cube, 12 an array of two.
    FFilePtr File(
        FDDSFile::CreateEmpty(Dimension, Size, Dimension == 1 ? 1 : Size, Depth, MipCount, ArraySize, Format, Flags));
    // The null test comes first in the condition, so when CreateEmpty gives no file the loop is
    // skipped and null goes back to the caller.
    for (int64 Index = 0; File != nullptr && Index < File->AllMipsData.Num(); ++Index)
    {
        // Runs 1, 8, 15 and wraps at 256. As 7 is odd, a value comes back only after 256 bytes, so
        // data moved by a smaller distance does not match.
        File->AllMipsData[Index] = static_cast<uint8>(Index * 7 + 1);
    }
    return File;
}

struct FLegacyShape
{
    const char* Name;
    int32 Dimension;
    uint32 Size, Depth, MipCount, ArraySize;
    EDXGIFormat Format;
    uint32 Flags;
    // What the header must hold: pixel-format flags, FourCC, caps2; and the format read back.
    uint32 PixelFormatFlags, FourCCCode, Caps2;
    // Differs from Format in the sRGB rows: the strict reader gets plain UNORM back, and those are
    // the rows that expect a note.
    EDXGIFormat ReadBack;
    size_t NumNotes;
};

// name, dimension, size, depth, mips, array, format, flags, pixel-format flags, FourCC, caps2,
// format read back, notes
const FLegacyShape LegacyShapes[] = {
    {"bgra8-cube", 2, 4, 1, 3, 6, EDXGIFormat::B8G8R8A8_UNORM, DDSFlagCubemap, 0x41, 0, 0xFE00,
     EDXGIFormat::B8G8R8A8_UNORM, 0},
    {"bc1-cube", 2, 8, 1, 1, 6, EDXGIFormat::BC1_UNORM, DDSFlagCubemap, 0x4, FourCC("DXT1"), 0xFE00,
     EDXGIFormat::BC1_UNORM, 0},
    {"bgra8-srgb", 2, 4, 1, 1, 1, EDXGIFormat::B8G8R8A8_UNORM_SRGB, 0, 0x40000041, 0, 0, EDXGIFormat::B8G8R8A8_UNORM,
     1},
    {"bc3-srgb-cube", 2, 4, 1, 2, 6, EDXGIFormat::BC3_UNORM_SRGB, DDSFlagCubemap, 0x40000004, FourCC("DXT5"), 0xFE00,
     EDXGIFormat::BC3_UNORM, 1},
    {"r8-volume", 3, 4, 4, 3, 1, EDXGIFormat::R8_UNORM, 0, 0x20000, 0, 0x200000, EDXGIFormat::R8_UNORM, 0},
    {"bc7-needs-the-legacy-only-fourcc", 2, 4, 1, 1, 1, EDXGIFormat::BC7_UNORM, 0, 0x4, FourCC("BC7L"), 0,
     EDXGIFormat::BC7_UNORM, 0},
    {"r16f-1d", 1, 8, 1, 1, 1, EDXGIFormat::R16_FLOAT, 0, 0x4, 111, 0, EDXGIFormat::R16_FLOAT, 0},
};

class LegacyShapeTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FLegacyShape>
{
};

TEST_P(LegacyShapeTest, WritesTheLegacyHeaderAloneAndReadsBack)
{
    const FLegacyShape& Row = GetParam();
    const FFilePtr File =
        MakeFile(Row.Dimension, Row.Size, Row.Depth, Row.MipCount, Row.ArraySize, Row.Format, Row.Flags);
    ASSERT_NE(nullptr, File);
    TArray64<uint8> Written;
    const FDDSLegacyWrite Result = Pixmill::Companion::WriteLegacyCompatibleDDS(*File, Written);
    ASSERT_EQ(EDDSError::Ok, Result.Error) << Result.Problem;
    EXPECT_EQ(Row.NumNotes, Result.Notes.size());
    const FBytes Bytes = ToBytes(Written);
    // 4 bytes of magic and 124 of header, with no 20-byte extension header before the pixels. The
    // bgra8-cube row has 6 x (64 + 16 + 4) = 504 pixel bytes, 632 in all.
    ASSERT_EQ(static_cast<size_t>(128 + File->AllMipsData.Num()), Bytes.size());
    EXPECT_EQ(124u, GetU32(Bytes, Offset::HeaderSize));
    EXPECT_EQ(32u, GetU32(Bytes, Offset::PixelFormatSize));
    EXPECT_EQ(Row.PixelFormatFlags, GetU32(Bytes, Offset::PixelFormatFlags));
    EXPECT_EQ(Row.FourCCCode, GetU32(Bytes, Offset::FourCC));
    // Texture 0x1000, mipmap 0x400000 and complex 0x8, expected in each row, even one with a
    // single level and no cube.
    EXPECT_EQ(0x401008u, GetU32(Bytes, Offset::Caps));
    // 0xFE00 is the cube bit 0x200 plus the six face bits 0xFC00; 0x200000 marks a volume.
    EXPECT_EQ(Row.Caps2, GetU32(Bytes, Offset::Caps2));
    EXPECT_EQ(Row.MipCount, GetU32(Bytes, Offset::MipCount));

    EDDSError Error;
    const FFilePtr Again = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, Again);
    EXPECT_EQ(Row.ReadBack, Again->DXGIFormat);
    EXPECT_EQ(Row.ArraySize, Again->ArraySize);
    // Only the cubemap bit is compared, as a file read from a legacy header may carry flags the
    // source file did not have.
    EXPECT_EQ(Row.Flags & DDSFlagCubemap, Again->Flags & DDSFlagCubemap);
    EXPECT_EQ(Row.MipCount, Again->MipCount);
    PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Again->AllMipsData.GetData(),
                            static_cast<size_t>(File->AllMipsData.Num()), 1);
    // The lenient reader takes the sRGB flag back as a hint.
    const FDDSLenientRead Lenient =
        Pixmill::Companion::ReadDDSLeniently(Bytes.data(), static_cast<int64>(Bytes.size()));
    // Works both ways: the sRGB rows must give the hint and the others must not.
    EXPECT_EQ(Orv::DDS::DXGIFormatIsSRGB(Row.Format), Lenient.Has(EDDSHint::SRGBFlag));
    EXPECT_TRUE(Lenient.Repairs.empty());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LegacyShapeTest, ::testing::ValuesIn(LegacyShapes), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Character : Name)
    {
        // Only dashes are replaced, so a row name may use just letters, digits, underscores and
        // dashes; GoogleTest rejects other characters.
        Character = Character == '-' ? '_' : Character;
    }
    return Name;
});

class LegacyWriterTest : public PixmillTest::FHostTest
{
};

// Where no cube, sRGB or kept block is involved, the header is the library's own legacy header.
TEST_F(LegacyWriterTest, APlainFileIsWhatTheLibraryWritesWithTheLegacyHeader)
{
    for (EDXGIFormat Format : {EDXGIFormat::B8G8R8A8_UNORM, EDXGIFormat::R10G10B10A2_UNORM, EDXGIFormat::R32_FLOAT})
    {
        SCOPED_TRACE(static_cast<uint32>(Format));
        const FFilePtr File = MakeFile(2, 4, 1, 2, 1, Format, 0);
        TArray64<uint8> Ours, Library;
        ASSERT_EQ(EDDSError::Ok, Pixmill::Companion::WriteLegacyCompatibleDDS(*File, Ours).Error);
        ASSERT_EQ(EDDSError::Ok, File->WriteDDS(Library, Orv::DDS::EDDSFormatVersion::D3D9));
        EXPECT_EQ(ToBytes(Library), ToBytes(Ours));
    }
}

TEST_F(LegacyWriterTest, SaysPlainlyWhatALegacyHeaderCannotDescribe)
{
    struct FRefusal
    {
        const char* Name;
        FFilePtr File;
        EDDSError Error;
        const char* Problem;
    };
    // The problem texts are matched word for word, counts included: 12 faces are named as 2 cube
    // maps, while a plain array of 3 is named as 3 textures.
    FRefusal Rows[] = {
        {"array", MakeFile(2, 4, 1, 1, 3, EDXGIFormat::R8G8B8A8_UNORM, 0), EDDSError::InvalidSize,
         "a legacy header cannot describe an array of 3 textures: only the extension header records arrays"},
        {"cube array", MakeFile(2, 4, 1, 1, 12, EDXGIFormat::R8G8B8A8_UNORM, DDSFlagCubemap), EDDSError::InvalidSize,
         "a legacy header cannot describe an array of 2 cube maps: only the extension header records arrays"},
        {"no legacy form", MakeFile(2, 4, 1, 1, 1, EDXGIFormat::R11G11B10_FLOAT, 0), EDDSError::UnsupportedFormat,
         "format R11G11B10_FLOAT has no legacy pixel format: only the extension header records it"},
    };
    for (FRefusal& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        ASSERT_NE(nullptr, Row.File);
        TArray64<uint8> Written;
        // A byte left in the output shows that a refused write empties it; with an empty array the
        // check for 0 would prove nothing.
        Written.Add(1);
        const FDDSLegacyWrite Result = Pixmill::Companion::WriteLegacyCompatibleDDS(*Row.File, Written);
        EXPECT_EQ(Row.Error, Result.Error);
        EXPECT_EQ(Row.Problem, Result.Problem);
        EXPECT_EQ(0, Written.Num());
    }
}

// Read leniently and written back with the kept block: the pixel-format block, the face bits and
// the pixel bytes are the original's.
TEST_F(LegacyWriterTest, AFileReadLenientlyGoesBackWithItsPixelFormatAndFaces)
{
    FBytes Dxt2 = LegacyFourCCHeader(4, 4, FourCC("DXT2"));
    AppendPattern(Dxt2, 16);
    FBytes ToolSrgb = LegacyBGRA8Header(2, 2);
    SetU32(ToolSrgb, Offset::PixelFormatFlags, 0x40000041);
    AppendPattern(ToolSrgb, 16);
    FBytes PartialCube = LegacyBGRA8Header(2, 2);
    // Faces +Y and -Z: two faces of 2 x 2 pixels at 4 bytes make the 32 bytes that follow.
    SetU32(PartialCube, Offset::Caps2, 0x200 | 0x1000 | 0x8000);
    AppendPattern(PartialCube, 32);
    for (const FBytes* Original : {&Dxt2, &ToolSrgb, &PartialCube})
    {
        const FDDSLenientRead Read =
            Pixmill::Companion::ReadDDSLeniently(Original->data(), static_cast<int64>(Original->size()));
        ASSERT_NE(nullptr, Read.File);
        TArray64<uint8> Written;
        // The third argument hands the writer the pixel-format block and face bits kept by the
        // read, which the calls above leave out.
        const FDDSLegacyWrite Result = Pixmill::Companion::WriteLegacyCompatibleDDS(*Read.File, Written, &Read.Legacy);
        ASSERT_EQ(EDDSError::Ok, Result.Error) << Result.Problem;
        // No note, even for the file with the sRGB bit: it was read as plain BGRA8 with the bit in
        // the kept block, so nothing is lost.
        EXPECT_TRUE(Result.Notes.empty());
        const FBytes Bytes = ToBytes(Written);
        ASSERT_EQ(Original->size(), Bytes.size());
        // The 32 bytes are the whole pixel-format block: size, flags, FourCC, bit count and four
        // masks, eight values of 4 bytes.
        PIXMILL_EXPECT_BYTES_EQ(Original->data() + Offset::PixelFormatSize, Bytes.data() + Offset::PixelFormatSize, 32,
                                4);
        EXPECT_EQ(GetU32(*Original, Offset::Caps2), GetU32(Bytes, Offset::Caps2));
        PIXMILL_EXPECT_BYTES_EQ(Original->data() + 128, Bytes.data() + 128, Original->size() - 128, 1);
        const FDDSLenientRead Again =
            Pixmill::Companion::ReadDDSLeniently(Bytes.data(), static_cast<int64>(Bytes.size()));
        ASSERT_EQ(Read.Repairs.size(), Again.Repairs.size());
        ASSERT_EQ(Read.Hints.size(), Again.Hints.size());
        // For the partial cube this is {2, 5}, so the faces return to their own places and not to
        // the first two.
        EXPECT_EQ(Read.FaceOfElement, Again.FaceOfElement);
    }
}

// A kept block that no longer describes the data (the file was converted) is not written.
TEST_F(LegacyWriterTest, AKeptBlockOfAnotherFormatGivesWayToTheStandardOne)
{
    FBytes Dxt2 = LegacyFourCCHeader(4, 4, FourCC("DXT2"));
    AppendPattern(Dxt2, 16);
    const FDDSLenientRead Read = Pixmill::Companion::ReadDDSLeniently(Dxt2.data(), static_cast<int64>(Dxt2.size()));
    // Same size in pixels as the DXT2 file but uncompressed, 64 bytes against 16, so the kept
    // block would misdescribe it.
    const FFilePtr Converted = MakeFile(2, 4, 1, 1, 1, EDXGIFormat::B8G8R8A8_UNORM, 0);
    TArray64<uint8> Written;
    const FDDSLegacyWrite Result = Pixmill::Companion::WriteLegacyCompatibleDDS(*Converted, Written, &Read.Legacy);
    ASSERT_EQ(EDDSError::Ok, Result.Error);
    ASSERT_EQ(1u, Result.Notes.size());
    EXPECT_EQ("the original pixel format does not describe B8G8R8A8_UNORM: written with the standard one",
              Result.Notes[0]);
    // 0x41 is RGB with alpha; the kept DXT2 block would have put 0x4, the FourCC flag, here.
    EXPECT_EQ(0x41u, GetU32(ToBytes(Written), Offset::PixelFormatFlags));
}
} // namespace
