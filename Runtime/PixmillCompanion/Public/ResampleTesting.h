// What only tests use: a switch between the forms of the resample loops, and one that sends box
// mip chains down the general path.
#pragma once

#include "CompanionApi.h"
#include "CoreTypes.h"

namespace Pixmill::Companion::Testing
{
enum class EResampleKernelForm : int32
{
    Fastest,
    Scalar,
    Avx2,
};

// Resampling uses Form from now on; false, changing nothing, when the CPU or the build lacks it.
PIXMILL_COMPANION_API bool SetResampleKernelForm(EResampleKernelForm Form);

// Whether box mip chains halve 2 x 2 blocks where the sides allow (the default), or every level
// takes the separable passes.
PIXMILL_COMPANION_API void SetMipHalvingEnabled(bool bEnabled);
} // namespace Pixmill::Companion::Testing
