// What the processor offers the SIMD forms, read once, and the one choice of form that every
// dispatch follows.
#pragma once

#include "CoreTypes.h"

namespace Orv::Core
{
// True when the CPU (and the OS, for the wide registers) supports every extension that the
// *Avx2.cpp files are compiled for: AVX2, FMA, F16C, BMI1, BMI2, POPCNT and LZCNT. The compiler
// may use any of them in those files, so AVX2 alone is not enough. Always false on other
// processors and in builds without SIMD forms.
ORV_CORE_API bool CpuHasAvx2Extensions();

// True when, beyond CpuHasAvx2Extensions, the CPU supports AVX512F, AVX512BW, AVX512VL and
// AVX512DQ (what the *Avx512.cpp files are compiled for) and the OS saves the opmask and ZMM
// state. Always false on other processors and in builds without SIMD forms.
ORV_CORE_API bool CpuHasAvx512Extensions();

// The instruction-set forms of SIMD code, narrowest first. Every dispatch (the pixel kernel
// tables, the bulk sRGB encoder) runs the widest form it has at or below GetSimdForm(); one
// without a form of its own at that level uses its next narrower one. Every SIMD entry point
// converts the whole run it is given: the part that fills no whole vector is its own business
// (the scalar form, or a padded copy through the vector code), so callers never split a run.
enum class ESimdForm : int32
{
    Scalar = 0,
    Avx2 = 1,   // CpuHasAvx2Extensions
    Avx512 = 2, // CpuHasAvx512Extensions
};
inline constexpr int32 NumSimdForms = 3;

// True when this CPU and build can run Form; Scalar always.
ORV_CORE_API bool IsSimdFormSupported(ESimdForm Form);

// The widest form dispatches may use: the widest supported, unless a test or benchmark has capped
// it (Orv::Testing::SetSimdForm). One relaxed atomic load after the first call.
ORV_CORE_API ESimdForm GetSimdForm();

// "Scalar", "AVX2", "AVX-512"; "?" for other values.
ORV_CORE_API const char* GetSimdFormName(ESimdForm Form);
} // namespace Orv::Core
