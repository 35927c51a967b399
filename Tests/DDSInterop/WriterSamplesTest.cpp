// Writes a set of DDS files with our writers (the library's and the companion's legacy-compatible
// one) for independent readers to check (.ci/steps/50-dds-interop.sh): with PIXMILL_DDS_SAMPLES_DIR
// set, the files and samples.txt (what each reader must see, as 8-bit channels) go there. Either way
// each file must read back here.
#include "DDSFile.h"
#include "DDSLegacyWriter.h"
#include "HostFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Orv::DDS;

// What a reader shows of one pixel: red, green, blue, alpha; luminance files show red alone.
using FRgba = std::vector<uint8_t>;

// Fills the pixels row by row, four bytes each. The test passes the mip's index as Seed, so
// records differ from one another and a reader that mixes up mips or faces shows the wrong bytes.
// The casts keep the low 8 bits: with Seed = 17, red at X = 0 is 680, stored as 168. Without alpha
// the fourth byte is 255, which is what a reader shows for an opaque file.
FRgba Pattern(uint32 Width, uint32 Height, uint32 Seed, bool bAlpha)
{
    FRgba Out;
    for (uint32 Y = 0; Y < Height; ++Y)
    {
        for (uint32 X = 0; X < Width; ++X)
        {
            Out.push_back(static_cast<uint8_t>(X * 32 + Seed * 40));
            Out.push_back(static_cast<uint8_t>(Y * 64 + Seed * 16 + 3));
            Out.push_back(static_cast<uint8_t>(X * Y * 8 + 17 + Seed * 50));
            Out.push_back(bAlpha ? static_cast<uint8_t>(255 - X * 16 - Y * 5 - Seed * 7) : 255);
        }
    }
    return Out;
}

// Builds the bits of the 16-bit float equal to Value / 256. For 192 the top set bit is 7, the
// mantissa is (192 << 3) & 0x3FF = 512 and the exponent field is 14, giving 0x3A00, which is 0.75.
uint16_t HalfOf(uint8_t Value)
{
    // Exact for every 8-bit value: v/256 has at most 8 significant bits.
    if (Value == 0)
    {
        // Zero has no set bit, so the search below would run past bit 0 into negative shifts.
        return 0;
    }
    int32 Exponent = 7;
    while ((Value >> Exponent) == 0)
    {
        --Exponent;
    }
    // The shift moves the top set bit to bit 10, and the mask then drops it because a normal half
    // implies its leading one.
    const uint32 Mantissa = (static_cast<uint32>(Value) << (10 - Exponent)) & 0x3FF;
    // The 8 divides by 256 and the 15 is the exponent bias. The field runs from 7 for Value = 1 to
    // 14 for 128 and up, so the result is a normal half, not a subnormal.
    return static_cast<uint16_t>(((Exponent - 8 + 15) << 10) | Mantissa);
}

// The bytes of one pixel in the file's format, from what a reader should show.
using FEncode = std::function<void(const uint8_t* Rgba, std::vector<uint8_t>& Out)>;

const FEncode EncodeBgra = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    Out.insert(Out.end(), {P[2], P[1], P[0], P[3]});
};
const FEncode EncodeRgba = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    Out.insert(Out.end(), {P[0], P[1], P[2], P[3]});
};
// The unused fourth byte is written as 0 while the expected alpha is 255, so a reader that takes
// this byte for alpha disagrees visibly.
const FEncode EncodeBgrx = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    Out.insert(Out.end(), {P[2], P[1], P[0], 0});
};
const FEncode EncodeBgr = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    Out.insert(Out.end(), {P[2], P[1], P[0]});
};
const FEncode EncodeL = [](const uint8_t* P, std::vector<uint8_t>& Out) { Out.push_back(P[0]); };
// Each half goes out low byte first, whatever the byte order of the host.
const FEncode EncodeHalf = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    for (int32 Channel = 0; Channel < 4; ++Channel)
    {
        const uint16_t Half = HalfOf(P[Channel]);
        Out.insert(Out.end(), {static_cast<uint8_t>(Half), static_cast<uint8_t>(Half >> 8)});
    }
};
// Dividing by 256 rather than 255 keeps the float exact. The bytes are copied in host order, so
// the file is little-endian only when the host is.
const FEncode EncodeFloat = [](const uint8_t* P, std::vector<uint8_t>& Out) {
    for (int32 Channel = 0; Channel < 4; ++Channel)
    {
        const float Value = static_cast<float>(P[Channel]) / 256.0f;
        uint8_t Bytes[4];
        std::memcpy(Bytes, &Value, 4);
        Out.insert(Out.end(), Bytes, Bytes + 4);
    }
};

// The table below fills this by position, so reordering the fields changes the meaning of its
// rows. The two defaulted flags must stay last for shorter rows to compile.
struct FSample
{
    const char* Name;
    EDXGIFormat Format;
    EDDSFormatVersion Version;
    // Null marks the block-compressed sample, which takes its bytes from Bc1Blocks instead of
    // encoding pixels one at a time.
    FEncode Encode;
    int32 Channels; // what a reader shows: 4, or 1 for luminance
    bool bAlpha;
    uint32 Width, Height, MipCount, ArraySize, Flags;
    // Readers that must read it (the rest may refuse, but must not disagree): a comma list.
    const char* MustRead;
    // Float formats are shown scaled: 8-bit value v is stored as v/256.
    bool bScaled = false;
    // Written by the companion's legacy-compatible writer instead of the library's (Version unused).
    bool bLegacyCompatible = false;
};

// Two BC1 blocks whose colours decode exactly in every decoder: the end points are pure red and pure
// blue (4-colour mode, opaque); the left block is all red, the right one red and blue rows.
const uint8_t Bc1Blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0x00, 0x55};

// The pixels that Bc1Blocks decodes to, 8 wide and 4 high. The end points read as 0xF800 and
// 0x001F; the first being larger selects the 4-colour mode. An index byte of 0x55 picks the second
// end point, blue, for a whole row, and 0x00 picks red.
FRgba Bc1Shown()
{
    FRgba Out;
    for (uint32 Y = 0; Y < 4; ++Y)
    {
        for (uint32 X = 0; X < 8; ++X)
        {
            // Only the second block, X from 4 to 7, has 0x55 index bytes, and they stand at rows 1
            // and 3.
            const bool bBlue = X >= 4 && (Y & 1) != 0;
            Out.insert(Out.end(),
                       {static_cast<uint8_t>(bBlue ? 0 : 255), 0, static_cast<uint8_t>(bBlue ? 255 : 0), 255});
        }
    }
    return Out;
}

// A sample of 8 x 4 with 4 mips has the full chain: 8x4, 4x2, 2x1 and 1x1. Cube maps are square
// with an array size of 6. An empty reader list still writes the file but obliges no reader to
// open it. Rows for the legacy-compatible writer must spell out bScaled as false to reach the last
// flag.
const FSample Samples[] = {
    {"bgra8-legacy", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 8, 4, 1, 1, 0,
     "pil,imagemagick,oiio"},
    {"bgra8-mips-legacy", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 8, 4, 4, 1, 0,
     "pil,imagemagick,oiio"},
    {"bgra8-dx10", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::D3D10, EncodeBgra, 4, true, 8, 4, 1, 1, 0, ""},
    {"rgba8-legacy", EDXGIFormat::R8G8B8A8_UNORM, EDDSFormatVersion::Auto, EncodeRgba, 4, true, 8, 4, 1, 1, 0,
     "pil,oiio"},
    {"rgba8-dx10", EDXGIFormat::R8G8B8A8_UNORM, EDDSFormatVersion::D3D10, EncodeRgba, 4, true, 8, 4, 1, 1, 0, "pil"},
    {"rgba8-mips-dx10", EDXGIFormat::R8G8B8A8_UNORM, EDDSFormatVersion::D3D10, EncodeRgba, 4, true, 8, 4, 4, 1, 0,
     "pil"},
    {"bgrx8-legacy", EDXGIFormat::B8G8R8X8_UNORM, EDDSFormatVersion::Auto, EncodeBgrx, 4, false, 8, 4, 1, 1, 0,
     "imagemagick,oiio"},
    {"bgr8-legacy", EDXGIFormat::B8G8R8, EDDSFormatVersion::Auto, EncodeBgr, 4, false, 8, 4, 1, 1, 0,
     "pil,imagemagick,oiio"},
    {"l8-legacy", EDXGIFormat::R8_UNORM, EDDSFormatVersion::Auto, EncodeL, 1, false, 8, 4, 1, 1, 0,
     "pil,imagemagick,oiio"},
    {"l8-mips-legacy", EDXGIFormat::R8_UNORM, EDDSFormatVersion::Auto, EncodeL, 1, false, 8, 4, 4, 1, 0, "pil,oiio"},
    {"bgra8-cube-dx10", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 4, 4, 1, 6,
     DDSFlagCubemap, ""},
    {"rgba8-cube-dx10", EDXGIFormat::R8G8B8A8_UNORM, EDDSFormatVersion::Auto, EncodeRgba, 4, true, 4, 4, 1, 6,
     DDSFlagCubemap, "pil"},
    {"bc1-legacy", EDXGIFormat::BC1_UNORM, EDDSFormatVersion::Auto, nullptr, 4, false, 8, 4, 1, 1, 0,
     "pil,imagemagick,oiio"},
    {"rgba16f-legacy", EDXGIFormat::R16G16B16A16_FLOAT, EDDSFormatVersion::Auto, EncodeHalf, 4, true, 8, 4, 1, 1, 0, "",
     true},
    {"rgba16f-dx10", EDXGIFormat::R16G16B16A16_FLOAT, EDDSFormatVersion::D3D10, EncodeHalf, 4, true, 8, 4, 1, 1, 0, "",
     true},
    {"rgba32f-legacy", EDXGIFormat::R32G32B32A32_FLOAT, EDDSFormatVersion::Auto, EncodeFloat, 4, true, 8, 4, 1, 1, 0,
     "", true},
    {"rgba32f-dx10", EDXGIFormat::R32G32B32A32_FLOAT, EDDSFormatVersion::D3D10, EncodeFloat, 4, true, 8, 4, 1, 1, 0, "",
     true},
    // The legacy-compatible writer: cube maps and sRGB under the legacy header alone.
    {"bgra8-cube-compat", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 4, 4, 1, 6,
     DDSFlagCubemap, "pil,imagemagick,oiio", false, true},
    {"bgra8-cube-mips-compat", EDXGIFormat::B8G8R8A8_UNORM, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 4, 4, 3, 6,
     DDSFlagCubemap, "pil,imagemagick,oiio", false, true},
    {"rgba8-cube-compat", EDXGIFormat::R8G8B8A8_UNORM, EDDSFormatVersion::Auto, EncodeRgba, 4, true, 4, 4, 1, 6,
     DDSFlagCubemap, "pil,oiio", false, true},
    {"l8-cube-compat", EDXGIFormat::R8_UNORM, EDDSFormatVersion::Auto, EncodeL, 1, false, 4, 4, 1, 6, DDSFlagCubemap,
     "pil,imagemagick,oiio", false, true},
    {"bgra8-srgb-compat", EDXGIFormat::B8G8R8A8_UNORM_SRGB, EDDSFormatVersion::Auto, EncodeBgra, 4, true, 8, 4, 1, 1, 0,
     "pil,imagemagick,oiio", false, true},
};

std::string Hex(const FRgba& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    for (uint8_t Byte : Bytes)
    {
        Out += Digits[Byte >> 4];
        Out += Digits[Byte & 15];
    }
    return Out;
}

// A luminance file shows the red channel alone.
FRgba Shown(const FRgba& Rgba, int32 Channels)
{
    // Any count other than 4 is treated as luminance.
    if (Channels == 4)
    {
        return Rgba;
    }
    FRgba Out;
    for (size_t Index = 0; Index < Rgba.size(); Index += 4)
    {
        Out.push_back(Rgba[Index]);
    }
    return Out;
}

class WriterSamplesTest : public PixmillTest::FHostTest
{
};

// Each sample is created empty, filled mip by mip, written to memory, read back and compared, and
// only then saved to disk. A failed ASSERT leaves the whole test, so later samples are not tried
// and samples.txt is not written.
TEST_F(WriterSamplesTest, WritesFilesForIndependentReaders)
{
    // Null when the variable is unset; the round trip in memory still runs then.
    const char* Directory = std::getenv("PIXMILL_DDS_SAMPLES_DIR");
    std::string Listing;
    for (const FSample& Sample : Samples)
    {
        SCOPED_TRACE(Sample.Name);
        EDDSError Error;
        const std::unique_ptr<FDDSFile> File(FDDSFile::CreateEmpty(
            2, Sample.Width, Sample.Height, 1, Sample.MipCount, Sample.ArraySize, Sample.Format, Sample.Flags, &Error));
        ASSERT_NE(nullptr, File);
        // One line of space-separated key=value fields for each file. The loop below appends one
        // rec field for each mip.
        std::string Line = std::string("file=") + Sample.Name + ".dds channels=" + std::to_string(Sample.Channels) +
                           " mips=" + std::to_string(Sample.MipCount) + " faces=" + std::to_string(Sample.ArraySize) +
                           " scaled=" + (Sample.bScaled ? "1" : "0") + " must=" + Sample.MustRead;
        std::vector<std::vector<uint8_t>> Expected;
        for (int32 Index = 0; Index < File->Mips.Num(); ++Index)
        {
            FDDSMip& Mip = File->Mips[Index];
            const bool bBlocks = Sample.Encode == nullptr;
            const FRgba Rgba =
                bBlocks ? Bc1Shown() : Pattern(Mip.Width, Mip.Height, static_cast<uint32>(Index), Sample.bAlpha);
            // For pixel formats both iterators are null, which makes an empty vector for the
            // encoder to append to.
            std::vector<uint8_t> Bytes(bBlocks ? std::begin(Bc1Blocks) : nullptr,
                                       bBlocks ? std::end(Bc1Blocks) : nullptr);
            // The bBlocks test keeps the loop from calling an empty std::function, which would
            // throw.
            for (size_t Pixel = 0; !bBlocks && Pixel < Rgba.size(); Pixel += 4)
            {
                Sample.Encode(&Rgba[Pixel], Bytes);
            }
            // Checks the encoder against the library's own size for the mip before the copy, which
            // would otherwise overrun or leave part of Mip.Data unset. An 8 x 4 mip takes 96 bytes
            // as BGR and 16 as BC1.
            ASSERT_EQ(static_cast<size_t>(Mip.DataSize), Bytes.size());
            std::memcpy(Mip.Data, Bytes.data(), Bytes.size());
            // Expected keeps the encoded bytes for the read-back here, while the listing gets the
            // pixels as a reader shows them.
            Expected.push_back(Bytes);
            // For example rec0=8x4: followed by 256 hex digits for four channels, or 64 for
            // luminance.
            Line += " rec" + std::to_string(Index) + "=" + std::to_string(Mip.Width) + "x" +
                    std::to_string(Mip.Height) + ":" + Hex(Shown(Rgba, Sample.Channels));
        }
        TArray64<uint8> Written;
        if (Sample.bLegacyCompatible)
        {
            const Pixmill::Companion::FDDSLegacyWrite Result =
                Pixmill::Companion::WriteLegacyCompatibleDDS(*File, Written);
            ASSERT_EQ(EDDSError::Ok, Result.Error) << Result.Problem;
            // The minimal header plus the mip data accounts for every byte, so no extended header
            // can have been added.
            ASSERT_EQ(GetDDSHeaderMinimalSize() + File->AllMipsData.Num(), Written.Num());
        }
        else
        {
            ASSERT_EQ(EDDSError::Ok, File->WriteDDS(Written, Sample.Version));
        }
        const std::unique_ptr<FDDSFile> Again(
            FDDSFile::CreateFromDDSInMemory(Written.GetData(), Written.Num(), &Error));
        ASSERT_NE(nullptr, Again);
        // Must hold before the loop, which indexes Expected by the mips that were read back.
        ASSERT_EQ(File->Mips.Num(), Again->Mips.Num());
        for (int32 Index = 0; Index < Again->Mips.Num(); ++Index)
        {
            PIXMILL_EXPECT_BYTES_EQ(Expected[Index].data(), Again->Mips[Index].Data, Expected[Index].size(), 1);
        }
        Listing += Line + "\n";
        if (Directory)
        {
            // Binary mode keeps bytes equal to a newline from being translated on Windows. The
            // stream does not create the directory, so it has to exist already.
            std::ofstream Out(std::string(Directory) + "/" + Sample.Name + ".dds", std::ios::binary);
            Out.write(reinterpret_cast<const char*>(Written.GetData()), static_cast<std::streamsize>(Written.Num()));
            ASSERT_TRUE(Out.good());
        }
    }
    if (Directory)
    {
        // Written after the loop, so the listing names only files that passed the round trip and
        // were saved.
        std::ofstream Out(std::string(Directory) + "/samples.txt");
        Out << Listing;
        ASSERT_TRUE(Out.good());
    }
    ExpectNoChecks();
}
} // namespace
