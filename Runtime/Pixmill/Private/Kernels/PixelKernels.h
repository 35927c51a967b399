// The per-pixel conversion kernels: their table of entry points, the scalar reference forms, and
// the run-time choice of the fastest table the CPU supports.
//
// This header is included by the SIMD files too, so it declares only: an inline function here
// would be compiled once per instruction set and the linker could keep any one of the copies.
#pragma once

#include "CoreTypes.h"
#include "CpuFeatures.h"
#include "Pixmill.h"

namespace Pixmill::Private::Kernels
{
// Converts Count pixels (Count <= 0: none) from Source into Dest; both pointers are at the first
// pixel of the run, in the layouts of the two formats. Kernels allocate nothing and touch nothing
// else, so disjoint runs convert concurrently.
using FPixelKernel = void (*)(void* Dest, const void* Source, int64 Count);

enum class EPixelKernel : uint8
{
    // From linear RGBA32F.
    EncodeG8Linear,
    EncodeG8Srgb,
    EncodeBGRA8Linear,
    EncodeBGRA8Srgb,
    EncodeBGRE8,
    EncodeRGBA16,
    EncodeRGBA16F,
    EncodeG16,
    EncodeR16F,
    EncodeR32F,
    // Into linear RGBA32F.
    DecodeG8Linear,
    DecodeG8Srgb,
    DecodeG8Pow22,
    DecodeBGRA8Linear,
    DecodeBGRA8Srgb,
    DecodeBGRA8Pow22,
    DecodeBGRE8,
    DecodeRGBA16,
    DecodeRGBA16F,
    DecodeG16,
    DecodeR16F,
    DecodeR32F,
    // Between the 8-bit and 16-bit formats, without the float intermediate.
    WidenBGRA8ToRGBA16,
    NarrowRGBA16ToBGRA8,
    RedBGRA8ToG8,
    GreyG8ToBGRA8,
    Num
};

inline constexpr int32 NumPixelKernels = static_cast<int32>(EPixelKernel::Num);

struct FPixelKernelTable
{
    const char* Name;
    FPixelKernel Kernels[NumPixelKernels];
};

// The scalar reference forms. Their arithmetic is the definition every other form reproduces to
// the bit; SIMD forms run them for their tails.
namespace Scalar
{
void EncodeG8Linear(void* Dest, const void* Source, int64 Count);
void EncodeG8Srgb(void* Dest, const void* Source, int64 Count);
void EncodeBGRA8Linear(void* Dest, const void* Source, int64 Count);
void EncodeBGRA8Srgb(void* Dest, const void* Source, int64 Count);
void EncodeBGRE8(void* Dest, const void* Source, int64 Count);
void EncodeRGBA16(void* Dest, const void* Source, int64 Count);
void EncodeRGBA16F(void* Dest, const void* Source, int64 Count);
void EncodeG16(void* Dest, const void* Source, int64 Count);
void EncodeR16F(void* Dest, const void* Source, int64 Count);
void EncodeR32F(void* Dest, const void* Source, int64 Count);
void DecodeG8Linear(void* Dest, const void* Source, int64 Count);
void DecodeG8Srgb(void* Dest, const void* Source, int64 Count);
void DecodeG8Pow22(void* Dest, const void* Source, int64 Count);
void DecodeBGRA8Linear(void* Dest, const void* Source, int64 Count);
void DecodeBGRA8Srgb(void* Dest, const void* Source, int64 Count);
void DecodeBGRA8Pow22(void* Dest, const void* Source, int64 Count);
void DecodeBGRE8(void* Dest, const void* Source, int64 Count);
void DecodeRGBA16(void* Dest, const void* Source, int64 Count);
void DecodeRGBA16F(void* Dest, const void* Source, int64 Count);
void DecodeG16(void* Dest, const void* Source, int64 Count);
void DecodeR16F(void* Dest, const void* Source, int64 Count);
void DecodeR32F(void* Dest, const void* Source, int64 Count);
void WidenBGRA8ToRGBA16(void* Dest, const void* Source, int64 Count);
void NarrowRGBA16ToBGRA8(void* Dest, const void* Source, int64 Count);
void RedBGRA8ToG8(void* Dest, const void* Source, int64 Count);
void GreyG8ToBGRA8(void* Dest, const void* Source, int64 Count);

const FPixelKernelTable& GetTable();
} // namespace Scalar

#if PIXMILL_WITH_SIMD
namespace Avx2
{
// The scalar table with the AVX2 + F16C forms in place; only for CPUs that have them.
const FPixelKernelTable& GetTable();
} // namespace Avx2
#endif

// The table of the widest form at or below Form that has one (Avx512 has none of its own and
// runs the AVX2 table). Form must be supported (Orv::Core::IsSimdFormSupported).
const FPixelKernelTable& GetTableForForm(Orv::Core::ESimdForm Form);

// The table conversions use: that of the host's current form (Orv::Core::GetSimdForm).
const FPixelKernelTable& GetActiveTable();
} // namespace Pixmill::Private::Kernels
