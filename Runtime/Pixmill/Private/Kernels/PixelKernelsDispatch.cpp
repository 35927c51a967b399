// Chooses the kernel table on first use from what the CPU reports, with the test override.
#include "Kernels/PixelKernels.h"

#include <atomic>
#if PIXMILL_WITH_SIMD
#include <cpuid.h>
#endif

namespace
{
using Pixmill::Kernels::FPixelKernelTable;

constexpr int32 MaxTables = 2;

#if PIXMILL_WITH_SIMD
// F16C and LZCNT from CPUID directly: not every compiler's __builtin_cpu_supports names them.
bool CpuHasF16CAndLzcnt()
{
    unsigned int Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (__get_cpuid(1, &Eax, &Ebx, &Ecx, &Edx) == 0 || (Ecx & (1u << 29)) == 0) // F16C
    {
        return false;
    }
    return __get_cpuid(0x80000001u, &Eax, &Ebx, &Ecx, &Edx) != 0 && (Ecx & (1u << 5)) != 0; // LZCNT
}
#endif

struct FSupportedTables
{
    const FPixelKernelTable* Tables[MaxTables] = {};
    int32 Num = 0;

    FSupportedTables()
    {
        Tables[Num++] = &Pixmill::Kernels::Scalar::GetTable();
#if PIXMILL_WITH_SIMD
        // Every extension the SIMD files are compiled for must be present, not only AVX2: the
        // compiler may use any of them.
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && CpuHasF16CAndLzcnt())
        {
            Tables[Num++] = &Pixmill::Kernels::Avx2::GetTable();
        }
#endif
    }
};

const FSupportedTables& GetSupportedTables()
{
    static const FSupportedTables Supported;
    return Supported;
}

// Null: the automatic choice, the last (fastest) supported table.
std::atomic<const FPixelKernelTable*> GOverrideTable{nullptr};
} // namespace

const Pixmill::Kernels::FPixelKernelTable& Pixmill::Kernels::GetActiveTable()
{
    if (const FPixelKernelTable* Override = GOverrideTable.load(std::memory_order_acquire))
    {
        return *Override;
    }
    const FSupportedTables& Supported = GetSupportedTables();
    return *Supported.Tables[Supported.Num - 1];
}

int32 FPixmill::Private::GetNumSupportedPixelKernelTables()
{
    return GetSupportedTables().Num;
}

const Pixmill::Kernels::FPixelKernelTable* FPixmill::Private::GetSupportedPixelKernelTable(int32 Index)
{
    const FSupportedTables& Supported = GetSupportedTables();
    return Index >= 0 && Index < Supported.Num ? Supported.Tables[Index] : nullptr;
}

void FPixmill::Private::SetPixelKernelTableOverride(int32 Index)
{
    GOverrideTable.store(GetSupportedPixelKernelTable(Index), std::memory_order_release);
}
