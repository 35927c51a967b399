// What we write, read back by the other readers (Tests/Data/ImageFiles/read_back.py): every layout
// our writers produce, compared sample for sample with what was written.
#include "ImageFiles.h"
#include "PeerReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
using namespace Pixmill::Companion;

// One row drives one file of the test: MakeImage turns Format, Gamma, Width and bOpaque into
// pixels, WriteImageFile stores them under Name with Compression, and WriteOurs records beside it
// what the other readers should see. The script runs once, after the last row has been written.
struct FWrittenRow
{
    const char* Name; // the file's name; "red-" files are compared on red alone
    ERawImageFormat::Type Format;
    EGammaSpace Gamma;
    // Radiance's run-length scanlines need at least 8 pixels, so the 5 wide row can only be stored
    // flat. The 13 of the other rows is odd, so a 24-bit row is 39 bytes, no multiple of four.
    int32_t Width;
    // Forces alpha to one in MakeImage; set on rows whose file is to hold colour without alpha.
    bool bOpaque;
    // Goes into the write options of each row, but only the .exr rows depend on it; the others
    // just carry ZIP.
    EExrCompression Compression;
};

// Name, format, gamma, width, opaque, EXR compression.
const FWrittenRow GWrittenRows[] = {
    {"grey8.png", ERawImageFormat::G8, EGammaSpace::sRGB, 13, false, EExrCompression::ZIP},
    {"rgba8.png", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 13, false, EExrCompression::ZIP},
    {"rgb8.png", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 13, true, EExrCompression::ZIP},
    {"grey16.png", ERawImageFormat::G16, EGammaSpace::Linear, 13, false, EExrCompression::ZIP},
    {"rgba16.png", ERawImageFormat::RGBA16, EGammaSpace::Linear, 13, false, EExrCompression::ZIP},
    {"rgb16.png", ERawImageFormat::RGBA16, EGammaSpace::Linear, 13, true, EExrCompression::ZIP},
    {"grey8.tga", ERawImageFormat::G8, EGammaSpace::sRGB, 13, false, EExrCompression::ZIP},
    {"rgba8.tga", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 13, false, EExrCompression::ZIP},
    {"rgb8.tga", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 13, true, EExrCompression::ZIP},
    {"rgb8.jpg", ERawImageFormat::BGRA8, EGammaSpace::sRGB, 13, true, EExrCompression::ZIP},
    {"grey8.jpg", ERawImageFormat::G8, EGammaSpace::sRGB, 13, false, EExrCompression::ZIP},
    {"rgbe-rle.hdr", ERawImageFormat::BGRE8, EGammaSpace::Linear, 13, false, EExrCompression::ZIP},
    {"rgbe-flat.hdr", ERawImageFormat::BGRE8, EGammaSpace::Linear, 5, false, EExrCompression::ZIP},
    {"rgba16f.exr", ERawImageFormat::RGBA16F, EGammaSpace::Linear, 13, false, EExrCompression::ZIP},
    {"rgb16f-piz.exr", ERawImageFormat::RGBA16F, EGammaSpace::Linear, 13, true, EExrCompression::PIZ},
    {"rgba32f-none.exr", ERawImageFormat::RGBA32F, EGammaSpace::Linear, 13, false, EExrCompression::None},
    {"red-16f-rle.exr", ERawImageFormat::R16F, EGammaSpace::Linear, 13, false, EExrCompression::RLE},
    {"red-32f-zips.exr", ERawImageFormat::R32F, EGammaSpace::Linear, 13, false, EExrCompression::ZIPS},
};

// Bytes that visit many values; floats and halves kept finite, RGBE mantissas normalised (the
// largest one has its top bit set, and none of the pixels reads as an old-style run marker).
FImage MakeImage(const FWrittenRow& Row)
{
    FImage Image(Row.Width, 7, 1, Row.Format, Row.Gamma);
    uint8_t* Bytes = Image.RawData.GetData();
    // A fixed seed makes the same bytes on each run, so a failure can be repeated.
    uint32_t State = 77;
    for (int64_t Index = 0; Index < Image.RawData.Num(); ++Index)
    {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on. The top byte is
        // taken because the low bits of such a sequence repeat after short periods.
        State = State * 1664525u + 1013904223u;
        Bytes[Index] = static_cast<uint8_t>(State >> 24);
    }
    const int64_t NumPixels = Image.GetNumPixels();
    const int64_t PixelBytes = ERawImageFormat::GetBytesPerPixel(Row.Format);
    for (int64_t Pixel = 0; Pixel < NumPixels; ++Pixel)
    {
        uint8_t* At = Bytes + Pixel * PixelBytes;
        if (Row.Format == ERawImageFormat::RGBA16F || Row.Format == ERawImageFormat::R16F)
        {
            for (int64_t Half = 0; Half < PixelBytes / 2; ++Half)
            {
                // The high byte of a little-endian half holds the sign, five exponent bits and two
                // mantissa bits. 0xBB clears the highest and lowest exponent bits, so the exponent
                // never reaches the all-ones pattern of infinity and NaN: 0xFF becomes 0xBB,
                // exponent 14, a magnitude below 1. The sign survives, so negative values are
                // covered too.
                At[Half * 2 + 1] &= 0xBB;
            }
        }
        else if (Row.Format == ERawImageFormat::RGBA32F || Row.Format == ERawImageFormat::R32F)
        {
            for (int64_t Float = 0; Float < PixelBytes / 4; ++Float)
            {
                // The float's exponent spans two bytes: this clears its highest bit and the next
                // line its lowest. At most 126 of 255 remains, so each value is finite and below 1
                // in magnitude.
                At[Float * 4 + 3] &= 0xBF;
                At[Float * 4 + 2] &= 0x7F;
            }
        }
        else if (Row.Format == ERawImageFormat::BGRE8)
        {
            At[2] |= 0x80;
            // Gives exponents from 100 to 155. Zero, which RGBE reserves for black, cannot occur,
            // and WriteOurs relies on that when it scales without a test for it.
            At[3] = static_cast<uint8_t>(100 + At[3] % 56);
        }
        if (Row.bOpaque)
        {
            // Alpha is the last quarter of a four-channel pixel: one byte at offset 3 for BGRA8,
            // two at offset 6 for RGBA16. Single-channel and BGRE8 rows must leave bOpaque false,
            // as the last byte of BGRE8 is its exponent.
            const int64_t AlphaBytes = PixelBytes / 4;
            std::memset(At + 3 * AlphaBytes, 0xFF, size_t(AlphaBytes));
            if (Row.Format == ERawImageFormat::RGBA16F)
            {
                // All ones is full alpha for integers but a NaN as a half, so it is replaced by
                // 0x3C00, which is 1.0, low byte first.
                At[6] = 0x00, At[7] = 0x3C;
            }
        }
    }
    return Image;
}

// Our pixels in the reference layout of make_fixtures.py.
void WriteOurs(const FImage& Image, const std::string& Path)
{
    // Binary mode keeps the newline and the samples byte for byte; the samples follow the one-line
    // text header directly, in the machine's byte order.
    std::ofstream Out(Path, std::ios::binary);
    const int64_t NumPixels = Image.GetNumPixels();
    const uint8_t* Bytes = Image.RawData.GetData();
    auto Header = [&](int Channels, const char* Type) {
        Out << Image.SizeX << ' ' << Image.SizeY << ' ' << Channels << ' ' << Type << '\n';
    };
    switch (Image.Format)
    {
    case ERawImageFormat::G8:
        Header(1, "u8"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels);
        return;
    case ERawImageFormat::G16:
        Header(1, "u16"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 2);
        return;
    case ERawImageFormat::RGBA16:
        Header(4, "u16"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 8);
        return;
    case ERawImageFormat::RGBA16F:
        Header(4, "f16"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 8);
        return;
    case ERawImageFormat::RGBA32F:
        Header(4, "f32"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 16);
        return;
    case ERawImageFormat::R16F:
        Header(1, "f16"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 2);
        return;
    case ERawImageFormat::R32F:
        Header(1, "f32"), Out.write(reinterpret_cast<const char*>(Bytes), NumPixels * 4);
        return;
    case ERawImageFormat::BGRA8:
        Header(4, "u8");
        for (int64_t Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            const uint8_t* At = Bytes + Pixel * 4;
            // The layout wants red first, while our bytes are stored blue, green, red, alpha.
            const char Rgba[4] = {char(At[2]), char(At[1]), char(At[0]), char(At[3])};
            Out.write(Rgba, 4);
        }
        return;
    default:
        // RGBE as the floats mantissa * 2^(exponent - 136), exact in binary32.
        Header(3, "f32");
        for (int64_t Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            const uint8_t* At = Bytes + Pixel * 4;
            // With mantissa 200 and exponent 130 this gives 200 * 2^-6 = 3.125.
            const float Rgb[3] = {std::ldexp(float(At[2]), At[3] - 136), std::ldexp(float(At[1]), At[3] - 136),
                                  std::ldexp(float(At[0]), At[3] - 136)};
            Out.write(reinterpret_cast<const char*>(Rgb), sizeof(Rgb));
        }
        return;
    }
}

TEST(PeerReadBackTest, OtherReadersSeeWhatWeWrote)
{
    // The import is tried in a separate process, so a machine without these modules skips the test
    // instead of failing it.
    if (std::system("/usr/bin/python3 -c 'import OpenImageIO, PIL' 2>/dev/null") != 0)
    {
        GTEST_SKIP() << "Pillow and OpenImageIO's Python module are not installed (python3-pil, "
                        "python3-openimageio)";
    }
    // mkdtemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char Template[] = "/tmp/pixmill-readback-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    const std::string Directory = Template;
    for (const FWrittenRow& Row : GWrittenRows)
    {
        const FImage Image = MakeImage(Row);
        const std::string Path = Directory + "/" + Row.Name;
        FImageWriteOptions Options;
        Options.ExrCompression = Row.Compression;
        std::string Error;
        ASSERT_TRUE(WriteImageFile(Path, Image, EImageContainer::Unknown, Options, Error)) << Row.Name << ": " << Error;
        // JPEG is lossy: the others must see what we decode from it.
        FReadImageResult Decoded;
        if (ContainerFromExtension(Row.Name) == EImageContainer::JPEG)
        {
            ASSERT_TRUE(ReadImageFile(Path, FImageReadOptions(), Decoded, Error)) << Error;
        }
        // The script is given only the directory, so the expected pixels lie next to each file
        // under its full name plus a suffix, such as grey8.png.ours.ref.
        WriteOurs(ContainerFromExtension(Row.Name) == EImageContainer::JPEG ? Decoded.Image : Image,
                  Path + ".ours.ref");
    }
    // popen captures standard output alone; joining the error stream to it brings a Python
    // traceback into the failure message.
    const std::string Command =
        "/usr/bin/python3 " + std::string(PIXMILL_TEST_DATA_DIR) + "/ImageFiles/read_back.py " + Directory + " 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::string Output;
    char Buffer[512];
    // Reads to the end of the output before pclose waits for the script. A line longer than the
    // buffer arrives in pieces and is joined again here.
    while (fgets(Buffer, sizeof(Buffer), Pipe))
    {
        Output += Buffer;
    }
    // Zero means that the script ran and exited with 0; a script that could not start gives
    // another value too.
    const int Status = pclose(Pipe);
    EXPECT_EQ(Status, 0) << Output;
    // After a failure the directory stays, so the written files and our references can be
    // inspected.
    if (Status == 0)
    {
        std::system(("rm -rf " + Directory).c_str());
    }
    RecordProperty("ReadBack", Output);
}
} // namespace
