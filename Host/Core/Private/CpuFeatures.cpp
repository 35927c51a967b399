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

// A CPU may offer AVX-512 while the OS does not save the registers across context switches:
// XCR0 must enable the SSE and AVX state (bits 1, 2) and the opmask, upper-ZMM and high-ZMM
// state (bits 5, 6, 7).
bool OsSavesZmmState()
{
    unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0 || (Ecx & (1u << 27)) == 0) // OSXSAVE
    {
        return false;
    }
    unsigned int Xcr0Low = 0, Xcr0High = 0;
    __asm__("xgetbv" : "=a"(Xcr0Low), "=d"(Xcr0High) : "c"(0u));
    constexpr unsigned int ZmmState = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    return (Xcr0Low & ZmmState) == ZmmState;
}
} // namespace

bool Orv::Core::CpuHasAvx2Extensions()
{
    static const bool bHas = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                             __builtin_cpu_supports("popcnt") && CpuHasF16CAndLzcnt();
    return bHas;
}

bool Orv::Core::CpuHasAvx512Extensions()
{
    static const bool bHas = CpuHasAvx2Extensions() && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                             __builtin_cpu_supports("avx512dq") && OsSavesZmmState();
    return bHas;
}
#else
bool Orv::Core::CpuHasAvx2Extensions()
{
    return false;
}

bool Orv::Core::CpuHasAvx512Extensions()
{
    return false;
}
#endif
