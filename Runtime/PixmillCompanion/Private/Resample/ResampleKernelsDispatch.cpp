// Chooses the resample loops by the host's SIMD form (Orv::Core::GetSimdForm), the one choice of
// form that libPixmill's kernels follow too: capping the form caps these loops with the rest.
#include "ResampleKernels.h"

#include "CpuFeatures.h"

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
} // namespace

const FResampleKernels& GetResampleKernels()
{
#if PIXMILL_WITH_SIMD
    // GetSimdForm never names a form the CPU lacks; AVX-512 machines run the AVX2 loops.
    if (static_cast<int32>(Orv::Core::GetSimdForm()) >= static_cast<int32>(Orv::Core::ESimdForm::Avx2))
    {
        return GAvx2Kernels;
    }
#endif
    return GScalarKernels;
}
} // namespace Pixmill::Companion::Private
