// Files with faults that DDS writers are known for, for independent readers to read beside our
// lenient reader (.ci/steps/50-dds-interop.sh): with PIXMILL_DDS_SAMPLES_DIR set, the files and
// faulty.txt (what our lenient read shows, as 8-bit channels, in the form of samples.txt) go there.
#include "DDSLenientReader.h"
#include "DDSTestSupport.h"

#include <cstdlib>
#include <fstream>

namespace
{
using namespace PixmillDDSTest;

// Builds small DDS files in memory, reads each with ReadDDSLeniently and turns the pixels of every
// mip into hex. This runs whether or not a samples directory is set. With one, each file is
// written out during the loop and the collected lines go to faulty.txt last, so a failed assertion
// on any sample leaves the listing unwritten. Channels decides how Shown reads the pixels, and
// MustRead passes unchanged into the line.
struct FFaultySample
{
    const char* Name;
    FBytes Bytes;
    int32 Channels; // what a reader shows: 4 (RGBA), 2 (grey and alpha) or 1 (grey)
    const char* MustRead;
};

// Bytes is a copy, so the caller's header stays without data. With seed 3 the data starts at 47,
// which is 3 * 101 = 303 cut to eight bits, and then 60.
FBytes WithPattern(FBytes Bytes, size_t Count)
{
    AppendPattern(Bytes, Count, 3);
    return Bytes;
}

// Count is independent of Bits, so header and data can disagree: a8l8-8-bit-count declares 8 bits
// a pixel but carries 16 bytes for its 8 pixels.
FBytes Legacy(uint32 Width, uint32 Height, uint32 Flags, uint32 Bits, uint32 Red, uint32 Alpha, size_t Count)
{
    FBytes Bytes = LegacyHeader(Width, Height);
    SetBitMasks(Bytes, Flags, Bits, Red, 0, 0, Alpha);
    return WithPattern(Bytes, Count);
}

// Count need not fill the chain: three BGRA8 mips from 4 x 4 take 64 + 16 + 4 = 84 bytes, and
// chain-cut-short gets 82, so its last mip lacks two.
FBytes WithChain(FBytes Bytes, uint32 MipCount, size_t Count)
{
    SetMipChain(Bytes, MipCount);
    return WithPattern(Bytes, Count);
}

// The masks span 32 bits, which would take 32 bytes for 4 x 2 pixels, but only 16 follow, two a
// pixel.
FBytes PillowLA8()
{
    FBytes Bytes = LegacyHeader(4, 2);
    SetBitMasks(Bytes, 0x20001, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    return WithPattern(Bytes, 16);
}

// What our lenient read shows of each mip, as the readers' channels.
std::string Shown(const FDDSFile& File, int32 MipIndex, int32 Channels)
{
    FImage Image;
    if (Channels == 2)
    {
        EXPECT_TRUE(Pixmill::Companion::GetLuminanceAlphaMipImage(File, MipIndex, EGammaSpace::sRGB, Image));
    }
    else
    {
        const Orv::DDS::FDDSMip& Mip = File.Mips[MipIndex];
        // GetMipImage copies into an image that already has its size and format, so both are set
        // here from the mip.
        Image.Init(static_cast<int32>(Mip.Width), static_cast<int32>(Mip.Height), 1,
                   Channels == 1 ? ERawImageFormat::G8 : ERawImageFormat::BGRA8, EGammaSpace::sRGB);
        EXPECT_TRUE(File.GetMipImage(Image, MipIndex));
    }
    static const char Digits[] = "0123456789abcdef";
    std::string Hex;
    const uint8* Pixels = Image.RawData.GetData();
    for (int64 Pixel = 0; Pixel < Image.GetNumPixels(); ++Pixel)
    {
        // A grey pixel is one byte, the others are four. Grey and alpha come from bytes 0 and 3,
        // and colour is turned from BGRA to RGBA: bytes 1, 2, 3, 4 print as 03020104.
        const uint8* P = Pixels + Pixel * (Channels == 1 ? 1 : 4);
        const std::vector<uint8> Values = Channels == 1   ? std::vector<uint8>{P[0]}
                                          : Channels == 2 ? std::vector<uint8>{P[0], P[3]}
                                                          : std::vector<uint8>{P[2], P[1], P[0], P[3]};
        for (uint8 Value : Values)
        {
            Hex += Digits[Value >> 4];
            Hex += Digits[Value & 15];
        }
    }
    return Hex;
}

class FaultySamplesTest : public PixmillTest::FHostTest
{
};

TEST_F(FaultySamplesTest, WritesFaultyFilesForIndependentReaders)
{
    // name, file, channels shown, readers that must read it
    const FFaultySample Samples[] = {
        {"a8l8-luminance", Legacy(4, 2, 0x20001, 16, 0xFF, 0xFF00, 16), 2, "pil,oiio"},
        {"a8l8-8-bit-count", Legacy(4, 2, 0x20001, 8, 0xFF, 0xFF00, 16), 2, "pil"},
        {"l8-flagged-rgb", Legacy(4, 2, 0x40, 8, 0xFF, 0, 8), 1, "imagemagick"},
        {"pil-la8-rgba-layout", PillowLA8(), 2, "pil"},
        {"chain-cut-short", WithChain(LegacyBGRA8Header(4, 4), 3, 64 + 16 + 2), 4, "pil,imagemagick,oiio"},
        {"mip-count-zero", WithChain(LegacyBGRA8Header(4, 2), 0, 32), 4, "pil,imagemagick,oiio"},
    };
    const char* Directory = std::getenv("PIXMILL_DDS_SAMPLES_DIR");
    std::string Listing;
    for (const FFaultySample& Sample : Samples)
    {
        SCOPED_TRACE(Sample.Name);
        const Pixmill::Companion::FDDSLenientRead Read =
            Pixmill::Companion::ReadDDSLeniently(Sample.Bytes.data(), static_cast<int64>(Sample.Bytes.size()));
        ASSERT_NE(nullptr, Read.File);
        const FDDSFile& File = *Read.File;
        std::string Line = std::string("file=") + Sample.Name + ".dds channels=" + std::to_string(Sample.Channels) +
                           " mips=" + std::to_string(File.MipCount) + " faces=1 scaled=0 must=" + Sample.MustRead;
        for (int32 Index = 0; Index < File.Mips.Num(); ++Index)
        {
            Line += " rec" + std::to_string(Index) + "=" + std::to_string(File.Mips[Index].Width) + "x" +
                    std::to_string(File.Mips[Index].Height) + ":" + Shown(File, Index, Sample.Channels);
        }
        Listing += Line + "\n";
        // The directory must exist already, since std::ofstream creates none; the assertion then
        // stops the test.
        if (Directory)
        {
            std::ofstream Out(std::string(Directory) + "/" + Sample.Name + ".dds", std::ios::binary);
            Out.write(reinterpret_cast<const char*>(Sample.Bytes.data()),
                      static_cast<std::streamsize>(Sample.Bytes.size()));
            ASSERT_TRUE(Out.good());
        }
    }
    if (Directory)
    {
        std::ofstream Out(std::string(Directory) + "/faulty.txt");
        Out << Listing;
        ASSERT_TRUE(Out.good());
    }
}
} // namespace
