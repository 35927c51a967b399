// Files made to hurt the readers, built here byte by byte: decodes that stop part way, sizes that
// a few bytes claim, and work that grows with what the file repeats. Each is refused with its
// reason, or read to an image whose every byte the decoder wrote.
#include "HostFixture.h"
#include "HostTesting.h"
#include "ImageFiles.h"

#include <gtest/gtest.h>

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
