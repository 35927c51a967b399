// One destination row segment of the bilinear resampler: its scalar reference, its SIMD form and
// the choice between them by the host's SIMD form. Per channel the result is
// ((P00 * w00 + P01 * w01) + P10 * w10) + P11 * w11 with w00 = (1 - fy)(1 - fx), w01 = fy(1 - fx),
// w10 = (1 - fy) fx and w11 = fy fx, all four terms always.
// Included by the SIMD file too, so it only declares.
#pragma once

#include "CoreTypes.h"
#include "CpuFeatures.h"
#include "Pixmill.h"

namespace Pixmill::Private::Kernels
{
// A destination column's two source columns and horizontal weights, made once for a band of
// columns and used by every row.
struct alignas(32) FBilinearColumn
{
    float Weights[4]; // 1 - fx, 1 - fx, fx, fx
    int64 Lower;
    int64 Upper;
};

// Writes NumColumns pixels at DestRow from the source rows Row0 (y0) and Row1 (y1) with the
// vertical fraction Fy. bStream: the stores may bypass the caches (DestRow 32-byte aligned); the
// caller then calls FenceStreamingStores before anything else reads the destination.
using FBilinearRow = void (*)(const FLinearColor* Row0, const FLinearColor* Row1, const FBilinearColumn* Columns,
                              int64 NumColumns, float Fy, FLinearColor* DestRow, bool bStream);

namespace Scalar
{
void ResampleBilinearRow(const FLinearColor* Row0, const FLinearColor* Row1, const FBilinearColumn* Columns,
                         int64 NumColumns, float Fy, FLinearColor* DestRow, bool bStream);
}

namespace Avx2
{
void ResampleBilinearRow(const FLinearColor* Row0, const FLinearColor* Row1, const FBilinearColumn* Columns,
                         int64 NumColumns, float Fy, FLinearColor* DestRow, bool bStream);
}

// The widest form at or below Form.
FBilinearRow GetBilinearRow(Orv::Core::ESimdForm Form);

// Orders the streaming stores of the rows before later loads and stores, other threads' included.
void FenceStreamingStores();
} // namespace Pixmill::Private::Kernels
