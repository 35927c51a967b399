// Textures read and written in memory: the shape and bytes of a DDS round trip, the headers-first
// read, refusals with their codes, the writer's format choice and the block encoder hook.
#include "HostFixture.h"
#include "Texture.h"

#include <cstring>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// Collects each part's bytes in memory.
class FMemorySinks final : public FTextureSinks
{
public:
    FByteSink* Open(const FTexturePart& Part, uint64_t /*TotalSize*/, FStatus& /*Status*/) override
    {
        Parts.push_back(Part);
        Sinks.push_back(std::make_unique<FMemorySink>());
        return Sinks.back().get();
    }

    std::vector<FTexturePart> Parts;
    std::vector<std::unique_ptr<FMemorySink>> Sinks;
};

// A BGRA8 sRGB image whose bytes count up from Seed.
FImage CountingImage(int32 Width, int32 Height, uint8 Seed)
{
    FImage Image(Width, Height, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    for (int64 Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        Image.RawData.GetData()[Index] = static_cast<uint8>(Seed + Index);
    }
    return Image;
}

// Two elements of a 4x2 texture with two mips each, as held images.
FTexture TwoElementsTwoMips()
{
    FTextureShape Shape;
    Shape.Width = 4;
    Shape.Height = 2;
    Shape.NumMips = 2;
    Shape.NumElements = 2;
    std::vector<FImage> Images;
    Images.push_back(CountingImage(4, 2, 0));
    Images.push_back(CountingImage(2, 1, 100));
    Images.push_back(CountingImage(4, 2, 50));
    Images.push_back(CountingImage(2, 1, 150));
    return FTexture::FromImages(Shape, std::move(Images));
}

std::vector<uint8_t> WriteDDS(const FTexture& Texture, const FTextureWriteOptions& Options = {})
{
    FMemorySinks Sinks;
    FStatus Status;
    EXPECT_TRUE(WriteTexture(Texture, EImageContainer::DDS, Options, Sinks, Status)) << Status.Message;
    EXPECT_EQ(Sinks.Sinks.size(), 1u);
    return Sinks.Sinks.empty() ? std::vector<uint8_t>() : Sinks.Sinks[0]->TakeBytes();
}

class TextureReadWriteTest : public PixmillTest::FHostTest
{
};

// Every mip of every element comes back byte for byte, in the shape it went out in.
TEST_F(TextureReadWriteTest, DDSRoundTripKeepsShapeAndBytes)
{
    const FTexture Made = TwoElementsTwoMips();
    std::vector<uint8_t> Bytes = WriteDDS(Made);
    FTexture Read;
    FStatus Status;
    ASSERT_TRUE(ReadTexture(Bytes, "made.dds", FTextureReadOptions(), Read, Status)) << Status.Message;
    EXPECT_EQ(Read.Container, EImageContainer::DDS);
    EXPECT_EQ(Read.Shape.NumMips, 2u);
    EXPECT_EQ(Read.Shape.NumElements, 2u);
    EXPECT_EQ(Read.Source.Format, ERawImageFormat::BGRA8);
    EXPECT_EQ(Read.Source.GammaSpace, EGammaSpace::sRGB);
    EXPECT_EQ(Read.StoredAs, "B8G8R8A8_UNORM_SRGB (91)");
    EXPECT_EQ(Read.DescribedSize(), Bytes.size());
    for (uint32 Element = 0; Element < 2; ++Element)
    {
        for (uint32 Mip = 0; Mip < 2; ++Mip)
        {
            FImage Scratch;
            FImageView View;
            FImage Unused;
            const FImage* Expected = Made.GetImage(Element, Mip, Unused, Status);
            ASSERT_NE(Expected, nullptr);
            ASSERT_TRUE(Read.GetView(Element, Mip, Scratch, View, Status)) << Status.Message;
            // An exact format is viewed where it lies in the bytes, not copied.
            EXPECT_GE(static_cast<const uint8_t*>(View.RawData), Bytes.data());
            ASSERT_EQ(View.GetImageSizeBytes(), Expected->RawData.Num());
            EXPECT_EQ(
                std::memcmp(View.RawData, Expected->RawData.GetData(), static_cast<size_t>(View.GetImageSizeBytes())),
                0)
                << "element " << Element << " mip " << Mip;
        }
    }
}

// The headers alone give the shape and the bytes to read; a file shorter than they describe is
// truncated, and a strict read offers a lenient one only where the caller names it.
TEST_F(TextureReadWriteTest, HeadersFirstThenPixels)
{
    std::vector<uint8_t> Bytes = WriteDDS(TwoElementsTwoMips());
    const std::span<const uint8_t> Start(Bytes.data(), 128);
    ASSERT_EQ(DDSHeaderBytes(Start), 148u);
    FTexture Headers;
    FStatus Status;
    ASSERT_TRUE(ReadTextureHeaders(std::span<const uint8_t>(Bytes.data(), 148), Bytes.size(), FTextureReadOptions(),
                                   Headers, Status))
        << Status.Message;
    EXPECT_EQ(Headers.HeaderSize, 148u);
    EXPECT_EQ(Headers.PixelDataSize, 2u * (4 * 2 + 2 * 1) * 4);
    EXPECT_EQ(Headers.Mips.size(), 4u);

    FStatus Short;
    EXPECT_FALSE(ReadTextureHeaders(std::span<const uint8_t>(Bytes.data(), 148), Bytes.size() - 1,
                                    FTextureReadOptions(), Headers, Short));
    EXPECT_EQ(Short.Code, EStatusCode::Truncated);
    EXPECT_EQ(Short.Message, "the file is truncated (TruncatedData): Error reading texture data.");

    // Pixels missing from the bytes handed over.
    ASSERT_TRUE(ReadTextureHeaders(Bytes, Bytes.size(), FTextureReadOptions(), Headers, Status));
    FStatus Missing;
    EXPECT_FALSE(
        ReadTexturePixels(std::span<uint8_t>(Bytes.data(), Bytes.size() - 1), FTextureReadOptions(), Headers, Missing));
    EXPECT_EQ(Missing.Code, EStatusCode::Truncated);
}

// Refusals carry a code and a message that names no file.
TEST_F(TextureReadWriteTest, RefusalsHaveCodes)
{
    std::vector<uint8_t> NotDDS = {'P', 'K', 3, 4, 0, 0, 0, 0};
    FTexture Texture;
    FStatus Status;
    EXPECT_FALSE(ReadTextureHeaders(NotDDS, NotDDS.size(), FTextureReadOptions(), Texture, Status));
    EXPECT_EQ(Status.Code, EStatusCode::NotATexture);
    EXPECT_EQ(std::string(StatusCodeName(Status.Code)), "not-a-texture");

    // An unknown DXGI code: the raw header says what it held, signed and unsigned.
    std::vector<uint8_t> Bytes = WriteDDS(TwoElementsTwoMips());
    const uint32_t Unknown = 0xFFFFFFFFu;
    std::memcpy(Bytes.data() + 128, &Unknown, 4);
    FStatus Odd;
    EXPECT_FALSE(ReadTextureHeaders(Bytes, Bytes.size(), FTextureReadOptions(), Texture, Odd));
    EXPECT_NE(Odd.Message.find("extension header: DXGI format 4294967295 (-1 as a signed number)"), std::string::npos)
        << Odd.Message;
    EXPECT_EQ(Odd.Message.find("made.dds"), std::string::npos);
}

// The writer's choices: DDS stores what DDS has, a one-image container refuses what it cannot
// hold and names what it can, BMP is never written, and mips come in file order.
TEST_F(TextureReadWriteTest, WriterChoicesAndRefusals)
{
    FMemorySinks Sinks;
    FTextureShape Shape;
    Shape.Width = 2;
    Shape.Height = 2;
    FMipImageSource Grey;
    Grey.Format = ERawImageFormat::G8;
    Grey.GammaSpace = EGammaSpace::sRGB;
    FTextureWriter Writer;
    FStatus Status;
    ASSERT_TRUE(Writer.Begin(EImageContainer::DDS, Shape, Grey, FTextureWriteOptions(), Sinks, Status));
    EXPECT_EQ(Writer.Format(), ERawImageFormat::BGRA8);
    EXPECT_EQ(Status.Notes, (std::vector<std::string>{"DDS has no sRGB grey format; written as BGRA8 sRGB"}));

    FTextureWriteOptions Float;
    Float.Request.Format = ERawImageFormat::RGBA32F;
    FStatus Png;
    FTextureWriter PngWriter;
    EXPECT_FALSE(PngWriter.Begin(EImageContainer::PNG, Shape, Grey, Float, Sinks, Png));
    EXPECT_EQ(Png.Code, EStatusCode::BadRequest);
    EXPECT_EQ(Png.Message, "PNG cannot hold RGBA32F Linear; it holds " + ListStoredFormats(EImageContainer::PNG));

    FStatus Bmp;
    FTextureWriter BmpWriter;
    EXPECT_FALSE(BmpWriter.Begin(EImageContainer::BMP, Shape, Grey, FTextureWriteOptions(), Sinks, Bmp));
    EXPECT_EQ(Bmp.Code, EStatusCode::Unsupported);

    Shape.NumMips = 2;
    FTextureWriter Ordered;
    FStatus Order;
    ASSERT_TRUE(Ordered.Begin(EImageContainer::DDS, Shape, Grey, FTextureWriteOptions(), Sinks, Order));
    const FImage Small = CountingImage(1, 1, 0);
    EXPECT_FALSE(Ordered.Add(0, 1, Small, Order));
    EXPECT_EQ(Order.Code, EStatusCode::Internal);
    // Never finished: the sink is not completed by a writer that lacks mips.
    FStatus Unfinished;
    EXPECT_FALSE(Ordered.Finish(Unfinished));
}

// A one-image container takes mip 0 of element 0, or with bAll each image in its own part.
TEST_F(TextureReadWriteTest, OneImageContainersWriteOnePartOrEach)
{
    const FTexture Texture = TwoElementsTwoMips();
    FMemorySinks One;
    FStatus Status;
    ASSERT_TRUE(WriteTexture(Texture, EImageContainer::TGA, FTextureWriteOptions(), One, Status)) << Status.Message;
    ASSERT_EQ(One.Parts.size(), 1u);
    EXPECT_EQ(One.Parts[0].Element, -1);
    EXPECT_EQ(Status.Notes, (std::vector<std::string>{"TGA holds one image: writing mip 0 of element 0"}));

    FTextureWriteOptions All;
    All.bAll = true;
    FMemorySinks Each;
    FStatus EachStatus;
    ASSERT_TRUE(WriteTexture(Texture, EImageContainer::TGA, All, Each, EachStatus)) << EachStatus.Message;
    ASSERT_EQ(Each.Parts.size(), 4u);
    EXPECT_EQ(Each.Parts[3].Element, 1);
    EXPECT_EQ(Each.Parts[3].Mip, 1);
    EXPECT_EQ(Each.Parts[3].Slice, -1);
    EXPECT_TRUE(EachStatus.Notes.empty());
}

// A DXGI code that needs a block encoder is refused while none is linked in; with one, every band
// it is given is whole block lines of the mip, and its blocks land where the layout puts them.
TEST_F(TextureReadWriteTest, BlockEncoderHookSeesWholeBlockLines)
{
    FTextureShape Shape;
    Shape.Width = 8;
    Shape.Height = 6; // a partial block line at the bottom
    FMipImageSource Source;
    Source.Format = ERawImageFormat::BGRA8;
    Source.GammaSpace = EGammaSpace::sRGB;
    FTextureWriteOptions Options;
    Options.Request.DXGIFormat = EDXGIFormat::BC1_UNORM;
    FMemorySinks Sinks;
    FTextureWriter Refused;
    FStatus NoEncoder;
    EXPECT_FALSE(Refused.Begin(EImageContainer::DDS, Shape, Source, Options, Sinks, NoEncoder));
    EXPECT_EQ(NoEncoder.Code, EStatusCode::Unsupported);

    static std::vector<int32> GBandRows;
    GBandRows.clear();
    FBlockEncodeHook Hook;
    Hook.BandFormat = [](EDXGIFormat, ERawImageFormat::Type& OutFormat, EGammaSpace& OutGamma) {
        OutFormat = ERawImageFormat::BGRA8;
        OutGamma = EGammaSpace::Linear;
        return true;
    };
    Hook.Encode = [](EDXGIFormat, const FBlockBand& Band, FStatus&) {
        GBandRows.push_back(Band.Pixels.SizeY);
        std::memset(Band.Target, 0xAB, static_cast<size_t>(Band.TargetBytes));
        return true;
    };
    SetBlockEncodeHook(Hook);
    FTextureWriter Writer;
    FStatus Status;
    const bool bBegun = Writer.Begin(EImageContainer::DDS, Shape, Source, Options, Sinks, Status);
    const FImage Image = CountingImage(8, 6, 0);
    const bool bAdded = bBegun && Writer.Add(0, 0, Image, Status);
    const bool bFinished = bAdded && Writer.Finish(Status);
    SetBlockEncodeHook(FBlockEncodeHook());
    ASSERT_TRUE(bFinished) << Status.Message;
    EXPECT_EQ(GBandRows, (std::vector<int32>{6}));
    const std::vector<uint8_t>& Bytes = Sinks.Sinks.back()->GetBytes();
    // Two block lines of two 8-byte blocks after the legacy header (BC1 has a FourCC).
    ASSERT_EQ(Bytes.size(), 128u + 2 * 2 * 8);
    EXPECT_EQ(std::vector<uint8_t>(Bytes.begin() + 128, Bytes.end()), std::vector<uint8_t>(32, 0xAB));
}

// The one-pass rule comes from the raw-format table: the pairs a kernel joins cost nothing, the
// others a linear float image. Checked against what CopyImage allocates.
TEST_F(TextureReadWriteTest, ConversionTemporaryFollowsCopyImage)
{
    struct FRow
    {
        ERawImageFormat::Type From;
        EGammaSpace FromGamma;
        ERawImageFormat::Type To;
        EGammaSpace ToGamma;
        bool bTemporary;
    };
    // source, its gamma, destination, its gamma, whether a float temporary is made
    static const FRow Rows[] = {
        {ERawImageFormat::BGRA8, EGammaSpace::Linear, ERawImageFormat::RGBA16, EGammaSpace::Linear, false},
        {ERawImageFormat::BGRA8, EGammaSpace::sRGB, ERawImageFormat::RGBA16, EGammaSpace::Linear, true},
        {ERawImageFormat::RGBA16, EGammaSpace::Linear, ERawImageFormat::BGRA8, EGammaSpace::sRGB, true},
        {ERawImageFormat::G8, EGammaSpace::sRGB, ERawImageFormat::BGRA8, EGammaSpace::sRGB, false},
        {ERawImageFormat::G16, EGammaSpace::Linear, ERawImageFormat::R16F, EGammaSpace::Linear, true},
        {ERawImageFormat::R32F, EGammaSpace::Linear, ERawImageFormat::RGBA32F, EGammaSpace::Linear, false},
        // A gamma the format cannot carry is repaired to Linear first: a byte copy.
        {ERawImageFormat::RGBA16F, EGammaSpace::sRGB, ERawImageFormat::RGBA16F, EGammaSpace::Linear, false},
    };
    constexpr int32 Side = 64;
    for (const FRow& Row : Rows)
    {
        const uint64_t Predicted = CopyImageTemporaryBytes(Row.From, Row.FromGamma, Row.To, Row.ToGamma, Side * Side);
        EXPECT_EQ(Predicted, Row.bTemporary ? uint64_t(Side) * Side * 16 : 0u)
            << ERawImageFormat::GetBytesPerPixel(Row.From);
        FImage Source(Side, Side, 1, Row.From, Row.FromGamma);
        std::memset(Source.RawData.GetData(), 0, static_cast<size_t>(Source.RawData.Num()));
        FImage Dest(Side, Side, 1, Row.To, Row.ToGamma);
        ResetRecords();
        FPixmill::CopyImage(Source, Dest);
        bool bAllocatedFloatImage = false;
        for (const auto& Malloc : Recorder().GetMallocs())
        {
            bAllocatedFloatImage |= Malloc.Size >= uint64_t(Side) * Side * 16;
        }
        EXPECT_EQ(bAllocatedFloatImage, Row.bTemporary) << "row from " << Row.From << " to " << Row.To;
    }
}
} // namespace
