// DDS files made by independent tools read with the shape, format and bytes the tools were given,
// and survive a write and a second read unchanged.
#include "DDSFile.h"
#include "FixtureManifest.h"
#include "HostFixture.h"

#include <cctype>
#include <memory>

namespace
{
using namespace Orv::DDS;
using PixmillTest::FDDSFixture;

// Checks the reader and writer against the fixture manifest. Each readable fixture becomes one
// parameter of ToolFixtureTest: SetUp loads its bytes, and ExpectShape and ExpectMips compare a
// parsed file with the manifest, both after the first read and after a write and reread. Fixtures
// with a nonzero result go to ToolFixtureRejectTest instead, which also pins the number of
// fixtures. Pixel offsets rest on the fixtures having the plain 128-byte legacy header.
constexpr int64 LegacyHeaderSize = 128;

std::unique_ptr<FDDSFile> Read(const uint8* Data, int64 Size, EDDSError& OutError, bool bHeaderOnly = false)
{
    // Starts from a value no test expects, so a read that never sets the error cannot pass for Ok.
    // Callers may therefore hand in an uninitialised variable.
    OutError = static_cast<EDDSError>(99);
    return std::unique_ptr<FDDSFile>(FDDSFile::CreateFromDDSInMemory(Data, Size, &OutError, bHeaderOnly));
}

class ToolFixtureTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FDDSFixture>
{
protected:
    void SetUp() override
    {
        FHostTest::SetUp();
        Bytes = PixmillTest::ReadWholeFile(PixmillTest::DDSFixturePath(GetParam().File));
        // The tests read the first 128 bytes and take offsets past them without looking at the
        // size again. A failed assertion in SetUp keeps the test body from running.
        ASSERT_GE(Bytes.size(), static_cast<size_t>(LegacyHeaderSize)) << GetParam().File;
    }

    int64 Size() const { return static_cast<int64>(Bytes.size()); }

    // The flags are passed in, not taken from the manifest here, because a rewritten file can have
    // another header and so lose or gain DDSFlagLegacyHeader.
    void ExpectShape(const FDDSFile& File, uint32 ExpectedFlags) const
    {
        const FDDSFixture& Fixture = GetParam();
        EXPECT_EQ(Fixture.Number("format"), static_cast<uint32>(File.DXGIFormat));
        EXPECT_EQ(static_cast<int32>(Fixture.Number("dim")), File.Dimension);
        EXPECT_EQ(Fixture.Number("width"), File.Width);
        EXPECT_EQ(Fixture.Number("height"), File.Height);
        EXPECT_EQ(Fixture.Number("depth"), File.Depth);
        EXPECT_EQ(Fixture.Number("mips"), File.MipCount);
        EXPECT_EQ(Fixture.Number("array"), File.ArraySize);
        EXPECT_EQ(ExpectedFlags, File.Flags);
    }

    // Every mip's size, and its bytes: exact where the manifest has them, otherwise (block data)
    // the file's own bytes after the legacy header.
    void ExpectMips(const FDDSFile& File) const
    {
        // The mips must lie packed in index order: with sizes 64 and 16, mip 1 is expected at byte
        // 128 + 64 = 192 of the fixture. The comparison uses the fixture's own bytes even when
        // File was read from a rewritten copy. A failed assertion leaves only this helper, not the
        // calling test.
        const FDDSFixture& Fixture = GetParam();
        const std::vector<int64_t> Sizes = Fixture.Numbers("sizes");
        ASSERT_EQ(static_cast<int32>(Sizes.size()), File.Mips.Num());
        int64 Offset = 0;
        for (int32 Index = 0; Index < File.Mips.Num(); ++Index)
        {
            const FDDSMip& Mip = File.Mips[Index];
            ASSERT_EQ(Sizes[Index], Mip.DataSize) << "mip " << Index;
            const std::string Key = "mip" + std::to_string(Index);
            const std::vector<uint8_t> Expected =
                Fixture.Has(Key) ? Fixture.Bytes(Key)
                                 : std::vector<uint8_t>(Bytes.begin() + LegacyHeaderSize + Offset,
                                                        Bytes.begin() + LegacyHeaderSize + Offset + Mip.DataSize);
            ASSERT_EQ(static_cast<size_t>(Mip.DataSize), Expected.size()) << Key;
            PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Mip.Data, Expected.size(), 1) << Key;
            Offset += Mip.DataSize;
        }
        // The sizes must add up to the whole storage, so no bytes lie behind the last mip.
        EXPECT_EQ(Offset, File.AllMipsData.Num());
    }

    std::vector<uint8_t> Bytes; // the fixture file
};

TEST_P(ToolFixtureTest, ReadsAsTheToolWasTold)
{
    const FDDSFixture& Fixture = GetParam();
    EXPECT_TRUE(FDDSFile::IsADDS(Bytes.data(), Size()));
    EDDSError Error;
    const std::unique_ptr<FDDSFile> File = Read(Bytes.data(), Size(), Error);
    ASSERT_EQ(EDDSError::Ok, Error);
    ExpectShape(*File, Fixture.Number("flags"));
    ExpectMips(*File);
    // Only some fixtures list their first mip as BGRA8. For these GetMipImage must deliver exactly
    // those bytes, and the empty log below rules out a copy that merely had the right size.
    if (Fixture.Has("bgra0"))
    {
        FImage Image(static_cast<int32>(File->Width), static_cast<int32>(File->Height), 1, ERawImageFormat::BGRA8,
                     EGammaSpace::sRGB);
        EXPECT_TRUE(File->GetMipImage(Image, 0));
        const std::vector<uint8_t> Expected = Fixture.Bytes("bgra0");
        ASSERT_EQ(static_cast<int64>(Expected.size()), Image.RawData.Num());
        PIXMILL_EXPECT_BYTES_EQ(Expected.data(), Image.RawData.GetData(), Expected.size(), 4);
    }
    ExpectLogs({});
    ExpectNoChecks();
}

TEST_P(ToolFixtureTest, HeaderOnlyReadNeedsNoPixels)
{
    EDDSError Error;
    // Only the 128 header bytes are offered, although the file is larger, so the read succeeds
    // only if it asks for no pixel data.
    const std::unique_ptr<FDDSFile> File = Read(Bytes.data(), LegacyHeaderSize, Error, true);
    ASSERT_EQ(EDDSError::Ok, Error);
    ExpectShape(*File, GetParam().Number("flags"));
    EXPECT_EQ(0, File->Mips.Num());
    EXPECT_EQ(0, File->AllMipsData.Num());
}

// Written back with each header variant it can take, the file reads as before; where the tool
// used the legacy header, our automatic choice keeps it and the pixel bytes follow it unchanged.
TEST_P(ToolFixtureTest, SurvivesWriteAndReread)
{
    EDDSError Error;
    const std::unique_ptr<FDDSFile> File = Read(Bytes.data(), Size(), Error);
    ASSERT_NE(nullptr, File);
    const bool bCube = (File->Flags & DDSFlagCubemap) != 0;
    // BC4 and BC5 have legacy FourCCs that only a forced legacy header uses.
    const bool bAutoLegacy =
        !bCube && File->DXGIFormat != EDXGIFormat::BC4_UNORM && File->DXGIFormat != EDXGIFormat::BC5_UNORM;
    for (EDDSFormatVersion Version : {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
    {
        SCOPED_TRACE(static_cast<int>(Version));
        TArray64<uint8> Written;
        const EDDSError WriteError = File->WriteDDS(Written, Version);
        // A cube is refused when the legacy header is forced, so there is nothing to reread for
        // this version.
        if (bCube && Version == EDDSFormatVersion::D3D9)
        {
            EXPECT_EQ(EDDSError::InvalidSize, WriteError);
            continue;
        }
        ASSERT_EQ(EDDSError::Ok, WriteError);
        // Auto picks the legacy header for fixtures that are neither cubes nor BC4 or BC5; those
        // get the longer header with the extension.
        const bool bLegacy = Version == EDDSFormatVersion::D3D9 || (Version == EDDSFormatVersion::Auto && bAutoLegacy);
        const int64 HeaderSize = bLegacy ? LegacyHeaderSize : GetDDSHeaderMaximalSize();
        ASSERT_EQ(HeaderSize + File->AllMipsData.Num(), Written.Num());
        // The header length may change but the pixels may not, so the two sides skip different
        // header sizes.
        PIXMILL_EXPECT_BYTES_EQ(Bytes.data() + LegacyHeaderSize, Written.GetData() + HeaderSize,
                                static_cast<size_t>(File->AllMipsData.Num()), 1);
        const std::unique_ptr<FDDSFile> Again = Read(Written.GetData(), Written.Num(), Error);
        ASSERT_NE(nullptr, Again);
        const uint32 CubeFlag = File->Flags & DDSFlagCubemap;
        // Only the cube flag carries over from the first read. The legacy flag follows the header
        // just written: a BC4 file read with it comes back without it after Auto.
        ExpectShape(*Again, bLegacy ? CubeFlag | DDSFlagLegacyHeader : CubeFlag);
        ExpectMips(*Again);
    }
    ExpectNoChecks();
}

std::vector<FDDSFixture> Fixtures(bool bReadable)
{
    std::vector<FDDSFixture> Result;
    for (const FDDSFixture& Fixture : PixmillTest::LoadDDSFixtures())
    {
        // Result 0 means readable, so true selects those fixtures and false the ones that must be
        // refused.
        if ((Fixture.Result == 0) == bReadable)
        {
            Result.push_back(Fixture);
        }
    }
    return Result;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolFixtureTest, ::testing::ValuesIn(Fixtures(true)),
                         [](const ::testing::TestParamInfo<FDDSFixture>& Info) {
                             std::string Name = Info.param.File.substr(0, Info.param.File.rfind('.'));
                             for (char& Character : Name)
                             {
                                 // Test names take only letters, digits and underscores, so
                                 // a-b.dds becomes a_b; two files differing only in such
                                 // characters would clash. The cast is needed because std::isalnum
                                 // is undefined for negative char values.
                                 Character = std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
                             }
                             return Name;
                         });

class ToolFixtureRejectTest : public PixmillTest::FHostTest
{
};

// Files a tool got wrong are refused with the reason, and the manifest has not gone missing.
TEST_F(ToolFixtureRejectTest, RefusesMislabelledFilesAndListsAll)
{
    // A manifest that cannot be opened loads as an empty list and would leave the parameterised
    // tests without cases; this count makes that a failure. Adding a fixture means changing it: 17
    // in all, 2 of them refused, 15 readable.
    EXPECT_EQ(17u, PixmillTest::LoadDDSFixtures().size());
    const std::vector<FDDSFixture> Rejected = Fixtures(false);
    ASSERT_EQ(2u, Rejected.size());
    for (const FDDSFixture& Fixture : Rejected)
    {
        SCOPED_TRACE(Fixture.File);
        ResetRecords();
        const std::vector<uint8_t> Bytes = PixmillTest::ReadWholeFile(PixmillTest::DDSFixturePath(Fixture.File));
        // The file still passes as a DDS file, so the refusal below comes from its format and not
        // from a damaged start.
        EXPECT_TRUE(FDDSFile::IsADDS(Bytes.data(), static_cast<int64>(Bytes.size())));
        EDDSError Error;
        EXPECT_EQ(nullptr, Read(Bytes.data(), static_cast<int64>(Bytes.size()), Error));
        EXPECT_EQ(Fixture.Result, static_cast<uint32>(Error));
        ExpectLogs({"LogDDSFile|3|Unsupported format 0 (UNKNOWN)"});
    }
}
} // namespace
