// Mip and image transfer: exact and same-size copies with their warnings, the widening of 24-bit
// and two-channel formats, refusals that touch nothing, and the in-place conversions.
#include "DDSTestSupport.h"

namespace
{
using namespace Orv::DDS;
using namespace PixmillDDSTest;

// Covers GetMipImage and FillMip, which move one mip between a file and an image, and the two
// conversions that rewrite a file's pixels and format in place. Tests mostly take a file from
// MakeFile, whose bytes count up, and an image from MakeImage, filled with 0xEE, then compare raw
// bytes. The fixture's records of logs and failed checks are the second result, so ResetRecords
// comes before a call that is judged apart from earlier ones. GetMipImage copies equal byte counts
// even between unlike formats, with a warning, and refuses unequal ones unless a widening to BGRA8
// applies.
class DDSMipTransferTest : public PixmillTest::FHostTest
{
};

// Byte Index holds Index + 1, so the first pixel of a four-byte format is 1, 2, 3, 4 and a moved
// byte shows. The value would wrap to 0 at the 256th byte; the largest file made here, 4 x 4 with
// two mips, has 64 + 16 = 80. The returned pointer owns the file.
FFilePtr MakeFile(EDXGIFormat Format, uint32 Width, uint32 Height, uint32 Mips = 1)
{
    FFilePtr File(FDDSFile::CreateEmpty2D(Width, Height, Mips, Format, 0, nullptr));
    for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
    {
        File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index + 1);
    }
    return File;
}

// An image whose bytes are all 0xEE, so that untouched bytes show.
FImage MakeImage(int32 Width, int32 Height, ERawImageFormat::Type Format)
{
    FImage Image(Width, Height, 1, Format, EGammaSpace::Linear);
    std::memset(Image.RawData.GetData(), 0xEE, size_t(Image.RawData.Num()));
    return Image;
}

TEST_F(DDSMipTransferTest, ExactAndInexactCopies)
{
    FFilePtr File = MakeFile(EDXGIFormat::B8G8R8A8_UNORM, 4, 4);
    FImage Image = MakeImage(4, 4, ERawImageFormat::BGRA8);
    EXPECT_TRUE(File->GetMipImage(Image, 0));
    PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Image.RawData.GetData(), 64, 4);
    ExpectLogs({});

    FFilePtr Swapped = MakeFile(EDXGIFormat::R8G8B8A8_UNORM, 4, 4);
    // The channel order differs but the size is equal, so the bytes go over unswapped: red lands
    // where BGRA8 keeps blue. The result is still true, and only the warning tells the caller.
    EXPECT_TRUE(Swapped->GetMipImage(Image, 0));
    PIXMILL_EXPECT_BYTES_EQ(Swapped->AllMipsData.GetData(), Image.RawData.GetData(), 64, 4);
    ExpectLogs({Warning("DDS BlitMip DXGIFormat isn't exact match fmt 28=(R8G8B8A8_UNORM) to (BGRA8)")});
    // Drops the warning above, so that the empty log expected below speaks for the copy after the
    // conversion alone.
    ResetRecords();
    Swapped->ConvertChannelOrder(EChannelOrder::BGRA);
    EXPECT_EQ(EDXGIFormat::B8G8R8A8_UNORM, Swapped->DXGIFormat);
    EXPECT_TRUE(Swapped->GetMipImage(Image, 0));
    ExpectLogs({});
    // The file's first pixel was 1, 2, 3, 4; the conversion swapped its bytes 0 and 2.
    const uint8 FirstPixel[4] = {3, 2, 1, 4};
    PIXMILL_EXPECT_BYTES_EQ(FirstPixel, Image.RawData.GetData(), 4, 4);
    ExpectNoChecks();
}

TEST_F(DDSMipTransferTest, SameSizeCopiesWhateverTheFormats)
{
    FFilePtr File = MakeFile(EDXGIFormat::R16_UNORM, 4, 4);
    FImage Grey = MakeImage(4, 4, ERawImageFormat::G16);
    EXPECT_TRUE(File->GetMipImage(Grey, 0));
    ExpectLogs({});
    FImage Half = MakeImage(4, 4, ERawImageFormat::R16F);
    // Both formats take 2 bytes a pixel, so 16 pixels make 32 bytes on each side. The bits are
    // copied without converting any value.
    EXPECT_TRUE(File->GetMipImage(Half, 0));
    PIXMILL_EXPECT_BYTES_EQ(File->AllMipsData.GetData(), Half.RawData.GetData(), 32, 2);
    ExpectLogs(
        {Warning("DDS BlitMip DXGIFormat incompatible but same size! may be junk!  fmt 56=(R16_UNORM) to (R16F)")});

    ResetRecords();
    FFilePtr BC3 = MakeFile(EDXGIFormat::BC3_UNORM, 4, 4);
    FImage G8 = MakeImage(4, 4, ERawImageFormat::G8);
    // One BC3 block holds 4 x 4 pixels in 16 bytes, the size of 16 pixels of G8. Compressed data
    // arrives as if it were grey values, so a true result does not promise a meaningful picture.
    EXPECT_TRUE(BC3->GetMipImage(G8, 0));
    PIXMILL_EXPECT_BYTES_EQ(BC3->AllMipsData.GetData(), G8.RawData.GetData(), 16, 1);
    ExpectLogs(
        {Warning("DDS BlitMip DXGIFormat incompatible but same size! may be junk!  fmt 77=(BC3_UNORM) to (G8)")});
    ExpectNoChecks();
}

TEST_F(DDSMipTransferTest, DifferentSizesAreRefused)
{
    FFilePtr BC1 = MakeFile(EDXGIFormat::BC1_UNORM, 4, 4);
    FImage Image = MakeImage(4, 4, ERawImageFormat::BGRA8);
    const FBytes Before(Image.RawData.begin(), Image.RawData.end());
    // A 4 x 4 BC1 mip is one block of 8 bytes against the 64 of the image. Nothing is
    // decompressed, and the snapshot shows that the refusal comes without a partial write.
    EXPECT_FALSE(BC1->GetMipImage(Image, 0));
    ExpectLogs({Warning("DDS BlitMip DXGIFormat cannot blit!  71 (BC1_UNORM) to (BGRA8)")});
    EXPECT_EQ(Before, FBytes(Image.RawData.begin(), Image.RawData.end()));
    ExpectNoChecks();
}

TEST_F(DDSMipTransferTest, WideningToBGRA8)
{
    // Two pixels of three bytes. From R8G8B8 the first, 10, 20, 30, becomes blue 30, green 20, red
    // 10; from B8G8R8 it keeps its order. Alpha is 255 in both.
    const uint8 Source[6] = {10, 20, 30, 40, 50, 60};
    const struct
    {
        EDXGIFormat Format;
        uint8 Expected[8];
    } Rows[] = {
        // format, BGRA8 bytes of the 2 x 1 mip 10, 20, 30, 40, 50, 60
        {EDXGIFormat::R8G8B8, {30, 20, 10, 255, 60, 50, 40, 255}},
        {EDXGIFormat::B8G8R8, {10, 20, 30, 255, 40, 50, 60, 255}},
    };
    for (const auto& Row : Rows)
    {
        FFilePtr File = MakeFile(Row.Format, 2, 1);
        std::memcpy(File->Mips[0].Data, Source, 6);
        FImage Image = MakeImage(2, 1, ERawImageFormat::BGRA8);
        EXPECT_TRUE(File->GetMipImage(Image, 0));
        PIXMILL_EXPECT_BYTES_EQ(Row.Expected, Image.RawData.GetData(), 8, 4);
    }
    // All five two-channel variants widen alike, the signed ones too: bytes are placed, not
    // rescaled. The first, 7, goes to red and the second, 9, to green; blue becomes 0 and alpha
    // 255.
    for (EDXGIFormat Format : {EDXGIFormat::R8G8_TYPELESS, EDXGIFormat::R8G8_UNORM, EDXGIFormat::R8G8_UINT,
                               EDXGIFormat::R8G8_SNORM, EDXGIFormat::R8G8_SINT})
    {
        FFilePtr File = MakeFile(Format, 1, 1);
        File->Mips[0].Data[0] = 7;
        File->Mips[0].Data[1] = 9;
        FImage Image = MakeImage(1, 1, ERawImageFormat::BGRA8);
        EXPECT_TRUE(File->GetMipImage(Image, 0));
        const uint8 Expected[4] = {0, 9, 7, 255};
        PIXMILL_EXPECT_BYTES_EQ(Expected, Image.RawData.GetData(), 4, 4);
    }
    ExpectNoChecks();
    ExpectLogs({});

    // Into any other format the 24-bit data is only a size comparison: 2 x 1 x 3 bytes fit no
    // 2 x 1 image.
    FFilePtr File = MakeFile(EDXGIFormat::R8G8B8, 2, 1);
    FImage Grey = MakeImage(2, 1, ERawImageFormat::G8);
    EXPECT_FALSE(File->GetMipImage(Grey, 0));
    ExpectLogs({Warning("DDS BlitMip DXGIFormat cannot blit!  1002 (R8G8B8) to (G8)")});
}

TEST_F(DDSMipTransferTest, LevelsAndArrayElementsByIndex)
{
    // Two elements of three levels, one byte a pixel: 21 bytes an element, 42 in all. Each byte is
    // set to its own index, so a value read back tells where it came from.
    FFilePtr File(FDDSFile::CreateEmpty(2, 4, 4, 1, 3, 2, EDXGIFormat::R8_UNORM, 0, nullptr));
    for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
    {
        File->AllMipsData.GetData()[Index] = static_cast<uint8>(Index);
    }
    // element 1, level 1: index 4, after 16 + 4 + 1 + 16 bytes
    FImage Image = MakeImage(2, 2, ERawImageFormat::G8);
    // Mips are numbered element by element, so this is 1 * 3 + 1 = 4. Element 1 starts at byte 21
    // and its level 0 ends at 36, which leaves 37 to 40 for level 1.
    EXPECT_TRUE(File->GetMipImage(Image, 4));
    const uint8 Expected[4] = {37, 38, 39, 40};
    PIXMILL_EXPECT_BYTES_EQ(Expected, Image.RawData.GetData(), 4, 1);

    FImage Fill = MakeImage(2, 2, ERawImageFormat::G8);
    // Index 1 is level 1 of element 0, bytes 16 to 19. The loop below walks the whole storage, so
    // a write spilling into a neighbouring level or element shows.
    File->FillMip(Fill, 1);
    for (int64 Index = 0; Index < File->AllMipsData.Num(); ++Index)
    {
        const uint8 Want = Index >= 16 && Index < 20 ? 0xEE : static_cast<uint8>(Index);
        ASSERT_EQ(Want, File->AllMipsData.GetData()[Index]) << Index;
    }
    ExpectNoChecks();
}

TEST_F(DDSMipTransferTest, FillMipCopiesBytesWhateverTheFormat)
{
    FFilePtr File = MakeFile(EDXGIFormat::R10G10B10A2_UNORM, 4, 2, 2);
    FImage Image = MakeImage(4, 2, ERawImageFormat::BGRA8);
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        Image.RawData.GetData()[Index] = static_cast<uint8>(200 - Index);
    }
    // FillMip goes by pixel count and byte size, not by format: both sides have 4 x 2 x 4 = 32
    // bytes. The image's values run from 200 down to 169, so none can be mistaken for the file's
    // own pattern.
    File->FillMip(Image, 0);
    PIXMILL_EXPECT_BYTES_EQ(Image.RawData.GetData(), File->Mips[0].Data, 32, 4);
    // Mip 1 starts at byte 32 of the storage and must still hold 32 + 1.
    EXPECT_EQ(33, File->Mips[1].Data[0]);
    ExpectNoChecks();
    ExpectLogs({});
}

// Failed checks stop the transfer: nothing is read or written outside the mip or the image.
TEST_F(DDSMipTransferTest, RefusesAfterFailedChecks)
{
    FFilePtr File = MakeFile(EDXGIFormat::B8G8R8A8_UNORM, 4, 4, 2);
    const FBytes FileBefore(File->AllMipsData.begin(), File->AllMipsData.end());
    FImage Image = MakeImage(4, 4, ERawImageFormat::BGRA8);
    const FBytes ImageBefore(Image.RawData.begin(), Image.RawData.end());
    FImage Small = MakeImage(2, 1, ERawImageFormat::BGRA8);
    FImage Bytes64 = MakeImage(16, 1, ERawImageFormat::G16); // 16 pixels, 32 bytes

    // Each row runs in both directions. Small has 2 pixels and 8 bytes against 16 and 64, and
    // Image has 16 and 64 against the 4 and 16 of mip 1, so FillMip fails both its checks where
    // GetMipImage fails its pixel check. Bytes64 has the right 16 pixels but the wrong size, which
    // GetMipImage answers with false alone, without a failed check.
    const struct
    {
        const FImage* Image;
        int32 MipIndex;
        std::vector<std::string> GetChecks;
        std::vector<std::string> FillChecks;
    } Rows[] = {
        // image, mip index, checks of GetMipImage, checks of FillMip
        {&Image, 2, {"MipIndex < Mips.Num()"}, {"MipIndex < Mips.Num()"}},
        {&Image, 1000, {"MipIndex < Mips.Num()"}, {"MipIndex < Mips.Num()"}},
        {&Image, -1, {"MipIndex >= 0"}, {"MipIndex >= 0"}},
        {&Image, INT32_MIN, {"MipIndex >= 0"}, {"MipIndex >= 0"}},
        {&Small,
         0,
         {"ToImage.GetNumPixels() == FromMip.Width * FromMip.Height * (int64) FromMip.Depth"},
         {"FromImage.GetNumPixels() == ToMip.Width * ToMip.Height * (int64) ToMip.Depth",
          "FromImage.GetImageSizeBytes() == ToMip.DataSize"}},
        {&Image,
         1,
         {"ToImage.GetNumPixels() == FromMip.Width * FromMip.Height * (int64) FromMip.Depth"},
         {"FromImage.GetNumPixels() == ToMip.Width * ToMip.Height * (int64) ToMip.Depth",
          "FromImage.GetImageSizeBytes() == ToMip.DataSize"}},
        {&Bytes64, 0, {}, {"FromImage.GetImageSizeBytes() == ToMip.DataSize"}},
    };
    for (const auto& Row : Rows)
    {
        ResetRecords();
        const bool bCopied = File->GetMipImage(*Row.Image, Row.MipIndex);
        ExpectChecks(Row.GetChecks);
        EXPECT_FALSE(bCopied) << Row.MipIndex;
        EXPECT_EQ(ImageBefore, FBytes(Image.RawData.begin(), Image.RawData.end()));
        // The two calls can fail different lists of checks, so the first call's records must go
        // before the second is judged.
        ResetRecords();
        File->FillMip(*Row.Image, Row.MipIndex);
        ExpectChecks(Row.FillChecks);
        EXPECT_EQ(FileBefore, FBytes(File->AllMipsData.begin(), File->AllMipsData.end())) << Row.MipIndex;
    }

    // The zeroed records of a file without storage: a code without a closest raw format stands as
    // Invalid, not exact, so an empty image of format Invalid matches it and gets the inexact warning.
    FFilePtr NoStorage(FDDSFile::CreateEmpty2D(4, 4, 1, EDXGIFormat::BC1_UNORM, DDSFlagNoStorage, nullptr));
    ASSERT_NE(nullptr, NoStorage);
    // No pixels and no bytes, like the zeroed record: 0 == 0 * 0 * 0 passes the pixel check, and
    // the call gets as far as comparing formats.
    const FImageView Empty(nullptr, 0, 0, 1, ERawImageFormat::Invalid, EGammaSpace::Linear);
    ResetRecords();
    EXPECT_TRUE(NoStorage->GetMipImage(Empty, 0));
    // "0": the bytes per pixel and the name of format Invalid.
    ExpectChecks({"0", "0"});
    ExpectLogs({Warning("DDS BlitMip DXGIFormat isn't exact match fmt 71=(BC1_UNORM) to (invalid)")});

    // A header-only file has no mips at all.
    FBytes Header = DX10Header(4, 4, EDXGIFormat::B8G8R8A8_UNORM);
    EDDSError Error;
    FFilePtr HeaderOnly = ReadAll(Header, Error, true);
    ResetRecords();
    // No reset stands between these two calls, so the list below holds one failed check from each.
    EXPECT_FALSE(HeaderOnly->GetMipImage(Image, 0));
    HeaderOnly->FillMip(Image, 0);
    ExpectChecks({"MipIndex < Mips.Num()", "MipIndex < Mips.Num()"});
}

TEST_F(DDSMipTransferTest, ChannelOrder)
{
    // A partner format keeps the kind (typeless, UNORM, sRGB), and R8G8B8X8 pairs with
    // B8G8R8X8_TYPELESS both ways. The other B8G8R8X8 formats and the signed one are left alone,
    // format and bytes.
    const struct
    {
        EDXGIFormat From;
        EChannelOrder Order;
        EDXGIFormat To; // From when nothing happens
    } Rows[] = {
        // format, asked order, resulting format
        {EDXGIFormat::R8G8B8A8_TYPELESS, EChannelOrder::BGRA, EDXGIFormat::B8G8R8A8_TYPELESS},
        {EDXGIFormat::R8G8B8A8_UNORM, EChannelOrder::BGRA, EDXGIFormat::B8G8R8A8_UNORM},
        {EDXGIFormat::R8G8B8A8_UNORM_SRGB, EChannelOrder::BGRA, EDXGIFormat::B8G8R8A8_UNORM_SRGB},
        {EDXGIFormat::R8G8B8X8, EChannelOrder::BGRA, EDXGIFormat::B8G8R8X8_TYPELESS},
        {EDXGIFormat::B8G8R8A8_TYPELESS, EChannelOrder::RGBA, EDXGIFormat::R8G8B8A8_TYPELESS},
        {EDXGIFormat::B8G8R8A8_UNORM, EChannelOrder::RGBA, EDXGIFormat::R8G8B8A8_UNORM},
        {EDXGIFormat::B8G8R8A8_UNORM_SRGB, EChannelOrder::RGBA, EDXGIFormat::R8G8B8A8_UNORM_SRGB},
        {EDXGIFormat::B8G8R8X8_TYPELESS, EChannelOrder::RGBA, EDXGIFormat::R8G8B8X8},
        {EDXGIFormat::R8G8B8A8_UNORM, EChannelOrder::RGBA, EDXGIFormat::R8G8B8A8_UNORM},
        {EDXGIFormat::B8G8R8A8_UNORM, EChannelOrder::BGRA, EDXGIFormat::B8G8R8A8_UNORM},
        {EDXGIFormat::B8G8R8X8_UNORM, EChannelOrder::RGBA, EDXGIFormat::B8G8R8X8_UNORM},
        {EDXGIFormat::B8G8R8X8_UNORM_SRGB, EChannelOrder::RGBA, EDXGIFormat::B8G8R8X8_UNORM_SRGB},
        {EDXGIFormat::R8G8B8A8_SNORM, EChannelOrder::BGRA, EDXGIFormat::R8G8B8A8_SNORM},
    };
    for (const auto& Row : Rows)
    {
        FFilePtr File = MakeFile(Row.From, 3, 3, 2);
        FBytes Expected(File->AllMipsData.begin(), File->AllMipsData.end());
        // Where the format stays, the pattern must stay too; otherwise bytes 0 and 2 of each pixel
        // change places. Both mips, 36 + 4 = 40 bytes, lie in one run, so the smaller level is
        // covered as well.
        if (Row.To != Row.From)
        {
            for (size_t Index = 0; Index < Expected.size(); Index += 4)
            {
                std::swap(Expected[Index], Expected[Index + 2]);
            }
        }
        File->ConvertChannelOrder(Row.Order);
        EXPECT_EQ(Row.To, File->DXGIFormat) << int(Row.From);
        EXPECT_EQ(Expected, FBytes(File->AllMipsData.begin(), File->AllMipsData.end())) << int(Row.From);
        // Asking again changes nothing.
        File->ConvertChannelOrder(Row.Order);
        EXPECT_EQ(Expected, FBytes(File->AllMipsData.begin(), File->AllMipsData.end())) << int(Row.From);
    }
    ExpectNoChecks();
}

TEST_F(DDSMipTransferTest, PaddingToAlpha)
{
    const struct
    {
        EDXGIFormat From;
        EDXGIFormat To;
    } Rows[] = {
        // format, resulting format (the same when nothing happens)
        {EDXGIFormat::B8G8R8X8_UNORM, EDXGIFormat::B8G8R8A8_UNORM},
        {EDXGIFormat::B8G8R8X8_TYPELESS, EDXGIFormat::B8G8R8A8_TYPELESS},
        {EDXGIFormat::B8G8R8X8_UNORM_SRGB, EDXGIFormat::B8G8R8A8_UNORM_SRGB},
        {EDXGIFormat::R8G8B8X8, EDXGIFormat::R8G8B8A8_UNORM_SRGB},
        {EDXGIFormat::B8G8R8A8_UNORM, EDXGIFormat::B8G8R8A8_UNORM},
        {EDXGIFormat::R8G8B8A8_UNORM, EDXGIFormat::R8G8B8A8_UNORM},
    };
    for (const auto& Row : Rows)
    {
        FFilePtr File = MakeFile(Row.From, 5, 3, 3);
        FBytes Expected(File->AllMipsData.begin(), File->AllMipsData.end());
        // The three mips take 60 + 8 + 4 = 72 bytes. Only the fourth byte of each pixel becomes
        // 255, and a format that already has alpha keeps its alpha bytes.
        if (Row.To != Row.From)
        {
            for (size_t Index = 3; Index < Expected.size(); Index += 4)
            {
                Expected[Index] = 255;
            }
        }
        File->ConvertRGBXtoRGBA();
        EXPECT_EQ(Row.To, File->DXGIFormat) << int(Row.From);
        EXPECT_EQ(Expected, FBytes(File->AllMipsData.begin(), File->AllMipsData.end())) << int(Row.From);
    }

    // A legacy 32-bit file without alpha becomes an exact match for BGRA8 in either order of the
    // two conversions.
    for (bool bChannelsFirst : {true, false})
    {
        FFilePtr File = MakeFile(EDXGIFormat::R8G8B8X8, 2, 2);
        if (bChannelsFirst)
        {
            File->ConvertChannelOrder(EChannelOrder::BGRA);
            File->ConvertRGBXtoRGBA();
        }
        else
        {
            File->ConvertRGBXtoRGBA();
            File->ConvertChannelOrder(EChannelOrder::BGRA);
        }
        // The order of the calls shows in the format: R8G8B8X8 goes by B8G8R8X8_TYPELESS to
        // B8G8R8A8_TYPELESS when channels come first, and by R8G8B8A8_UNORM_SRGB to
        // B8G8R8A8_UNORM_SRGB otherwise. Swapping the two calls therefore changes whether the
        // result is marked sRGB.
        EXPECT_EQ(bChannelsFirst ? EDXGIFormat::B8G8R8A8_TYPELESS : EDXGIFormat::B8G8R8A8_UNORM_SRGB, File->DXGIFormat);
        FImage Image = MakeImage(2, 2, ERawImageFormat::BGRA8);
        EXPECT_TRUE(File->GetMipImage(Image, 0));
    }
    ExpectNoChecks();
}
} // namespace
