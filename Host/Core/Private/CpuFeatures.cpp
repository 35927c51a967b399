// The processor-feature query behind the run-time choice of SIMD forms.
#include "CpuFeatures.h"

#include "HostTesting.h"

#include <atomic>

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

namespace
{
// Negative: no cap, the widest supported form.
std::atomic<int32> GSimdFormCap{-1};

Orv::Core::ESimdForm WidestSupportedForm()
{
    using Orv::Core::ESimdForm;
    static const ESimdForm Form = Orv::Core::CpuHasAvx512Extensions() ? ESimdForm::Avx512
                                  : Orv::Core::CpuHasAvx2Extensions() ? ESimdForm::Avx2
                                                                      : ESimdForm::Scalar;
    return Form;
}
} // namespace

bool Orv::Core::IsSimdFormSupported(ESimdForm Form)
{
    const int32 Value = static_cast<int32>(Form);
    return Value >= 0 && Value <= static_cast<int32>(WidestSupportedForm());
}

Orv::Core::ESimdForm Orv::Core::GetSimdForm()
{
    const int32 Cap = GSimdFormCap.load(std::memory_order_relaxed);
    return Cap < 0 ? WidestSupportedForm() : static_cast<ESimdForm>(Cap);
}

const char* Orv::Core::GetSimdFormName(ESimdForm Form)
{
    switch (Form)
    {
    case ESimdForm::Scalar:
        return "Scalar";
    case ESimdForm::Avx2:
        return "AVX2";
    case ESimdForm::Avx512:
        return "AVX-512";
    }
    return "?";
}

bool Orv::Testing::SetSimdForm(Orv::Core::ESimdForm Form)
{
    if (!Orv::Core::IsSimdFormSupported(Form))
    {
        return false;
    }
    GSimdFormCap.store(static_cast<int32>(Form), std::memory_order_relaxed);
    return true;
}

void Orv::Testing::ResetSimdForm()
{
    GSimdFormCap.store(-1, std::memory_order_relaxed);
}
