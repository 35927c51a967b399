// Chooses the resample loops on first use: AVX2 where the CPU has it, scalar otherwise; tests may
// ask for a form.
#include "ResampleKernels.h"
#include "ResampleTesting.h"

#include "CpuFeatures.h"

#include <atomic>

namespace Pixmill::Companion::Private
{
namespace
{
constexpr FResampleKernels GScalarKernels = {Scalar::SumRows, Scalar::SumPixels, Scalar::DecodeSrgb8, Scalar::HalveRows,
                                             Scalar::HalveRowsSrgb8};
#if PIXMILL_WITH_SIMD
constexpr FResampleKernels GAvx2Kernels = {Avx2::SumRows, Avx2::SumPixels, Avx2::DecodeSrgb8, Avx2::HalveRows,
                                           Avx2::HalveRowsSrgb8};
#endif

const FResampleKernels* FastestKernels()
{
#if PIXMILL_WITH_SIMD
    if (Orv::Core::CpuHasAvx2Extensions())
    {
        return &GAvx2Kernels;
    }
#endif
    return &GScalarKernels;
}

std::atomic<const FResampleKernels*> GChosen{nullptr};
} // namespace

const FResampleKernels& GetResampleKernels()
{
    const FResampleKernels* Chosen = GChosen.load(std::memory_order_acquire);
    if (Chosen == nullptr)
    {
        Chosen = FastestKernels();
        GChosen.store(Chosen, std::memory_order_release);
    }
    return *Chosen;
}
} // namespace Pixmill::Companion::Private

bool Pixmill::Companion::Testing::SetResampleKernelForm(EResampleKernelForm Form)
{
    using namespace Pixmill::Companion::Private;
    switch (Form)
    {
    case EResampleKernelForm::Fastest:
        GChosen.store(FastestKernels(), std::memory_order_release);
        return true;
    case EResampleKernelForm::Scalar:
        GChosen.store(&GScalarKernels, std::memory_order_release);
        return true;
    case EResampleKernelForm::Avx2:
#if PIXMILL_WITH_SIMD
        if (Orv::Core::CpuHasAvx2Extensions())
        {
            GChosen.store(&GAvx2Kernels, std::memory_order_release);
            return true;
        }
#endif
        return false;
    }
    return false;
}
