// The lenient reader beside the strict one: files it cannot repair fail as the strict reader fails,
// every fixture and golden file reads exactly as the strict reader reads it, and what a legacy
// header says beyond its format is kept for writing back.
#include "FixtureManifest.h"
#include "LenientTestSupport.h"

#include <dirent.h>
#include <set>

namespace
{
using namespace PixmillDDSTest;
using Pixmill::Companion::EDDSHint;
using Pixmill::Companion::EDDSRepair;
using Pixmill::Companion::FDDSLenientRead;
using PixmillLenientTest::ReadLeniently;

void ExpectSameAsStrict(const FDDSFile& Strict, const FDDSLenientRead& Read)
{
    ASSERT_NE(nullptr, Read.File);
    // Repairs[0] is read only when the check fails, which is when the list has an entry. Hints are
    // not checked here, since a file read without repair may still carry them.
    EXPECT_TRUE(Read.Repairs.empty()) << Pixmill::Companion::DDSRepairName(Read.Repairs[0].Kind);
    PixmillLenientTest::ExpectSameFile(Strict, *Read.File);
}

class LenientReaderTest : public PixmillTest::FHostTest
{
};

struct FUnrepairable
{
    const char* Name;
    FBytes Bytes;
    EDDSError Error;
    bool bOwnProblem; // the lenient reader states the reason (the strict one logs its own otherwise)
};

FBytes WithData(FBytes Bytes, size_t Count)
{
    AppendPattern(Bytes, Count);
    return Bytes;
}

// Level 0 of a 4 x 4 BGRA8 file is 64 bytes, so a Count of 63 leaves no whole level to keep.
FBytes LegacyWithChain(uint32 MipCount, size_t Count)
{
    FBytes Bytes = LegacyBGRA8Header(4, 4);
    SetMipChain(Bytes, MipCount);
    return WithData(Bytes, Count);
}

TEST_F(LenientReaderTest, FilesBeyondRepairFailAsTheStrictReaderFails)
{
    FBytes NotDDS = WithData(LegacyBGRA8Header(2, 2), 16);
    NotDDS[0] = 'X';
    FBytes ShortDX10 = DX10Header(2, 2, EDXGIFormat::R8_UNORM);
    // Cuts the 20-byte extension header after 12 bytes: 128 + 12 = 140.
    ShortDX10.resize(140);
    // name, file, result, the lenient reader's own reason
    const FUnrepairable Rows[] = {
        {"too-short-for-a-header", FBytes(127, 0), EDDSError::TruncatedData, false},
        {"no-magic", NotDDS, EDDSError::NotADDS, false},
        {"extension-header-cut", ShortDX10, EDDSError::TruncatedData, false},
        {"unknown-fourcc", WithData(LegacyFourCCHeader(4, 4, FourCC("ABCD")), 16), EDDSError::UnsupportedFormat, false},
        {"dx10-buffer-dimension", WithData(DX10Header(2, 2, EDXGIFormat::R8_UNORM, 1), 4), EDDSError::InvalidDimension,
         false},
        {"zero-width", WithData(LegacyBGRA8Header(0, 2), 16), EDDSError::InvalidSize, false},
        {"no-whole-first-mip", LegacyWithChain(3, 63), EDDSError::TruncatedData, true},
        {"cube-without-one-whole-cube", WithData(DX10Header(1, 1, EDXGIFormat::R8_UNORM, 3, 4, 2), 5),
         EDDSError::TruncatedData, true},
    };
    // Several rows sit just short of what is needed: 127 bytes for a 128-byte header, 63 for a
    // 64-byte level, 5 one-byte faces for a cube of 6.
    for (const FUnrepairable& Row : Rows)
    {
        SCOPED_TRACE(Row.Name);
        EDDSError StrictError;
        EXPECT_EQ(nullptr, ReadAll(Row.Bytes, StrictError));
        const FDDSLenientRead Read = ReadLeniently(Row.Bytes);
        EXPECT_EQ(nullptr, Read.File);
        EXPECT_EQ(Row.Error, Read.Error);
        EXPECT_EQ(StrictError, Read.Error);
        // Rows with false expect Problem to be empty; only the two cut inside the first level or
        // the first cube expect text from the lenient reader.
        EXPECT_EQ(Row.bOwnProblem, !Read.Problem.empty()) << Read.Problem;
    }
}

TEST_F(LenientReaderTest, AFirstMipCutShortNamesWhatIsMissing)
{
    const FDDSLenientRead Read = ReadLeniently(LegacyWithChain(3, 63));
    EXPECT_EQ("the pixel data ends inside mip 0: 63 bytes after the headers, 64 needed for it", Read.Problem);
}

// The fixtures from independent tools: what the strict reader reads, the lenient one reads the same
// without a repair; the two it refuses are Pillow's luminance headers, repaired.
TEST_F(LenientReaderTest, EveryFixtureReadsAsTheStrictReaderReadsIt)
{
    const std::vector<PixmillTest::FDDSFixture> Fixtures = PixmillTest::LoadDDSFixtures();
    // Without this an empty manifest would pass, as the loop would check nothing.
    ASSERT_FALSE(Fixtures.empty());
    for (const auto& Fixture : Fixtures)
    {
        SCOPED_TRACE(Fixture.File);
        const FBytes Bytes = PixmillTest::ReadWholeFile(PixmillTest::DDSFixturePath(Fixture.File));
        EDDSError Error;
        const FFilePtr Strict = ReadAll(Bytes, Error);
        EXPECT_EQ(Fixture.Result, static_cast<uint32>(Error));
        const FDDSLenientRead Read = ReadLeniently(Bytes);
        // The strict result decides what is expected: a fixture it refuses must be one of the
        // luminance files, so a new fixture refused for another reason fails the checks below.
        if (Strict != nullptr)
        {
            ExpectSameAsStrict(*Strict, Read);
            continue;
        }
        ASSERT_NE(nullptr, Read.File);
        ASSERT_EQ(1u, Read.Repairs.size());
        EXPECT_EQ(EDDSRepair::LuminanceRGBLayout, Read.Repairs[0].Kind);
        // Alpha is told by the file name, so a grey-with-alpha fixture needs la8 in its name.
        const bool bAlpha = Fixture.File.find("la8") != std::string::npos;
        EXPECT_EQ(bAlpha ? EDXGIFormat::R8G8_UNORM : EDXGIFormat::R8_UNORM, Read.File->DXGIFormat);
        EXPECT_EQ(bAlpha, Read.Has(EDDSHint::LuminanceAlpha));
        // Pillow stores one byte of grey (and one of alpha) per pixel right after the header.
        ASSERT_EQ(static_cast<int64>(Bytes.size()) - 128, Read.File->AllMipsData.Num());
        PIXMILL_EXPECT_BYTES_EQ(Bytes.data() + 128, Read.File->AllMipsData.GetData(), Bytes.size() - 128, 1);
    }
}

TEST_F(LenientReaderTest, EveryGoldenFileReadsAsTheStrictReaderReadsIt)
{
    const std::string Directory = std::string(PIXMILL_TEST_DATA_DIR) + "/DDS";
    DIR* Listing = opendir(Directory.c_str());
    ASSERT_NE(nullptr, Listing);
    int32 NumFiles = 0;
    while (const dirent* Entry = readdir(Listing))
    {
        const std::string Name = Entry->d_name;
        // The length test must come first: for a shorter name, such as the . and .. entries,
        // size() - 4 wraps round and substr throws.
        if (Name.size() < 4 || Name.substr(Name.size() - 4) != ".dds")
        {
            continue;
        }
        SCOPED_TRACE(Name);
        const FBytes Bytes = ReadDataFile(Name);
        EDDSError Error;
        const FFilePtr Strict = ReadAll(Bytes, Error);
        ASSERT_NE(nullptr, Strict);
        ExpectSameAsStrict(*Strict, ReadLeniently(Bytes));
        ++NumFiles;
    }
    closedir(Listing);
    // A floor, not an exact count: files can be added freely, but an empty or wrong directory
    // cannot pass.
    EXPECT_GE(NumFiles, 12);
}

TEST_F(LenientReaderTest, KeepsTheLegacyPixelFormatAndTheFacesPresent)
{
    FBytes Dxt4 = WithData(LegacyFourCCHeader(4, 4, FourCC("DXT4")), 16);
    const FDDSLenientRead Premultiplied = ReadLeniently(Dxt4);
    ASSERT_NE(nullptr, Premultiplied.File);
    EXPECT_EQ(EDXGIFormat::BC3_UNORM, Premultiplied.File->DXGIFormat);
    EXPECT_TRUE(Premultiplied.Legacy.bPresent);
    EXPECT_EQ(0x4u, Premultiplied.Legacy.PixelFormat.Flags);
    // DXT4 and DXT5 both read as BC3_UNORM, so the kept code is what tells them apart when the
    // file is written back.
    EXPECT_EQ(FourCC("DXT4"), Premultiplied.Legacy.PixelFormat.FourCC);

    FBytes Srgb = WithData(LegacyBGRA8Header(1, 1), 4);
    SetU32(Srgb, Offset::PixelFormatFlags, 0x40000041);
    const FDDSLenientRead Tool = ReadLeniently(Srgb);
    // The block keeps the extra bit 0x40000000 as it stood in the file, so the flags can be
    // written back unchanged.
    EXPECT_EQ(0x40000041u, Tool.Legacy.PixelFormat.Flags);
    EXPECT_EQ(0x00FF0000u, Tool.Legacy.PixelFormat.RedMask);
    EXPECT_EQ(0xFF000000u, Tool.Legacy.PixelFormat.AlphaMask);
    EXPECT_EQ(32u, Tool.Legacy.PixelFormat.RGBBitCount);

    // -X, +Z and -Z of a cube: three faces in file order.
    FBytes Partial = WithData(LegacyBGRA8Header(1, 1), 12);
    SetU32(Partial, Offset::Caps2, 0x200 | 0x800 | 0x4000 | 0x8000);
    const FDDSLenientRead Faces = ReadLeniently(Partial);
    ASSERT_NE(nullptr, Faces.File);
    EXPECT_EQ(3u, Faces.File->ArraySize);
    // Face numbers follow the bit order from 0x400, which is face 0: 0x800 gives 1, 0x4000 gives 4
    // and 0x8000 gives 5.
    EXPECT_EQ((std::vector<int32>{1, 4, 5}), Faces.FaceOfElement);
    // The face bits alone: the cube bit 0x200 set in the header is left out.
    EXPECT_EQ(0xC800u, Faces.Legacy.CubeFaces);
    EXPECT_NE(std::string::npos, Faces.Repairs[0].Detail.find("-X, +Z, -Z"));

    // The repaired form is kept, not the fault: luminance flags and the A8L8 bit count.
    FBytes OldTool = WithData(LegacyHeader(2, 1), 4);
    // Two pixels of 2 bytes fill the 4 bytes of data, though the header says 8 bits and RGB.
    SetBitMasks(OldTool, 0x41, 8, 0xFF, 0, 0, 0xFF00);
    const FDDSLenientRead Luminance = ReadLeniently(OldTool);
    EXPECT_EQ(0x20001u, Luminance.Legacy.PixelFormat.Flags);
    EXPECT_EQ(16u, Luminance.Legacy.PixelFormat.RGBBitCount);

    const FDDSLenientRead Full = ReadLeniently(ReadDataFile("Fixtures/nv-cube-bgra8.dds"));
    // All six face bits, 0x400 to 0x8000. With a full cube the element number is the face number,
    // so FaceOfElement stays empty.
    EXPECT_EQ(0xFC00u, Full.Legacy.CubeFaces);
    EXPECT_TRUE(Full.FaceOfElement.empty());
    const FDDSLenientRead Extension = ReadLeniently(ReadDataFile("dx10-cube-r16g16b16a16f-4x4-3mips.dds"));
    EXPECT_FALSE(Extension.Legacy.bPresent);
}

TEST_F(LenientReaderTest, TheVocabularyHasOneNameForEachKind)
{
    std::set<std::string> Names;
    // Counts up through the enum, so it takes PartialCube as the last repair and the values as
    // gapless; a kind added after it is skipped unless this bound moves. The hint loop depends on
    // LuminanceAlpha in the same way.
    for (uint32 Kind = 0; Kind <= static_cast<uint32>(EDDSRepair::PartialCube); ++Kind)
    {
        Names.insert(Pixmill::Companion::DDSRepairName(static_cast<EDDSRepair>(Kind)));
    }
    for (uint32 Kind = 0; Kind <= static_cast<uint32>(EDDSHint::LuminanceAlpha); ++Kind)
    {
        Names.insert(Pixmill::Companion::DDSHintName(static_cast<EDDSHint>(Kind)));
    }
    // The set merges equal names, so a name shared by two kinds, even a repair and a hint, would
    // lower the count.
    EXPECT_EQ(16u, Names.size());
    EXPECT_EQ(0u, Names.count("unknown"));
    EXPECT_STREQ("unknown", Pixmill::Companion::DDSRepairName(static_cast<EDDSRepair>(200)));
    EXPECT_STREQ("mip-chain-cut", Pixmill::Companion::DDSRepairName(EDDSRepair::MipChainCut));
    EXPECT_STREQ("srgb-flag", Pixmill::Companion::DDSHintName(EDDSHint::SRGBFlag));
}
} // namespace

namespace
{
TEST_F(LenientReaderTest, LuminanceWithAlphaIsGreyWithAlpha)
{
    FBytes Bytes = LegacyHeader(2, 1);
    SetBitMasks(Bytes, 0x20001, 16, 0xFF, 0, 0, 0xFF00);
    // Grey then alpha for each pixel: 10 with alpha 200, then 30 with alpha 0. Grey is repeated
    // into blue, green and red, giving 10, 10, 10, 200 and 30, 30, 30, 0.
    Bytes.insert(Bytes.end(), {10, 200, 30, 0});
    const FDDSLenientRead Read = ReadLeniently(Bytes);
    ASSERT_NE(nullptr, Read.File);
    EXPECT_TRUE(Read.Has(EDDSHint::LuminanceAlpha));
    FImage Image;
    ASSERT_TRUE(Pixmill::Companion::GetLuminanceAlphaMipImage(*Read.File, 0, EGammaSpace::sRGB, Image));
    EXPECT_EQ(ERawImageFormat::BGRA8, Image.Format);
    EXPECT_EQ(EGammaSpace::sRGB, Image.GammaSpace);
    const uint8 Expected[] = {10, 10, 10, 200, 30, 30, 30, 0};
    ASSERT_EQ(8, Image.GetImageSizeBytes());
    PIXMILL_EXPECT_BYTES_EQ(Expected, Image.RawData.GetData(), 8, 4);

    // Refused calls must leave the image empty. The first file has one channel and no alpha; the
    // second call asks for level 1 of a file with just level 0.
    FImage Untouched;
    const FFilePtr Grey(FDDSFile::CreateEmpty2D(2, 1, 1, EDXGIFormat::R8_UNORM, 0));
    EXPECT_FALSE(Pixmill::Companion::GetLuminanceAlphaMipImage(*Grey, 0, EGammaSpace::Linear, Untouched));
    EXPECT_FALSE(Pixmill::Companion::GetLuminanceAlphaMipImage(*Read.File, 1, EGammaSpace::Linear, Untouched));
    EXPECT_EQ(0, Untouched.GetImageSizeBytes());
}
} // namespace
