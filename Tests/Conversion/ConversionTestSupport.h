// Helpers shared by the conversion tests: the kernel table of each form, seeded inputs.
#pragma once

#include "HostFixture.h"
#include "Kernels/PixelKernels.h"
#include "TestInputs.h"

#include <cstring>
#include <random>
#include <vector>

namespace ConversionTest
{
using Pixmill::Private::Kernels::EPixelKernel;
using Pixmill::Private::Kernels::FPixelKernelTable;
using PixmillTest::BytesOf;
using PixmillTest::FillImage;
using PixmillTest::FloatInputBits;
using PixmillTest::RandomBytes;
using PixmillTest::SpecialFloatBits;

using Orv::Core::ESimdForm;
using PixmillTest::FScopedSimdForm;
using PixmillTest::SupportedSimdForms;

inline const FPixelKernelTable& ScalarTable()
{
    return Pixmill::Private::Kernels::GetTableForForm(ESimdForm::Scalar);
}

// Runs Check(Form, Table) with the table of every supported form, under that form (which also sets the
// form of the host's sRGB encoder that the sRGB kernels call).
template <typename Body>
void ForEachForm(Body&& Check)
{
    for (ESimdForm Form : SupportedSimdForms())
    {
        SCOPED_TRACE(Orv::Core::GetSimdFormName(Form));
        FScopedSimdForm Scope(Form);
        Check(Form, Pixmill::Private::Kernels::GetActiveTable());
    }
}

inline void RunKernel(const FPixelKernelTable& Table, EPixelKernel Kernel, void* Dest, const void* Source, int64 Count)
{
    Table.Kernels[static_cast<int32>(Kernel)](Dest, Source, Count);
}

} // namespace ConversionTest
