// The DDS writer: the header variants, the legacy pixel format chosen for every code, failures,
// and round trips through the reader.
#include "DDSTestSupport.h"

namespace
{
using namespace Orv::DDS;
using namespace PixmillDDSTest;

class DDSFileWriterTest : public PixmillTest::FHostTest
{
protected:
    // Writes File with Version; expects success and returns the bytes.
    FBytes Write(const FDDSFile& File, EDDSFormatVersion Version)
    {
        // The expectation is non-fatal, so after a failed write the caller still gets whatever Out
        // holds. Tests that read header fields at fixed offsets therefore assert the size first.
        TArray64<uint8> Out;
        EXPECT_EQ(EDDSError::Ok, File.WriteDDS(Out, Version));
        return FBytes(Out.begin(), Out.end());
    }
};

// Returns null when CreateEmpty refuses the combination, and passes no place for an error code.
// The loops over format codes rely on that null to skip a code, while the single-case tests
// dereference the result at once and so must pass arguments that CreateEmpty accepts.
FFilePtr MakeFilled(int32 Dimension, uint32 Width, uint32 Height, uint32 Depth, uint32 Mips, uint32 Array,
                    EDXGIFormat Format, uint32 Flags = 0)
{
    FFilePtr File(FDDSFile::CreateEmpty(Dimension, Width, Height, Depth, Mips, Array, Format, Flags, nullptr));
    if (File != nullptr)
    {
        for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
        {
            // The factor is odd, so the pattern repeats only after 256 bytes and shifted or
            // swapped data shows up in a comparison. Index 0 gives 3, index 1 gives 32, and index
            // 9 gives 264, which the cast cuts to 8.
            File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index * 29 + 3);
        }
    }
    return File;
}

TEST_F(DDSFileWriterTest, LegacyB8G8R8A8)
{
    FFilePtr File = MakeFilled(2, 4, 4, 1, 1, 1, EDXGIFormat::B8G8R8A8_UNORM);
    const FBytes Bytes = Write(*File, EDDSFormatVersion::Auto);
    // The legacy header is the 4-byte magic plus the 124-byte header, and 4 x 4 pixels of 4 bytes
    // follow it.
    ASSERT_EQ(128u + 64u, Bytes.size());
    EXPECT_EQ(FourCC("DDS "), GetU32(Bytes, Offset::Magic));
    EXPECT_EQ(124u, GetU32(Bytes, Offset::HeaderSize));
    // Caps (0x1), height (0x2), width (0x4), pixel format (0x1000) and mip count (0x20000). The
    // pitch bit 0x8 is left out, which agrees with the zero pitch field checked below.
    EXPECT_EQ(0x21007u, GetU32(Bytes, Offset::HeaderFlags));
    EXPECT_EQ(4u, GetU32(Bytes, Offset::Height));
    EXPECT_EQ(4u, GetU32(Bytes, Offset::Width));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::Pitch));
    EXPECT_EQ(1u, GetU32(Bytes, Offset::Depth));
    EXPECT_EQ(1u, GetU32(Bytes, Offset::MipCount));
    EXPECT_EQ(32u, GetU32(Bytes, Offset::PixelFormatSize));
    // RGB with the alpha-pixels bit, since the layout has an alpha mask.
    EXPECT_EQ(0x41u, GetU32(Bytes, Offset::PixelFormatFlags));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::FourCC));
    EXPECT_EQ(32u, GetU32(Bytes, Offset::BitCount));
    EXPECT_EQ(0x00FF0000u, GetU32(Bytes, Offset::RedMask));
    EXPECT_EQ(0x0000FF00u, GetU32(Bytes, Offset::GreenMask));
    EXPECT_EQ(0x000000FFu, GetU32(Bytes, Offset::BlueMask));
    EXPECT_EQ(0xFF000000u, GetU32(Bytes, Offset::AlphaMask));
    // Complex (0x8), texture (0x1000) and mipmap (0x400000). The writer sets all three even for
    // this single-mip, single-slice file.
    EXPECT_EQ(0x401008u, GetU32(Bytes, Offset::Caps));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::Caps2));
    // Bytes 32 to 75 are the eleven reserved words between the mip count and the pixel format, and
    // they must go out as zero rather than as leftover memory.
    for (size_t At = 32; At < 76; At += 4)
    {
        EXPECT_EQ(0u, GetU32(Bytes, At)) << At;
    }
    // The last three words of the header, after Caps2, must be zero too. They end at byte 128,
    // where the pixels begin.
    for (size_t At = 116; At < 128; At += 4)
    {
        EXPECT_EQ(0u, GetU32(Bytes, At)) << At;
    }
    PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Bytes.data() + 128, 64, 4);
    ExpectNoChecks();
}

// Masks cannot say that a format is sRGB, so Auto picks the longer header to keep the exact code,
// while D3D9 accepts the loss and writes the layout of the linear twin.
TEST_F(DDSFileWriterTest, SRGBNeedsTheExtensionHeaderUnlessLegacyIsForced)
{
    FFilePtr File = MakeFilled(2, 4, 4, 1, 1, 1, EDXGIFormat::B8G8R8A8_UNORM_SRGB);
    FBytes Bytes = Write(*File, EDDSFormatVersion::Auto);
    // The DX10 extension adds five 32-bit words, 20 bytes, to the 128 of the legacy header.
    ASSERT_EQ(148u + 64u, Bytes.size());
    // With the extension, the legacy pixel format only carries the FourCC flag and the "DX10"
    // marker. The real format is the code in the extension, so the bit count stays zero.
    EXPECT_EQ(0x4u, GetU32(Bytes, Offset::PixelFormatFlags));
    EXPECT_EQ(FourCC("DX10"), GetU32(Bytes, Offset::FourCC));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::BitCount));
    EXPECT_EQ(91u, GetU32(Bytes, Offset::DXGIFormat));
    // In the extension header 2 stands for a one-dimensional texture, 3 for a two-dimensional one
    // and 4 for a volume.
    EXPECT_EQ(3u, GetU32(Bytes, Offset::ResourceDimension));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::MiscFlag));
    EXPECT_EQ(1u, GetU32(Bytes, Offset::ArraySize));
    EXPECT_EQ(0u, GetU32(Bytes, Offset::MiscFlags2));
    PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Bytes.data() + 148, 64, 4);

    Bytes = Write(*File, EDDSFormatVersion::D3D9);
    ASSERT_EQ(128u + 64u, Bytes.size());
    EXPECT_EQ(0x41u, GetU32(Bytes, Offset::PixelFormatFlags));
    EXPECT_EQ(0x00FF0000u, GetU32(Bytes, Offset::RedMask));
}

TEST_F(DDSFileWriterTest, CubeMaps)
{
    // The array argument counts faces, so 12 slices with the cubemap flag make two cubes.
    FFilePtr File = MakeFilled(2, 4, 4, 1, 3, 12, EDXGIFormat::R8_UNORM, DDSFlagCubemap);
    const FBytes Bytes = Write(*File, EDDSFormatVersion::Auto);
    // Each face stores its mips of 4 x 4, 2 x 2 and 1 x 1 one-byte pixels, 21 bytes in all, so the
    // file takes 148 + 252 = 400 bytes.
    ASSERT_EQ(size_t(148 + 12 * (16 + 4 + 1)), Bytes.size());
    EXPECT_EQ(FourCC("DX10"), GetU32(Bytes, Offset::FourCC));
    // The cubemap bit 0x200 together with the six face bits 0xFC00.
    EXPECT_EQ(0xFE00u, GetU32(Bytes, Offset::Caps2));
    EXPECT_EQ(4u, GetU32(Bytes, Offset::MiscFlag));
    // The header counts whole cubes where the file object counts faces: 12 / 6 = 2.
    EXPECT_EQ(2u, GetU32(Bytes, Offset::ArraySize));
    EXPECT_EQ(3u, GetU32(Bytes, Offset::MipCount));

    TArray64<uint8> Out;
    // A byte is put in beforehand so that the empty result proves the failed write cleared the
    // array, not merely that it added nothing.
    Out.Add(7);
    EXPECT_EQ(EDDSError::InvalidSize, File->WriteDDS(Out, EDDSFormatVersion::D3D9));
    EXPECT_EQ(0, Out.Num());
    ExpectLogs({Warning("D3D9 .DDS does not support arrays.")});
}

TEST_F(DDSFileWriterTest, OneDimensionalAndVolumes)
{
    FFilePtr Line = MakeFilled(1, 8, 1, 1, 1, 1, EDXGIFormat::R8_UNORM);
    FBytes Bytes = Write(*Line, EDDSFormatVersion::Auto);
    // R8_UNORM has a legacy form, yet Auto still takes the extension here, because the legacy
    // header has no way to mark a texture as one-dimensional.
    ASSERT_EQ(148u + 8u, Bytes.size());
    EXPECT_EQ(2u, GetU32(Bytes, Offset::ResourceDimension));
    // Forcing D3D9 is allowed for a line: it goes out as an ordinary texture of height 1, and the
    // dimension is lost.
    Bytes = Write(*Line, EDDSFormatVersion::D3D9);
    ASSERT_EQ(128u + 8u, Bytes.size());
    EXPECT_EQ(1u, GetU32(Bytes, Offset::Height));
    EXPECT_EQ(0x21007u, GetU32(Bytes, Offset::HeaderFlags));

    FFilePtr Volume = MakeFilled(3, 4, 4, 2, 1, 1, EDXGIFormat::R8_UNORM);
    Bytes = Write(*Volume, EDDSFormatVersion::Auto);
    ASSERT_EQ(128u + 32u, Bytes.size());
    // The flags of a flat texture, 0x21007, plus the depth bit 0x800000. A volume needs no
    // extension, since this bit and the volume bit 0x200000 in Caps2 describe it.
    EXPECT_EQ(0x821007u, GetU32(Bytes, Offset::HeaderFlags));
    EXPECT_EQ(2u, GetU32(Bytes, Offset::Depth));
    EXPECT_EQ(0x20000u, GetU32(Bytes, Offset::PixelFormatFlags));
    EXPECT_EQ(8u, GetU32(Bytes, Offset::BitCount));
    EXPECT_EQ(0xFFu, GetU32(Bytes, Offset::RedMask));
    EXPECT_EQ(0x200000u, GetU32(Bytes, Offset::Caps2));
    Bytes = Write(*Volume, EDDSFormatVersion::D3D10);
    ASSERT_EQ(148u + 32u, Bytes.size());
    // The extension repeats what Caps2 says about the volume, and the writer fills in both, so the
    // Caps2 value is the same as in the legacy file.
    EXPECT_EQ(4u, GetU32(Bytes, Offset::ResourceDimension));
    EXPECT_EQ(0x200000u, GetU32(Bytes, Offset::Caps2));
}

TEST_F(DDSFileWriterTest, FailuresLeaveTheOutputAsTheyDocument)
{
    FFilePtr File = MakeFilled(2, 4, 4, 1, 1, 1, EDXGIFormat::BC6H_SF16);
    TArray64<uint8> Out;
    Out.Add(1);
    // BC6H_SF16 has no D3D9 form. The refusal comes with an emptied output, which the byte added
    // above makes visible.
    EXPECT_EQ(EDDSError::UnsupportedFormat, File->WriteDDS(Out, EDDSFormatVersion::D3D9));
    EXPECT_EQ(0, Out.Num());
    ExpectLogs({Warning("Unsupported pixel format BC6H_SF16 for D3D9 DDS.")});

    // The format is reported before the array.
    ResetRecords();
    // Two slices would be refused for D3D9 on their own account, so this file breaks two rules at
    // once and the single expected log shows which check runs first.
    FFilePtr Array = MakeFilled(2, 4, 4, 1, 1, 2, EDXGIFormat::BC6H_SF16);
    EXPECT_EQ(EDDSError::UnsupportedFormat, Array->WriteDDS(Out, EDDSFormatVersion::D3D9));
    ExpectLogs({Warning("Unsupported pixel format BC6H_SF16 for D3D9 DDS.")});

    // A broken shape is refused before anything is written.
    ResetRecords();
    Out.Add(1);
    Out.Add(2);
    // The field is changed directly, behind the back of CreateEmpty, so WriteDDS has to check the
    // shape again by itself. Unlike the refusals above, this one comes before the output is
    // cleared, and the two bytes added to Out must survive.
    File->MipCount = 21;
    EXPECT_EQ(EDDSError::InvalidMipCount, File->WriteDDS(Out, EDDSFormatVersion::Auto));
    EXPECT_EQ(2, Out.Num());
    ExpectLogs({Warning("Invalid mipmap count of 21.")});
    ExpectNoChecks();
}

// The host declares the writer without const: that member must exist and write the same bytes.
TEST_F(DDSFileWriterTest, HostSignatureWritesTheSameBytes)
{
    using FHostWrite = EDDSError (FDDSFile::*)(TArray64<uint8>&, EDDSFormatVersion);
    // A pointer to a const member does not convert to this type, so the line compiles only while a
    // non-const WriteDDS exists. Write takes a const file and thus calls the const one, which
    // gives the loop below two independent results to compare.
    const FHostWrite HostWrite = &FDDSFile::WriteDDS;
    FFilePtr File = MakeFilled(2, 4, 4, 1, 2, 1, EDXGIFormat::R8G8B8A8_UNORM);
    for (EDDSFormatVersion Version : {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
    {
        TArray64<uint8> Out;
        EXPECT_EQ(EDDSError::Ok, (File.get()->*HostWrite)(Out, Version));
        EXPECT_EQ(Write(*File, Version), FBytes(Out.begin(), Out.end())) << int(Version);
    }
}

TEST_F(DDSFileWriterTest, HeadersAloneWithoutMipRecords)
{
    FBytes Source = DX10Header(16, 16, EDXGIFormat::BC1_UNORM);
    EDDSError Error;
    // Read this way the file carries no pixel data, so writing it yields bare headers: 148 bytes
    // with D3D10, and 128 with Auto because BC1_UNORM has a legacy form.
    FFilePtr File = ReadAll(Source, Error, true);
    ASSERT_NE(nullptr, File);
    const FBytes Bytes = Write(*File, EDDSFormatVersion::D3D10);
    EXPECT_EQ(148u, Bytes.size());
    EXPECT_EQ(128u, Write(*File, EDDSFormatVersion::Auto).size());
}

TEST_F(DDSFileWriterTest, OutputIsReservedOnce)
{
    FFilePtr File = MakeFilled(2, 64, 64, 1, 7, 1, EDXGIFormat::B8G8R8A8_UNORM_SRGB);
    // Drops the allocations made while building the file, so that the count below covers WriteDDS
    // alone.
    ResetRecords();
    TArray64<uint8> Out;
    ASSERT_EQ(EDDSError::Ok, File->WriteDDS(Out, EDDSFormatVersion::Auto));
    ASSERT_EQ(1u, Recorder().GetMallocs().size());
    // One allocation of the exact final size means the writer knows header and data length before
    // it appends anything. The sRGB code forces the 148-byte header, and the seven mips hold 5461
    // pixels of 4 bytes, so the request is 148 + 21844 = 21992 bytes.
    EXPECT_EQ(uint64(148 + File->AllMipsData.Num()), Recorder().GetMallocs()[0].Size);
}

// The legacy form of every code that has one: pixel format flags, FourCC, bit count, masks.
struct FLegacyForm
{
    uint32 Flags, FourCC, Bits, Red, Green, Blue, Alpha;
};

// One row for each code that D3D9 can express. A code that can be created but has no row is
// expected to be refused by D3D9 and to get the extension header from Auto.
struct FLegacyFormCase
{
    uint32 Format;
    bool bAuto;           // written with the legacy header by Auto
    // Rows with bAuto false hold None here, and the test does not read it.
    FLegacyForm AutoForm; // with Auto (when bAuto)
    // Differs from AutoForm for code 41, which Auto writes as the numeric FourCC 114 and D3D9 as a
    // 32-bit red mask.
    FLegacyForm Forced;   // with D3D9
};

constexpr FLegacyForm Mask(uint32 Flags, uint32 Bits, uint32 R, uint32 G, uint32 B, uint32 A)
{
    return {Flags, 0, Bits, R, G, B, A};
}
// The FourCC flag 0x4 goes with a zero bit count and zero masks. Code may be four packed
// characters or a plain number such as 36.
constexpr FLegacyForm Code4(uint32 Code)
{
    return {0x4, Code, 0, 0, 0, 0, 0};
}
constexpr FLegacyForm None{};

// DXGI code, automatic, form with Auto, form with D3D9
const FLegacyFormCase LegacyForms[] = {
    {28, true, Mask(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), Mask(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)},
    {87, true, Mask(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), Mask(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)},
    {88, true, Mask(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0), Mask(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0)},
    {24, false, None, Mask(0x41, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000)},
    {35, true, Mask(0x40, 32, 0xFFFF, 0xFFFF0000, 0, 0), Mask(0x40, 32, 0xFFFF, 0xFFFF0000, 0, 0)},
    {41, true, Code4(114), Mask(0x40, 32, 0xFFFFFFFF, 0, 0, 0)},
    {86, true, Mask(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000), Mask(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000)},
    {85, true, Mask(0x40, 16, 0xF800, 0x7E0, 0x1F, 0), Mask(0x40, 16, 0xF800, 0x7E0, 0x1F, 0)},
    {115, true, Mask(0x41, 16, 0xF00, 0xF0, 0xF, 0xF000), Mask(0x41, 16, 0xF00, 0xF0, 0xF, 0xF000)},
    {61, true, Mask(0x20000, 8, 0xFF, 0, 0, 0), Mask(0x20000, 8, 0xFF, 0, 0, 0)},
    {56, true, Mask(0x20000, 16, 0xFFFF, 0, 0, 0), Mask(0x20000, 16, 0xFFFF, 0, 0, 0)},
    {49, true, Mask(0x20001, 16, 0xFF, 0, 0, 0xFF00), Mask(0x20001, 16, 0xFF, 0, 0, 0xFF00)},
    {65, true, Mask(0x2, 8, 0, 0, 0, 0xFF), Mask(0x2, 8, 0, 0, 0, 0xFF)},
    {31, false, None, Mask(0x80000, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)},
    {37, false, None, Mask(0x80000, 2, 0xFFFF, 0xFFFF0000, 0, 0)},
    {51, false, None, Mask(0x80000, 16, 0xFF, 0xFF00, 0, 0)},
    {1003, true, Mask(0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0), Mask(0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0)},
    {1002, true, Mask(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0), Mask(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0)},
    {1001, true, Mask(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0), Mask(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0)},
    {71, true, Code4(FourCC("DXT1")), Code4(FourCC("DXT1"))},
    {74, true, Code4(FourCC("DXT3")), Code4(FourCC("DXT3"))},
    {77, true, Code4(FourCC("DXT5")), Code4(FourCC("DXT5"))},
    {11, true, Code4(36), Code4(36)},
    {54, true, Code4(111), Code4(111)},
    {34, true, Code4(112), Code4(112)},
    {10, true, Code4(113), Code4(113)},
    {16, true, Code4(115), Code4(115)},
    {2, true, Code4(116), Code4(116)},
    {13, false, None, Code4(110)},
    {80, false, None, Code4(FourCC("BC4U"))},
    {81, false, None, Code4(FourCC("BC4S"))},
    {83, false, None, Code4(FourCC("BC5U"))},
    {84, false, None, Code4(FourCC("BC5S"))},
    {95, false, None, Code4(FourCC("BC6H"))},
    {98, false, None, Code4(FourCC("BC7L"))},
    // sRGB codes go out as their linear twin's form with D3D9 only.
    {29, false, None, Mask(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)},
    {72, false, None, Code4(FourCC("DXT1"))},
    {75, false, None, Code4(FourCC("DXT3"))},
    {78, false, None, Code4(FourCC("DXT5"))},
    {91, false, None, Mask(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)},
    {93, false, None, Mask(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0)},
    {99, false, None, Code4(FourCC("BC7L"))},
};

// Reads at fixed offsets without checking the length, so callers assert the size beforehand. Each
// failure prints the format code, without which a mismatch inside the loop could not be traced to
// its row.
void ExpectLegacyForm(const FBytes& Bytes, const FLegacyForm& Form, uint32 Format)
{
    EXPECT_EQ(Form.Flags, GetU32(Bytes, Offset::PixelFormatFlags)) << Format;
    EXPECT_EQ(Form.FourCC, GetU32(Bytes, Offset::FourCC)) << Format;
    EXPECT_EQ(Form.Bits, GetU32(Bytes, Offset::BitCount)) << Format;
    EXPECT_EQ(Form.Red, GetU32(Bytes, Offset::RedMask)) << Format;
    EXPECT_EQ(Form.Green, GetU32(Bytes, Offset::GreenMask)) << Format;
    EXPECT_EQ(Form.Blue, GetU32(Bytes, Offset::BlueMask)) << Format;
    EXPECT_EQ(Form.Alpha, GetU32(Bytes, Offset::AlphaMask)) << Format;
}

TEST_F(DDSFileWriterTest, LegacyFormOfEveryCode)
{
    PixmillTest::FScopedLibraryVerbosity Quiet(0);
    // The bound reaches past the codes 1001 to 1003 and takes in the gaps between the ranges, so a
    // code that becomes creatable is tested without any change here.
    for (uint32 Value = 1; Value < 1100; ++Value)
    {
        FFilePtr File = MakeFilled(2, 8, 8, 1, 1, 1, static_cast<EDXGIFormat>(Value));
        if (File == nullptr)
        {
            continue;
        }
        const FLegacyFormCase* Case = nullptr;
        for (const FLegacyFormCase& Row : LegacyForms)
        {
            // Keeps the earlier match when a row does not fit, so Case stays null only if no row
            // has this code.
            Case = Row.Format == Value ? &Row : Case;
        }
        const FBytes AutoBytes = Write(*File, EDDSFormatVersion::Auto);
        if (Case != nullptr && Case->bAuto)
        {
            ASSERT_EQ(size_t(128 + File->AllMipsData.Num()), AutoBytes.size()) << Value;
            ExpectLegacyForm(AutoBytes, Case->AutoForm, Value);
        }
        else
        {
            // Covers both codes without a row and rows with bAuto false. Code 29, for example,
            // gives 148 + 256 bytes and keeps 29 in the extension, not its linear twin 28.
            ASSERT_EQ(size_t(148 + File->AllMipsData.Num()), AutoBytes.size()) << Value;
            EXPECT_EQ(Value, GetU32(AutoBytes, Offset::DXGIFormat));
        }
        // Unknown versions behave as Auto.
        TArray64<uint8> Other;
        EXPECT_EQ(EDDSError::Ok, File->WriteDDS(Other, static_cast<EDDSFormatVersion>(7)));
        EXPECT_EQ(AutoBytes, FBytes(Other.begin(), Other.end())) << Value;

        TArray64<uint8> Forced;
        // Calls WriteDDS directly because Write expects success, and here a refusal is the right
        // answer for codes without a row.
        const EDDSError Error = File->WriteDDS(Forced, EDDSFormatVersion::D3D9);
        if (Case == nullptr)
        {
            EXPECT_EQ(EDDSError::UnsupportedFormat, Error) << Value;
            EXPECT_EQ(0, Forced.Num());
            continue;
        }
        ASSERT_EQ(EDDSError::Ok, Error) << Value;
        const FBytes ForcedBytes(Forced.begin(), Forced.end());
        ASSERT_EQ(size_t(128 + File->AllMipsData.Num()), ForcedBytes.size()) << Value;
        ExpectLegacyForm(ForcedBytes, Case->Forced, Value);
    }
    ExpectNoChecks();
}

// Every supported code in every header variant and shape it can take, written and read back.
TEST_F(DDSFileWriterTest, RoundTrips)
{
    struct FShape
    {
        int32 Dimension;
        uint32 Width, Height, Depth, Mips, Array, Flags;
    };
    // dimension, width, height, depth, mips, array, flags
    const FShape Shapes[] = {
        {2, 9, 5, 1, 4, 1, 0},
        {2, 8, 8, 1, 4, 1, 0},
        {1, 16, 1, 1, 5, 1, 0},
        {1, 16, 1, 1, 2, 3, 0},
        {2, 8, 4, 1, 3, 2, 0},
        {3, 8, 4, 3, 4, 1, 0},
        {2, 8, 8, 1, 4, 6, DDSFlagCubemap},
        {2, 4, 4, 1, 1, 12, DDSFlagCubemap},
    };
    PixmillTest::FScopedLibraryVerbosity Quiet(0);
    // Counts completed comparisons, so that the test cannot pass by skipping everything.
    int32 NumRoundTrips = 0;
    for (uint32 Value = 1; Value < 1100; ++Value)
    {
        for (const FShape& Shape : Shapes)
        {
            FFilePtr File = MakeFilled(Shape.Dimension, Shape.Width, Shape.Height, Shape.Depth, Shape.Mips, Shape.Array,
                                       static_cast<EDXGIFormat>(Value), Shape.Flags);
            if (File == nullptr)
            {
                // Leaves the shape loop, not just this shape: once a code is refused, its
                // remaining shapes are not tried. The first shape, 9 x 5, is no multiple of four,
                // so block-compressed codes also meet partly filled blocks.
                break;
            }
            for (EDDSFormatVersion Version :
                 {EDDSFormatVersion::Auto, EDDSFormatVersion::D3D9, EDDSFormatVersion::D3D10})
            {
                TArray64<uint8> Out;
                if (File->WriteDDS(Out, Version) != EDDSError::Ok)
                {
                    // Any file that could be created must be writable with Auto and D3D10. Only
                    // D3D9 may refuse, for a format or an array it cannot express.
                    ASSERT_EQ(EDDSFormatVersion::D3D9, Version) << Value;
                    continue;
                }
                // Auto may choose either header, so the choice is read off the size: the output is
                // 128 bytes longer than the pixels for the legacy header and 148 for the extended
                // one.
                const bool bLegacy = Out.Num() == 128 + File->AllMipsData.Num();
                EDDSError Error;
                FFilePtr Read(FDDSFile::CreateFromDDSInMemory(Out.GetData(), Out.Num(), &Error, false));
                ASSERT_NE(nullptr, Read) << Value << " " << int(Version);
                // A one-dimensional texture comes back two-dimensional from the legacy header.
                EXPECT_EQ(bLegacy && Shape.Dimension == 1 ? 2 : Shape.Dimension, Read->Dimension) << Value;
                EXPECT_EQ(File->Width, Read->Width);
                EXPECT_EQ(File->Height, Read->Height);
                EXPECT_EQ(File->Depth, Read->Depth);
                EXPECT_EQ(File->MipCount, Read->MipCount);
                EXPECT_EQ(File->ArraySize, Read->ArraySize);
                // The reader marks files that came with the legacy header, and the other flags,
                // such as the cubemap one, must return unchanged.
                EXPECT_EQ(File->Flags | (bLegacy ? DDSFlagLegacyHeader : 0), Read->Flags) << Value;
                // D3D9 drops the sRGB mark, so code 91 comes back as 87. Auto keeps it by moving
                // such codes to the extension header.
                const EDXGIFormat Expected =
                    Version == EDDSFormatVersion::D3D9 ? DXGIFormatRemoveSRGB(File->DXGIFormat) : File->DXGIFormat;
                EXPECT_EQ(Expected, Read->DXGIFormat) << Value << " " << int(Version);
                ASSERT_EQ(File->AllMipsData.Num(), Read->AllMipsData.Num());
                PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Read->AllMipsData.GetData(),
                                        size_t(File->AllMipsData.Num()), 1);
                ++NumRoundTrips;
            }
        }
    }
    // A floor rather than an exact total, so adding a shape or a format does not break the test.
    EXPECT_GT(NumRoundTrips, 1000);
    ExpectNoChecks();
}
} // namespace
