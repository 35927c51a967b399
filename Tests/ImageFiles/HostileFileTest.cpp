// Files made to hurt the readers, built here byte by byte: decodes that stop part way, sizes that
// a few bytes claim, and work that grows with what the file repeats. Each is refused with its
// reason, or read to an image whose every byte the decoder wrote.
#include "HostFixture.h"
#include "HostTesting.h"
#include "ImageFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using namespace PixmillTest;

using FBytes = std::vector<uint8_t>;

FBytes Join(std::initializer_list<FBytes> Parts)
{
    FBytes Out;
    for (const FBytes& Part : Parts)
    {
        Out.insert(Out.end(), Part.begin(), Part.end());
    }
    return Out;
}

// JPEG pieces: a marker segment, its length counting itself.
FBytes Segment(uint8_t Marker, const FBytes& Payload)
{
    const size_t Length = Payload.size() + 2;
    return Join({{0xFF, Marker, uint8_t(Length >> 8), uint8_t(Length)}, Payload});
}

const FBytes GStartOfImage = {0xFF, 0xD8};
const FBytes GEndOfImage = {0xFF, 0xD9};

FBytes QuantisationTable()
{
    FBytes Payload(65, 1);
    Payload[0] = 0; // 8-bit entries, table 0
    return Segment(0xDB, Payload);
}

// A frame of Width x Height with NumComponents components, each sampled 1 x 1 with table 0.
FBytes Frame(uint8_t Marker, uint16_t Width, uint16_t Height, uint8_t NumComponents)
{
    FBytes Payload = {8, uint8_t(Height >> 8), uint8_t(Height), uint8_t(Width >> 8), uint8_t(Width), NumComponents};
    for (uint8_t Component = 1; Component <= NumComponents; ++Component)
    {
        Payload.insert(Payload.end(), {Component, 0x11, 0});
    }
    return Segment(Marker, Payload);
}

// A Huffman table (Class 0 DC, 1 AC) with one code, "0", for Symbol.
FBytes OneCodeTable(uint8_t Class, uint8_t Symbol)
{
    FBytes Payload = {uint8_t(Class << 4), 1};
    Payload.resize(17, 0);
    Payload.push_back(Symbol);
    return Segment(0xC4, Payload);
}

// A scan of the first NumComponents components over coefficients First to Last, with Huffman
// tables DC 0 and AC Table.
FBytes Scan(uint8_t NumComponents, uint8_t First, uint8_t Last, uint8_t Table = 0)
{
    FBytes Payload = {NumComponents};
    for (uint8_t Component = 1; Component <= NumComponents; ++Component)
    {
        Payload.insert(Payload.end(), {Component, Table});
    }
    Payload.insert(Payload.end(), {First, Last, 0});
    return Segment(0xDA, Payload);
}

// A progressive 16 x 16 grey image: its headers, then the DC scan, whose four blocks are four "0"
// codes (a difference of zero) padded with ones.
FBytes ProgressiveGreyStart(uint16_t Size = 16)
{
    return Join({GStartOfImage,
                 QuantisationTable(),
                 Frame(0xC2, Size, Size, 1),
                 OneCodeTable(0, 0x00),
                 OneCodeTable(1, 0x00),
                 Scan(1, 0, 0),
                 {0x0F}});
}

void AppendBigEndian32(FBytes& Out, uint32_t Value)
{
    Out.insert(Out.end(), {uint8_t(Value >> 24), uint8_t(Value >> 16), uint8_t(Value >> 8), uint8_t(Value)});
}

void AppendLittleEndian32(FBytes& Out, uint32_t Value)
{
    Out.insert(Out.end(), {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)});
}

// PNG pieces: a chunk with its checksum, an IHDR (no interlacing), zlib's stream of some bytes.
FBytes Chunk(const char* Type, const FBytes& Data)
{
    FBytes Out;
    AppendBigEndian32(Out, uint32_t(Data.size()));
    Out.insert(Out.end(), Type, Type + 4);
    Out.insert(Out.end(), Data.begin(), Data.end());
    AppendBigEndian32(Out, uint32_t(crc32(0, Out.data() + 4, uInt(Out.size() - 4))));
    return Out;
}

FBytes PngStart(uint32_t Width, uint32_t Height, uint8_t ColourType)
{
    FBytes Header;
    AppendBigEndian32(Header, Width);
    AppendBigEndian32(Header, Height);
    Header.insert(Header.end(), {8, ColourType, 0, 0, 0});
    return Join({{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, Chunk("IHDR", Header)});
}

FBytes Deflated(const FBytes& Data)
{
    uLongf Size = compressBound(uLong(Data.size()));
    FBytes Out(Size);
    EXPECT_EQ(compress2(Out.data(), &Size, Data.data(), uLong(Data.size()), 9), Z_OK);
    Out.resize(Size);
    return Out;
}

// A 4 x 4 grey PNG's rows (filter byte 0, then the pixels), and the whole file.
const FBytes GGreyRows = {0, 1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 9, 10, 11, 12, 0, 13, 14, 15, 16};
FBytes GreyPng()
{
    return Join({PngStart(4, 4, 0), Chunk("IDAT", Deflated(GGreyRows)), Chunk("IEND", {})});
}

// An OpenEXR header of one part, Size x Size, half B, G and R, ZIP compression, and no chunks.
FBytes ExrHeaderOnly(int32_t Size)
{
    auto Attribute = [](const char* Name, const char* Type, const FBytes& Value) {
        FBytes Out(Name, Name + std::strlen(Name) + 1);
        Out.insert(Out.end(), Type, Type + std::strlen(Type) + 1);
        AppendLittleEndian32(Out, uint32_t(Value.size()));
        return Join({Out, Value});
    };
    FBytes Channels;
    for (const char* Name : {"B", "G", "R"})
    {
        Channels.insert(Channels.end(), {uint8_t(Name[0]), 0});
        AppendLittleEndian32(Channels, 1); // half
        Channels.insert(Channels.end(), {0, 0, 0, 0});
        AppendLittleEndian32(Channels, 1); // x sampling
        AppendLittleEndian32(Channels, 1); // y sampling
    }
    Channels.push_back(0);
    FBytes Box;
    for (uint32_t Value : {0u, 0u, uint32_t(Size - 1), uint32_t(Size - 1)})
    {
        AppendLittleEndian32(Box, Value);
    }
    const FBytes One = {0x00, 0x00, 0x80, 0x3F}; // 1.0f
    return Join({{0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0},
                 Attribute("channels", "chlist", Channels),
                 Attribute("compression", "compression", {3}),
                 Attribute("dataWindow", "box2i", Box),
                 Attribute("displayWindow", "box2i", Box),
                 Attribute("lineOrder", "lineOrder", {0}),
                 Attribute("pixelAspectRatio", "float", One),
                 Attribute("screenWindowCenter", "v2f", FBytes(8, 0)),
                 Attribute("screenWindowWidth", "float", One),
                 {0},
                 FBytes(16, 0)});
}

// A 4 x 4 grey PNG with an ICC profile that inflates to 100 MiB.
FBytes ProfilePng()
{
    const FBytes Profile = Join({{'x', 0, 0}, Deflated(FBytes(size_t(100) << 20, 0))});
    return Join({PngStart(4, 4, 0), Chunk("iCCP", Profile), Chunk("IDAT", Deflated(GGreyRows)), Chunk("IEND", {})});
}

struct FReadOutcome
{
    bool bRead = false;
    std::string Error;
    FReadImageResult Result;
};

FReadOutcome Read(const FBytes& Bytes, EImageContainer Container, uint64_t Budget = uint64_t(1) << 30)
{
    FReadOutcome Out;
    FImageReadOptions Options;
    Options.MaxMemoryBytes = Budget;
    Out.bRead = ReadImage(Bytes, Container, Options, Out.Result, Out.Error);
    return Out;
}

// Name, bytes, container, budget, the whole error.
struct FHostileRefusal
{
    const char* Name;
    FBytes (*MakeBytes)();
    EImageContainer Container;
    uint64_t Budget;
    const char* Error;
};

const FHostileRefusal GRefusals[] = {
    // Two stray bytes after a table between scans (a warning), then a scan that names an
    // undefined table: libjpeg stops before writing a pixel. Taken as a warning, this returned an
    // image of whatever the heap held.
    {"JpegFatalAfterWarning",
     [] {
         return Join(
             {ProgressiveGreyStart(), QuantisationTable(), {0x12, 0x34}, Scan(1, 1, 63, 0x01), {0x00}, GEndOfImage});
     },
     EImageContainer::JPEG, uint64_t(1) << 30, "JPEG: Huffman table 0x01 was not defined"},
    // 30000 x 30000 YCbCr (3750 x 3750 blocks a component) in 750 bytes: a grey image of 3.6 GB
    // made from nothing once the data ends.
    {"JpegSizeBeyondItsBytes",
     [] {
         FBytes Data(600, 0);
         return Join({GStartOfImage, QuantisationTable(), Frame(0xC0, 30000, 30000, 3), OneCodeTable(0, 0x00),
                      OneCodeTable(1, 0x00), Scan(3, 0, 63), Data, GEndOfImage});
     },
     EImageContainer::JPEG, uint64_t(64) << 30,
     "JPEG: 750 bytes cannot hold an image of 30000 x 30000: its 42187500 blocks take at least one bit each"},
    // The DC scan and 500 AC scans of one block each: every scan revisits the whole image.
    {"JpegScans",
     [] {
         FBytes Bytes = ProgressiveGreyStart(8);
         for (int Index = 0; Index < 500; ++Index)
         {
             Bytes = Join({Bytes, Scan(1, 1, 63), {0x7F}});
         }
         return Join({Bytes, GEndOfImage});
     },
     EImageContainer::JPEG, uint64_t(1) << 30, "JPEG: more than 500 scans"},
    // 100000 x 100000 RGBA in 74 bytes, under a budget its 37 GiB fit: the allocation failed and
    // the process aborted.
    {"PngSizeBeyondItsBytes",
     [] {
         return Join({PngStart(100000, 100000, 6), Chunk("IDAT", Deflated(FBytes(1000, 0))), Chunk("IEND", {})});
     },
     EImageContainer::PNG, uint64_t(64) << 30,
     "PNG: 17 bytes of zlib data cannot hold an image of 100000 x 100000 (37.2 GiB; zlib expands at most 1032 "
     "times)"},
    // An ICC profile that inflates to 100 MiB, under 64 MiB: the inflate buffer's growth is refused
    // by the budget (it reached 100 MiB before the chunk limit refused it).
    {"PngProfileBeyondTheBudget", ProfilePng, EImageContainer::PNG, uint64_t(64) << 20, "PNG: out of memory"},
    // 65536 x 65536 in 329 bytes, under a budget its 24 GiB fit: the process aborted.
    {"ExrChunksBeyondItsBytes", [] { return ExrHeaderOnly(65536); }, EImageContainer::EXR, uint64_t(64) << 30,
     "EXR: the file's 4096 chunks need at least 65536 bytes; the file has 329"},
};

class HostileRefusalTest : public FHostTest, public ::testing::WithParamInterface<FHostileRefusal>
{
};

TEST_P(HostileRefusalTest, SaysWhy)
{
    const FHostileRefusal& Row = GetParam();
    const FReadOutcome Outcome = Read(Row.MakeBytes(), Row.Container, Row.Budget);
    EXPECT_FALSE(Outcome.bRead);
    EXPECT_EQ(Outcome.Error, Row.Error);
    ExpectNoChecks();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileRefusalTest, ::testing::ValuesIn(GRefusals),
                         [](const ::testing::TestParamInfo<FHostileRefusal>& Info) { return Info.param.Name; });

// Reads Bytes twice, fresh memory filled with a different byte each time: an image byte the
// reader did not write differs between the two.
FReadOutcome ReadTwiceAlike(const FBytes& Bytes, EImageContainer Container)
{
    Orv::Testing::SetFreshMemoryFill(0xA5);
    FReadOutcome First = Read(Bytes, Container);
    Orv::Testing::SetFreshMemoryFill(0x5A);
    const FReadOutcome Second = Read(Bytes, Container);
    Orv::Testing::SetFreshMemoryFill(-1);
    EXPECT_EQ(First.bRead, Second.bRead);
    EXPECT_EQ(First.Result.Image.RawData.Num(), Second.Result.Image.RawData.Num());
    if (First.Result.Image.RawData.Num() == Second.Result.Image.RawData.Num())
    {
        EXPECT_EQ(std::memcmp(First.Result.Image.RawData.GetData(), Second.Result.Image.RawData.GetData(),
                              size_t(First.Result.Image.RawData.Num())),
                  0);
    }
    return First;
}

// A progressive JPEG whose data ends after its DC scan: every block has a DC of zero and nothing
// else, so every pixel is the level shift, 128, written by the decoder; the note says why.
TEST(HostileJpegTest, EndAfterTheFirstScanDecodesWhatIsThere)
{
    const FReadOutcome Outcome = ReadTwiceAlike(ProgressiveGreyStart(), EImageContainer::JPEG);
    ASSERT_TRUE(Outcome.bRead) << Outcome.Error;
    const FImage& Image = Outcome.Result.Image;
    ASSERT_EQ(Image.Format, ERawImageFormat::G8);
    ASSERT_EQ(Image.RawData.Num(), 16 * 16);
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        ASSERT_EQ(Image.RawData[Index], 128) << "pixel " << Index;
    }
    EXPECT_EQ(Outcome.Result.Notes,
              std::vector<std::string>{"the decoder warned: Premature end of JPEG file; the file ends early, and "
                                       "the image is decoded from the data it has"});
}

// A PNG cut after its compressed stream (the last checksum and IEND missing) decodes whole, and
// says that the file ends early.
TEST(HostilePngTest, CutAfterTheImageDataIsNoted)
{
    FBytes Png = GreyPng();
    Png.resize(Png.size() - 12 - 4);
    const FReadOutcome Outcome = ReadTwiceAlike(Png, EImageContainer::PNG);
    ASSERT_TRUE(Outcome.bRead) << Outcome.Error;
    const FImage& Image = Outcome.Result.Image;
    ASSERT_EQ(Image.RawData.Num(), 16);
    for (int64 Index = 0; Index < 16; ++Index)
    {
        EXPECT_EQ(Image.RawData[Index], Index + 1);
    }
    EXPECT_EQ(
        Outcome.Result.Notes,
        std::vector<std::string>{"the file ends before its IEND chunk: cut after the image data, which is whole"});
    EXPECT_TRUE(Read(GreyPng(), EImageContainer::PNG).Result.Notes.empty());
}

// A 1D array of 1048575 elements of 20 mips in 148 bytes: its 21 million images' total is worked
// out from the header and refused before a name is made for each (that took 2 GB and 10 s).
TEST(HostileDdsTest, ImagesBeyondTheFileAreRefusedFromTheHeader)
{
    FBytes Dds(148, 0);
    auto Put = [&Dds](size_t At, uint32_t Value) {
        for (int Byte = 0; Byte < 4; ++Byte)
        {
            Dds[At + size_t(Byte)] = uint8_t(Value >> (8 * Byte));
        }
    };
    std::memcpy(Dds.data(), "DDS ", 4);
    Put(4, 124);
    Put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000); // caps, height, width, pixel format, mip count
    Put(12, 1);                                 // height
    Put(16, 1048575);                           // width
    Put(28, 20);                                // mips
    Put(76, 32);
    Put(80, 0x4); // FourCC
    std::memcpy(Dds.data() + 84, "DX10", 4);
    Put(108, 0x401008); // complex, mipmap, texture
    Put(128, 61);       // R8_UNORM
    Put(132, 2);        // 1D
    Put(140, 1048575);
    // Each element holds 1048575 >> Level bytes for levels 0 to 19: 2^21 - 2 - 20.
    const uint64_t Total = ((uint64_t(1) << 21) - 22) * 1048575;
    FImageFileInfo Info;
    std::string Error;
    EXPECT_FALSE(ReadImageInfo(Dds, EImageContainer::DDS, Info, Error));
    EXPECT_EQ(Error, "DDS: truncated: its 20971500 images need " + FormatMemorySize(Total) +
                         " after the headers, the file has 0 bytes");
}

// Reading the headers alone inflates the profile too, within the process's budget.
TEST(HostilePngTest, HeadersKeepToTheProcessBudget)
{
    const uint64_t Previous = GetMemoryBudget();
    SetMemoryBudget(uint64_t(64) << 20);
    FImageFileInfo Info;
    std::string Error;
    EXPECT_FALSE(ReadImageInfo(ProfilePng(), EImageContainer::PNG, Info, Error));
    EXPECT_EQ(Error, "PNG: out of memory");
    SetMemoryBudget(Previous);
}

// The scan limit counts scans, not files that have many: 500 are read.
TEST(HostileJpegTest, FiveHundredScansAreRead)
{
    FBytes Bytes = ProgressiveGreyStart(8);
    for (int Index = 0; Index < 499; ++Index)
    {
        Bytes = Join({Bytes, Scan(1, 1, 63), {0x7F}});
    }
    const FReadOutcome Outcome = ReadTwiceAlike(Join({Bytes, GEndOfImage}), EImageContainer::JPEG);
    EXPECT_TRUE(Outcome.bRead) << Outcome.Error;
}
} // namespace
