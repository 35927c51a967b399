// libFuzzer entry for the block encoders: byte 0 picks the options and how the texels are made from the
// rest (as they are, one colour, two colours, alpha pushed to 0 and 255, raw float bit patterns with
// their NaNs and infinities for the signed formats); every encoder runs on every block and its result is
// decoded. A crash, a sanitizer report, or a broken promise (one value not exact, alpha 0 or 255 not
// kept, a cut-out BC1 texel not transparent) is a finding. Bytes 1 and 2 also size a small image for
// the driver.
#include "BlockDecode.h"
#include "BlockEncode.h"
#include "HostTesting.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using namespace Pixmill::Companion;
using Orv::DDS::EDXGIFormat;

// Aborting is what makes libFuzzer record the input as a crash. Callers pass texel 0 when the
// problem concerns a whole block or image.
[[noreturn]] void Finding(const char* What, int32 Texel)
{
    std::fprintf(stderr, "block encode harness: %s (texel %d)\n", What, Texel);
    std::abort();
}

// The four values 0 to 3 match the top two bits of byte 0, which are cast to this type unchecked.
// A fifth shape could not be reached that way.
enum EShape : uint8
{
    AsGiven,
    OneColor,
    TwoColors,
    AlphaEdges,
};

// Needs 64 readable bytes, four for each of the 16 texels.
void MakeTexels(const uint8_t* Bytes, EShape Shape, FColor* OutTexels)
{
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // OneColor reads the first four bytes for every texel. TwoColors picks the first or second
        // group of four by a bit of byte 8, with the pattern repeating after eight texels: if that
        // byte is 5, texels 0, 2, 8 and 10 take the second colour.
        const uint8_t* Source = Bytes + 4 * (Shape == OneColor    ? 0
                                             : Shape == TwoColors ? (Bytes[8] >> (Texel % 8) & 1)
                                                                  : Texel);
        OutTexels[Texel] = FColor(Source[0], Source[1], Source[2], Source[3]);
        if (Shape == AlphaEdges)
        {
            // Alphas below 128 are replaced by an edge value chosen by their low two bits, so 6
            // becomes 1 and 4 becomes 0. Alphas from 128 up stay as they are.
            static constexpr uint8 GAlphas[4] = {0, 255, 1, 254};
            OutTexels[Texel].A = Source[3] < 128 ? GAlphas[Source[3] & 3] : Source[3];
        }
    }
}

void CheckColorBlocks(const FColor* Texels, const FBlockEncodeOptions& Options, bool bOneColor)
{
    uint8 Block[16];
    FColor Decoded[16];
    EncodeBC1Block(Texels, Options, Block);
    DecodeBC1Block(Block, Decoded);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // With a threshold of 128, alpha 127 is cut and 128 is kept; with 0, nothing can be cut. A
        // cut texel must decode to zero in all four channels, any other to alpha 255.
        const bool bCut = Texels[Texel].A < Options.BC1AlphaThreshold;
        if (Decoded[Texel].A != (bCut ? 0 : 255) || (bCut && !(Decoded[Texel] == FColor(0, 0, 0, 0))))
        {
            Finding("BC1 alpha does not follow the threshold", Texel);
        }
        // Only sameness is required here, not the exact colour, because BC1 stores its endpoints
        // in 5:6:5 bits.
        if (bOneColor && !(Decoded[Texel] == Decoded[0]))
        {
            Finding("BC1 of one colour decodes to several", Texel);
        }
    }
    // The BC2 result is not compared: BC3 overwrites Decoded. This round trip is there to exercise
    // the encoder and decoder.
    EncodeBC2Block(Texels, Options, Block);
    DecodeBC2Block(Block, Decoded);
    EncodeBC3Block(Texels, Options, Block);
    DecodeBC3Block(Block, Decoded);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // Only the two ends are held to be exact, since alphas between them may be approximated.
        if ((Texels[Texel].A == 0 || Texels[Texel].A == 255) && Decoded[Texel].A != Texels[Texel].A)
        {
            Finding("BC3 alpha 0 or 255 not kept", Texel);
        }
    }
    uint8 Values[16], DecodedValues[16];
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        Values[Texel] = Texels[Texel].G;
    }
    EncodeBC4UnormBlock(Values, Options, Block);
    DecodeBC4UnormBlock(Block, DecodedValues);
    EncodeBC5UnormBlock(Texels, Options, Block);
    DecodeBC5UnormBlock(Block, Decoded);
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // An unsigned BC4 endpoint holds a full 8-bit value, so a block of one value can be stored
        // without loss. Blocks of mixed values are not compared.
        if (bOneColor && (DecodedValues[Texel] != Values[Texel] || Decoded[Texel].R != Texels[Texel].R))
        {
            Finding("BC4/BC5 of one value not exact", Texel);
        }
    }
}

// The texels' bytes read as binary32 values: NaNs, infinities, subnormals and values far outside [-1, 1].
void CheckSignedBlocks(const uint8_t* Bytes, const FBlockEncodeOptions& Options)
{
    float Values[16];
    FLinearColor Colors[16];
    // Copying the bytes avoids an unaligned or wrongly typed read and keeps every bit pattern.
    std::memcpy(Values, Bytes, sizeof(Values));
    for (int32 Texel = 0; Texel < 16; ++Texel)
    {
        // The second channel takes the values in reverse order, so texel 0 pairs value 0 with
        // value 15 and the two channels differ.
        Colors[Texel] = FLinearColor(Values[Texel], Values[15 - Texel], 0.0f, 1.0f);
    }
    uint8 Block[16];
    float Decoded[16];
    FLinearColor DecodedColors[16];
    EncodeBC4SnormBlock(Values, Options, Block);
    DecodeBC4SnormBlock(Block, Decoded);
    // The first two bytes of the block are its signed endpoints. -128 and -127 both stand for
    // -1.0, and the encoder is held to using only -127.
    if (Block[0] == 0x80 || Block[1] == 0x80)
    {
        Finding("BC4 SNORM stored -128", 0);
    }
    EncodeBC5SnormBlock(Colors, Options, Block);
    DecodeBC5SnormBlock(Block, DecodedColors);
}

// Needs Size of at least 4, since it reads bytes 1 and 2 and takes a remainder by Size - 3.
void EncodeImages(const uint8_t* Data, size_t Size, const FBlockEncodeOptions& Options)
{
    // Gives widths of 0 to 12 and heights of 0 to 10, so empty images and sizes that are not
    // multiples of four occur.
    const int32 Width = Data[1] % 13, Height = Data[2] % 11;
    FImage Image(Width, Height, 1, ERawImageFormat::BGRA8, EGammaSpace::sRGB);
    uint8* Raw = Image.RawData.GetData();
    for (int64 Byte = 0; Byte < Image.RawData.Num(); ++Byte)
    {
        // The input after its first three bytes is repeated to fill the image; with a Size of 4,
        // every byte is Data[3].
        Raw[Byte] = Data[3 + static_cast<size_t>(Byte) % (Size - 3)];
    }
    static constexpr EDXGIFormat GFormats[] = {EDXGIFormat::BC1_UNORM_SRGB, EDXGIFormat::BC3_UNORM,
                                               EDXGIFormat::BC4_SNORM, EDXGIFormat::BC5_UNORM};
    for (const EDXGIFormat Format : GFormats)
    {
        // The buffer has exactly the size the library reports, so a sanitizer can catch a write
        // past it.
        const int64 Bytes = GetBlockEncodedSize(Format, Width, Height, 1);
        std::vector<uint8> Out(static_cast<size_t>(Bytes));
        // Any refusal counts as a finding, also for an image with a zero side.
        if (!EncodeBlockImage(Format, Image, Options, Out.data(), Bytes, nullptr))
        {
            Finding("the driver refused a well-formed image", 0);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // One recorder serves the whole process, and Reset drops the last input's records so that a
    // failure is tied to the input that caused it.
    static Orv::Testing::FHostRecorder* const Recorder = new Orv::Testing::FHostRecorder();
    Recorder->Reset();
    if (Size < 4)
    {
        return 0;
    }
    FBlockEncodeOptions Options;
    // Each bit field of byte 0 sets one choice. For 0x55, the level is 1, alpha weighting is on,
    // the normal map error is off, the threshold comes from byte 1, the weights keep their default
    // and the shape is OneColor.
    Options.Level = static_cast<EBlockEncodeLevel>(Data[0] & 3);
    Options.bAlphaWeightedColor = (Data[0] & 4) != 0;
    Options.bBC5NormalMapError = (Data[0] & 8) != 0;
    Options.BC1AlphaThreshold = (Data[0] & 16) != 0 ? Data[1] : 128;
    if ((Data[0] & 32) != 0)
    {
        Options.Weights = GPerceptualChannelWeights;
    }
    const EShape Shape = static_cast<EShape>(Data[0] >> 6);
    // Blocks start after byte 0, so the first needs an input of 65 bytes. Shorter inputs reach
    // only EncodeImages, and a tail under 64 bytes is not used as a block.
    for (size_t Offset = 1; Offset + 64 <= Size; Offset += 64)
    {
        FColor Texels[16];
        MakeTexels(Data + Offset, Shape, Texels);
        CheckColorBlocks(Texels, Options, Shape == OneColor);
        CheckSignedBlocks(Data + Offset, Options);
    }
    EncodeImages(Data, Size, Options);
    // Read after all encoders have run, so a check that failed in any of them is seen; the first
    // one recorded is printed.
    const std::vector<Orv::Testing::FCheckRecord> Checks = Recorder->GetChecks();
    if (!Checks.empty())
    {
        std::fprintf(stderr, "block encode harness: failed check %s (%s:%d)\n", Checks[0].Expression.c_str(),
                     Checks[0].File.c_str(), Checks[0].Line);
        std::abort();
    }
    return 0;
}
