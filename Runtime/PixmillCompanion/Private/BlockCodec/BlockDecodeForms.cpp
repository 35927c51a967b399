// Which SIMD forms each block decoder has.
#include "BlockDecodeForms.h"

namespace Pixmill::Companion
{
namespace
{
#if PIXMILL_WITH_SIMD
// One row ties a scalar decoder, which is the search key, to the AVX2 decoder that takes its
// place.
struct FForms
{
    FBlockDecodeFunction Scalar;
    FBlockDecodeFunction Avx2;
};

// Rows are matched by function address, so a scalar decoder without a row here keeps running as
// itself.
constexpr FForms GForms[] = {
    {StridedBlockDecode::BC1, StridedBlockDecode::Avx2::BC1},
    {StridedBlockDecode::BC2, StridedBlockDecode::Avx2::BC2},
    {StridedBlockDecode::BC3, StridedBlockDecode::Avx2::BC3},
    {StridedBlockDecode::BC4Unorm, StridedBlockDecode::Avx2::BC4Unorm},
    {StridedBlockDecode::BC5Unorm, StridedBlockDecode::Avx2::BC5Unorm},
    {StridedBlockDecode::BC7, StridedBlockDecode::Avx2::BC7},
};
#endif
} // namespace

FBlockDecodeFunction ChooseBlockDecodeForm(FBlockDecodeFunction Scalar, Orv::Core::ESimdForm Form)
{
#if PIXMILL_WITH_SIMD
    // The comparison is ordered, so a level above Avx2 would use this table too.
    if (Form >= Orv::Core::ESimdForm::Avx2)
    {
        for (const FForms& Forms : GForms)
        {
            if (Forms.Scalar == Scalar)
            {
                return Forms.Avx2;
            }
        }
    }
#else
    (void)Form;
#endif
    // Reached below Avx2, without a matching row, or in a build without SIMD.
    return Scalar;
}
} // namespace Pixmill::Companion
