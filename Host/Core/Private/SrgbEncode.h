// The exact sRGB encoder shared by the scalar and SIMD conversion loops.
#pragma once

#include "CoreTypes.h"

namespace Orv::Core::Private
{
// Thresholds[k] for k in 1..255 is the smallest float x in [0, 1] whose reference encoding is at
// least k, where the reference is floor(255 * E(x) + 0.5) with E the IEC 61966-2-1 encode
// evaluated in double precision. Thresholds[0] is 0. Built once, on first use.
const float* GetSrgbEncodeThresholds();

// The reference code of one channel: NaN gives 0, values are clamped to [0, 1] first.
uint8 EncodeSrgbChannel(const float* Thresholds, float Value);

// The double-precision IEC 61966-2-1 encode that defines the thresholds.
double SrgbEncodeReference(double Linear);

// The thresholds in the order the search of EncodeSrgbChannel visits them, as an implicit binary
// tree: node 1 is Thresholds[128], the children of node N are nodes 2N (value below N's
// threshold) and 2N + 1 (at or above it), and node 2^L + J of level L holds
// Thresholds[(2J + 1) << (7 - L)]. After the eight levels the node number is 256 + the code.
// Entry 0 is unused; 64-byte aligned so that each level slices into whole 16-float rows.
const float* GetSrgbEncodeSearchTree();

// A direct lookup for the AVX2 encoder: the float bit patterns of [2^-13, 1) fall into buckets of
// 2^16 consecutive patterns, and no bucket contains more than one threshold (the curve rises by
// less than one code across any of them), so a channel's code is the bucket's base code plus one when
// the value reaches the bucket's next threshold. Below 2^-13 every code is 0; from 1.0 to +infinity it is 255.
struct FSrgbEncodeBuckets
{
    static constexpr uint32 FirstBits = 0x39000000u; // 2^-13
    static constexpr uint32 EndBits = 0x3F800000u;   // 1.0
    static constexpr uint32 BucketShift = 16;
    static constexpr int32 NumBuckets = static_cast<int32>((EndBits - FirstBits) >> BucketShift);

    // Per bucket, side by side so that one 8-byte load fetches both: the threshold at which the
    // code steps past the base (+infinity when the base is 255), then the base code.
    struct FEntry
    {
        float NextThreshold;
        int32 BaseCode;
    };
    FEntry Entries[NumBuckets];
    // False if the property above failed to hold when the table was built: SIMD is not used then.
    bool bExact;
};

// Built once, on first use, from the thresholds.
const FSrgbEncodeBuckets& GetSrgbEncodeBuckets();

// Each form encodes Count colours (R, G, B, A floats in, B, G, R, A bytes out) to the bytes of
// the scalar one.
namespace Scalar
{
void EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count);
} // namespace Scalar

#if PIXMILL_WITH_SIMD
namespace Avx2
{
// Eight colours a step through the buckets; the last Count % 8 through the scalar form.
void EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count, const FSrgbEncodeBuckets& Buckets);
} // namespace Avx2

namespace Avx512
{
// The threshold search of EncodeSrgbChannel over GetSrgbEncodeSearchTree; short runs through a
// padded copy.
void EncodeSrgbColors(const float* InColors, uint8* OutColors, int64 Count, const float* SearchTree);
} // namespace Avx512
#endif
} // namespace Orv::Core::Private
