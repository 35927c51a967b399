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
} // namespace Orv::Core
