// The AVX2 form of the BC7 decoder: the scalar form's reading of the block and texel loop, with each
// subset's palette interpolated four entries to a vector (the four channels of an entry in 16-bit
// lanes), bit for bit the scalar arithmetic. Intrinsics and this file's own helpers only.
#include "BlockDecodeForms.h"

#include <immintrin.h>

#include <cstring>

namespace Pixmill::Companion::StridedBlockDecode::Avx2
{
namespace
{
// An endpoint's channels in B, G, R, A order (the bytes of an FColor word), as 16-bit lanes
// repeated for four entries.
__m256i EndpointLanes(const uint32* Endpoint)
{
    const uint64 Lanes =
        uint64{Endpoint[2]} | uint64{Endpoint[1]} << 16 | uint64{Endpoint[0]} << 32 | uint64{Endpoint[3]} << 48;
    return _mm256_set1_epi64x(static_cast<long long>(Lanes));
}

// Entries First to First + 3 as 16-bit channels: e0 + ((w (e1 - e0) + 32) >> 6), which is
// ((64 - w) e0 + w e1 + 32) >> 6 (64 e0 is a multiple of 64, the shift floors); w (e1 - e0) + 32
// lies within +-16352, so 16-bit lanes hold every step.
__m256i Interpolate4(__m256i Low, __m256i Delta, const uint8* Weights16, int32 First)
{
    // Each entry's weight in its four channel lanes.
    const __m128i Spread = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Weights16 + First));
    const __m256i Weights = _mm256_cvtepu8_epi16(_mm_shuffle_epi8(Bytes, Spread));
    const __m256i Scaled = _mm256_add_epi16(_mm256_mullo_epi16(Weights, Delta), _mm256_set1_epi16(32));
    return _mm256_add_epi16(Low, _mm256_srai_epi16(Scaled, 6));
}

void MakePalette(const uint32* E0, const uint32* E1, const uint8* Weights, uint32 NumEntries, uint32* OutWords)
{
    // The weights padded to 32 bytes, so that every load of 16 stays inside.
    uint8 Weights32[32] = {};
    std::memcpy(Weights32, Weights, NumEntries);
    const __m256i Low = EndpointLanes(E0);
    const __m256i Delta = _mm256_sub_epi16(EndpointLanes(E1), Low);
    for (uint32 Entry = 0; Entry < NumEntries; Entry += 8)
    {
        const __m256i First = Interpolate4(Low, Delta, Weights32, static_cast<int32>(Entry));
        const __m256i Second = Interpolate4(Low, Delta, Weights32, static_cast<int32>(Entry + 4));
        // Bytes per 128-bit half: entries 0, 1, 4, 5 | 2, 3, 6, 7; the 64-bit permute orders them.
        const __m256i Words = _mm256_permute4x64_epi64(_mm256_packus_epi16(First, Second), 0xD8);
        if (NumEntries - Entry >= 8)
        {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(OutWords + Entry), Words);
        }
        else
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(OutWords + Entry), _mm256_castsi256_si128(Words));
        }
    }
}
} // namespace

void BC7(const uint8* Block, uint8* Out, int64 RowStride)
{
    DecodeBC7WithPalette(Block, Out, RowStride, MakePalette);
}
} // namespace Pixmill::Companion::StridedBlockDecode::Avx2
