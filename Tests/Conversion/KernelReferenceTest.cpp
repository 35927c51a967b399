// Every kernel of every table against per-pixel formulas written here from the conversion
// definitions (quantisers with their NaN results, divisions and reciprocals, host routines):
// float special patterns and seeded values, every byte in every channel, every 16-bit value.
#include "ConversionTestSupport.h"

#include <cmath>

namespace
{
using namespace ConversionTest;
using PixmillTest::FloatBits;
using PixmillTest::FloatFromBits;

// The float nearest 1/255. Multiplying by it can round differently from dividing by 255: 3 /
// 255.0f has bits 0x3C40C0C1, while 3 * Reciprocal255 has bits 0x3C40C0C2. The decode test
// compares bit patterns, so it has to know which of the two each kernel uses.
constexpr float Reciprocal255 = 0x1.010102p-8f; // bits 0x3B808081

// Rounds half up by adding 0.5 and truncating: 0.5f scales to 127.5 and gives 128. NaN needs its
// own test because it fails both range comparisons and would otherwise reach the integer cast,
// which is undefined for NaN.
uint8 ReferenceQ8(float Value)
{
    if (std::isnan(Value) || Value <= 0.0f)
    {
        return 0;
    }
    const float Clamped = Value >= 1.0f ? 1.0f : Value;
    const float Scaled = Clamped * 255.0f;
    return static_cast<uint8>(std::trunc(Scaled + 0.5f));
}

// Same rounding as ReferenceQ8, so 0.5f scales to 32767.5 and gives 32768, but NaN goes to the top
// code here and to 0 there. Merging the two functions would lose that difference.
uint16 ReferenceQ16(float Value)
{
    if (std::isnan(Value) || Value >= 1.0f)
    {
        return 65535;
    }
    const float Clamped = Value <= 0.0f ? 0.0f : Value;
    const float Scaled = Clamped * 65535.0f;
    return static_cast<uint16>(std::trunc(Scaled + 0.5f));
}

// Pixels of four floats with every special pattern and seeded values in every channel.
std::vector<float> FloatPixels()
{
    const std::vector<uint32> Bits = FloatInputBits(4096, 17);
    std::vector<float> Floats;
    // Each pattern once in every channel position: rotate the list by one channel per copy.
    for (size_t Shift = 0; Shift < 4; ++Shift)
    {
        // Copy number Shift starts at pattern Shift, so a pattern moves back one channel per copy.
        // This relies on the list length being a multiple of 4: with 5 entries, each copy would
        // also start one channel later and cancel the rotation.
        for (size_t Index = 0; Index < Bits.size(); ++Index)
        {
            Floats.push_back(FloatFromBits(Bits[(Index + Shift) % Bits.size()]));
        }
    }
    return Floats;
}

// 65536 16-bit values in order (so every byte value in every byte position of a 4-byte pixel).
std::vector<uint16> AllWords()
{
    std::vector<uint16> Words(65536);
    for (uint32 Index = 0; Index < 65536; ++Index)
    {
        // 40503 is odd, so the product modulo 65536 visits each value exactly once, in scattered
        // order: 7, 40510, 15477 and so on. Neighbouring channels therefore hold unrelated values,
        // and a swapped channel shows up. The largest product stays below 2^32.
        Words[Index] = static_cast<uint16>(Index * 40503u + 7u);
    }
    return Words;
}

// Comparing bits instead of floats lets a NaN equal itself and keeps -0 apart from +0.
std::vector<uint32> ColorBits(const FLinearColor& Color)
{
    return {FloatBits(Color.R), FloatBits(Color.G), FloatBits(Color.B), FloatBits(Color.A)};
}

class KernelReferenceTest : public PixmillTest::FHostTest
{
protected:
    // The per-pixel counts are in elements, not bytes, and a remainder that fills no whole pixel
    // is dropped. Callers pass uint32 as DestType for float results, so the bits are compared
    // exactly. No SIMD form is chosen here; that is left to ForEachTable.
    template <typename DestType, typename SourceType>
    std::vector<DestType> Run(const FPixelKernelTable& Table, EPixelKernel Kernel,
                              const std::vector<SourceType>& Source, size_t SourceElementsPerPixel,
                              size_t DestElementsPerPixel)
    {
        const size_t NumPixels = Source.size() / SourceElementsPerPixel;
        std::vector<DestType> Dest(NumPixels * DestElementsPerPixel);
        RunKernel(Table, Kernel, Dest.data(), Source.data(), static_cast<int64>(NumPixels));
        return Dest;
    }

    // Check runs as a lambda, so a failing ASSERT inside it returns from that one call only, not
    // from the whole test.
    template <typename Body>
    void ForEachTable(Body&& Check)
    {
        ForEachForm([&](ESimdForm, const FPixelKernelTable& Table) { Check(Table); });
    }
};

TEST_F(KernelReferenceTest, EncodesFollowTheirFormulas)
{
    const std::vector<float> Source = FloatPixels();
    const size_t NumPixels = Source.size() / 4;
    ForEachTable([&](const FPixelKernelTable& Table) {
        const auto G8 = Run<uint8>(Table, EPixelKernel::EncodeG8Linear, Source, 4, 1);
        const auto G8Srgb = Run<uint8>(Table, EPixelKernel::EncodeG8Srgb, Source, 4, 1);
        const auto Bgra8 = Run<uint8>(Table, EPixelKernel::EncodeBGRA8Linear, Source, 4, 4);
        const auto Bgra8Srgb = Run<uint8>(Table, EPixelKernel::EncodeBGRA8Srgb, Source, 4, 4);
        const auto Bgre8 = Run<uint8>(Table, EPixelKernel::EncodeBGRE8, Source, 4, 4);
        const auto Rgba16 = Run<uint16>(Table, EPixelKernel::EncodeRGBA16, Source, 4, 4);
        const auto G16 = Run<uint16>(Table, EPixelKernel::EncodeG16, Source, 4, 1);
        // EncodeR32F must copy red without changing it, NaN payloads included, which is why its
        // output is read as uint32.
        const auto R32F = Run<uint32>(Table, EPixelKernel::EncodeR32F, Source, 4, 1);
        for (size_t Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            const float* In = Source.data() + Pixel * 4;
            SCOPED_TRACE(::testing::Message()
                         << "pixel " << Pixel << std::hex << " " << FloatBits(In[0]) << " " << FloatBits(In[1]) << " "
                         << FloatBits(In[2]) << " " << FloatBits(In[3]));
            const FLinearColor Color(In[0], In[1], In[2], In[3]);
            // The sRGB and BGRE8 encoders are held to the host's own single-colour routines. The
            // memcmp calls below rely on FColor lying in memory as B, G, R, A, the byte order of
            // these destinations.
            const FColor Srgb = Color.ToFColorSRGB();
            const FColor Rgbe = Color.ToRGBE();
            ASSERT_EQ(ReferenceQ8(In[0]), G8[Pixel]);
            ASSERT_EQ(Srgb.R, G8Srgb[Pixel]);
            // The source order R, G, B, A becomes B, G, R, A here, whereas the 16-bit destination
            // below keeps the source order.
            const uint8 ExpectedBgra8[4] = {ReferenceQ8(In[2]), ReferenceQ8(In[1]), ReferenceQ8(In[0]),
                                            ReferenceQ8(In[3])};
            ASSERT_EQ(0, std::memcmp(ExpectedBgra8, &Bgra8[Pixel * 4], 4));
            ASSERT_EQ(0, std::memcmp(&Srgb, &Bgra8Srgb[Pixel * 4], 4));
            ASSERT_EQ(0, std::memcmp(&Rgbe, &Bgre8[Pixel * 4], 4));
            for (size_t Channel = 0; Channel < 4; ++Channel)
            {
                ASSERT_EQ(ReferenceQ16(In[Channel]), Rgba16[Pixel * 4 + Channel]);
            }
            ASSERT_EQ(ReferenceQ16(In[0]), G16[Pixel]);
            ASSERT_EQ(FloatBits(In[0]), R32F[Pixel]);
        }
    });
}

TEST_F(KernelReferenceTest, DecodesFollowTheirFormulas)
{
    const std::vector<uint16> Words = AllWords();
    // The 65536 words give 131072 bytes, which serve as that many G8 pixels or as 32768 four-byte
    // ones.
    std::vector<uint8> Bytes(Words.size() * 2);
    std::memcpy(Bytes.data(), Words.data(), Bytes.size());
    const std::vector<float> Floats = FloatPixels();
    const float* Table = FLinearColor::sRGBToLinearTable;
    ForEachTable([&](const FPixelKernelTable& Kernels) {
        const auto G8 = Run<uint32>(Kernels, EPixelKernel::DecodeG8Linear, Bytes, 1, 4);
        const auto G8Srgb = Run<uint32>(Kernels, EPixelKernel::DecodeG8Srgb, Bytes, 1, 4);
        const auto G8Pow22 = Run<uint32>(Kernels, EPixelKernel::DecodeG8Pow22, Bytes, 1, 4);
        for (size_t Pixel = 0; Pixel < Bytes.size(); ++Pixel)
        {
            const uint8 Grey = Bytes[Pixel];
            // Grey is divided in the whole run, with no reciprocal, unlike BGRA8 below. Colour
            // repeats in three channels and alpha is 0x3F800000, the bits of 1.0f.
            const uint32 Divided = FloatBits(static_cast<float>(Grey) / 255.0f);
            ASSERT_EQ((std::vector<uint32>{Divided, Divided, Divided, 0x3F800000u}),
                      std::vector<uint32>(&G8[Pixel * 4], &G8[Pixel * 4 + 4]));
            const uint32 Curve = FloatBits(Table[Grey]);
            ASSERT_EQ((std::vector<uint32>{Curve, Curve, Curve, 0x3F800000u}),
                      std::vector<uint32>(&G8Srgb[Pixel * 4], &G8Srgb[Pixel * 4 + 4]));
            FColor Opaque;
            Opaque.B = Opaque.G = Opaque.R = Grey;
            Opaque.A = 255;
            ASSERT_EQ(ColorBits(FLinearColor::FromPow22Color(Opaque)),
                      std::vector<uint32>(&G8Pow22[Pixel * 4], &G8Pow22[Pixel * 4 + 4]));
        }

        // A run of 65536 / 4 pixels plus a tail of 3: the tail alone is divided.
        std::vector<uint8> Pixels = Bytes;
        // Twelve more bytes make 32771 pixels, which leaves 3 after the last group of four. The
        // first added byte is 3, a value for which division and reciprocal differ, so a tail
        // handled the wrong way is noticed.
        Pixels.insert(Pixels.end(), {3, 4, 5, 6, 7, 8, 9, 10, 250, 251, 252, 253});
        const size_t NumPixels = Pixels.size() / 4;
        const auto Bgra8 = Run<uint32>(Kernels, EPixelKernel::DecodeBGRA8Linear, Pixels, 4, 4);
        const auto Bgra8Srgb = Run<uint32>(Kernels, EPixelKernel::DecodeBGRA8Srgb, Pixels, 4, 4);
        const auto Bgra8Pow22 = Run<uint32>(Kernels, EPixelKernel::DecodeBGRA8Pow22, Pixels, 4, 4);
        const auto Bgre8 = Run<uint32>(Kernels, EPixelKernel::DecodeBGRE8, Pixels, 4, 4);
        for (size_t Pixel = 0; Pixel < NumPixels; ++Pixel)
        {
            SCOPED_TRACE(Pixel);
            const uint8* In = Pixels.data() + Pixel * 4; // B, G, R, A
            // Whole groups of four use the reciprocal and the remainder divides: with 32771
            // pixels, those from 32768 on are divided. The result of a pixel thus depends on its
            // place in the run, not on its bytes alone.
            const bool bDivided = Pixel >= NumPixels - NumPixels % 4;
            std::vector<uint32> Linear;
            // These offsets read the stored B, G, R, A bytes as R, G, B, A.
            for (size_t Offset : {2, 1, 0, 3})
            {
                const float Value = static_cast<float>(In[Offset]);
                Linear.push_back(FloatBits(bDivided ? Value / 255.0f : Value * Reciprocal255));
            }
            ASSERT_EQ(Linear, std::vector<uint32>(&Bgra8[Pixel * 4], &Bgra8[Pixel * 4 + 4]));
            // Alpha uses the reciprocal even in the tail here, so bDivided plays no part in the
            // sRGB decode.
            ASSERT_EQ((std::vector<uint32>{FloatBits(Table[In[2]]), FloatBits(Table[In[1]]), FloatBits(Table[In[0]]),
                                           FloatBits(static_cast<float>(In[3]) * Reciprocal255)}),
                      std::vector<uint32>(&Bgra8Srgb[Pixel * 4], &Bgra8Srgb[Pixel * 4 + 4]));
            FColor Stored;
            std::memcpy(&Stored, In, 4);
            ASSERT_EQ(ColorBits(FLinearColor::FromPow22Color(Stored)),
                      std::vector<uint32>(&Bgra8Pow22[Pixel * 4], &Bgra8Pow22[Pixel * 4 + 4]));
            ASSERT_EQ(ColorBits(Stored.FromRGBE()), std::vector<uint32>(&Bgre8[Pixel * 4], &Bgre8[Pixel * 4 + 4]));
        }

        // Read as four channels, the words give one float each, so Rgba16 has the same index as
        // Words. As G16 each word becomes a whole pixel of four floats.
        const auto Rgba16 = Run<uint32>(Kernels, EPixelKernel::DecodeRGBA16, Words, 4, 4);
        const auto G16 = Run<uint32>(Kernels, EPixelKernel::DecodeG16, Words, 1, 4);
        for (size_t Index = 0; Index < Words.size(); ++Index)
        {
            const uint32 Divided = FloatBits(static_cast<float>(Words[Index]) / 65535.0f);
            ASSERT_EQ(Divided, Rgba16[Index]) << Words[Index];
            ASSERT_EQ((std::vector<uint32>{Divided, Divided, Divided, 0x3F800000u}),
                      std::vector<uint32>(&G16[Index * 4], &G16[Index * 4 + 4]));
        }

        // The first quarter is the unrotated copy from FloatPixels, which already holds each
        // pattern of the list.
        const std::vector<float> Reds(Floats.begin(), Floats.begin() + static_cast<std::ptrdiff_t>(Floats.size() / 4));
        const auto R32F = Run<uint32>(Kernels, EPixelKernel::DecodeR32F, Reds, 1, 4);
        for (size_t Index = 0; Index < Reds.size(); ++Index)
        {
            // Red passes through bit for bit; green and blue are zero and alpha is one, so the
            // value is not spread as it is for G8 and G16.
            ASSERT_EQ((std::vector<uint32>{FloatBits(Reds[Index]), 0u, 0u, 0x3F800000u}),
                      std::vector<uint32>(&R32F[Index * 4], &R32F[Index * 4 + 4]));
        }
    });
}

TEST_F(KernelReferenceTest, DirectKernelsFollowTheirFormulas)
{
    const std::vector<uint16> Words = AllWords();
    std::vector<uint8> Bytes(Words.size() * 2);
    std::memcpy(Bytes.data(), Words.data(), Bytes.size());
    ForEachTable([&](const FPixelKernelTable& Table) {
        const auto Widened = Run<uint16>(Table, EPixelKernel::WidenBGRA8ToRGBA16, Bytes, 4, 4);
        const auto Red = Run<uint8>(Table, EPixelKernel::RedBGRA8ToG8, Bytes, 4, 1);
        for (size_t Pixel = 0; Pixel < Bytes.size() / 4; ++Pixel)
        {
            const uint8* In = Bytes.data() + Pixel * 4;
            // Repeating the byte multiplies it by 257, so 0x80 becomes 0x8080 and 255 becomes
            // exactly 65535.
            const uint16 Expected[4] = {
                static_cast<uint16>(In[2] << 8 | In[2]), static_cast<uint16>(In[1] << 8 | In[1]),
                static_cast<uint16>(In[0] << 8 | In[0]), static_cast<uint16>(In[3] << 8 | In[3])};
            ASSERT_EQ(0, std::memcmp(Expected, &Widened[Pixel * 4], 8)) << Pixel;
            ASSERT_EQ(In[2], Red[Pixel]);
        }
        const auto Narrowed = Run<uint8>(Table, EPixelKernel::NarrowRGBA16ToBGRA8, Words, 4, 4);
        for (size_t Pixel = 0; Pixel < Words.size() / 4; ++Pixel)
        {
            const uint16* In = Words.data() + Pixel * 4;
            // The quotient equals Value / 257. As 257 is odd, it never falls halfway between two
            // codes, so the rounding has no ties: 128 gives 0 and 129 gives 1. A widened byte also
            // narrows back to itself.
            const auto Nearest = [](uint32 Value) { return static_cast<uint8>(std::lround(Value * 255.0 / 65535.0)); };
            const uint8 Expected[4] = {Nearest(In[2]), Nearest(In[1]), Nearest(In[0]), Nearest(In[3])};
            ASSERT_EQ(0, std::memcmp(Expected, &Narrowed[Pixel * 4], 4)) << Pixel;
        }
        const auto Expanded = Run<uint8>(Table, EPixelKernel::GreyG8ToBGRA8, Bytes, 1, 4);
        for (size_t Pixel = 0; Pixel < Bytes.size(); ++Pixel)
        {
            const uint8 Expected[4] = {Bytes[Pixel], Bytes[Pixel], Bytes[Pixel], 255};
            ASSERT_EQ(0, std::memcmp(Expected, &Expanded[Pixel * 4], 4)) << Pixel;
        }
    });
}
} // namespace
