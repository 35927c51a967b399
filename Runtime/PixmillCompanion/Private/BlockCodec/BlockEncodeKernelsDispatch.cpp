// Chooses the block-encoding kernels of the host's SIMD form, the one choice every dispatch follows.
#include "BlockEncodeKernels.h"

namespace Pixmill::Companion::Private::BlockEncode
{
namespace
{
using Orv::Core::ESimdForm;

// The kernels built for exactly this form, or null.
const FBlockEncodeKernels* KernelsOfForm(ESimdForm Form)
{
    switch (Form)
    {
    case ESimdForm::Scalar:
        return &Scalar::GetKernels();
#if PIXMILL_WITH_SIMD
    case ESimdForm::Avx2:
        return &Avx2::GetKernels();
#endif
    default:
        return nullptr;
    }
}
} // namespace

const FBlockEncodeKernels& GetBlockEncodeKernelsForForm(ESimdForm Form)
{
    for (int32 Level = static_cast<int32>(Form); Level > 0; --Level)
    {
        if (const FBlockEncodeKernels* Kernels = KernelsOfForm(static_cast<ESimdForm>(Level)))
        {
            return *Kernels;
        }
    }
    return Scalar::GetKernels();
}

const FBlockEncodeKernels& GetBlockEncodeKernels()
{
    return GetBlockEncodeKernelsForForm(Orv::Core::GetSimdForm());
}
} // namespace Pixmill::Companion::Private::BlockEncode
