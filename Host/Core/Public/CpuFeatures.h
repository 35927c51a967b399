// What the processor offers the SIMD forms, read once.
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
} // namespace Orv::Core
