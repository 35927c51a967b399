// The DDS reader: both header variants, the recognition tables, golden files read at every
// length, and hostile headers that must fail with their code and message and allocate nothing.
#include "DDSTestSupport.h"

#include <algorithm>

namespace
{
using namespace Orv::DDS;
using namespace PixmillDDSTest;

// Builds DDS images as byte arrays, patches header fields at known offsets, appends pattern bytes
// as pixels and hands the result to the reader, then compares the error code, the file's fields,
// the pixel bytes and the logged lines. The shared test base records log lines and allocations;
// ResetRecords starts a fresh list, which matters when one test reads several times and expects
// different messages. Two parameterised suites run one body over a table: one takes golden files
// from disk, the other takes builder functions for broken headers and also checks the recorded
// allocation sizes through the helper below.
class DDSFileReaderTest : public PixmillTest::FHostTest
{
protected:
    // The largest block the host allocator was asked for since the last reset.
    uint64 LargestMalloc()
    {
        // Stays 0 when no allocation was recorded, so an upper bound on the result also holds for
        // a read that fails before it allocates.
        uint64 Largest = 0;
        for (const Orv::Testing::FMallocRecord& Malloc : Recorder().GetMallocs())
        {
            Largest = std::max(Largest, Malloc.Size);
        }
        return Largest;
    }
};

TEST_F(DDSFileReaderTest, ShortOrForeignBuffers)
{
    // The whole image is 132 bytes: a 128-byte header and one 4-byte pixel. Length 127 is
    // therefore the longest buffer that still lacks part of the header.
    FBytes Bytes = LegacyBGRA8Header(1, 1);
    AppendPattern(Bytes, 4);
    EDDSError Error;
    EXPECT_EQ(nullptr, ReadExact(Bytes, 127, Error));
    EXPECT_EQ(EDDSError::TruncatedData, Error);
    EXPECT_EQ(nullptr, FDDSFile::CreateFromDDSInMemory(nullptr, 0, &Error));
    EXPECT_EQ(EDDSError::TruncatedData, Error);
    EXPECT_FALSE(FDDSFile::IsADDS(Bytes.data(), 127));
    // Recognition looks at the headers alone: 128 bytes are enough although the 4 pixel bytes lie
    // outside the given size.
    EXPECT_TRUE(FDDSFile::IsADDS(Bytes.data(), 128));
    Bytes[3] = 'X';
    EXPECT_EQ(nullptr, ReadAll(Bytes, Error));
    EXPECT_EQ(EDDSError::NotADDS, Error);
    EXPECT_FALSE(FDDSFile::IsADDS(Bytes.data(), static_cast<int64>(Bytes.size())));
    // Covers the calls above together: a buffer shorter than the basic header and a wrong magic
    // are reported through the error code without a log line.
    ExpectLogs({});
    // OutError is optional.
    Bytes[3] = ' ';
    FFilePtr File(FDDSFile::CreateFromDDSInMemory(Bytes.data(), static_cast<int64>(Bytes.size()), nullptr, false));
    EXPECT_NE(nullptr, File);
}

TEST_F(DDSFileReaderTest, LegacyHeaderWithoutMipCapsReadsOneMip)
{
    FBytes Bytes = LegacyBGRA8Header(2, 2);
    // A 2x2 image has room for two levels at most (2x2 and 1x1), so a reader that honoured this 5
    // would fail with InvalidMipCount. SetMipChain is deliberately not called here: success with
    // one mip shows that the count is ignored unless the header also announces mips.
    SetU32(Bytes, Offset::MipCount, 5);
    AppendPattern(Bytes, 16);
    EDDSError Error;
    FFilePtr File = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(EDXGIFormat::B8G8R8A8_UNORM, File->DXGIFormat);
    EXPECT_EQ(1u, File->MipCount);
    EXPECT_EQ(DDSFlagLegacyHeader, File->Flags);
    ASSERT_EQ(1, File->Mips.Num());
    EXPECT_EQ(16, File->Mips[0].DataSize);
    PIXMILL_EXPECT_BYTES_EQ(Bytes.data() + 128, File->AllMipsData.GetData(), 16, 4);
}

TEST_F(DDSFileReaderTest, PixelDataMustCoverEveryMip)
{
    FBytes Bytes = LegacyBGRA8Header(2, 2);
    // Two levels of 4-byte pixels take 16 + 4 = 20 bytes. The 21 appended bytes leave one surplus
    // byte, which the full read must accept and leave out of AllMipsData, while a buffer with 19
    // pixel bytes is one short and fails.
    SetMipChain(Bytes, 2);
    AppendPattern(Bytes, 21);
    EDDSError Error;
    EXPECT_EQ(nullptr, ReadExact(Bytes, 128 + 19, Error));
    EXPECT_EQ(EDDSError::TruncatedData, Error);
    ExpectLogs({Warning("Error reading texture data.")});
    // Drops the warning of the failed read; otherwise the empty list expected at the end would not
    // match.
    ResetRecords();
    FFilePtr File = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(20, File->AllMipsData.Num());
    // The second level starts directly behind the 16 bytes of the first, without padding.
    EXPECT_EQ(File->AllMipsData.GetData() + 16, File->Mips[1].Data);
    PIXMILL_EXPECT_BYTES_EQ(Bytes.data() + 128, File->AllMipsData.GetData(), 20, 4);
    ExpectLogs({});
}

TEST_F(DDSFileReaderTest, ExtensionHeaderMustBeComplete)
{
    // The extension adds 20 bytes to the 128-byte header, so the complete header is 148 bytes.
    // Lengths 140 and 147 both end inside the extension, and 147 is the last length that must be
    // refused.
    FBytes Bytes = DX10Header(1, 1, EDXGIFormat::R8_UNORM);
    AppendPattern(Bytes, 1);
    EDDSError Error;
    EXPECT_EQ(nullptr, ReadExact(Bytes, 140, Error));
    EXPECT_EQ(EDDSError::TruncatedData, Error);
    // This message is expected at level 4, whereas the unsupported-format and missing-pixel
    // messages come as level 3 warnings. The log line is compared as a whole, so the level is part
    // of the check.
    ExpectLogs({"LogDDSFile|4|Failed to read DX10 DDS header"});
    EXPECT_FALSE(FDDSFile::IsADDS(Bytes.data(), 140));
    EXPECT_FALSE(FDDSFile::IsADDS(Bytes.data(), 147));
    EXPECT_TRUE(FDDSFile::IsADDS(Bytes.data(), 148));
    // Without the FourCC bit the same FourCC announces nothing.
    SetU32(Bytes, Offset::PixelFormatFlags, 0);
    EXPECT_TRUE(FDDSFile::IsADDS(Bytes.data(), 128));
}

TEST_F(DDSFileReaderTest, CubeMaps)
{
    // In the extension header the array size counts cubes, while the file model counts faces: 2
    // cubes become ArraySize 12. With one mip each that gives 12 entries of 4 x 4 = 16 bytes,
    // hence the 12 * 16 pattern bytes.
    FBytes Bytes = DX10Header(4, 4, EDXGIFormat::R8_UNORM, 3, 0x4, 2);
    AppendPattern(Bytes, 12 * 16);
    EDDSError Error;
    FFilePtr File = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(12u, File->ArraySize);
    EXPECT_EQ(DDSFlagCubemap, File->Flags);
    EXPECT_EQ(12, File->Mips.Num());

    // A legacy cube map: six faces whatever face bits are set.
    for (uint32 Caps2 : {0x200u, 0xFE00u, 0x600u})
    {
        // The three values share the cube bit 0x200. 0xFE00 adds all six face bits and 0x600 adds
        // a single one, yet each read must deliver six faces of 2 x 2 x 4 = 16 bytes. Taking the
        // face bits as a count would turn 0x600 into one face.
        FBytes Legacy = LegacyBGRA8Header(2, 2);
        SetU32(Legacy, Offset::Caps2, Caps2);
        AppendPattern(Legacy, 6 * 16);
        FFilePtr Cube = ReadAll(Legacy, Error);
        ASSERT_NE(nullptr, Cube) << Caps2;
        EXPECT_EQ(6u, Cube->ArraySize);
        EXPECT_EQ(DDSFlagCubemap | DDSFlagLegacyHeader, Cube->Flags);
    }
}

TEST_F(DDSFileReaderTest, VolumesTakeTheirDepthOthersIgnoreIt)
{
    FBytes Volume = LegacyHeader(2, 2);
    SetBitMasks(Volume, 0x20000, 8, 0xFF, 0, 0, 0);
    // This bit makes the image a volume, and only then does the depth field count: 2 x 2 x 3
    // pixels of one byte give 12 bytes.
    SetU32(Volume, Offset::Caps2, 0x200000);
    SetU32(Volume, Offset::Depth, 3);
    AppendPattern(Volume, 12);
    EDDSError Error;
    FFilePtr File = ReadAll(Volume, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(3, File->Dimension);
    EXPECT_EQ(3u, File->Depth);
    EXPECT_EQ(12, File->AllMipsData.Num());

    FBytes Flat = LegacyHeader(2, 2);
    SetBitMasks(Flat, 0x20000, 8, 0xFF, 0, 0, 0);
    // A depth of 0 would be rejected for a volume. Without the volume bit the field is not used
    // and the depth becomes 1, so 4 bytes of pixels are enough.
    SetU32(Flat, Offset::Depth, 0);
    AppendPattern(Flat, 4);
    File = ReadAll(Flat, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(2, File->Dimension);
    EXPECT_EQ(1u, File->Depth);
}

TEST_F(DDSFileReaderTest, HeaderOnlyNeedsNoPixels)
{
    // 64x64 allows seven levels (64, 32, 16, 8, 4, 2, 1). No pattern is appended, so a read that
    // touched pixel data would fail as truncated; the mip count is still reported although Mips
    // stays empty.
    FBytes Bytes = DX10Header(64, 64, EDXGIFormat::BC7_UNORM_SRGB);
    SetMipChain(Bytes, 7);
    EDDSError Error;
    FFilePtr File = ReadAll(Bytes, Error, true);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(7u, File->MipCount);
    EXPECT_EQ(EDXGIFormat::BC7_UNORM_SRGB, File->DXGIFormat);
    EXPECT_EQ(0, File->Mips.Num());
    EXPECT_EQ(0, File->AllMipsData.Num());
    // Validation still applies.
    SetU32(Bytes, Offset::MipCount, 8);
    // Eight levels are one more than the chain of a 64x64 image has, and skipping the pixels must
    // not skip this check.
    EXPECT_EQ(nullptr, ReadAll(Bytes, Error, true));
    EXPECT_EQ(EDDSError::InvalidMipCount, Error);
}

struct FBitMaskCase
{
    // The values are written to the header's pixel format as they stand, apart from the extra flag
    // bits the loop adds. A row matches on the bit count as well as on the masks: the same red,
    // green and blue masks give 1003 with 32 bits and 1002 with 24.
    uint32 Flags, Bits, Red, Green, Blue, Alpha;
    uint32 Expected; // DXGI code, 0 when no row matches
};

TEST_F(DDSFileReaderTest, BitMaskRecognition)
{
    // flags, bits, red, green, blue, alpha masks, DXGI code
    const FBitMaskCase Cases[] = {
        {0x40, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 28},
        {0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 87},
        {0x40, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 88},
        {0x40, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 24},
        {0x40, 32, 0x0000FFFF, 0xFFFF0000, 0, 0, 35},
        {0x40, 32, 0xFFFFFFFF, 0, 0, 0, 41},
        {0x40, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 86},
        {0x40, 16, 0xF800, 0x07E0, 0x001F, 0, 85},
        {0x40, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 115},
        {0x20000, 8, 0xFF, 0, 0, 0, 61},
        {0x20000, 16, 0xFFFF, 0, 0, 0, 56},
        {0x20000, 16, 0x00FF, 0, 0, 0xFF00, 49},
        {0x20000, 8, 0x00FF, 0, 0, 0xFF00, 49},
        {0x2, 8, 0, 0, 0, 0xFF, 65},
        {0x80000, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 31},
        {0x80000, 2, 0x0000FFFF, 0xFFFF0000, 0, 0, 37},
        {0x80000, 16, 0x00FF, 0xFF00, 0, 0, 51},
        {0x40, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 1003},
        {0x40, 24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 1002},
        {0x40, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 1001},
        // no row: the bump layout of R16G16 with its real bit count, a stray green mask
        {0x80000, 32, 0x0000FFFF, 0xFFFF0000, 0, 0, 0},
        {0x40, 32, 0x00FF0000, 0x0000FF01, 0x000000FF, 0xFF000000, 0},
        {0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0},
    };
    // Lowers the library's log level for this scope, because the rows without a match fail on
    // purpose and this test looks at codes and formats, not at messages.
    PixmillTest::FScopedLibraryVerbosity Quiet(0);
    for (const FBitMaskCase& Case : Cases)
    {
        // Flag bits outside the matched four are ignored, alpha-pixels among them.
        for (uint32 ExtraFlags : {0u, 0x1u, 0x100u})
        {
            FBytes Bytes = LegacyHeader(4, 4);
            SetBitMasks(Bytes, Case.Flags | ExtraFlags, Case.Bits, Case.Red, Case.Green, Case.Blue, Case.Alpha);
            // 256 bytes cover a 4x4 image at up to 16 bytes per pixel. The surplus is ignored on
            // reading, so one amount serves all rows and a failure here cannot come from missing
            // pixels.
            AppendPattern(Bytes, 4 * 4 * 16);
            EDDSError Error;
            FFilePtr File = ReadAll(Bytes, Error);
            if (Case.Expected == 0)
            {
                EXPECT_EQ(nullptr, File);
                EXPECT_EQ(EDDSError::UnsupportedFormat, Error);
                continue;
            }
            // Stops the test on a null file, since the next line reads through the pointer; the
            // streamed value names the row that failed.
            ASSERT_NE(nullptr, File) << Case.Expected;
            EXPECT_EQ(static_cast<EDXGIFormat>(Case.Expected), File->DXGIFormat) << ExtraFlags;
        }
    }
}

TEST_F(DDSFileReaderTest, FourCCRecognition)
{
    // The code is compared as a full 32-bit value: "BC7" followed by a zero byte matches, followed
    // by a space it does not. Plain numbers such as 36 or 110 to 116 use the same field, and 117
    // shows where that range ends. DXT2 and DXT3 give the same format, as do DXT4 and DXT5, so the
    // resulting DXGIFormat no longer tells them apart.
    const struct
    {
        uint32 Code;
        uint32 Expected;
    } Cases[] = {
        // FourCC, DXGI code (0: none)
        {FourCC("DXT1"), 71},
        {FourCC("DXT3"), 74},
        {FourCC("DXT2"), 74},
        {FourCC("DXT5"), 77},
        {FourCC("DXT4"), 77},
        {FourCC("BC4U"), 80},
        {FourCC("BC4S"), 81},
        {FourCC("ATI1"), 80},
        {FourCC("BC5U"), 83},
        {FourCC("BC5S"), 84},
        {FourCC("ATI2"), 83},
        {FourCC("BC6H"), 95},
        {FourCC("BC7L"), 98},
        {FourCC("BC7\0"), 98},
        {36, 11},
        {110, 13},
        {111, 54},
        {112, 34},
        {113, 10},
        {114, 41},
        {115, 16},
        {116, 2},
        {FourCC("DXT6"), 0},
        {FourCC("BC7 "), 0},
        {0, 0},
        {117, 0},
    };
    for (const auto& Case : Cases)
    {
        FBytes Bytes = LegacyFourCCHeader(4, 4, Case.Code);
        // Exactly enough for the widest row: code 116 gives format 2 with 16 bytes per pixel, so 4
        // x 4 x 16 = 256 bytes. Fewer would turn that row into a truncation failure.
        AppendPattern(Bytes, 4 * 4 * 16);
        EDDSError Error;
        ResetRecords();
        FFilePtr File = ReadAll(Bytes, Error);
        if (Case.Expected == 0)
        {
            EXPECT_EQ(nullptr, File);
            EXPECT_EQ(EDDSError::UnsupportedFormat, Error);
            // The message names format 0 and not the FourCC: an unknown code is first turned into
            // the unknown format, which validation then rejects.
            ExpectLogs({Warning("Unsupported format 0 (UNKNOWN)")});
            continue;
        }
        ASSERT_NE(nullptr, File) << Case.Code;
        EXPECT_EQ(static_cast<EDXGIFormat>(Case.Expected), File->DXGIFormat) << Case.Code;
    }
}

TEST_F(DDSFileReaderTest, LuminanceAlphaWithEightBitsReadsTwoBytesAPixel)
{
    FBytes Bytes = LegacyHeader(3, 1);
    // The header claims 8 bits per pixel, but the masks span 16. Going by the bit count, three
    // pixels would take 3 bytes; the recognised two-channel format makes it 6, and the size must
    // follow the format.
    SetBitMasks(Bytes, 0x20000, 8, 0xFF, 0, 0, 0xFF00);
    AppendPattern(Bytes, 6);
    EDDSError Error;
    FFilePtr File = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDXGIFormat::R8G8_UNORM, File->DXGIFormat);
    EXPECT_EQ(6, File->AllMipsData.Num());
}

// Golden files: the expected shape of each, written independently of the library.
struct FGoldenFile
{
    const char* Name;
    int32 Dimension;
    // ArraySize counts faces, not cubes: 6 for the single cube map and 12 for the array of two.
    // The number of mip entries expected is MipCount * ArraySize, for example 3 * 6 = 18.
    uint32 Width, Height, Depth, MipCount, ArraySize;
    uint32 Format;
    uint32 Flags;
    // Splits the file into header and pixels: 128 bytes for the basic header, 148 with the
    // extension. The prefix test also uses it to decide which message a cut file must give.
    int32 HeaderSize;
};

// file, dimension, width, height, depth, mips, array, format, flags, header bytes
const FGoldenFile GoldenFiles[] = {
    {"legacy-b8g8r8a8-4x4-3mips.dds", 2, 4, 4, 1, 3, 1, 87, DDSFlagLegacyHeader, 128},
    {"legacy-r8g8b8-3x2.dds", 2, 3, 2, 1, 2, 1, 1002, DDSFlagLegacyHeader, 128},
    {"legacy-r8g8-5x3.dds", 2, 5, 3, 1, 1, 1, 49, DDSFlagLegacyHeader, 128},
    {"legacy-a8-4x2.dds", 2, 4, 2, 1, 1, 1, 65, DDSFlagLegacyHeader, 128},
    {"legacy-r8-volume-4x4x4-3mips.dds", 3, 4, 4, 4, 3, 1, 61, DDSFlagLegacyHeader, 128},
    {"legacy-dxt5-8x8-4mips.dds", 2, 8, 8, 1, 4, 1, 77, DDSFlagLegacyHeader, 128},
    {"legacy-a16b16g16r16f-2x2.dds", 2, 2, 2, 1, 1, 1, 10, DDSFlagLegacyHeader, 128},
    {"dx10-bc1-srgb-8x4-2mips.dds", 2, 8, 4, 1, 2, 1, 72, 0, 148},
    {"dx10-cube-r16g16b16a16f-4x4-3mips.dds", 2, 4, 4, 1, 3, 6, 10, DDSFlagCubemap, 148},
    {"dx10-cubearray-bc7-8x8.dds", 2, 8, 8, 1, 1, 12, 98, DDSFlagCubemap, 148},
    {"dx10-1d-array-r32f-8-4mips.dds", 1, 8, 1, 1, 4, 3, 41, 0, 148},
    {"dx10-array-r10g10b10a2-3x5.dds", 2, 3, 5, 1, 1, 2, 24, 0, 148},
};

// Kept apart from the plain fixture because its tests take their row from GetParam; each test body
// runs once for each of the twelve files.
class DDSGoldenFileTest : public PixmillTest::FHostTest, public ::testing::WithParamInterface<FGoldenFile>
{
};

// Goes both ways: the parsed fields must match the table, and writing the parsed file must
// reproduce the input byte for byte. The second half also pins the Auto choice, which has to pick
// the same header variant the file was stored with, and every header field the writer fills in.
TEST_P(DDSGoldenFileTest, ReadsAndWritesBackTheSameBytes)
{
    const FGoldenFile& Golden = GetParam();
    const FBytes Bytes = ReadDataFile(Golden.Name);
    // Guards the unsigned subtraction below: a file no longer than its header would make DataSize
    // wrap to a huge value or leave nothing to compare.
    ASSERT_GT(Bytes.size(), size_t(Golden.HeaderSize));
    EDDSError Error;
    FFilePtr File = ReadAll(Bytes, Error);
    ASSERT_NE(nullptr, File);
    EXPECT_EQ(EDDSError::Ok, Error);
    EXPECT_EQ(Golden.Dimension, File->Dimension);
    EXPECT_EQ(Golden.Width, File->Width);
    EXPECT_EQ(Golden.Height, File->Height);
    EXPECT_EQ(Golden.Depth, File->Depth);
    EXPECT_EQ(Golden.MipCount, File->MipCount);
    EXPECT_EQ(Golden.ArraySize, File->ArraySize);
    EXPECT_EQ(static_cast<EDXGIFormat>(Golden.Format), File->DXGIFormat);
    EXPECT_EQ(Golden.Flags, File->Flags);
    EXPECT_EQ(static_cast<int32>(Golden.MipCount * Golden.ArraySize), File->Mips.Num());
    const size_t DataSize = Bytes.size() - size_t(Golden.HeaderSize);
    // Demands that the pixels end exactly where the file ends. The prefix test relies on this:
    // with surplus bytes at the end, a slightly shorter file would still read successfully.
    ASSERT_EQ(int64(DataSize), File->AllMipsData.Num());
    PIXMILL_EXPECT_BYTES_EQ(Bytes.data() + Golden.HeaderSize, File->AllMipsData.GetData(), DataSize, 1);

    TArray64<uint8> Written;
    EXPECT_EQ(EDDSError::Ok, File->WriteDDS(Written, EDDSFormatVersion::Auto));
    ASSERT_EQ(int64(Bytes.size()), Written.Num());
    PIXMILL_EXPECT_BYTES_EQ(Bytes.data(), Written.GetData(), Bytes.size(), 4);
    ExpectNoChecks();
    ExpectLogs({});
}

// Every shorter length fails with the message of the part that is missing, and the whole file
// reads; each length is read from a buffer of exactly that size.
TEST_P(DDSGoldenFileTest, EveryPrefix)
{
    const FGoldenFile& Golden = GetParam();
    const FBytes Bytes = ReadDataFile(Golden.Name);
    // Runs up to and including the full size, so the loop also covers the one length that must
    // succeed.
    for (size_t Length = 0; Length <= Bytes.size(); ++Length)
    {
        ResetRecords();
        EDDSError Error;
        FFilePtr File = ReadExact(Bytes, Length, Error);
        if (Length == Bytes.size())
        {
            EXPECT_NE(nullptr, File);
            EXPECT_EQ(EDDSError::Ok, Error);
            ExpectLogs({});
            continue;
        }
        EXPECT_EQ(nullptr, File) << Length;
        EXPECT_EQ(EDDSError::TruncatedData, Error) << Length;
        // The expected log depends on where the cut falls. For a file with the extension, lengths
        // 0 to 127 are silent, 128 to 147 report the extension header and 148 upwards report the
        // pixels. For a basic header HeaderSize is 128, so the middle branch is not taken.
        if (Length < 128)
        {
            ExpectLogs({});
        }
        else if (Length < size_t(Golden.HeaderSize))
        {
            ExpectLogs({"LogDDSFile|4|Failed to read DX10 DDS header"});
        }
        else
        {
            ExpectLogs({Warning("Error reading texture data.")});
        }
        // Header-only reads need the headers alone.
        File = ReadExact(Bytes, Length, Error, true);
        // The log of this second read is not checked, and the reset at the top of the loop clears
        // it before the next length. The full length does not get here because of the continue
        // above.
        EXPECT_EQ(Length >= size_t(Golden.HeaderSize), File != nullptr) << Length;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so the four characters
// of ".dds" are cut off and hyphens replaced: "legacy-r8g8-5x3.dds" becomes "legacy_r8g8_5x3". New
// file names must keep the four-character ending, hold no other special characters and stay unique
// after the replacement.
INSTANTIATE_TEST_SUITE_P(Files, DDSGoldenFileTest, ::testing::ValuesIn(GoldenFiles),
                         [](const ::testing::TestParamInfo<FGoldenFile>& Info) {
                             std::string Name = Info.param.Name;
                             Name = Name.substr(0, Name.size() - 4);
                             std::replace(Name.begin(), Name.end(), '-', '_');
                             return Name;
                         });

// Hostile headers: a builder, the code and the one message each must give.
struct FHostileCase
{
    const char* Name;
    // A plain function pointer, so the lambdas in the table must not capture anything. The bytes
    // are built when the test for the row runs.
    FBytes (*Build)();
    EDDSError Expected;
    const char* Message; // nullptr: nothing logged
    // Becomes part of the expected log line; without a message it has no effect.
    int32 Verbosity;
};

// Takes the bytes by value, so it extends its own copy and calls can be nested inside a table row.
// Count is in bytes, not pixels: a 4x4 image of 4-byte pixels with three levels needs 64 + 16 + 4,
// and the row that passes 64 + 16 + 3 is one byte short.
FBytes WithPixels(FBytes Bytes, size_t Count)
{
    AppendPattern(Bytes, Count);
    return Bytes;
}

// Sets the mip count through SetMipChain even for one level, so that the reader takes the count
// seriously. That is how a count of 0 or 0xFFFFFFFF gets as far as validation.
FBytes Legacy(uint32 Width, uint32 Height, uint32 Mips = 1)
{
    FBytes Bytes = LegacyBGRA8Header(Width, Height);
    SetMipChain(Bytes, Mips);
    return Bytes;
}

// Format and dimension are raw integers so that rows can pass values no enumerator has. Dimension
// 2 stands for 1D, 3 for 2D and 4 for 3D; other values must be rejected. With Misc 4, Array counts
// cubes.
FBytes Extended(uint32 Width, uint32 Height, uint32 Format, uint32 Dimension, uint32 Misc, uint32 Array,
                uint32 Mips = 1)
{
    FBytes Bytes = DX10Header(Width, Height, static_cast<EDXGIFormat>(Format), Dimension, Misc, Array);
    SetMipChain(Bytes, Mips);
    return Bytes;
}

// Meant for shortening: with a larger Length, resize would append zero bytes instead.
FBytes Truncate(FBytes Bytes, size_t Length)
{
    Bytes.resize(Length);
    return Bytes;
}

// The limit for each side and for the array size, 2^20 - 1. For cubes the limit applies to the
// faces: MaxSize / 6 = 174762 cubes make 1048572 faces and fit, one more makes 1048578 and does
// not. In 32 bits, 0x80000001 * 6 wraps to 6 and 0x80000000 * 6 to 0, so those rows fail only if
// the product is checked without wrapping.
constexpr uint32 MaxSize = 1048575;
constexpr EDDSError Truncated = EDDSError::TruncatedData;
constexpr EDDSError BadSize = EDDSError::InvalidSize;
constexpr EDDSError BadMips = EDDSError::InvalidMipCount;
constexpr EDDSError BadFormat = EDDSError::UnsupportedFormat;
constexpr EDDSError BadDimension = EDDSError::InvalidDimension;
constexpr EDDSError BadCube = EDDSError::InvalidCubemap;
// The hostile test compares a row's message with this constant by pointer, not by text, to find
// the rows that lack nothing but pixels. A row that spelled out the same text as a literal might
// not be recognised.
const char* const ReadError = "Error reading texture data.";
const char* const ResourceError = "D3D10 resource dimension in DDS is neither 1D, 2D, nor 3D.";

// name, builder, code, message, verbosity
const FHostileCase HostileCases[] = {
    {"Empty", [] { return FBytes(); }, Truncated, nullptr, 3},
    {"MagicOnly", [] { return Truncate(Legacy(1, 1), 4); }, Truncated, nullptr, 3},
    {"OneShortOfHeader", [] { return Truncate(Legacy(1, 1), 127); }, Truncated, nullptr, 3},
    {"LegacyHeaderWithoutPixels", [] { return Legacy(1, 1); }, Truncated, ReadError, 3},
    {"ExtensionHeaderMissing", [] { return Truncate(Extended(1, 1, 61, 3, 0, 1), 128); }, Truncated,
     "Failed to read DX10 DDS header", 4},
    {"ExtensionHeaderOneShort", [] { return Truncate(Extended(1, 1, 61, 3, 0, 1), 147); }, Truncated,
     "Failed to read DX10 DDS header", 4},
    {"ExtensionHeaderWithoutPixels", [] { return Extended(1, 1, 61, 3, 0, 1); }, Truncated, ReadError, 3},
    {"LastMipOneShort", [] { return WithPixels(Legacy(4, 4, 3), 64 + 16 + 3); }, Truncated, ReadError, 3},
    {"SecondCubeFaceShort", [] { return WithPixels(Extended(2, 2, 87, 3, 4, 1), 16 + 15); }, Truncated, ReadError, 3},
    {"ZeroWidth", [] { return WithPixels(Legacy(0, 4), 64); }, BadSize, "One or more image dimensions are zero.", 3},
    {"ZeroHeight", [] { return WithPixels(Legacy(4, 0), 64); }, BadSize, "One or more image dimensions are zero.", 3},
    {"ZeroVolumeDepth",
     [] {
         // Depth is not set here: the row relies on the helper leaving it 0, which matters only
         // once the volume bit is on.
         FBytes Bytes = Legacy(4, 4);
         SetU32(Bytes, Offset::Caps2, 0x200000);
         return WithPixels(Bytes, 64);
     },
     BadSize, "One or more image dimensions are zero.", 3},
    // Terabytes of pixels claimed by a header alone.
    {"MaximalDimensions", [] { return Extended(MaxSize, MaxSize, 2, 3, 0, 1); }, Truncated, ReadError, 3},
    {"MaximalLegacyDimensions",
     [] {
         // Code 116 means 16 bytes per pixel, and 20 levels are the full chain for a side of
         // 1048575. The header is valid and claims more than 17 terabytes, so the failure must be
         // the missing pixels, found before any storage is requested.
         FBytes Bytes = LegacyFourCCHeader(MaxSize, MaxSize, 116);
         SetMipChain(Bytes, 20);
         return Bytes;
     },
     Truncated, ReadError, 3},
    {"MaximalVolume",
     [] {
         // 1024 x 1024 x 1048575 pixels stay within the pixel limit, so this passes validation as
         // a volume and fails only for its missing data.
         FBytes Bytes = Extended(1024, 1024, 2, 4, 0, 1);
         SetU32(Bytes, Offset::Depth, MaxSize);
         return Bytes;
     },
     Truncated, ReadError, 3},
    {"MaximalArray", [] { return Extended(1, 1, 2, 3, 0, MaxSize); }, Truncated, ReadError, 3},
    {"MaximalCubeArray", [] { return Extended(1, 1, 2, 3, 4, MaxSize / 6); }, Truncated, ReadError, 3},
    {"WidthPastMaximum", [] { return Legacy(MaxSize + 1, 1); }, BadSize,
     "Image dimensions 1048576x1x1 of DDS exceed maximum of 1048575.", 3},
    {"AllOnesDimensions", [] { return Legacy(0xFFFFFFFF, 0xFFFFFFFF); }, BadSize,
     "Image dimensions 4294967295x4294967295x1 of DDS exceed maximum of 1048575.", 3},
    {"ZeroMips", [] { return WithPixels(Legacy(4, 4, 0), 64); }, BadSize, "One or more image dimensions are zero.", 3},
    {"TwentyMips", [] { return Extended(1u << 19, 4, 87, 3, 0, 1, 20); }, Truncated, ReadError, 3},
    {"TwentyOneMips", [] { return Extended(MaxSize, 4, 87, 3, 0, 1, 21); }, BadMips, "Invalid mipmap count of 21.", 3},
    {"AllOnesMips", [] { return Legacy(4, 4, 0xFFFFFFFF); }, BadMips, "Invalid mipmap count of 4294967295.", 3},
    {"MipsPastTheChain", [] { return WithPixels(Legacy(4, 4, 4), 100); }, BadMips,
     "Invalid mipmap count of 4 for 4x4x1 image.", 3},
    {"ZeroArray", [] { return WithPixels(Extended(1, 1, 61, 3, 0, 0), 1); }, BadSize,
     "One or more image dimensions are zero.", 3},
    {"ArrayPastMaximum", [] { return Extended(1, 1, 61, 3, 0, MaxSize + 1); }, BadSize,
     "ArraySize 1048576x of DDS exceed maximum of 1048575.", 3},
    {"AllOnesArray", [] { return Extended(1, 1, 61, 3, 0, 0xFFFFFFFF); }, BadSize,
     "ArraySize 4294967295x of DDS exceed maximum of 1048575.", 3},
    {"ArrayPastPixelCount", [] { return Extended(MaxSize, MaxSize, 61, 3, 0, 2); }, BadSize,
     "Image dimensions 1048575x1048575x1x2 of DDS exceed maximum pixel count.", 3},
    // Cube counts are multiplied by six: the product must fit the limit and never wrap.
    {"CubesPastMaximum", [] { return Extended(1, 1, 61, 3, 4, MaxSize / 6 + 1); }, BadSize,
     "ArraySize 174763x of DDS exceed maximum of 1048575.", 3},
    {"CubesWrappingToSixFaces", [] { return WithPixels(Extended(1, 1, 61, 3, 4, 0x80000001), 6); }, BadSize,
     "ArraySize 2147483649x of DDS exceed maximum of 1048575.", 3},
    {"CubesWrappingToZero", [] { return WithPixels(Extended(1, 1, 61, 3, 4, 0x80000000), 6); }, BadSize,
     "ArraySize 2147483648x of DDS exceed maximum of 1048575.", 3},
    {"AllOnesCubes", [] { return Extended(1, 1, 61, 3, 4, 0xFFFFFFFF); }, BadSize,
     "ArraySize 4294967295x of DDS exceed maximum of 1048575.", 3},
    {"ZeroCubes", [] { return WithPixels(Extended(1, 1, 61, 3, 4, 0), 6); }, BadSize,
     "One or more image dimensions are zero.", 3},
    {"CubeNotSquare", [] { return WithPixels(Extended(2, 1, 61, 3, 4, 1), 12); }, BadCube,
     "Cubemap has non-square faces or non-1 depth!", 3},
    {"CubeVolume", [] { return WithPixels(Extended(1, 1, 61, 4, 4, 1), 6); }, BadSize,
     "3D textures must have array size of 1.", 3},
    {"Cube1D", [] { return WithPixels(Extended(1, 1, 61, 2, 4, 1), 6); }, BadCube, "Cubemap must be dimension 2!", 3},
    {"LegacyCubeNotSquare",
     [] {
         // All six faces of 4 x 2 x 4 = 32 bytes are present, so only the shape can be the reason
         // for the failure.
         FBytes Bytes = Legacy(4, 2);
         SetU32(Bytes, Offset::Caps2, 0xFE00);
         return WithPixels(Bytes, 6 * 32);
     },
     BadCube, "Cubemap has non-square faces or non-1 depth!", 3},
    {"LegacyCubeVolume",
     [] {
         FBytes Bytes = Legacy(4, 4);
         // Sets the cube and the volume bit together. The cube bit gives six faces, and the rule
         // that a volume has an array size of 1 is checked before the cube rules, which decides
         // the message.
         SetU32(Bytes, Offset::Caps2, 0x200200);
         SetU32(Bytes, Offset::Depth, 1);
         return WithPixels(Bytes, 6 * 64);
     },
     BadSize, "3D textures must have array size of 1.", 3},
    {"UnknownFourCC", [] { return WithPixels(LegacyFourCCHeader(4, 4, FourCC("ABCD")), 64); }, BadFormat,
     "Unsupported format 0 (UNKNOWN)", 3},
    {"UnknownMasks",
     [] {
         FBytes Bytes = LegacyHeader(4, 4);
         SetBitMasks(Bytes, 0x40, 32, 0xFF, 0xFF, 0xFF, 0xFF);
         return WithPixels(Bytes, 64);
     },
     BadFormat, "Unsupported format 0 (UNKNOWN)", 3},
    {"UnsupportedDXGICode", [] { return WithPixels(Extended(4, 4, 103, 3, 0, 1), 64); }, BadFormat,
     "Unsupported format 103 (NV12)", 3},
    {"UnnamedDXGICode", [] { return WithPixels(Extended(4, 4, 120, 3, 0, 1), 64); }, BadFormat,
     "Unsupported format 120 (UNKNOWN)", 3},
    {"AllOnesDXGICode", [] { return WithPixels(Extended(4, 4, 0xFFFFFFFF, 3, 0, 1), 64); }, BadFormat,
     "Unsupported format -1 (UNKNOWN)", 3},
    {"ResourceDimension0", [] { return WithPixels(Extended(4, 4, 61, 0, 0, 1), 16); }, BadDimension, ResourceError, 3},
    {"ResourceDimension1", [] { return WithPixels(Extended(4, 4, 61, 1, 0, 1), 16); }, BadDimension, ResourceError, 3},
    {"ResourceDimension5", [] { return WithPixels(Extended(4, 4, 61, 5, 0, 1), 16); }, BadDimension, ResourceError, 3},
    {"ResourceDimensionAllOnes", [] { return WithPixels(Extended(4, 4, 61, 0xFFFFFFFF, 0, 1), 16); }, BadDimension,
     ResourceError, 3},
    {"TallTexture1D", [] { return WithPixels(Extended(4, 4, 61, 2, 0, 1), 16); }, BadSize,
     "1D textures must have height and depth of 1.", 3},
};

// Derives from the reader fixture to reuse LargestMalloc, and adds the table row as its parameter.
class DDSHostileHeaderTest : public DDSFileReaderTest, public ::testing::WithParamInterface<FHostileCase>
{
};

TEST_P(DDSHostileHeaderTest, FailsWithItsCodeAndAllocatesNothingLarge)
{
    const FHostileCase& Case = GetParam();
    const FBytes Bytes = Case.Build();
    // An allocation of exactly the file's size lets a memory checker notice a read past the end,
    // which spare vector capacity could hide. For the empty row this still yields a non-null
    // pointer with size 0, unlike the null buffer tested earlier.
    std::unique_ptr<uint8[]> Exact(new uint8[Bytes.size()]);
    std::copy(Bytes.begin(), Bytes.end(), Exact.get());
    for (bool bHeaderOnly : {false, true})
    {
        ResetRecords();
        // Starts from a value that is none of the expected codes, so the reader must write the
        // result itself on success as well as on failure.
        EDDSError Error = static_cast<EDDSError>(0xBAD);
        FDDSFile* File =
            FDDSFile::CreateFromDDSInMemory(Exact.get(), static_cast<int64>(Bytes.size()), &Error, bHeaderOnly);
        // A header-only read needs no pixels: it succeeds where only they are missing.
        const bool bMissingPixelsOnly = Case.Expected == Truncated && Case.Message == ReadError;
        if (bHeaderOnly && bMissingPixelsOnly)
        {
            EXPECT_NE(nullptr, File);
            EXPECT_EQ(EDDSError::Ok, Error);
            ExpectLogs({});
            // The -1 avoids reading through a null pointer and makes the comparison fail in that
            // case.
            EXPECT_EQ(0, File != nullptr ? File->Mips.Num() : -1);
        }
        else
        {
            EXPECT_EQ(nullptr, File);
            EXPECT_EQ(Case.Expected, Error);
            if (Case.Message != nullptr)
            {
                ExpectLogs({"LogDDSFile|" + std::to_string(Case.Verbosity) + "|" + Case.Message});
            }
            else
            {
                ExpectLogs({});
            }
        }
        delete File;
        // Sizes claimed by the header must be compared with the bytes at hand before memory is
        // requested. The bound holds for the successful header-only reads too: a claimed array of
        // 1048575 elements must not lead to a mip table of that length.
        EXPECT_LE(LargestMalloc(), 4096u);
        ExpectNoChecks();
    }
    // Recognition may accept a header that validation rejects, so the one thing demanded here is
    // that a buffer below 128 bytes is refused.
    EXPECT_FALSE(FDDSFile::IsADDS(Exact.get(), static_cast<int64>(Bytes.size())) && Bytes.size() < 128);
}

INSTANTIATE_TEST_SUITE_P(Headers, DDSHostileHeaderTest, ::testing::ValuesIn(HostileCases),
                         [](const ::testing::TestParamInfo<FHostileCase>& Info) {
                             return std::string(Info.param.Name);
                         });
} // namespace
