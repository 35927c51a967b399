// Linearisation by source encoding: the colour each format hands the host's decoder, the clamp
// of the result, the choice between decoding and plain conversion, bad sources, and callers on
// many threads.
#include "ColorTesting.h"
#include "HostFixture.h"
#include "ImageBytes.h"
#include "TransferFunctions.h"

#include <cmath>
#include <thread>

namespace
{
using Orv::Color::EEncoding;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

const std::string LinearizeDebugName = "Texture.Linearize.PF";

uint8 Code(EEncoding Encoding)
{
    return static_cast<uint8>(Encoding);
}

FLinearColor PassThrough(const FLinearColor& Encoded)
{
    return Encoded;
}

FLinearColor RedIntoAlpha(const FLinearColor& Encoded)
{
    return FLinearColor(0.0f, 0.0f, 0.0f, Encoded.R);
}

// Every channel out of the half range, and an alpha that must not be clamped.
FLinearColor OutOfRange(const FLinearColor&)
{
    return FLinearColor(1e6f, -1e6f, FloatFromBits(0x7FC00000u), 1e6f);
}

// An image of the given format whose bytes are Bytes, repeated or cut to fit.
FImage MakeImage(int32 SizeX, int32 SizeY, int32 NumSlices, ERawImageFormat::Type Format,
                 const std::vector<uint8>& Bytes, EGammaSpace GammaSpace = EGammaSpace::Linear)
{
    FImage Image(SizeX, SizeY, NumSlices, Format, GammaSpace);
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        Image.RawData[Index] = Bytes[static_cast<size_t>(Index) % Bytes.size()];
    }
    return Image;
}

// Deterministic bytes that cover every value of a byte, in a scrambled order.
std::vector<uint8> PatternBytes(size_t Count, uint32 Seed)
{
    std::vector<uint8> Bytes(Count);
    uint32 State = Seed * 2654435761u + 12345u;
    for (uint8& Byte : Bytes)
    {
        State = State * 1664525u + 1013904223u;
        Byte = static_cast<uint8>(State >> 24);
    }
    return Bytes;
}

std::vector<uint8> ColorBytes(const std::vector<FLinearColor>& Colors)
{
    std::vector<uint8> Bytes(Colors.size() * sizeof(FLinearColor));
    std::memcpy(Bytes.data(), Colors.data(), Bytes.size());
    return Bytes;
}

void ExpectLinearFloatImage(const FImage& Source, const FImage& Dest)
{
    EXPECT_EQ(Source.SizeX, Dest.SizeX);
    EXPECT_EQ(Source.SizeY, Dest.SizeY);
    EXPECT_EQ(Source.NumSlices, Dest.NumSlices);
    EXPECT_EQ(ERawImageFormat::RGBA32F, Dest.Format);
    EXPECT_EQ(EGammaSpace::Linear, Dest.GammaSpace);
    EXPECT_EQ(Source.GetNumPixels() * 16, Dest.RawData.Num());
}

class LinearizeTest : public PixmillTest::FHostTest
{
protected:
    void TearDown() override
    {
        Orv::Color::Testing::ClearDecodeFunctionOverrides();
        FHostTest::TearDown();
    }

    // The names of the parallel-fors run so far.
    std::vector<std::string> ParallelForNames()
    {
        std::vector<std::string> Names;
        for (const auto& Record : Recorder().GetParallelFors())
        {
            Names.push_back(Record.DebugName);
        }
        return Names;
    }
};

// Encodings that a gamma space expresses go to the ordinary conversion, with the source's gamma
// space replaced as the encoding says; invalid codes warn and convert as the source is tagged.
TEST_F(LinearizeTest, GammaEncodingsConvertThroughCopyImage)
{
    const std::string InvalidFormat = "Invalid encoding %d, falling back to linearization using CopyImage.";
    const struct
    {
        uint8 Encoding;
        ERawImageFormat::Type Format;
        EGammaSpace Tagged;
        EGammaSpace ConvertedAs;
        const char* Warning; // the number the warning shows, or nullptr
    } Rows[] = {
        // encoding, source format, source gamma tag, gamma space of the conversion, warning
        {0, ERawImageFormat::BGRA8, EGammaSpace::sRGB, EGammaSpace::sRGB, nullptr},
        {0, ERawImageFormat::G8, EGammaSpace::Pow22, EGammaSpace::Pow22, nullptr},
        {0, ERawImageFormat::RGBA16F, EGammaSpace::Linear, EGammaSpace::Linear, nullptr},
        {1, ERawImageFormat::BGRA8, EGammaSpace::sRGB, EGammaSpace::Linear, nullptr},
        {1, ERawImageFormat::G8, EGammaSpace::Pow22, EGammaSpace::Linear, nullptr},
        {1, ERawImageFormat::RGBA16, EGammaSpace::Linear, EGammaSpace::Linear, nullptr},
        {2, ERawImageFormat::G8, EGammaSpace::Linear, EGammaSpace::sRGB, nullptr},
        {2, ERawImageFormat::BGRA8, EGammaSpace::Pow22, EGammaSpace::sRGB, nullptr},
        {4, ERawImageFormat::BGRA8, EGammaSpace::sRGB, EGammaSpace::Pow22, nullptr},
        {4, ERawImageFormat::G8, EGammaSpace::Linear, EGammaSpace::Pow22, nullptr},
        {17, ERawImageFormat::BGRA8, EGammaSpace::sRGB, EGammaSpace::sRGB, "17"},
        {255, ERawImageFormat::RGBA16F, EGammaSpace::Linear, EGammaSpace::Linear, "255"},
    };
    for (const auto& Row : Rows)
    {
        SCOPED_TRACE(::testing::Message() << "encoding " << int(Row.Encoding) << " format " << int(Row.Format));
        // More pixels than one job takes, so the conversion runs its own jobs.
        const FImage Source = MakeImage(160, 128, 1, Row.Format, PatternBytes(4099, Row.Encoding), Row.Tagged);
        FImageView ConvertedView(Source);
        ConvertedView.GammaSpace = Row.ConvertedAs;
        FImage Expected(Source.SizeX, Source.SizeY, Source.NumSlices, ERawImageFormat::RGBA32F, EGammaSpace::Linear);
        FPixmill::CopyImage(ConvertedView, FImageView(Expected));

        FImage Dest;
        ResetRecords();
        Source.Linearize(Row.Encoding, Dest);
        ExpectLinearFloatImage(Source, Dest);
        EXPECT_IMAGE_BYTES_EQ(Expected, Dest);
        ExpectNoChecks();
        for (const std::string& Name : ParallelForNames())
        {
            EXPECT_NE(LinearizeDebugName, Name);
        }
        if (Row.Warning != nullptr)
        {
            ExpectLogs({"LogPixmill|3|Invalid encoding " + std::string(Row.Warning) +
                        ", falling back to linearization using CopyImage."});
            ASSERT_EQ(1u, Recorder().GetLogs().size());
            EXPECT_EQ(InvalidFormat, Recorder().GetLogs()[0].Format);
        }
        else
        {
            ExpectLogs({});
        }
    }
}

TEST_F(LinearizeTest, GammaOverrideReachesTheEightBitCurves)
{
    FImage Ramp(256, 1, 1, ERawImageFormat::G8, EGammaSpace::Linear);
    for (int64 Index = 0; Index < 256; ++Index)
    {
        Ramp.RawData[Index] = static_cast<uint8>(Index);
    }
    FImage Srgb;
    FImage Pow22;
    Ramp.Linearize(Code(EEncoding::sRGB), Srgb);
    Ramp.Linearize(Code(EEncoding::Gamma22), Pow22);
    for (int32 Byte = 0; Byte < 256; ++Byte)
    {
        const FColor Grey(static_cast<uint8>(Byte), static_cast<uint8>(Byte), static_cast<uint8>(Byte));
        EXPECT_EQ(FloatBits(FLinearColor::sRGBToLinearTable[Byte]), FloatBits(Srgb.AsRGBA32F()[Byte].R)) << Byte;
        EXPECT_EQ(FloatBits(FLinearColor::FromPow22Color(Grey).R), FloatBits(Pow22.AsRGBA32F()[Byte].G)) << Byte;
    }
}

TEST_F(LinearizeTest, InvalidEncodingWarningIsOnlyFormattedWhenWarningsAreOn)
{
    const PixmillTest::FScopedLibraryVerbosity ErrorsOnly(2);
    const FImage Source = MakeImage(4, 4, 1, ERawImageFormat::G8, PatternBytes(16, 6));
    FImage Dest;
    Source.Linearize(40, Dest);
    ExpectLogs({});
    ExpectLinearFloatImage(Source, Dest);
}

// With a decoder that returns its input, the output shows the colour each format hands it.
TEST_F(LinearizeTest, EachFormatHandsTheDecoderItsStoredColour)
{
    Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding::ST2084, &PassThrough);
    const float Big = 1000.0f;
    const struct
    {
        const char* Name;
        ERawImageFormat::Type Format;
        std::vector<uint8> Bytes;         // one pixel a row of the source
        std::vector<FLinearColor> Expect; // one colour per pixel, compared as bits
    } Rows[] = {
        // name, format, source bytes, expected colours
        {"G8 divides by 255",
         ERawImageFormat::G8,
         {0, 255, 1, 77},
         {{0, 0, 0, 1},
          {1, 1, 1, 1},
          {1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1},
          {77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1}}},
        {"BGRA8 in memory order B, G, R, A",
         ERawImageFormat::BGRA8,
         {10, 20, 30, 40, 255, 0, 128, 3},
         {{30.0f / 255.0f, 20.0f / 255.0f, 10.0f / 255.0f, 40.0f / 255.0f},
          {128.0f / 255.0f, 0.0f, 1.0f, 3.0f / 255.0f}}},
        {"BGRE8 through the host's RGBE decode",
         ERawImageFormat::BGRE8,
         {64, 128, 192, 129, 0, 0, 0, 0},
         {FColor(192, 128, 64, 129).FromRGBE(), FColor(0, 0, 0, 0).FromRGBE()}},
        {"RGBA16 divides by 65535",
         ERawImageFormat::RGBA16,
         {0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80},
         {{1.0f / 65535.0f, 1.0f, 4660.0f / 65535.0f, 32768.0f / 65535.0f}}},
        {"RGBA16F widens exactly",
         ERawImageFormat::RGBA16F,
         {0x00, 0x3C, 0x01, 0x00, 0x00, 0xFC, 0x00, 0x7C},
         {{1.0f, FloatFromBits(0x33800000u), -65504.0f, FloatFromBits(0x7F800000u)}}}, // -inf blue clamps
        {"RGBA32F as stored",
         ERawImageFormat::RGBA32F,
         ColorBytes({{0.5f, -0.25f, Big, FloatFromBits(0x7F812345u)}}),
         {{0.5f, -0.25f, Big, FloatFromBits(0x7F812345u)}}},
        {"G16 divides by 65535",
         ERawImageFormat::G16,
         {0xFF, 0xFF, 0x39, 0x30},
         {{1, 1, 1, 1}, {12345.0f / 65535.0f, 12345.0f / 65535.0f, 12345.0f / 65535.0f, 1}}},
        {"R16F widens into red",
         ERawImageFormat::R16F,
         {0x00, 0xB8, 0xFF, 0x03},
         {{-0.5f, 0, 0, 1}, {FloatFromBits(0x387FC000u), 0, 0, 1}}},
        {"R32F into red", ERawImageFormat::R32F, {0x00, 0x00, 0x00, 0x3F}, {{0.5f, 0, 0, 1}}},
    };
    for (const auto& Row : Rows)
    {
        const int32 NumPixels = static_cast<int32>(Row.Expect.size());
        const FImage Source = MakeImage(1, NumPixels, 1, Row.Format, Row.Bytes);
        FImage Dest;
        Source.Linearize(Code(EEncoding::ST2084), Dest);
        ExpectLinearFloatImage(Source, Dest);
        const FImage Expected = MakeImage(1, NumPixels, 1, ERawImageFormat::RGBA32F, ColorBytes(Row.Expect));
        SCOPED_TRACE(Row.Name);
        EXPECT_IMAGE_BYTES_EQ(Expected, Dest);
    }
    ExpectNoChecks();
}

// NaNs as each float format widens them; a decoder that moves red into the unclamped alpha
// shows the bits it was handed.
TEST_F(LinearizeTest, NaNsReachTheDecoderAsTheFormatWidensThem)
{
    Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding::ST2084, &RedIntoAlpha);
    const struct
    {
        ERawImageFormat::Type Format;
        std::vector<uint8> Bytes;
        uint32 ExpectedRedBits;
    } Rows[] = {
        // format, one pixel with a signalling NaN in red, red as handed to the decoder
        {ERawImageFormat::RGBA16F, {0x01, 0x7C, 0, 0, 0, 0, 0, 0}, 0x7FC02000u}, // quieted
        {ERawImageFormat::R16F, {0x01, 0x7C}, 0x7F802000u},                      // payload kept
        {ERawImageFormat::R32F, {0x45, 0x23, 0x81, 0x7F}, 0x7F812345u},
        {ERawImageFormat::RGBA32F, ColorBytes({{FloatFromBits(0xFF812345u), 0, 0, 0}}), 0xFF812345u},
    };
    for (const auto& Row : Rows)
    {
        const FImage Source = MakeImage(1, 1, 1, Row.Format, Row.Bytes);
        FImage Dest;
        Source.Linearize(Code(EEncoding::ST2084), Dest);
        EXPECT_EQ(Row.ExpectedRedBits, FloatBits(Dest.AsRGBA32F()[0].A)) << static_cast<int>(Row.Format);
    }
    ExpectNoChecks();
}

// Division and multiplication by the reciprocal differ in the last bit for about half the
// values; the whole range of both integer widths is decoded by true division.
TEST_F(LinearizeTest, IntegerChannelsAreTrulyDivided)
{
    Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding::ST2084, &PassThrough);
    FImage Source(256, 256, 1, ERawImageFormat::G16, EGammaSpace::Linear);
    const TArrayView64<uint16> Words = Source.AsG16();
    for (int64 Index = 0; Index < Words.Num(); ++Index)
    {
        Words[Index] = static_cast<uint16>(Index);
    }
    FImage Dest;
    Source.Linearize(Code(EEncoding::ST2084), Dest);
    const TArrayView64<FLinearColor> Out = Dest.AsRGBA32F();
    for (int64 Index = 0; Index < Words.Num(); ++Index)
    {
        const float Expected = static_cast<float>(Index) / 65535.0f;
        ASSERT_EQ(FloatBits(Expected), FloatBits(Out[Index].G)) << Index;
    }
    ExpectNoChecks();
}

TEST_F(LinearizeTest, DecodedColourIsClampedToTheHalfRangeExceptAlpha)
{
    Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding::SLog3, &OutOfRange);
    const FImage Source = MakeImage(3, 1, 1, ERawImageFormat::RGBA16, PatternBytes(24, 1));
    FImage Dest;
    Source.Linearize(Code(EEncoding::SLog3), Dest);
    for (const FLinearColor& Pixel : Dest.AsRGBA32F())
    {
        EXPECT_EQ(FloatBits(65504.0f), FloatBits(Pixel.R));
        EXPECT_EQ(FloatBits(-65504.0f), FloatBits(Pixel.G));
        EXPECT_EQ(FloatBits(65504.0f), FloatBits(Pixel.B)); // NaN
        EXPECT_EQ(FloatBits(1e6f), FloatBits(Pixel.A));
    }
    ExpectNoChecks();
}

// The real decoders, on formats that no gamma space covers: each pixel is the host's decode of
// the colour the format gives, clamped. Large enough for several jobs.
TEST_F(LinearizeTest, DecodesWithTheHostDecoderInParallelJobs)
{
    Orv::Testing::SetWorkerCountOverride(2);
    const struct
    {
        EEncoding Encoding;
        ERawImageFormat::Type Format;
    } Rows[] = {
        // encoding, source format
        {EEncoding::sRGB, ERawImageFormat::RGBA16F}, // sRGB beyond 8 bits goes to the decoder
        {EEncoding::Gamma22, ERawImageFormat::G16},  // so does the 2.2 power
        {EEncoding::SLog3, ERawImageFormat::RGBA16},
        {EEncoding::ST2084, ERawImageFormat::BGRA8}, // a curve no gamma space has, on 8 bits
        {EEncoding::REDLog3G10, ERawImageFormat::RGBA32F},
    };
    for (const auto& Row : Rows)
    {
        // 300 x 100 x 2 pixels: the item rule gives 2 jobs of 30000 with two workers.
        std::vector<uint8> Bytes = PatternBytes(4096, static_cast<uint32>(Row.Encoding));
        if (Row.Format == ERawImageFormat::RGBA32F)
        {
            // Floats from the pattern would be mostly NaN and huge values; use [0, 1.5).
            std::vector<FLinearColor> Colors;
            for (size_t Index = 0; Index + 3 < Bytes.size(); Index += 4)
            {
                Colors.push_back({Bytes[Index] / 170.0f, Bytes[Index + 1] / 170.0f, Bytes[Index + 2] / 170.0f,
                                  Bytes[Index + 3] / 255.0f});
            }
            Bytes = ColorBytes(Colors);
        }
        const FImage Source = MakeImage(300, 100, 2, Row.Format, Bytes);
        FImage Dest;
        ResetRecords();
        Source.Linearize(Code(Row.Encoding), Dest);
        ExpectLinearFloatImage(Source, Dest);
        ExpectNoChecks();

        const auto ParallelFors = Recorder().GetParallelFors();
        ASSERT_EQ(1u, ParallelFors.size());
        EXPECT_EQ(LinearizeDebugName, ParallelFors[0].DebugName);
        EXPECT_EQ(2, ParallelFors[0].Num);
        EXPECT_EQ(1, ParallelFors[0].MinBatchSize);
        EXPECT_EQ(2, ParallelFors[0].Flags);

        const Orv::Color::FColorDecodeFunction Decode = Orv::Color::GetColorDecodeFunction(Row.Encoding);
        const TArrayView64<FLinearColor> Out = Dest.AsRGBA32F();
        for (int64 Index = 0; Index < Out.Num(); Index += 97)
        {
            // The input colour itself is proven format by format above; here one form of it.
            FLinearColor In;
            const uint8* Pixel = Source.RawData.GetData() + Index * ERawImageFormat::GetBytesPerPixel(Row.Format);
            switch (Row.Format)
            {
            case ERawImageFormat::RGBA16F:
            {
                uint16 Halves[4];
                std::memcpy(Halves, Pixel, 8);
                In = FLinearColor(FFloat16(Halves[0]).GetFloat(), FFloat16(Halves[1]).GetFloat(),
                                  FFloat16(Halves[2]).GetFloat(), FFloat16(Halves[3]).GetFloat());
                break;
            }
            case ERawImageFormat::G16:
            {
                const float Grey = static_cast<float>(Pixel[0] | Pixel[1] << 8) / 65535.0f;
                In = FLinearColor(Grey, Grey, Grey, 1.0f);
                break;
            }
            case ERawImageFormat::RGBA16:
                In = FLinearColor(static_cast<float>(Pixel[0] | Pixel[1] << 8) / 65535.0f,
                                  static_cast<float>(Pixel[2] | Pixel[3] << 8) / 65535.0f,
                                  static_cast<float>(Pixel[4] | Pixel[5] << 8) / 65535.0f,
                                  static_cast<float>(Pixel[6] | Pixel[7] << 8) / 65535.0f);
                break;
            case ERawImageFormat::BGRA8:
                In = FLinearColor(Pixel[2] / 255.0f, Pixel[1] / 255.0f, Pixel[0] / 255.0f, Pixel[3] / 255.0f);
                break;
            default:
                std::memcpy(&In, Pixel, 16);
                break;
            }
            FLinearColor Want = Decode(In);
            for (float* Channel : {&Want.R, &Want.G, &Want.B})
            {
                *Channel = std::isnan(*Channel) || *Channel > 65504.0f ? 65504.0f
                                                                       : (*Channel < -65504.0f ? -65504.0f : *Channel);
            }
            ASSERT_EQ(FloatBits(Want.R), FloatBits(Out[Index].R)) << Index;
            ASSERT_EQ(FloatBits(Want.G), FloatBits(Out[Index].G)) << Index;
            ASSERT_EQ(FloatBits(Want.B), FloatBits(Out[Index].B)) << Index;
            ASSERT_EQ(FloatBits(Want.A), FloatBits(Out[Index].A)) << Index;
        }
    }
}

TEST_F(LinearizeTest, SmallAndEmptyImagesRunOneJob)
{
    Orv::Testing::SetWorkerCountOverride(8);
    for (int32 SizeY : {0, 1, 18496 / 64})
    {
        const FImage Source = MakeImage(64, SizeY, 1, ERawImageFormat::R16F, PatternBytes(64, 2));
        FImage Dest;
        ResetRecords();
        Source.Linearize(Code(EEncoding::VLog), Dest);
        ExpectLinearFloatImage(Source, Dest);
        ExpectNoChecks();
        const auto ParallelFors = Recorder().GetParallelFors();
        ASSERT_EQ(1u, ParallelFors.size());
        EXPECT_EQ(1, ParallelFors[0].Num) << SizeY;
    }
}

// A host without a decoder for a code it must support: reported, and the destination is black
// rather than left with whatever the allocator handed out.
TEST_F(LinearizeTest, MissingDecoderIsReportedAndLeavesBlack)
{
    Orv::Color::Testing::SetDecodeFunctionOverride(EEncoding::BT1886, nullptr);
    const FImage Source = MakeImage(40, 30, 2, ERawImageFormat::RGBA16F, PatternBytes(800, 3));
    FImage Dest = MakeImage(40, 30, 2, ERawImageFormat::RGBA32F, {0xAB});
    Source.Linearize(Code(EEncoding::BT1886), Dest);
    ExpectChecks({"DecodeFunction != nullptr"});
    ExpectLinearFloatImage(Source, Dest);
    const std::vector<uint8> Zeros(static_cast<size_t>(Dest.RawData.Num()), 0);
    PIXMILL_EXPECT_BYTES_EQ(Zeros.data(), Dest.RawData.GetData(), Zeros.size(), 16);
    EXPECT_TRUE(ParallelForNames().empty());
}

TEST_F(LinearizeTest, SourcesThatCannotBeReadLeaveBlack)
{
    // A format outside the nine, set by hand on an allocated image.
    FImage UnknownFormat = MakeImage(8, 8, 1, ERawImageFormat::RGBA16, PatternBytes(64, 4));
    UnknownFormat.Format = static_cast<ERawImageFormat::Type>(200);
    // Storage that no longer covers the description: the readers would run past its end.
    FImage Shrunk = MakeImage(8, 8, 1, ERawImageFormat::RGBA16, PatternBytes(64, 4));
    Shrunk.SizeY = 9;
    const struct
    {
        const FImage* Source;
        std::vector<std::string> Checks;
    } Rows[] = {
        // source, expected failed checks
        {&UnknownFormat, {}},
        {&Shrunk, {"SrcImage.RawData.Num() >= SrcImage.GetImageSizeBytes()"}},
    };
    for (const auto& Row : Rows)
    {
        FImage Dest = MakeImage(1, 1, 1, ERawImageFormat::G8, {0xAB});
        ResetRecords();
        Row.Source->Linearize(Code(EEncoding::SLog2), Dest);
        ExpectChecks(Row.Checks);
        ExpectLinearFloatImage(*Row.Source, Dest);
        const std::vector<uint8> Zeros(static_cast<size_t>(Dest.RawData.Num()), 0);
        PIXMILL_EXPECT_BYTES_EQ(Zeros.data(), Dest.RawData.GetData(), Zeros.size(), 16);
        EXPECT_TRUE(ParallelForNames().empty());
    }
}

TEST_F(LinearizeTest, LinearizingAnImageIntoItselfKeepsItsPixels)
{
    const FImage Original = MakeImage(20, 10, 1, ERawImageFormat::RGBA16F, PatternBytes(1000, 5));
    FImage Expected;
    Original.Linearize(Code(EEncoding::LogC3), Expected);
    FImage InPlace = Original;
    InPlace.Linearize(Code(EEncoding::LogC3), InPlace);
    ExpectLinearFloatImage(Original, InPlace);
    EXPECT_IMAGE_BYTES_EQ(Expected, InPlace);
    ExpectNoChecks();
}

// Callers on several threads at once, each with jobs of its own: different sources, and one
// read-only source shared by all, give what a single caller gets.
TEST_F(LinearizeTest, ConcurrentCallersMatchOneCaller)
{
    Orv::Testing::SetWorkerCountOverride(3);
    constexpr int NumCallers = 4;
    const EEncoding Encodings[NumCallers] = {EEncoding::SLog3, EEncoding::ST2084, EEncoding::CanonLog,
                                             EEncoding::Cineon};
    std::vector<FImage> Sources;
    std::vector<FImage> Expected(NumCallers);
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        Sources.push_back(
            MakeImage(256, 160, 1, ERawImageFormat::RGBA16, PatternBytes(8192, static_cast<uint32>(Index))));
        Sources[Index].Linearize(Code(Encodings[Index]), Expected[Index]);
    }
    FImage SharedExpected;
    Sources[0].Linearize(Code(EEncoding::VLog), SharedExpected);

    std::vector<FImage> Separate(NumCallers);
    std::vector<FImage> Shared(NumCallers);
    std::vector<std::thread> Callers;
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        Callers.emplace_back([&, Index] {
            Sources[Index].Linearize(Code(Encodings[Index]), Separate[Index]);
            Sources[0].Linearize(Code(EEncoding::VLog), Shared[Index]);
        });
    }
    for (std::thread& Caller : Callers)
    {
        Caller.join();
    }
    for (int Index = 0; Index < NumCallers; ++Index)
    {
        EXPECT_IMAGE_BYTES_EQ(Expected[Index], Separate[Index]);
        EXPECT_IMAGE_BYTES_EQ(SharedExpected, Shared[Index]);
    }
    ExpectNoChecks();
}
} // namespace
