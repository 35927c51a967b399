// The benchmarks' --simd_form=FORM argument.
#pragma once

#include "CpuFeatures.h"
#include "HostTesting.h"

#include <cstdio>
#include <string_view>

namespace PixmillBenchmark
{
// --simd_form=Scalar, AVX2 or AVX-512 caps every dispatch at that form, so that one build measures
// what each form gains; without it the widest form the CPU supports runs.
inline bool ApplySimdFormArgument(int& Argc, char** Argv)
{
    constexpr std::string_view Prefix = "--simd_form=";
    for (int Index = 1; Index < Argc; ++Index)
    {
        const std::string_view Argument = Argv[Index];
        if (Argument.substr(0, Prefix.size()) != Prefix)
        {
            continue;
        }
        const std::string_view Name = Argument.substr(Prefix.size());
        bool bApplied = false;
        for (int32 Form = 0; Form < Orv::Core::NumSimdForms; ++Form)
        {
            const auto SimdForm = static_cast<Orv::Core::ESimdForm>(Form);
            if (Name == Orv::Core::GetSimdFormName(SimdForm))
            {
                bApplied = Orv::Testing::SetSimdForm(SimdForm);
            }
        }
        if (!bApplied)
        {
            std::fprintf(stderr, "unknown or unsupported SIMD form '%.*s'\n", static_cast<int>(Name.size()),
                         Name.data());
            return false;
        }
        for (int Later = Index; Later + 1 < Argc; ++Later)
        {
            Argv[Later] = Argv[Later + 1];
        }
        --Argc;
        --Index;
    }
    return true;
}
} // namespace PixmillBenchmark
