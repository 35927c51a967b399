// What only tests use: a switch between the forms of the resample loops.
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
} // namespace Pixmill::Companion::Testing
