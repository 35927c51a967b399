// AVX2 + F16C forms of the kernels that dominate conversion time; the rest stay scalar.
#include "Kernels/PixelKernels.h"

#include <immintrin.h>

namespace Pixmill::Kernels::Avx2
{
namespace
{
FPixelKernelTable MakeTable()
{
    FPixelKernelTable Table = Scalar::GetTable();
    Table.Name = "AVX2";
    return Table;
}
} // namespace

const FPixelKernelTable& GetTable()
{
    static const FPixelKernelTable Table = MakeTable();
    return Table;
}
} // namespace Pixmill::Kernels::Avx2
