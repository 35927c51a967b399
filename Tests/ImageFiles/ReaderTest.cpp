// The readers on what files say about colour, on the memory budget, on input they refuse and on
// every truncation of every fixture.
#include "HostFixture.h"
#include "ImageFiles.h"
#include "PeerReference.h"
#include "RawFormatNames.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{
using namespace Pixmill::Companion;
using namespace PixmillTest;

std::vector<uint8_t> Fixture(const char* Name)
{
    return LoadBytes(FixturePath(Name));
}

// A PNG with the chunk Type (data Data) inserted after IHDR, with its checksum.
std::vector<uint8_t> WithChunk(std::vector<uint8_t> Png, const char* Type, const std::vector<uint8_t>& Data)
{
    std::vector<uint8_t> Chunk;
    const uint32_t Length = static_cast<uint32_t>(Data.size());
    for (int Shift = 24; Shift >= 0; Shift -= 8)
    {
        Chunk.push_back(static_cast<uint8_t>(Length >> Shift));
    }
    Chunk.insert(Chunk.end(), Type, Type + 4);
    Chunk.insert(Chunk.end(), Data.begin(), Data.end());
    const uint32_t Crc = static_cast<uint32_t>(crc32(0, Chunk.data() + 4, static_cast<uInt>(Chunk.size() - 4)));
    for (int Shift = 24; Shift >= 0; Shift -= 8)
    {
        Chunk.push_back(static_cast<uint8_t>(Crc >> Shift));
    }
    Png.insert(Png.begin() + 33, Chunk.begin(), Chunk.end()); // signature 8 + IHDR 25
    return Png;
}

std::vector<uint8_t> BigEndian32(uint32_t Value)
{
    return {uint8_t(Value >> 24), uint8_t(Value >> 16), uint8_t(Value >> 8), uint8_t(Value)};
}

FReadImageResult ReadOk(const std::vector<uint8_t>& Bytes)
{
    FReadImageResult Result;
    std::string Error;
    EXPECT_TRUE(ReadImage(Bytes, EImageContainer::Unknown, FImageReadOptions(), Result, Error)) << Error;
    return Result;
}

uint32_t Bits(float Value)
{
    uint32_t Out;
    std::memcpy(&Out, &Value, 4);
    return Out;
}

// An iCCP chunk: the name "Prof", compression method 0, and a zlib stream of 132 bytes (a profile
// header's worth; the reader does not interpret it).
std::vector<uint8_t> IccpChunk()
{
    std::vector<uint8_t> Profile(132, 0x20);
    uLongf Size = compressBound(uLong(Profile.size()));
    std::vector<uint8_t> Out = {'P', 'r', 'o', 'f', 0, 0};
    Out.resize(Out.size() + Size);
    compress(Out.data() + 6, &Size, Profile.data(), uLong(Profile.size()));
    Out.resize(6 + Size);
    return Out;
}

struct FColourRow
{
    const char* Name;
    const char* Fixture;
    const char* ChunkType; // null: the fixture as it is
    std::vector<uint8_t> ChunkData;
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
    EFileTransfer Transfer;
    bool bExact;
    const char* NoteStart; // null: no note
};

// Name, fixture, chunk, chunk data, format, gamma, transfer, exact, note.
const FColourRow GColourRows[] = {
    {"Png8Unlabelled",
     "png-rgb8.png",
     nullptr,
     {},
     ERawImageFormat::BGRA8,
     EGammaSpace::sRGB,
     EFileTransfer::Unstated,
     true,
     nullptr},
    {"Png8Srgb",
     "png-rgb8.png",
     "sRGB",
     {0},
     ERawImageFormat::BGRA8,
     EGammaSpace::sRGB,
     EFileTransfer::sRGB,
     true,
     nullptr},
    // ImageMagick's gAMA 45455 with sRGB's cHRM and no sRGB chunk: sRGB, the codes kept.
    {"Png8Gamma45455",
     "png-rgba8-gama22.png",
     nullptr,
     {},
     ERawImageFormat::BGRA8,
     EGammaSpace::sRGB,
     EFileTransfer::sRGB,
     true,
     nullptr},
    {"Png8Linear", "png-grey8.png", "gAMA", BigEndian32(100000), ERawImageFormat::G8, EGammaSpace::Linear,
     EFileTransfer::Linear, true, nullptr},
    {"Png8Power18", "png-rgb8.png", "gAMA", BigEndian32(55555), ERawImageFormat::RGBA32F, EGammaSpace::Linear,
     EFileTransfer::Power, false, "8-bit values with a power curve"},
    {"Png16Unlabelled",
     "png-rgb16.png",
     nullptr,
     {},
     ERawImageFormat::RGBA16,
     EGammaSpace::Linear,
     EFileTransfer::Unstated,
     true,
     nullptr},
    {"Png16Linear", "png-grey16.png", "gAMA", BigEndian32(100000), ERawImageFormat::G16, EGammaSpace::Linear,
     EFileTransfer::Linear, true, nullptr},
    // No raw format holds 16-bit sRGB values: float, and a note, instead of a relabelling.
    {"Png16Srgb",
     "png-rgb16.png",
     "sRGB",
     {0},
     ERawImageFormat::RGBA32F,
     EGammaSpace::Linear,
     EFileTransfer::sRGB,
     false,
     "16-bit values with the sRGB curve"},
    {"Png16Gamma45455", "png-grey16.png", "gAMA", BigEndian32(45455), ERawImageFormat::RGBA32F, EGammaSpace::Linear,
     EFileTransfer::sRGB, false, "16-bit values with the sRGB curve"},
    // An ICC profile outranks gAMA; it is not applied.
    {"Png8Icc", "png-rgb8.png", "iCCP", IccpChunk(), ERawImageFormat::BGRA8, EGammaSpace::sRGB, EFileTransfer::sRGB,
     true, "the embedded ICC profile \"Prof\" is not applied"},
    {"Hdr",
     "hdr-rle-oiio.hdr",
     nullptr,
     {},
     ERawImageFormat::BGRE8,
     EGammaSpace::Linear,
     EFileTransfer::Linear,
     true,
     nullptr},
    {"ExrUint",
     "exr-uint-rgb.exr",
     nullptr,
     {},
     ERawImageFormat::RGBA32F,
     EGammaSpace::Linear,
     EFileTransfer::Linear,
     false,
     "uint channels are held as float"},
    {"ExrDataWindow",
     "exr-half-rgb-datawindow.exr",
     nullptr,
     {},
     ERawImageFormat::RGBA16F,
     EGammaSpace::Linear,
     EFileTransfer::Linear,
     true,
     "the data window differs from the display window"},
};

class ColourEncodingTest : public FHostTest, public ::testing::WithParamInterface<FColourRow>
{
};

TEST_P(ColourEncodingTest, FormatGammaAndNote)
{
    const FColourRow& Row = GetParam();
    std::vector<uint8_t> Bytes = Fixture(Row.Fixture);
    if (Row.ChunkType)
    {
        Bytes = WithChunk(Bytes, Row.ChunkType, Row.ChunkData);
    }
    const FReadImageResult Result = ReadOk(Bytes);
    EXPECT_EQ(RawFormatName(Result.Image.Format), RawFormatName(Row.Format));
    EXPECT_EQ(GammaSpaceName(Result.Image.GammaSpace), GammaSpaceName(Row.Gamma));
    EXPECT_EQ(int(Result.Info.Transfer), int(Row.Transfer));
    EXPECT_EQ(Result.Info.bExact, Row.bExact);
    if (Row.NoteStart)
    {
        ASSERT_EQ(Result.Notes.size(), 1u);
        EXPECT_EQ(Result.Notes[0].rfind(Row.NoteStart, 0), 0u) << Result.Notes[0];
    }
    else
    {
        EXPECT_TRUE(Result.Notes.empty()) << Result.Notes[0];
    }
    FImageFileInfo Info;
    std::string Error;
    ASSERT_TRUE(ReadImageInfo(Bytes, EImageContainer::Unknown, Info, Error)) << Error;
    EXPECT_EQ(Info.Format, Result.Info.Format);
    EXPECT_EQ(Info.DecodedBytes, Result.Image.RawData.Num());
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Files, ColourEncodingTest, ::testing::ValuesIn(GColourRows),
                         [](const ::testing::TestParamInfo<FColourRow>& Info) { return Info.param.Name; });

// A gAMA of 1/2.2 as sRGB writers round it (45454 to 45456), with or without cHRM, is read as
// sRGB and says why; one step further is another power and keeps its curve.
TEST(PngGamaTest, SrgbWritersValuesReadAsSrgb)
{
    struct
    {
        uint32_t Gama;
        bool bSrgb;
    } const Rows[] = {{45453, false}, {45454, true}, {45455, true}, {45456, true}, {45457, false}};
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(Row.Gama);
        const FReadImageResult Result = ReadOk(WithChunk(Fixture("png-rgb8.png"), "gAMA", BigEndian32(Row.Gama)));
        EXPECT_EQ(RawFormatName(Result.Image.Format), Row.bSrgb ? "BGRA8" : "RGBA32F");
        EXPECT_EQ(int(Result.Info.Transfer), int(Row.bSrgb ? EFileTransfer::sRGB : EFileTransfer::Power));
        EXPECT_EQ(Result.Info.bExact, Row.bSrgb);
        if (Row.bSrgb)
        {
            EXPECT_EQ(GammaSpaceName(Result.Image.GammaSpace), "sRGB");
            EXPECT_EQ(Result.Info.TransferNote, "the file's gAMA 0." + std::to_string(Row.Gama) +
                                                    " is what writers store for sRGB images: read as sRGB, not as "
                                                    "a 2.2 power curve");
        }
        else
        {
            EXPECT_EQ(Result.Info.TransferNote, "");
        }
    }
    // ImageMagick's file: gAMA 45455 and sRGB's cHRM.
    FImageFileInfo Info;
    std::string Error;
    ASSERT_TRUE(ReadImageInfo(Fixture("png-rgba8-gama22.png"), EImageContainer::Unknown, Info, Error)) << Error;
    EXPECT_TRUE(Info.bHasChromaticities);
    EXPECT_EQ(int(Info.Transfer), int(EFileTransfer::sRGB));
    EXPECT_EQ(Info.TransferNote.rfind("the file's gAMA 0.45455 is", 0), 0u) << Info.TransferNote;
}

// Values worked out by Python's pow in double precision, rounded to binary32.
TEST(ColourDecodeTest, PowerCurveAndSixteenBitEnds)
{
    // A 2 x 1 8-bit grey image with the values 128 and 200 and a gAMA of 1 / 1.8.
    FImage Grey(2, 1, 1, ERawImageFormat::G8, EGammaSpace::sRGB);
    Grey.RawData[0] = 128;
    Grey.RawData[1] = 200;
    std::vector<uint8_t> Png;
    std::string Error;
    ASSERT_TRUE(WriteImage(Grey, EImageContainer::PNG, FImageWriteOptions(), Png, Error)) << Error;
    // Our writer labels sRGB values with an sRGB chunk, which outranks gAMA: take it out.
    const std::string_view AtTag = "sRGB";
    const auto At = std::search(Png.begin(), Png.end(), AtTag.begin(), AtTag.end());
    ASSERT_NE(At, Png.end());
    Png.erase(At - 4, At + 9);
    const FReadImageResult Power = ReadOk(WithChunk(Png, "gAMA", BigEndian32(55555)));
    ASSERT_EQ(Power.Image.Format, ERawImageFormat::RGBA32F);
    const FLinearColor* Pixels = Power.Image.AsRGBA32F().GetData();
    EXPECT_EQ(Bits(Pixels[0].R), 0x3e941231u);
    EXPECT_EQ(Bits(Pixels[1].G), 0x3f25515eu);
    EXPECT_EQ(Bits(Pixels[1].A), 0x3f800000u);

    // 16-bit sRGB: 0 and 65535 decode to exactly 0 and 1.
    FImage Ends(2, 1, 1, ERawImageFormat::RGBA16, EGammaSpace::Linear);
    const uint16_t Values[8] = {0, 0, 0, 65535, 65535, 65535, 65535, 65535};
    std::memcpy(Ends.RawData.GetData(), Values, sizeof(Values));
    ASSERT_TRUE(WriteImage(Ends, EImageContainer::PNG, FImageWriteOptions(), Png, Error)) << Error;
    const std::string_view GamaTag = "gAMA";
    const auto Gama = std::search(Png.begin(), Png.end(), GamaTag.begin(), GamaTag.end());
    ASSERT_NE(Gama, Png.end());
    Png.erase(Gama - 4, Gama + 12);
    const FReadImageResult Srgb = ReadOk(WithChunk(Png, "sRGB", {0}));
    ASSERT_EQ(Srgb.Image.Format, ERawImageFormat::RGBA32F);
    const FLinearColor* Decoded = Srgb.Image.AsRGBA32F().GetData();
    EXPECT_EQ(Bits(Decoded[0].R), 0u);
    EXPECT_EQ(Bits(Decoded[1].B), 0x3f800000u);
    EXPECT_EQ(Bits(Decoded[1].A), 0x3f800000u);
}

TEST(ColourDecodeTest, ChromaticitiesAndOtherParts)
{
    // cHRM of the Rec. 709 primaries and D65 white, in units of 1 / 100000.
    std::vector<uint8_t> Chrm;
    for (uint32_t Value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
    {
        const std::vector<uint8_t> Word = BigEndian32(Value);
        Chrm.insert(Chrm.end(), Word.begin(), Word.end());
    }
    const FReadImageResult Png = ReadOk(WithChunk(Fixture("png-rgb8.png"), "cHRM", Chrm));
    ASSERT_TRUE(Png.Info.bHasChromaticities);
    EXPECT_EQ(Png.Info.Chromaticities.WhiteX, 0.3127);
    EXPECT_EQ(Png.Info.Chromaticities.RedX, 0.64);
    EXPECT_EQ(Png.Info.Chromaticities.BlueY, 0.06);
    EXPECT_TRUE(Png.Notes.empty());
    // Wide-gamut primaries (red at 0.708, 0.292) are reported, and the values left as they are.
    const std::vector<uint8_t> RedX = BigEndian32(70800);
    std::copy(RedX.begin(), RedX.end(), Chrm.begin() + 8);
    const FReadImageResult Wide = ReadOk(WithChunk(Fixture("png-rgb8.png"), "cHRM", Chrm));
    ASSERT_EQ(Wide.Notes.size(), 1u);
    EXPECT_EQ(Wide.Notes[0].rfind("the file states primaries red 0.7080 0.3300", 0), 0u) << Wide.Notes[0];
    EXPECT_EQ(Wide.Image.Format, ERawImageFormat::BGRA8);

    const FReadImageResult Exr = ReadOk(Fixture("exr-multipart.exr"));
    ASSERT_EQ(Exr.Info.OtherParts.size(), 1u);
    const FReadImageResult First = ReadOk(Fixture("exr-half-rgba-zip.exr"));
    EXPECT_TRUE(First.Info.OtherParts.empty());
    ASSERT_EQ(Exr.Image.RawData.Num(), First.Image.RawData.Num());
    EXPECT_EQ(
        std::memcmp(Exr.Image.RawData.GetData(), First.Image.RawData.GetData(), size_t(First.Image.RawData.Num())), 0);
}

struct FRefusalRow
{
    const char* Name;
    std::vector<uint8_t> Bytes;
    EImageContainer Container;
    const char* Error;
};

std::vector<uint8_t> Tga(uint8_t ImageType, uint16_t Width, uint16_t Height, uint8_t Bits, size_t PixelBytes)
{
    std::vector<uint8_t> Out = {0,
                                0,
                                ImageType,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                uint8_t(Width),
                                uint8_t(Width >> 8),
                                uint8_t(Height),
                                uint8_t(Height >> 8),
                                Bits,
                                0};
    Out.resize(Out.size() + PixelBytes, 0x40);
    return Out;
}

std::vector<uint8_t> Text(const char* Bytes)
{
    return std::vector<uint8_t>(Bytes, Bytes + std::strlen(Bytes));
}

std::vector<uint8_t> WithBytes(std::vector<uint8_t> Head, const std::vector<uint8_t>& Tail)
{
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
}

std::vector<uint8_t> Bmp(uint32_t Compression, int32_t Width, int32_t Height, uint16_t Bits)
{
    std::vector<uint8_t> Out(54, 0);
    Out[0] = 'B', Out[1] = 'M', Out[10] = 54, Out[14] = 40;
    std::memcpy(&Out[18], &Width, 4);
    std::memcpy(&Out[22], &Height, 4);
    Out[26] = 1;
    std::memcpy(&Out[28], &Bits, 2);
    std::memcpy(&Out[30], &Compression, 4);
    return Out;
}

// Name, bytes, container, the whole error.
const FRefusalRow GRefusals[] = {
    {"Unknown", Text("hello"), EImageContainer::Unknown,
     "not an image file of a known container (DDS, PNG, JPEG, TGA, BMP, HDR, EXR)"},
    {"JpegCmyk", Fixture("jpeg-cmyk.jpg"), EImageContainer::JPEG,
     "JPEG: CMYK JPEG images are not supported (convert them to RGB first)"},
    {"TgaNoImage", Tga(0, 4, 4, 24, 48), EImageContainer::TGA, "TGA: image type 0 is not supported"},
    {"TgaTruncated", Tga(2, 4, 4, 24, 47), EImageContainer::TGA, "TGA: truncated pixel data"},
    {"TgaRleRunPastData", Tga(10, 4, 4, 24, 0), EImageContainer::TGA, "TGA: truncated pixel data"},
    {"TgaBits", Tga(2, 4, 4, 8, 16), EImageContainer::TGA, "TGA: 8-bit true-colour pixels are not supported"},
    // The header claims 65535 x 65535 x 4 bytes; refused before anything is allocated.
    {"TgaHuge", Tga(2, 65535, 65535, 32, 0), EImageContainer::TGA,
     "TGA: image of 65535 x 65535 needs 15.9 GiB, more than the memory budget of 1.0 MiB"},
    {"BmpRle", Bmp(1, 4, 4, 8), EImageContainer::BMP, "BMP: run-length encoded bitmaps are not supported"},
    {"BmpHuge", Bmp(0, 0x7fffffff, 2, 24), EImageContainer::BMP,
     "BMP: image of 2147483647 x 2 needs 15.9 GiB, more than the memory budget of 1.0 MiB"},
    {"BmpTruncated", Bmp(0, 4, 4, 24), EImageContainer::BMP, "BMP: truncated pixel data"},
    {"HdrXyze", Text("#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n\x80\x80\x80\x80"), EImageContainer::HDR,
     "HDR: pixel format \"32-bit_rle_xyze\" is not supported"},
    {"HdrTransposed", Text("#?RADIANCE\n\n+X 1 -Y 1\n\x80\x80\x80\x80"), EImageContainer::HDR,
     "HDR: resolution line missing or not of the form -Y height +X width"},
    {"HdrRunPastLine", WithBytes(Text("#?RADIANCE\n\n-Y 1 +X 8\n"), {0x02, 0x02, 0x00, 0x08, 0x89, 0x01}),
     EImageContainer::HDR, "HDR: run overruns the scanline"},
    {"PngBudget", Fixture("png-rgba16.png"), EImageContainer::PNG,
     "PNG: image of 13 x 7 needs 728 bytes, more than the memory budget of 1.0 MiB"},
};

class RefusalTest : public FHostTest, public ::testing::WithParamInterface<FRefusalRow>
{
};

TEST_P(RefusalTest, SaysWhy)
{
    const FRefusalRow& Row = GetParam();
    FImageReadOptions Options;
    Options.MaxMemoryBytes = std::string(Row.Name) == "PngBudget" ? 700 : 1 << 20;
    FReadImageResult Result;
    std::string Error;
    EXPECT_FALSE(ReadImage(Row.Bytes, Row.Container, Options, Result, Error));
    std::string Expected = Row.Error;
    if (std::string(Row.Name) == "PngBudget")
    {
        Expected = "PNG: image of 13 x 7 needs 728 bytes, more than the memory budget of 700 bytes";
    }
    EXPECT_EQ(Error, Expected);
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Inputs, RefusalTest, ::testing::ValuesIn(GRefusals),
                         [](const ::testing::TestParamInfo<FRefusalRow>& Info) { return Info.param.Name; });

// Every prefix of every fixture, each in a buffer of exactly its size so that AddressSanitizer
// sees a read past the end. A prefix is refused, or decodes to a well-formed image.
TEST(TruncationTest, EveryPrefixOfEveryFixture)
{
    DIR* Directory = opendir(FixturePath("").c_str());
    ASSERT_NE(Directory, nullptr);
    std::vector<std::string> Names;
    while (const dirent* Entry = readdir(Directory))
    {
        const std::string Name = Entry->d_name;
        if (Name[0] != '.' && !Name.ends_with(".ref"))
        {
            Names.push_back(Name);
        }
    }
    closedir(Directory);
    ASSERT_GT(Names.size(), 40u);
    FImageReadOptions Options;
    Options.MaxMemoryBytes = 1 << 20;
    for (const std::string& Name : Names)
    {
        const std::vector<uint8_t> Whole = LoadBytes(FixturePath(Name));
        const EImageContainer Container = DetectContainer(Whole, Name);
        for (size_t Size = 0; Size < Whole.size(); ++Size)
        {
            std::unique_ptr<uint8_t[]> Prefix(new uint8_t[Size]);
            std::memcpy(Prefix.get(), Whole.data(), Size);
            FReadImageResult Result;
            std::string Error;
            if (ReadImage(std::span<const uint8_t>(Prefix.get(), Size), Container, Options, Result, Error))
            {
                ASSERT_EQ(Result.Image.RawData.Num(), Result.Image.GetImageSizeBytes()) << Name << " at " << Size;
            }
            else
            {
                ASSERT_FALSE(Error.empty()) << Name << " at " << Size;
            }
        }
    }
}
} // namespace
