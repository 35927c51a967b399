// Chooses the kernel table on first use from what the CPU reports, with the test override.
#include "Kernels/PixelKernels.h"

#include <atomic>
#include "CpuFeatures.h"

namespace
{
using Pixmill::Kernels::FPixelKernelTable;

constexpr int32 MaxTables = 2;


struct FSupportedTables
{
    const FPixelKernelTable* Tables[MaxTables] = {};
    int32 Num = 0;

    FSupportedTables()
    {
        Tables[Num++] = &Pixmill::Kernels::Scalar::GetTable();
#if PIXMILL_WITH_SIMD
        if (Orv::Core::CpuHasAvx2Extensions())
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
