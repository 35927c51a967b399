// The 4x4 texels of one block where a decoder writes them: straight into an image's rows (RowStride
// bytes apart) or into 16 consecutive texels, with one decoder for both.
#pragma once

#include "CoreTypes.h"

namespace Pixmill::Companion
{
template <typename T>
struct TBlockTexels
{
    uint8* Base;
    int64 RowStride;

    T& operator[](int64 Texel) const
    {
        return *reinterpret_cast<T*>(Base + (Texel >> 2) * RowStride + (Texel & 3) * int64{sizeof(T)});
    }
};

// Strided forms of the block decoders (BlockDecode.h states their arithmetic): Out is texel 0 of the
// block, RowStride the bytes from one texel row to the next.
namespace StridedBlockDecode
{
void BC1(const uint8* Block, uint8* Out, int64 RowStride);
void BC2(const uint8* Block, uint8* Out, int64 RowStride);
void BC3(const uint8* Block, uint8* Out, int64 RowStride);
void BC4Unorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC4Snorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC5Unorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC5Snorm(const uint8* Block, uint8* Out, int64 RowStride);
void BC6HUnsigned(const uint8* Block, uint8* Out, int64 RowStride);
void BC6HSigned(const uint8* Block, uint8* Out, int64 RowStride);
void BC7(const uint8* Block, uint8* Out, int64 RowStride);
} // namespace StridedBlockDecode
} // namespace Pixmill::Companion
