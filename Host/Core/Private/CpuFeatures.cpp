// The processor-feature query behind the run-time choice of SIMD forms.
#include "CpuFeatures.h"

#if PIXMILL_WITH_SIMD && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>

namespace
{
// F16C and LZCNT come from CPUID directly: not every compiler's __builtin_cpu_supports names them.
bool CpuHasF16CAndLzcnt()
{
    unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0 || (Ecx & (1u << 29)) == 0) // F16C
    {
        return false;
    }
    return __get_cpuid(0x80000001u, &Eax, &Ebx, &Ecx, &Edx) != 0 && (Ecx & (1u << 5)) != 0; // LZCNT
}
} // namespace

bool Orv::Core::CpuHasAvx2Extensions()
{
    static const bool bHas = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                             __builtin_cpu_supports("popcnt") && CpuHasF16CAndLzcnt();
    return bHas;
}
#else
bool Orv::Core::CpuHasAvx2Extensions()
{
    return false;
}
#endif
