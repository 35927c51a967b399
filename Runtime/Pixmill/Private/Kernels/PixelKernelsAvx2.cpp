// AVX2 + F16C forms of the kernels that dominate conversion time; the rest stay scalar. Each
// works in groups of eight pixels (four for the wider RGBA16 ones) and hands its tail to the
// scalar reference, so results are bit-identical to it whatever the run length.
//
// Everything here has internal linkage and uses only intrinsics: no inline helper of a shared
// header may be compiled with these flags.
#include "Kernels/PixelKernels.h"

#include <immintrin.h>

namespace Pixmill::Private::Kernels::Avx2
{
namespace
{
constexpr float Inv255 = 0x1.010102p-8f; // 1/255 as binary32, bits 0x3B808081

const float* AsFloats(const void* Pointer)
{
    return static_cast<const float*>(Pointer);
}
float* AsFloats(void* Pointer)
{
    return static_cast<float*>(Pointer);
}
const uint8* AsBytes(const void* Pointer)
{
    return static_cast<const uint8*>(Pointer);
}
uint8* AsBytes(void* Pointer)
{
    return static_cast<uint8*>(Pointer);
}

__m256i LoadBytes32(const uint8* Source)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Source));
}
void StoreBytes32(uint8* Dest, __m256i Value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dest), Value);
}
__m128i LoadBytes16(const uint8* Source)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source));
}
void StoreBytes16(uint8* Dest, __m128i Value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dest), Value);
}
void StoreBytes8(uint8* Dest, __m128i Value)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Dest), Value);
}

// Exchanges bytes 0 and 2 of every 4-byte pixel: BGRA8 <-> RGBA byte order.
__m256i SwapRedBlueBytes(__m256i Value)
{
    const __m256i Order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7,
                                           10, 9, 8, 11, 14, 13, 12, 15);
    return _mm256_shuffle_epi8(Value, Order);
}

// Undoes the in-lane interleave of a pack over four 2-pixel registers: 32-bit elements
// (p0, p2, p4, p6 | p1, p3, p5, p7) back to p0 ... p7.
__m256i UninterleavePixels(__m256i Value)
{
    return _mm256_permutevar8x32_epi32(Value, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The red channels of eight RGBA32F pixels, bits unchanged.
__m256 LoadRed8(const float* Source)
{
    const __m256 Red02 = _mm256_unpacklo_ps(_mm256_loadu_ps(Source), _mm256_loadu_ps(Source + 8));
    const __m256 Red46 = _mm256_unpacklo_ps(_mm256_loadu_ps(Source + 16), _mm256_loadu_ps(Source + 24));
    const __m256 Interleaved = _mm256_shuffle_ps(Red02, Red46, _MM_SHUFFLE(1, 0, 1, 0));
    return _mm256_permutevar8x32_ps(Interleaved, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Q8 as the scalar form: max with 0 first (maxps returns its second operand for a NaN), then
// min with 1, then truncation of y * 255 + 0.5 (separate multiply and add).
__m256i Quantize8(__m256 Value)
{
    __m256 Clamped = _mm256_max_ps(Value, _mm256_setzero_ps());
    Clamped = _mm256_min_ps(Clamped, _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(Clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// Q16: min with 1 first (a NaN gives 1), then max with 0, then trunc(y * 65535 + 0.5).
__m256i Quantize16(__m256 Value)
{
    __m256 Clamped = _mm256_min_ps(Value, _mm256_set1_ps(1.0f));
    Clamped = _mm256_max_ps(Clamped, _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(Clamped, _mm256_set1_ps(65535.0f)), _mm256_set1_ps(0.5f)));
}

// Eight int32 values of 0 ... 65535 as eight uint16.
__m128i PackTo16(__m256i Value)
{
    return _mm_packus_epi32(_mm256_castsi256_si128(Value), _mm256_extracti128_si256(Value, 1));
}

// Round-to-nearest-even halves of eight floats. F16C keeps a NaN's top ten mantissa bits with
// the quiet bit set: 0x7E00 | float bits 13..21, the RGBA16F rule.
__m128i FloatsToHalves(__m256 Value)
{
    return _mm256_cvtps_ph(Value, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// Pixels (x, 0, 0, 1) from eight values, two pixels to a register.
void StoreRedPixels(float* Dest, __m256 Red)
{
    const __m256 ZeroZeroOne = _mm256_setr_ps(0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int Pair = 0; Pair < 4; ++Pair)
    {
        const __m256i Spread = _mm256_setr_epi32(2 * Pair, 0, 0, 0, 2 * Pair + 1, 0, 0, 0);
        const __m256 Pixels = _mm256_blend_ps(_mm256_permutevar8x32_ps(Red, Spread), ZeroZeroOne, 0xEE);
        _mm256_storeu_ps(Dest + Pair * 8, Pixels);
    }
}

// --- Encodes ------------------------------------------------------------------------------

void EncodeG8Linear(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const __m128i Words = PackTo16(Quantize8(LoadRed8(Src + Index * 4)));
        StoreBytes8(Out + Index, _mm_packus_epi16(Words, Words));
    }
    Scalar::EncodeG8Linear(Out + Index, Src + Index * 4, Count - Index);
}

void EncodeBGRA8Linear(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const float* Pixels = Src + Index * 4;
        const __m256i Words01 =
            _mm256_packs_epi32(Quantize8(_mm256_loadu_ps(Pixels)), Quantize8(_mm256_loadu_ps(Pixels + 8)));
        const __m256i Words23 =
            _mm256_packs_epi32(Quantize8(_mm256_loadu_ps(Pixels + 16)), Quantize8(_mm256_loadu_ps(Pixels + 24)));
        const __m256i Rgba = UninterleavePixels(_mm256_packus_epi16(Words01, Words23));
        StoreBytes32(Out + Index * 4, SwapRedBlueBytes(Rgba));
    }
    Scalar::EncodeBGRA8Linear(Out + Index * 4, Src + Index * 4, Count - Index);
}

void EncodeRGBA16(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 4 <= Count; Index += 4)
    {
        const float* Pixels = Src + Index * 4;
        // In-lane pack: 64-bit elements p0, p2, p1, p3.
        const __m256i Words =
            _mm256_packus_epi32(Quantize16(_mm256_loadu_ps(Pixels)), Quantize16(_mm256_loadu_ps(Pixels + 8)));
        StoreBytes32(Out + Index * 8, _mm256_permute4x64_epi64(Words, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    Scalar::EncodeRGBA16(Out + Index * 8, Src + Index * 4, Count - Index);
}

void EncodeRGBA16F(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 4 <= Count; Index += 4)
    {
        const float* Pixels = Src + Index * 4;
        const __m256i Halves =
            _mm256_setr_m128i(FloatsToHalves(_mm256_loadu_ps(Pixels)), FloatsToHalves(_mm256_loadu_ps(Pixels + 8)));
        StoreBytes32(Out + Index * 8, Halves);
    }
    Scalar::EncodeRGBA16F(Out + Index * 8, Src + Index * 4, Count - Index);
}

void EncodeG16(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        StoreBytes16(Out + Index * 2, PackTo16(Quantize16(LoadRed8(Src + Index * 4))));
    }
    Scalar::EncodeG16(Out + Index * 2, Src + Index * 4, Count - Index);
}

void EncodeR16F(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    const __m256 SignBit = _mm256_set1_ps(-0.0f);
    const __m256 QuietNaN = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FC00000));
    for (; Index + 8 <= Count; Index += 8)
    {
        // Every NaN becomes the empty-payload quiet NaN of its sign, which F16C turns into
        // 0x7E00 with that sign.
        const __m256 Red = LoadRed8(Src + Index * 4);
        const __m256 IsNaN = _mm256_cmp_ps(Red, Red, _CMP_UNORD_Q);
        const __m256 Canonical = _mm256_or_ps(_mm256_and_ps(Red, SignBit), QuietNaN);
        StoreBytes16(Out + Index * 2, FloatsToHalves(_mm256_blendv_ps(Red, Canonical, IsNaN)));
    }
    Scalar::EncodeR16F(Out + Index * 2, Src + Index * 4, Count - Index);
}

void EncodeR32F(void* Dest, const void* Source, int64 Count)
{
    const float* Src = AsFloats(Source);
    float* Out = AsFloats(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        _mm256_storeu_ps(Out + Index, LoadRed8(Src + Index * 4));
    }
    Scalar::EncodeR32F(Out + Index, Src + Index * 4, Count - Index);
}

// --- Decodes ------------------------------------------------------------------------------

// Every pixel in a group of eight is in a whole group of four from the run's start, so all of
// them multiply by 1/255; the scalar tail keeps the division for the last Count % 4.
void DecodeBGRA8Linear(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    float* Out = AsFloats(Dest);
    const __m256 Scale = _mm256_set1_ps(Inv255);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const __m256i Rgba = SwapRedBlueBytes(LoadBytes32(Src + Index * 4));
        const __m128i Low = _mm256_castsi256_si128(Rgba);
        const __m128i High = _mm256_extracti128_si256(Rgba, 1);
        const __m128i Pairs[4] = {Low, _mm_unpackhi_epi64(Low, Low), High, _mm_unpackhi_epi64(High, High)};
        for (int Pair = 0; Pair < 4; ++Pair)
        {
            const __m256 Values = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(Pairs[Pair]));
            _mm256_storeu_ps(Out + Index * 4 + Pair * 8, _mm256_mul_ps(Values, Scale));
        }
    }
    Scalar::DecodeBGRA8Linear(Out + Index * 4, Src + Index * 4, Count - Index);
}

// Table lookups for R, G and B as plain loads (gather instructions are slower than eight loads
// on CPUs with the gather-data-sampling mitigation); alpha multiplied by 1/255.
void DecodeBGRA8Srgb(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    float* Out = AsFloats(Dest);
    const float* Table = FLinearColor::sRGBToLinearTable;
    const __m256 Scale = _mm256_setr_ps(1.0f, 1.0f, 1.0f, Inv255, 1.0f, 1.0f, 1.0f, Inv255);
    int64 Index = 0;
    for (; Index + 2 <= Count; Index += 2)
    {
        const uint8* Pixels = Src + Index * 4;
        // Alpha enters as its integer value, exact in float, and is scaled by the multiply.
        const __m256 Values =
            _mm256_setr_ps(Table[Pixels[2]], Table[Pixels[1]], Table[Pixels[0]], static_cast<float>(Pixels[3]),
                           Table[Pixels[6]], Table[Pixels[5]], Table[Pixels[4]], static_cast<float>(Pixels[7]));
        _mm256_storeu_ps(Out + Index * 4, _mm256_mul_ps(Values, Scale));
    }
    Scalar::DecodeBGRA8Srgb(Out + Index * 4, Src + Index * 4, Count - Index);
}

// F16C widens exactly and quiets NaNs (0x7C01 -> 0x7FC02000), the RGBA16F rule.
void DecodeRGBA16F(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    float* Out = AsFloats(Dest);
    int64 Index = 0;
    for (; Index + 2 <= Count; Index += 2)
    {
        _mm256_storeu_ps(Out + Index * 4, _mm256_cvtph_ps(LoadBytes16(Src + Index * 8)));
    }
    Scalar::DecodeRGBA16F(Out + Index * 4, Src + Index * 8, Count - Index);
}

// F16C widening with NaNs rebuilt unquieted: sign, all-ones exponent, payload moved up.
void DecodeR16F(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    float* Out = AsFloats(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const __m128i Halves = LoadBytes16(Src + Index * 2);
        const __m256i Wide = _mm256_cvtepu16_epi32(Halves);
        const __m256i Magnitude = _mm256_and_si256(Wide, _mm256_set1_epi32(0x7FFF));
        const __m256i IsNaN = _mm256_cmpgt_epi32(Magnitude, _mm256_set1_epi32(0x7C00));
        const __m256i Sign = _mm256_slli_epi32(_mm256_and_si256(Wide, _mm256_set1_epi32(0x8000)), 16);
        const __m256i Payload = _mm256_slli_epi32(_mm256_and_si256(Wide, _mm256_set1_epi32(0x3FF)), 13);
        const __m256i KeptNaN = _mm256_or_si256(_mm256_or_si256(Sign, Payload), _mm256_set1_epi32(0x7F800000));
        const __m256i Widened = _mm256_castps_si256(_mm256_cvtph_ps(Halves));
        StoreRedPixels(Out + Index * 4, _mm256_castsi256_ps(_mm256_blendv_epi8(Widened, KeptNaN, IsNaN)));
    }
    Scalar::DecodeR16F(Out + Index * 4, Src + Index * 2, Count - Index);
}

// --- Direct kernels -----------------------------------------------------------------------

// Unpacking a byte with itself gives b | b << 8 = b * 257.
void WidenBGRA8ToRGBA16(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const __m256i Rgba = SwapRedBlueBytes(LoadBytes32(Src + Index * 4));
        const __m256i Low = _mm256_unpacklo_epi8(Rgba, Rgba);  // p0 p1 | p4 p5
        const __m256i High = _mm256_unpackhi_epi8(Rgba, Rgba); // p2 p3 | p6 p7
        StoreBytes32(Out + Index * 8, _mm256_permute2x128_si256(Low, High, 0x20));
        StoreBytes32(Out + Index * 8 + 32, _mm256_permute2x128_si256(Low, High, 0x31));
    }
    Scalar::WidenBGRA8ToRGBA16(Out + Index * 8, Src + Index * 4, Count - Index);
}

// (v * 255 + 32895) >> 16 in 16-bit lanes: with v * 255 = High * 65536 + Low, the sum carries
// into the high word exactly when Low + 32895 >= 65536, i.e. Low > 32640.
__m256i NarrowWords(__m256i Words)
{
    const __m256i Factor = _mm256_set1_epi16(255);
    const __m256i High = _mm256_mulhi_epu16(Words, Factor);
    const __m256i Low = _mm256_mullo_epi16(Words, Factor);
    const __m256i Flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i Carries =
        _mm256_cmpgt_epi16(_mm256_xor_si256(Low, Flip), _mm256_xor_si256(_mm256_set1_epi16(32640), Flip));
    return _mm256_sub_epi16(High, Carries);
}

void NarrowRGBA16ToBGRA8(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    int64 Index = 0;
    for (; Index + 8 <= Count; Index += 8)
    {
        const __m256i Narrow0123 = NarrowWords(LoadBytes32(Src + Index * 8));
        const __m256i Narrow4567 = NarrowWords(LoadBytes32(Src + Index * 8 + 32));
        // In-lane pack: 64-bit elements (p0 p1), (p4 p5), (p2 p3), (p6 p7).
        const __m256i Packed = _mm256_packus_epi16(Narrow0123, Narrow4567);
        const __m256i Rgba = _mm256_permute4x64_epi64(Packed, _MM_SHUFFLE(3, 1, 2, 0));
        StoreBytes32(Out + Index * 4, SwapRedBlueBytes(Rgba));
    }
    Scalar::NarrowRGBA16ToBGRA8(Out + Index * 4, Src + Index * 8, Count - Index);
}

void GreyG8ToBGRA8(void* Dest, const void* Source, int64 Count)
{
    const uint8* Src = AsBytes(Source);
    uint8* Out = AsBytes(Dest);
    const __m256i Spread = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1, 4, 4, 4, -1, 5, 5, 5,
                                            -1, 6, 6, 6, -1, 7, 7, 7, -1);
    const __m256i OpaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int64 Index = 0;
    for (; Index + 16 <= Count; Index += 16)
    {
        const __m128i Greys = LoadBytes16(Src + Index);
        // Both lanes hold the same greys: the shuffle's first lane spreads bytes 0 ... 3, its
        // second lane bytes 4 ... 7.
        const __m256i Low = _mm256_broadcastsi128_si256(Greys);
        const __m256i High = _mm256_broadcastsi128_si256(_mm_srli_si128(Greys, 8));
        StoreBytes32(Out + Index * 4, _mm256_or_si256(_mm256_shuffle_epi8(Low, Spread), OpaqueAlpha));
        StoreBytes32(Out + Index * 4 + 32, _mm256_or_si256(_mm256_shuffle_epi8(High, Spread), OpaqueAlpha));
    }
    Scalar::GreyG8ToBGRA8(Out + Index * 4, Src + Index, Count - Index);
}

FPixelKernelTable MakeTable()
{
    FPixelKernelTable Table = Scalar::GetTable();
    Table.Name = "AVX2";
    const auto Set = [&Table](EPixelKernel Kernel, FPixelKernel Function) {
        Table.Kernels[static_cast<int32>(Kernel)] = Function;
    };
    Set(EPixelKernel::EncodeG8Linear, &EncodeG8Linear);
    Set(EPixelKernel::EncodeBGRA8Linear, &EncodeBGRA8Linear);
    Set(EPixelKernel::EncodeRGBA16, &EncodeRGBA16);
    Set(EPixelKernel::EncodeRGBA16F, &EncodeRGBA16F);
    Set(EPixelKernel::EncodeG16, &EncodeG16);
    Set(EPixelKernel::EncodeR16F, &EncodeR16F);
    Set(EPixelKernel::EncodeR32F, &EncodeR32F);
    Set(EPixelKernel::DecodeBGRA8Linear, &DecodeBGRA8Linear);
    Set(EPixelKernel::DecodeBGRA8Srgb, &DecodeBGRA8Srgb);
    Set(EPixelKernel::DecodeRGBA16F, &DecodeRGBA16F);
    Set(EPixelKernel::DecodeR16F, &DecodeR16F);
    Set(EPixelKernel::WidenBGRA8ToRGBA16, &WidenBGRA8ToRGBA16);
    Set(EPixelKernel::NarrowRGBA16ToBGRA8, &NarrowRGBA16ToBGRA8);
    Set(EPixelKernel::GreyG8ToBGRA8, &GreyG8ToBGRA8);
    return Table;
}
} // namespace

const FPixelKernelTable& GetTable()
{
    static const FPixelKernelTable Table = MakeTable();
    return Table;
}
} // namespace Pixmill::Private::Kernels::Avx2
