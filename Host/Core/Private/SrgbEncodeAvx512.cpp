// The AVX-512 form of the exact sRGB encoder: the eight-step threshold search of the scalar form,
// with every level's candidate thresholds held in registers and picked per lane by permutes.
//
// Intrinsics and internal-linkage helpers only: no inline function of a shared header may be
// compiled with these flags.
#include "SrgbEncode.h"

#include <cstring>

// GCC 12's AVX-512 header initialises its "undefined" vectors from themselves, which its own
// -Wmaybe-uninitialized then reports wherever those intrinsics are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace Orv::Core::Private::Avx512
{
namespace
{
// The search tree of GetSrgbEncodeSearchTree in sixteen rows of sixteen nodes: row 0 holds the
// nodes of levels 0 to 3 (1 to 15), row 1 level 4, rows 2-3 level 5, rows 4-7 level 6 and
// rows 8-15 level 7. A lane's node number indexes its level's rows directly: the permutes read
// only its low four or five bits, and the bits above those, for levels 6 and 7, are the lane's
// level-0 and level-1 comparison results.
struct FTreeRows
{
    __m512 Root;
    __m512 Rows[16];
};

// Groups of sixteen colours, each split into three vectors of colour channels searched side by
// side (alpha is quantised, not searched): each level waits on the one before, so one search
// alone leaves the permute and compare units mostly idle. Three groups keep the tree rows and the
// searches' state close to the 32 registers.
constexpr int32 NumGroups = 3;
constexpr int32 NumVectors = NumGroups * 3;
constexpr int32 ColorsPerStep = NumGroups * 16;

using FVectors = __m512[NumVectors];
using FNodes = __m512i[NumVectors];
using FMasks = __mmask16[NumVectors];

// One level of every search: a lane steps to the right child where its value reaches the node's
// threshold. Ordered comparison, as in the scalar form: a NaN reaches no threshold.
[[gnu::always_inline]] inline void Descend(const FVectors& Values, FNodes& Nodes, const FVectors& Thresholds,
                                           FMasks& OutReached)
{
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        OutReached[Vector] = _mm512_cmp_ps_mask(Values[Vector], Thresholds[Vector], _CMP_GE_OQ);
        const __m512i Doubled = _mm512_add_epi32(Nodes[Vector], Nodes[Vector]);
        Nodes[Vector] = _mm512_mask_add_epi32(Doubled, OutReached[Vector], Doubled, _mm512_set1_epi32(1));
    }
}

// The codes of ColorsPerStep colours, R, G, B, A floats in, B, G, R, A bytes out; alpha
// quantised linearly as trunc(clamp(A) * 255 + 0.5) with NaN giving 0.
[[gnu::always_inline]] inline void EncodeStep(const float* InColors, uint8* OutColors, const FTreeRows& Tree)
{
    FVectors Values;
    FNodes Nodes;
    FVectors Thresholds;
    FMasks Reached0, Reached1, Reached;
    __m512i AlphaCodes[NumGroups];
    // Colours 4J + K (J = 0..3) of a group meet in 128-bit lane K, which the splitting keeps to:
    // lane K of the three channel vectors holds R G B of colour K, R of 4 + K | R G B of 8 + K,
    // R of 12 + K | G B of 4 + K, G B of 12 + K; lane K of the alpha holds A of K, 4 + K, 8 + K,
    // 12 + K.
#pragma GCC unroll 3
    for (int32 Group = 0; Group < NumGroups; ++Group)
    {
        const float* Colors = InColors + Group * 64;
        const __m512 Colors0 = _mm512_loadu_ps(Colors);
        const __m512 Colors1 = _mm512_loadu_ps(Colors + 16);
        const __m512 Colors2 = _mm512_loadu_ps(Colors + 32);
        const __m512 Colors3 = _mm512_loadu_ps(Colors + 48);
        Values[Group * 3] = _mm512_mask_permute_ps(Colors0, 0x8888, Colors1, _MM_SHUFFLE(0, 0, 0, 0));
        Values[Group * 3 + 1] = _mm512_mask_permute_ps(Colors2, 0x8888, Colors3, _MM_SHUFFLE(0, 0, 0, 0));
        Values[Group * 3 + 2] = _mm512_shuffle_ps(Colors1, Colors3, _MM_SHUFFLE(2, 1, 2, 1));
        const __m512d Alpha01 = _mm512_castps_pd(_mm512_unpackhi_ps(Colors0, Colors1));
        const __m512d Alpha23 = _mm512_castps_pd(_mm512_unpackhi_ps(Colors2, Colors3));
        __m512 Alpha = _mm512_castpd_ps(_mm512_unpackhi_pd(Alpha01, Alpha23));
        Alpha = _mm512_max_ps(Alpha, _mm512_setzero_ps()); // NaN gives 0 (second operand)
        Alpha = _mm512_min_ps(Alpha, _mm512_set1_ps(1.0f));
        AlphaCodes[Group] =
            _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(Alpha, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f)));
    }
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        Nodes[Vector] = _mm512_set1_epi32(1);
        Thresholds[Vector] = Tree.Root;
    }
    Descend(Values, Nodes, Thresholds, Reached0);
#pragma GCC unroll 3
    for (int32 Level = 1; Level < 4; ++Level)
    {
#pragma GCC unroll 16
        for (int32 Vector = 0; Vector < NumVectors; ++Vector)
        {
            Thresholds[Vector] = _mm512_permutexvar_ps(Nodes[Vector], Tree.Rows[0]);
        }
        Descend(Values, Nodes, Thresholds, Level == 1 ? Reached1 : Reached);
    }
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        Thresholds[Vector] = _mm512_permutexvar_ps(Nodes[Vector], Tree.Rows[1]);
    }
    Descend(Values, Nodes, Thresholds, Reached);
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        Thresholds[Vector] = _mm512_permutex2var_ps(Tree.Rows[2], Nodes[Vector], Tree.Rows[3]);
    }
    Descend(Values, Nodes, Thresholds, Reached);
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        const __m512i Node = Nodes[Vector];
        Thresholds[Vector] =
            _mm512_mask_blend_ps(Reached0[Vector], _mm512_permutex2var_ps(Tree.Rows[4], Node, Tree.Rows[5]),
                                 _mm512_permutex2var_ps(Tree.Rows[6], Node, Tree.Rows[7]));
    }
    Descend(Values, Nodes, Thresholds, Reached);
#pragma GCC unroll 16
    for (int32 Vector = 0; Vector < NumVectors; ++Vector)
    {
        const __m512i Node = Nodes[Vector];
        const __m512 Low =
            _mm512_mask_blend_ps(Reached1[Vector], _mm512_permutex2var_ps(Tree.Rows[8], Node, Tree.Rows[9]),
                                 _mm512_permutex2var_ps(Tree.Rows[10], Node, Tree.Rows[11]));
        const __m512 High =
            _mm512_mask_blend_ps(Reached1[Vector], _mm512_permutex2var_ps(Tree.Rows[12], Node, Tree.Rows[13]),
                                 _mm512_permutex2var_ps(Tree.Rows[14], Node, Tree.Rows[15]));
        Thresholds[Vector] = _mm512_mask_blend_ps(Reached0[Vector], Low, High);
    }
    Descend(Values, Nodes, Thresholds, Reached);

    // In-lane packs leave lane K as bytes R G B R | R G B R | G B G B | A A A A of colours
    // K, 4 + K, 8 + K, 12 + K (see above); a byte shuffle makes its dwords those colours' B G R A
    // and a dword permute puts colour 4J + K, now dword 4K + J, in place.
    const __m512i LaneToBgra = _mm512_set4_epi32(0x0F070A0B, 0x0E040506, 0x0D030809, 0x0C000102);
    const __m512i Transpose = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
#pragma GCC unroll 3
    for (int32 Group = 0; Group < NumGroups; ++Group)
    {
        const __m512i CodeBits = _mm512_set1_epi32(255); // node 256 + code
        const __m512i Codes0 = _mm512_and_si512(Nodes[Group * 3], CodeBits);
        const __m512i Codes1 = _mm512_and_si512(Nodes[Group * 3 + 1], CodeBits);
        const __m512i Codes2 = _mm512_and_si512(Nodes[Group * 3 + 2], CodeBits);
        const __m512i Words01 = _mm512_packs_epi32(Codes0, Codes1);
        const __m512i Words2A = _mm512_packs_epi32(Codes2, AlphaCodes[Group]);
        const __m512i Lanes = _mm512_shuffle_epi8(_mm512_packus_epi16(Words01, Words2A), LaneToBgra);
        _mm512_storeu_si512(OutColors + Group * 64, _mm512_permutexvar_epi32(Transpose, Lanes));
    }
}
} // namespace

void EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count, const float* SearchTree)
{
    FTreeRows Tree;
    Tree.Root = _mm512_set1_ps(SearchTree[1]);
    for (int32 Row = 0; Row < 16; ++Row)
    {
        Tree.Rows[Row] = _mm512_loadu_ps(SearchTree + Row * 16);
    }
    int64 Index = 0;
    for (; Index + ColorsPerStep <= Count; Index += ColorsPerStep)
    {
        EncodeStep(InColors + Index * 4, OutColors + Index * 4, Tree);
    }
    // The last colours go through a zero-padded copy, so that every count takes the same search.
    const int64 Remaining = Count - Index;
    if (Remaining > 0)
    {
        alignas(64) float Colors[ColorsPerStep * 4] = {};
        alignas(64) uint8 Encoded[ColorsPerStep * 4];
        std::memcpy(Colors, InColors + Index * 4, static_cast<size_t>(Remaining) * 4 * sizeof(float));
        EncodeStep(Colors, Encoded, Tree);
        std::memcpy(OutColors + Index * 4, Encoded, static_cast<size_t>(Remaining) * 4);
    }
}
} // namespace Orv::Core::Private::Avx512
