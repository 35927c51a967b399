// Chooses the kernel table of the host's SIMD form: the one choice of form that the host's own
// SIMD code follows too, so that a test or benchmark that caps the form caps everything.
#include "Kernels/PixelKernels.h"

namespace
{
using Orv::Core::ESimdForm;
using Pixmill::Private::Kernels::FPixelKernelTable;

// The table built for exactly this form, or null.
const FPixelKernelTable* TableOfForm(ESimdForm Form)
{
    switch (Form)
    {
    case ESimdForm::Scalar:
        return &Pixmill::Private::Kernels::Scalar::GetTable();
#if PIXMILL_WITH_SIMD
    case ESimdForm::Avx2:
        return &Pixmill::Private::Kernels::Avx2::GetTable();
#endif
    default:
        return nullptr;
    }
}
} // namespace

const Pixmill::Private::Kernels::FPixelKernelTable& Pixmill::Private::Kernels::GetTableForForm(ESimdForm Form)
{
    for (int32 Level = static_cast<int32>(Form); Level > 0; --Level)
    {
        if (const FPixelKernelTable* Table = TableOfForm(static_cast<ESimdForm>(Level)))
        {
            return *Table;
        }
    }
    return Scalar::GetTable();
}

const Pixmill::Private::Kernels::FPixelKernelTable& Pixmill::Private::Kernels::GetActiveTable()
{
    return GetTableForForm(Orv::Core::GetSimdForm());
}
