// Reading the recorded decodes of other readers and comparing ours with them.
#include "PeerReference.h"

#include "Float16.h"
#include "RawFormatNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace PixmillTest
{
namespace
{
// Every finite half is also exactly a float and a double, so f16 samples can be compared for
// equality without a tolerance.
double HalfToDouble(uint16_t Bits)
{
    return FFloat16(Bits).GetFloat();
}

// One of our pixels as R, G, B, A in the reference's units.
void OurPixel(const FImage& Image, int64_t Index, const std::string& Type, double Out[4])
{
    // Integer formats keep their raw steps, 0 to 255 or 0 to 65535, and are not scaled to 0..1, so
    // a difference of 1 is one step of the file's own depth.
    const uint8_t* Bytes = Image.RawData.GetData();
    switch (Image.Format)
    {
    case ERawImageFormat::G8:
        // Grey is spread over the three colours with full alpha, just as ReferencePixel spreads a
        // one-channel reference, so grey compares equal whether the reader kept one channel or
        // widened it.
        Out[0] = Out[1] = Out[2] = Bytes[Index], Out[3] = 255;
        return;
    case ERawImageFormat::BGRA8:
        Out[0] = Bytes[Index * 4 + 2], Out[1] = Bytes[Index * 4 + 1], Out[2] = Bytes[Index * 4],
        Out[3] = Bytes[Index * 4 + 3];
        return;
    case ERawImageFormat::G16:
    {
        uint16_t Value;
        // Copied rather than read through a cast pointer, which would break the aliasing and
        // alignment rules.
        std::memcpy(&Value, Bytes + Index * 2, 2);
        Out[0] = Out[1] = Out[2] = Value, Out[3] = 65535;
        return;
    }
    case ERawImageFormat::RGBA16:
        for (int Channel = 0; Channel < 4; ++Channel)
        {
            uint16_t Value;
            std::memcpy(&Value, Bytes + Index * 8 + Channel * 2, 2);
            Out[Channel] = Value;
        }
        return;
    case ERawImageFormat::BGRE8:
    {
        // The decode both other readers use, mantissa times 2^(exponent - 136); the host's own
        // FromRGBE adds half a step to the mantissa, so it would hide whether the bytes agree.
        const uint8_t* Pixel = Bytes + Index * 4;
        const int Exponent = Pixel[3];
        // A zero exponent means black whatever the mantissa holds. Otherwise mantissa 128 with
        // exponent 129 gives 128 * 2^-7 = 1.
        Out[0] = Exponent ? std::ldexp(double(Pixel[2]), Exponent - 136) : 0.0;
        Out[1] = Exponent ? std::ldexp(double(Pixel[1]), Exponent - 136) : 0.0;
        Out[2] = Exponent ? std::ldexp(double(Pixel[0]), Exponent - 136) : 0.0;
        Out[3] = 1;
        return;
    }
    default:
    {
        // Float formats: the library's own widening, exact for halves.
        const FLinearColor Colour = ERawImageFormat::GetOnePixelLinear(
            Bytes + Index * ERawImageFormat::GetBytesPerPixel(Image.Format), Image.Format, Image.GammaSpace);
        Out[0] = Colour.R, Out[1] = Colour.G, Out[2] = Colour.B, Out[3] = Colour.A;
        (void)Type;
        return;
    }
    }
}

void ReferencePixel(const FPeerReference& Reference, int64_t Index, double Out[4])
{
    // The value of full alpha in the reference's units, used where the reader recorded no alpha.
    const double Max = Reference.Type == "u8" ? 255 : Reference.Type == "u16" ? 65535 : 1;
    const double* In = Reference.Samples.data() + Index * Reference.NumChannels;
    switch (Reference.NumChannels)
    {
    case 1:
        Out[0] = Out[1] = Out[2] = In[0], Out[3] = Max;
        return;
    // Two channels are grey and alpha, not red and green.
    case 2:
        Out[0] = Out[1] = Out[2] = In[0], Out[3] = In[1];
        return;
    case 3:
        Out[0] = In[0], Out[1] = In[1], Out[2] = In[2], Out[3] = Max;
        return;
    default:
        Out[0] = In[0], Out[1] = In[1], Out[2] = In[2], Out[3] = In[3];
        return;
    }
}
} // namespace

// An empty name gives the fixture directory itself, which the coverage test opens to list it.
std::string FixturePath(const std::string& Name)
{
    return std::string(PIXMILL_TEST_DATA_DIR) + "/ImageFiles/Fixtures/" + Name;
}

// A file that cannot be opened gives an empty vector and no error, so callers must check for that.
std::vector<uint8_t> LoadBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

bool LoadPeerReference(const std::string& Path, FPeerReference& Out, std::string& OutError)
{
    const std::vector<uint8_t> Bytes = LoadBytes(Path);
    const auto LineEnd = std::find(Bytes.begin(), Bytes.end(), uint8_t('\n'));
    // An absent or empty file ends here too. PeerAgreementTest counts on this false for readers
    // that are expected to have no decode.
    if (LineEnd == Bytes.end())
    {
        OutError = Path + ": no header line";
        return false;
    }
    std::istringstream Header(std::string(Bytes.begin(), LineEnd));
    Header >> Out.Width >> Out.Height >> Out.NumChannels >> Out.Type;
    // f32, like any type name not listed, counts as four bytes.
    const size_t SampleBytes = Out.Type == "u8" ? 1 : Out.Type == "u16" || Out.Type == "f16" ? 2 : 4;
    const size_t NumSamples = size_t(Out.Width) * size_t(Out.Height) * size_t(Out.NumChannels);
    const uint8_t* Data = &*LineEnd + 1;
    // The size must match exactly before the loop below, which reads without further checks. A 13
    // x 7 reference with 4 channels of u16 needs 364 samples, hence 728 bytes after the newline.
    if (size_t(Bytes.end() - LineEnd - 1) != NumSamples * SampleBytes)
    {
        OutError = Path + ": sample count does not match the header";
        return false;
    }
    Out.Samples.resize(NumSamples);
    for (size_t Index = 0; Index < NumSamples; ++Index)
    {
        const uint8_t* At = Data + Index * SampleBytes;
        // Zeroed first because u8 and u16 fill only the low bytes on a little-endian machine; the
        // rest must be 0 for Word to equal the sample.
        uint32_t Word = 0;
        std::memcpy(&Word, At, SampleBytes);
        float Float = 0;
        std::memcpy(&Float, &Word, 4);
        Out.Samples[Index] = Out.Type == "f16"   ? HalfToDouble(static_cast<uint16_t>(Word))
                             : Out.Type == "f32" ? double(Float)
                                                 : double(Word);
    }
    return true;
}

// False means the two cannot be compared at all; differing samples still return true and are
// reported in Out. Out is added to and never cleared, so each comparison needs a fresh one.
bool ComparePeer(const FImage& Image, const FPeerReference& Reference, bool bQuantiseQ16, FPeerDifference& Out,
                 std::string& OutError)
{
    if (Image.SizeX != Reference.Width || Image.SizeY != Reference.Height)
    {
        OutError = "size " + std::to_string(Image.SizeX) + "x" + std::to_string(Image.SizeY) + " against " +
                   std::to_string(Reference.Width) + "x" + std::to_string(Reference.Height);
        return false;
    }
    const bool bIntegerOurs = Image.Format == ERawImageFormat::G8 || Image.Format == ERawImageFormat::BGRA8 ||
                              Image.Format == ERawImageFormat::G16 || Image.Format == ERawImageFormat::RGBA16;
    const bool bIntegerTheirs = Reference.Type == "u8" || Reference.Type == "u16";
    // Integer samples are raw steps and float samples are plain values, so a difference between
    // the two kinds would have no meaning.
    if (bIntegerOurs != bIntegerTheirs)
    {
        OutError = "our " + Pixmill::Companion::RawFormatName(Image.Format) + " against their " + Reference.Type;
        return false;
    }
    // These formats store red alone, so the other channels hold nothing of ours to compare.
    const bool bRedOnly = Image.Format == ERawImageFormat::R16F || Image.Format == ERawImageFormat::R32F;
    const int NumCompared = bRedOnly ? 1 : 4;
    const int64_t NumPixels = Image.GetNumPixels();
    for (int64_t Index = 0; Index < NumPixels; ++Index)
    {
        double Ours[4], Theirs[4];
        OurPixel(Image, Index, Reference.Type, Ours);
        ReferencePixel(Reference, Index, Theirs);
        for (int Channel = 0; Channel < 4 && bQuantiseQ16; ++Channel)
        {
            // A value of 1.5 becomes 1, and 0.5 becomes 32768 / 65535, as 32767.5 rounds to the
            // even step. The cast to float then rounds that quotient as a sample stored in f32
            // would be.
            Ours[Channel] = static_cast<float>(std::nearbyint(std::clamp(Ours[Channel], 0.0, 1.0) * 65535.0) / 65535.0);
        }
        for (int Channel = 0; Channel < NumCompared; ++Channel)
        {
            // Testing equality first also lets equal infinities pass, whose difference would be
            // NaN. Two NaNs count as agreement.
            if (Ours[Channel] == Theirs[Channel] || (std::isnan(Ours[Channel]) && std::isnan(Theirs[Channel])))
            {
                continue;
            }
            const double Difference = std::fabs(Ours[Channel] - Theirs[Channel]);
            // If only one side is NaN the difference is NaN, which std::max would drop by keeping
            // the old maximum; infinity makes it exceed any finite allowance.
            Out.MaxAbsolute = std::max(Out.MaxAbsolute, std::isnan(Difference) ? INFINITY : Difference);
            // Counts channels, not pixels, and keeps the text of the first difference only.
            if (Out.NumDiffering++ == 0)
            {
                char Text[160];
                // Rows are stored one after another, so at width 13 index 30 is pixel (4, 2). Nine
                // digits are enough to tell any two floats apart.
                std::snprintf(Text, sizeof(Text), "pixel (%lld, %lld) channel %d: ours %.9g, theirs %.9g",
                              static_cast<long long>(Index % Image.SizeX), static_cast<long long>(Index / Image.SizeX),
                              Channel, Ours[Channel], Theirs[Channel]);
                Out.First = Text;
            }
        }
    }
    return true;
}
} // namespace PixmillTest
